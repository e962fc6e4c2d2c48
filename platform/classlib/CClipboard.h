// The clipboard as a model of the scrap (Scrap.h): data of several types held under
// four-character codes. The base puts each block into the scrap (a Handle's bytes; the scrap
// passes what it can on to the system clipboard) and hands out copies of what the scrap holds,
// also what another program put on the system clipboard; a program clipboard may hold its own
// kinds of data beside the scrap and override the four operations. Closing the clipboard's
// director only hides it: the clipboard lives as long as the application.
#pragma once

#include <vector>

#include "CDirector.h"

class CClipboard : public CDirector {
  VL_REGISTERED_CLASS(CClipboard, CDirector)

 public:
  CClipboard() = default;
  ~CClipboard() override;

  // The supervisor is the application; the clipboard is not one of its closable directors.
  void IClipboard(CBureaucrat* supervisor, Boolean visible);
  Boolean IsVisible() const { return visible; }

  // Empties the scrap.
  virtual void EmptyScrap();
  // Puts the bytes of data (a Handle) into the scrap as the type, replacing what that type held;
  // null puts nothing. Fails with the memory error when the scrap cannot take them.
  virtual void PutData(ResType type, void* data);
  // A copy of the scrap's data of the type into *result (the base: a new Handle, the caller's
  // to free); false, with *result untouched, when the scrap holds none.
  virtual Boolean GetData(ResType type, void** result);
  // Size in bytes of the type's data; 0 when the scrap holds none.
  virtual long DataSize(ResType type);
  // The types the scrap holds.
  std::vector<ResType> HeldTypes() const;
  // The clipboard's display shows the new contents (drawn by the window layer).
  virtual void UpdateDisplay();

  Boolean Close(Boolean quitting) override;

 protected:
  Boolean visible = false;
};

extern CClipboard* gClipboard;
