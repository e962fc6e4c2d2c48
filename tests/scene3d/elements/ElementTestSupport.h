// Helpers for the element tests: the scene library started with every element class and
// attribute registered, and sets written to and read from 3DMF in memory as bytes.
#pragma once

#include <string>
#include <vector>

#include "Q3TestSupport.h"

namespace elementtest {

using q3test::Obj;

// Binary, then text.
inline constexpr TQ3FileMode kModes[] = {kQ3FileModeNormal, kQ3FileModeText};

// Replaces the first occurrence of from in *text (which must hold it).
void Replace(std::string* text, const std::string& from, const std::string& to);

// Writes the objects as a 3DMF file in the mode (kQ3FileModeNormal: binary).
std::string WriteObjects(const std::vector<TQ3Object>& objects, TQ3FileMode mode);
// Reads every object of the file; *ok is false when an object could not be read or the library
// posted an error.
std::vector<Obj> ReadObjects(const std::string& bytes, bool* ok = nullptr);
// The element type of a registered name, 0 when none.
TQ3ElementType TypeOf(const char* name);
// The element types a set holds, in order.
std::vector<TQ3ElementType> TypesIn(TQ3SetObject set);

// Every custom element class and attribute registered around each test.
class Elements : public q3test::Library {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace elementtest
