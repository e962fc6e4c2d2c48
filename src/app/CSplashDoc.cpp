/*
 * Puts one picture in a window centred on the main screen; creating and opening both end in the
 * same window building. ISplashDoc has to come first, since building reads the picture number it
 * stores.
 */
#include "CSplashDoc.h"

#include <new>

#include "CException.h"
#include "CPicture.h"
#include "Events.h"
#include "Screen.h"
#include "VLWindow.h"

void CSplashDoc::ISplashDoc(CDirectorOwner* supervisor, SInt16 picture) {
  IDocument(supervisor, false);
  pictureID = picture;
}

void CSplashDoc::NewFile() { BuildWindow(false); }

void CSplashDoc::OpenFile(SFReply*) { BuildWindow(false); }

void CSplashDoc::BuildWindow(Boolean) {
  VLWindow* window = VLWindow::Make(kWindowID, this);
  Rect screen;
  PortGetScreenBounds(&screen);
  // On a 640 by 480 screen the window goes to 100, 80.
  window->MoveTo(SInt16((screen.right - kPictureWidth) / 2), SInt16((screen.bottom - kCentringHeight) / 2));
  auto* picture = new (std::nothrow) CPicture;
  FailNIL(picture);
  picture->IPicture(window, this, kPictureWidth, kPictureHeight, 0, 0, sizELASTIC, sizELASTIC, pictureID);
  window->Reveal();
  window->DrawNow();
}

void CSplashDoc::ShowSplash(Boolean wait) {
  NewFile();
  if (wait)
    while (!PortButton()) {
    }
  PortFlushEvents(everyEvent, 0);
}
