// A fresh object list as the current one while a benchmark imports into it; its objects are
// disposed of at the end.
#pragma once

#include "BenchClock.h"
#include "ObjectList.h"
#include "VLArray.h"
#include "VLUser3DObject.h"

namespace vlbench {

struct FreshList {
  VLArray list{VLArray::kPointerSize};
  VLArray* saved = gCurrentObjectList;
  FreshList() { gCurrentObjectList = &list; }
  ~FreshList() {
    for (long i = 1; i <= list.GetNumItems(); ++i) static_cast<VLUser3DObject*>(list.PointerAt(i))->Dispose();
    gCurrentObjectList = saved;
  }
  FreshList(const FreshList&) = delete;
  FreshList& operator=(const FreshList&) = delete;
};

// The thread seconds an import into a fresh list takes; failed is set when it throws, and
// objects to the count it made.
template <class Import>
double TimeImport(Import&& import, long* objects, bool* failed) {
  FreshList fresh;
  const double start = ThreadSeconds();
  try {
    import();
  } catch (...) {
    *failed = true;
  }
  const double seconds = ThreadSeconds() - start;
  *objects = fresh.list.GetNumItems();
  return seconds;
}

}  // namespace vlbench
