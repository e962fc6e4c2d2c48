/*
 * Pairs each object with a slot in a list of names. Add gives out the slot, and Lookup tells
 * whether the node was written before while marking it as written, so the first answer is false
 * and later ones are true until Empty.
 */
#include "VRMLNodeNames.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

struct Entry {
  char name[20];
  bool written = false;
};

// The entries in the order they were added, and each object's place among them.
struct Table {
  std::vector<Entry> entries;
  std::unordered_map<TQ3Object, std::size_t> places;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

void VRMLNodeNames::Empty() {
  TheTable().entries.clear();
  TheTable().places.clear();
}

void VRMLNodeNames::Add(TQ3Object object) {
  Table& table = TheTable();
  // The size before the push is the new entry's slot: the first object gets slot 0 and the name
  // NODE1. A known object keeps its old name.
  if (!table.places.emplace(object, table.entries.size()).second) return;
  Entry entry;
  std::snprintf(entry.name, sizeof(entry.name), "NODE%ld", long(table.entries.size() + 1));
  table.entries.push_back(entry);
}

bool VRMLNodeNames::Lookup(TQ3Object object, std::string* name) {
  Table& table = TheTable();
  const auto found = table.places.find(object);
  if (found == table.places.end()) {
    *name = "NOTFOUND";
    return false;
  }
  Entry& entry = table.entries[found->second];
  *name = entry.name;
  const bool written = entry.written;
  entry.written = true;
  return written;
}

std::size_t VRMLNodeNames::Count() { return TheTable().entries.size(); }
