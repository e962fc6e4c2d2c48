// A scene view printed as one picture on one page: the scene renders into a pixmap draw context
// whose pixels are a device-independent bitmap of the window's size, and the bitmap is drawn on
// the page as large as fits with its proportions kept, centred, upright.
//
// Use: construct for the window, ShowPrintDialog; when confirmed, CreateDrawContext, render the
// scene into DrawContext() (D3Scene::RenderWithDrawContext), PrintPage; Dispose in every case
// (the destructor also disposes).
#pragma once

#include <memory>

#include "D3Object.h"
#include "DeviceBitmap.h"
#include "Q3Types.h"
#include "print/PrintJob.h"

class D3Scene;

class ScenePrintJob : public PrintJob {
 public:
  // The print command of a scene window: a job for the window; when its print dialog is
  // confirmed, the scene rendered once into the job's bitmap and printed; the job disposed in
  // every case. noErr when printed; iPrAbort when cancelled; otherwise why not (a page not
  // written, no bitmap of the window's size).
  static OSErr PrintScene(D3Scene& scene, WindowPtr window);

  explicit ScenePrintJob(WindowPtr ownerWindow);
  ~ScenePrintJob() override;

  // Makes the bitmap of the window's port rectangle, by the pixel type (RGB32, ARGB32: 32 bits;
  // RGB16, ARGB16: 16 bits; RGB16_565: 16 bits with the 5-6-5 masks; RGB24: 24 bits; others 16),
  // cleared to white, and a pixmap draw context on it, which replaces the one held. A window too
  // large or empty gets neither (DrawContext() is null).
  ScenePrintJob& CreateDrawContext(WindowPtr window);
  // Prints the bitmap on one page of the job's file: fitted, centred and upright when the
  // printer stretches, a blank page when it does not. The print layer's result: noErr, or why
  // the page was not written (nothing is printed without a bitmap: paramErr).
  OSErr PrintPage();
  // Frees the bitmap and releases the draw context.
  void Dispose();

  void SetPixelType(TQ3PixelType type) { pixelType_ = type; }
  TQ3DrawContextObject DrawContext() const { return drawContext_.Get(); }
  const vlimage::DeviceBitmap* Bitmap() const { return bitmap_.get(); }
  // Where the last page put the bitmap, in the page's dots.
  Rect PrintedRect() const;

 private:
  TQ3PixelType pixelType_ = kQ3PixelTypeRGB24;
  D3Object drawContext_;
  std::unique_ptr<vlimage::DeviceBitmap> bitmap_;
};
