// The program's clipboard: besides the class library's typed data (the scrap) it holds the copied
// model objects under the program's own type 'DOCC', as an owned array of object pointers. The
// objects go with what the scrap held when they were copied: once the scrap changes otherwise
// (another program, or a text field, put something on the clipboard) they are let go, so that
// Paste never brings back objects the user has since copied something else over.
#pragma once

#include "CClipboard.h"

class VLArray;

class VLClipboard : public CClipboard {
  VL_REGISTERED_CLASS(VLClipboard, CClipboard)

 public:
  static constexpr ResType kObjectsType = FourCC("DOCC");

  VLClipboard() = default;
  ~VLClipboard() override;

  void IVLClipboard(CBureaucrat* supervisor);

  // 'DOCC': data is a VLArray of model objects that the clipboard now owns; the objects held
  // before are disposed. Other types as the class library keeps them (the objects stay with
  // them).
  void PutData(ResType type, void* data) override;
  // 'DOCC': a new VLArray (the caller's) holding the same objects in the same order; false when
  // none are held, or when the scrap changed since they were put (they are disposed then).
  Boolean GetData(ResType type, void** result) override;
  // 'DOCC': 1 when objects are held (as GetData finds them), else 0.
  long DataSize(ResType type) override;
  void Dispose() override;

  const VLArray* HeldObjects() const { return heldObjects; }

 private:
  void DisposeHeldObjects();
  // Lets the objects go when the scrap changed since they were put.
  void ForgetStaleObjects();

  VLArray* heldObjects = nullptr;
  // The scrap's change count when the objects were put or the scrap was last put to with them.
  SInt16 scrapCountOfObjects = 0;
};
