// The body of a model object in a native document, with the openings an opening owner's record
// holds after it.
#include <cstdio>
#include <sstream>
#include <string>

#include "DETException.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "ObjectList.h"
#include "Unwinding.h"
#include "VLArray.h"
#include "VLOpeningOwner.h"
#include "VLUser3DObject.h"

namespace vlfuzz {
namespace {

// Reads a body and its openings into a new owner, which stands alone in the current object list
// as the document reader puts it there before its record; true when the stream is still good.
bool ReadBody(const std::string& text, VLOpeningOwner* object) {
  VLArray list(VLArray::kPointerSize);
  list.AppendPointer(object);
  VLArray* const saved = gCurrentObjectList;
  gCurrentObjectList = &list;
  struct Restore {
    VLArray* saved;
    ~Restore() { gCurrentObjectList = saved; }
  } restore{saved};
  std::istringstream in(text);
  object->ReadOpenings(in, 1.0, '\n');
  return !in.fail();
}

}  // namespace

Outcome ReadObjectRecord(const std::uint8_t* data, std::size_t size) {
  Owned<VLOpeningOwner> read(new VLOpeningOwner);
  try {
    if (!ReadBody(std::string(reinterpret_cast<const char*>(data), size), read.get())) return Refused();
  } catch (DETException&) {
    return Refused("memory ran out while the object was read");
  }
  // What the reader took, the writer writes and the reader takes again.
  const std::string body = Written([&](std::FILE* file) { read->WriteOpenings(file, 1.0); });
  Owned<VLOpeningOwner> again(new VLOpeningOwner);
  if (!ReadBody(body, again.get())) __builtin_trap();
  return Accepted();
}

}  // namespace vlfuzz
