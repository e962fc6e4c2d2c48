// Helpers for the element tests: the library started with every class registered, owned
// references, and sets written to and read from 3DMF in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Q3.h"

namespace elementtest {

// One owned reference, released at the end of the scope.
class Obj {
 public:
  Obj() = default;
  explicit Obj(TQ3Object o) : o_(o) {}
  Obj(const Obj&) = delete;
  Obj& operator=(const Obj&) = delete;
  Obj(Obj&& other) noexcept : o_(other.o_) { other.o_ = nullptr; }
  ~Obj() {
    if (o_) Q3Object_Dispose(o_);
  }
  TQ3Object get() const { return o_; }
  operator TQ3Object() const { return o_; }

 private:
  TQ3Object o_ = nullptr;
};

// Binary, then text.
inline constexpr TQ3FileMode kModes[] = {kQ3FileModeNormal, kQ3FileModeText};

// Replaces the first occurrence of from in *text (which must hold it).
void Replace(std::string* text, const std::string& from, const std::string& to);

// Writes the objects as a 3DMF file in the mode (kQ3FileModeNormal: binary).
std::string WriteObjects(const std::vector<TQ3Object>& objects, TQ3FileMode mode);
// Reads every object of the file; *ok is false when the reader reported an error.
std::vector<Obj> ReadObjects(const std::string& bytes, bool* ok = nullptr);
// The element type of a registered name, 0 when none.
TQ3ElementType TypeOf(const char* name);
// The element types a set holds, in order.
std::vector<TQ3ElementType> TypesIn(TQ3SetObject set);

// Every custom element class and attribute registered around each test.
class Elements : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace elementtest
