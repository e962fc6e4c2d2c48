/*
 * Keeps copied objects beside the scrap and ties the two together by the scrap's change count.
 * Storing data records the count, and a request for 'DOCC' first compares it and drops the objects
 * if it has moved. Other types go on to CClipboard.
 */
#include "VLClipboard.h"

#include <memory>
#include <new>

#include "CException.h"
#include "Scrap.h"
#include "VLArray.h"

VLClipboard::~VLClipboard() { DisposeHeldObjects(); }

void VLClipboard::IVLClipboard(CBureaucrat* supervisor) { IClipboard(supervisor, false); }

void VLClipboard::DisposeHeldObjects() {
  // The member is cleared first, so a call that comes back here during a Dispose finds nothing to
  // free twice. Going from the last item down keeps the remaining indices valid.
  VLArray* held = heldObjects;
  heldObjects = nullptr;
  if (!held) return;
  for (long i = held->GetNumItems(); i >= 1; --i) {
    auto* object = static_cast<CCollaborator*>(held->PointerAt(i));
    held->DeleteItem(i);
    if (object) object->Dispose();
  }
  held->Dispose();
}

void VLClipboard::ForgetStaleObjects() {
  if (heldObjects && PortScrapCount() != scrapCountOfObjects) DisposeHeldObjects();
}

void VLClipboard::PutData(ResType type, void* data) {
  if (type == kObjectsType) {
    // The array held already stays as it is.
    if (data != heldObjects) {
      DisposeHeldObjects();
      heldObjects = static_cast<VLArray*>(data);
    }
    scrapCountOfObjects = PortScrapCount();
    UpdateDisplay();
    return;
  }
  // Stale objects must go before the new count is recorded below, or they would pass for current
  // again.
  ForgetStaleObjects();
  CClipboard::PutData(type, data);
  // The objects' picture beside them.
  scrapCountOfObjects = PortScrapCount();
}

Boolean VLClipboard::GetData(ResType type, void** result) {
  if (type != kObjectsType) return CClipboard::GetData(type, result);
  ForgetStaleObjects();
  if (!heldObjects || heldObjects->GetNumItems() == 0) return false;
  // Held until handed out: a list that cannot grow (memory run out) goes with the failure.
  std::unique_ptr<VLArray> copy(new (std::nothrow) VLArray(VLArray::kPointerSize));
  FailNIL(copy.get());
  for (long i = 1; i <= heldObjects->GetNumItems(); ++i) copy->AppendPointer(heldObjects->PointerAt(i));
  // With a null result the new array is freed on return, and the answer is still true.
  if (result) *result = copy.release();
  return true;
}

long VLClipboard::DataSize(ResType type) {
  if (type != kObjectsType) return CClipboard::DataSize(type);
  ForgetStaleObjects();
  return heldObjects && heldObjects->GetNumItems() > 0 ? 1 : 0;
}

void VLClipboard::Dispose() {
  DisposeHeldObjects();
  CClipboard::Dispose();
}
