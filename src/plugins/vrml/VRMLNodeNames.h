// The names under which shared nodes are defined once (DEF) and used again (USE): one table for
// the program's run, emptied at the start of every export. An object gets the name "NODE" and
// its place in the table, counted from 1, when the export first meets it.
#pragma once

#include <string>

#include "Q3Types.h"

class VRMLNodeNames {
 public:
  static void Empty();
  // Appends the object, not yet written, unless it is in the table already.
  static void Add(TQ3Object object);
  // For an object of the table: its name, and whether its node was written already, after
  // which it counts as written. For any other object: "NOTFOUND" and false.
  static bool Lookup(TQ3Object object, std::string* name);
  static std::size_t Count();
};
