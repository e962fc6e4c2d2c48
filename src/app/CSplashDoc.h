// A splash document: a document without a file whose window shows one picture in a 440 by 300
// pane, centred on the main screen. The about box and the start-up screen are splash documents.
#pragma once

#include "CDocument.h"

class CPicture;

class CSplashDoc : public CDocument {
  VL_REGISTERED_CLASS(CSplashDoc, CDocument)

 public:
  static constexpr SInt16 kWindowID = 135;
  static constexpr SInt16 kPictureWidth = 440;
  static constexpr SInt16 kPictureHeight = 300;
  // The vertical centring counts this height, so the window stands 10 pixels above centre.
  static constexpr SInt16 kCentringHeight = 320;

  CSplashDoc() = default;

  // Under the supervisor, showing 'PICT' pictureID once its window is built.
  void ISplashDoc(CDirectorOwner* supervisor, SInt16 pictureID);
  // Both build the window (BuildWindow); a splash document reads no file.
  void NewFile() override;
  void OpenFile(SFReply* reply) override;
  SInt16 GetPictureID() const { return pictureID; }

  // NewFile; with wait, returns only once the mouse button is pressed. Either way every
  // pending event is discarded afterwards.
  virtual void ShowSplash(Boolean wait);
  // Builds the window with the picture, left (screen right - 440) / 2 and top (screen bottom -
  // 320) / 2, shows it in front and draws it at once. The flag has no effect (callers pass 0).
  virtual void BuildWindow(Boolean flag);

 private:
  SInt16 pictureID = 0;
};
