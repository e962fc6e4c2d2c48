/*
 * Forwards clipboard calls to the scrap, copying bytes in from a handle and out into a new one.
 * EmptyScrap and PutData finish with UpdateDisplay, which does nothing here and is left for
 * subclasses.
 */
#include "CClipboard.h"

#include "CException.h"
#include "Memory.h"
#include "Scrap.h"

CClipboard* gClipboard = nullptr;

CClipboard::~CClipboard() {
  if (gClipboard == this) gClipboard = nullptr;
}

void CClipboard::IClipboard(CBureaucrat* supervisor, Boolean isVisible) {
  IBureaucrat(supervisor);
  visible = isVisible;
}

void CClipboard::EmptyScrap() {
  PortZeroScrap();
  UpdateDisplay();
}

void CClipboard::PutData(ResType type, void* data) {
  if (auto* handle = static_cast<Handle>(data)) {
    const OSErr err = PortPutScrap(SInt32(PortHandleSize(handle)), type, *handle);
    if (err != noErr) Failure(err, 0);
  }
  UpdateDisplay();
}

Boolean CClipboard::GetData(ResType type, void** result) {
  SInt32 offset = 0;
  Handle copy = PortAllocHandle(0);
  FailNIL(copy);
  // The result is a length or a negative error code. A length of zero still counts as found and
  // hands out an empty handle.
  const SInt32 length = PortGetScrap(copy, type, &offset);
  if (length < 0) {
    PortFreeHandle(copy);
    // Only the type missing answers false; running out of memory fails.
    if (length == noTypeErr) return false;
    Failure(OSErr(length), 0);
  }
  // A caller that passes null only asks whether the type is there, so the copy is freed here.
  if (result)
    *result = copy;
  else
    PortFreeHandle(copy);
  return true;
}

long CClipboard::DataSize(ResType type) {
  SInt32 offset = 0;
  // A null handle asks for the length without a copy; errors come back negative and are answered
  // as 0.
  const SInt32 length = PortGetScrap(nullptr, type, &offset);
  return length > 0 ? long(length) : 0;
}

std::vector<ResType> CClipboard::HeldTypes() const { return PortScrapTypes(); }

void CClipboard::UpdateDisplay() {}

Boolean CClipboard::Close(Boolean) {
  visible = false;
  return true;
}
