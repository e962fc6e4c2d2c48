/*
 * Renders a scene into a bitmap the size of its window and copies that bitmap, scaled, onto one
 * printed page. CreateDrawContext makes the bitmap and the draw context that writes into it, the
 * scene renders through that context, and PrintPage samples the finished pixels. The context
 * borrows the bitmap's memory, so the two are replaced and released together. PrintPage also
 * leaves the scale, size and margins it used, from which PrintedRect answers.
 */
#include "print/ScenePrintJob.h"

#include <algorithm>

#include "print/BitmapDrawContext.h"
#include "QuickDraw.h"
#include "render/D3Scene.h"

namespace {

// The page's pixel at (x, y) from the bitmap's pixel, as a page pixel (0x00RRGGBB).
UInt32 PagePixel(const vlimage::DeviceBitmap& bitmap, UInt32 x, UInt32 y) {
  const UInt8* row = bitmap.RowFromTop(y);
  if (bitmap.bitsPerPixel == 16) {
    const unsigned word = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
    const bool fields = bitmap.compression == vlimage::DeviceBitmap::kBitFields;
    // Green has six bits in 5-6-5; its lowest is dropped so that both 16-bit layouts continue with
    // five bits a channel.
    const unsigned r = fields ? word >> 11 : (word >> 10) & 0x1F;
    const unsigned g = fields ? ((word >> 5) & 0x3F) >> 1 : (word >> 5) & 0x1F;
    const unsigned b = word & 0x1F;
    // Five bits widen to eight by repeating the top bits at the bottom, so full intensity stays
    // full: 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
    return UInt32((r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2));
  }
  const UInt8* pixel = row + std::size_t(x) * (bitmap.bitsPerPixel / 8);
  // The bytes lie in the order blue, green, red; a fourth byte in 32-bit pixels is ignored.
  return UInt32(pixel[2]) << 16 | UInt32(pixel[1]) << 8 | pixel[0];
}

}  // namespace

ScenePrintJob::ScenePrintJob(WindowPtr ownerWindow) : PrintJob(ownerWindow) {}

OSErr ScenePrintJob::PrintScene(D3Scene& scene, WindowPtr window) {
  ScenePrintJob job(window);
  // The dialog answers false for a cancel and for a failure alike; a pending print error tells
  // them apart.
  if (!job.ShowPrintDialog()) return PortPrError() != noErr ? PortPrError() : OSErr(iPrAbort);
  if (!job.CreateDrawContext(window).DrawContext()) return memFullErr;
  scene.RenderWithDrawContext(job.DrawContext());
  return job.PrintPage();
}

ScenePrintJob::~ScenePrintJob() { Dispose(); }

ScenePrintJob& ScenePrintJob::CreateDrawContext(WindowPtr window) {
  // Disposing first means that a null window, an empty one or a failed bitmap leaves no stale
  // picture to print.
  Dispose();
  if (!window) return *this;
  const Rect& client = reinterpret_cast<GrafPtr>(window)->portRect;
  const long width = long(client.right) - client.left, height = long(client.bottom) - client.top;
  auto bitmap = std::make_unique<vlimage::DeviceBitmap>();
  if (width <= 0 || height <= 0 || !MakePixelTypeBitmap(UInt32(width), UInt32(height), pixelType_, bitmap.get()))
    return *this;
  // The new context replaces the one held, and the handle takes its class.
  drawContext_.Replace(NewBitmapDrawContext(*bitmap, pixelType_));
  // Moving the pointer does not move the bitmap itself, so the pixel address given to the context
  // stays valid.
  if (drawContext_.Get()) bitmap_ = std::move(bitmap);  // else the scene library reported why
  return *this;
}

OSErr ScenePrintJob::PrintPage() {
  if (!bitmap_ || !record_) return paramErr;
  const long bitmapWidth = bitmap_->width, bitmapHeight = long(bitmap_->Rows());
  // Fit: the smaller ratio, the picture centred in the other direction.
  const float horizontal = float(pageWidth_) / float(bitmapWidth);
  const float vertical = float(pageHeight_) / float(bitmapHeight);
  // A 400 by 200 bitmap on a 600 by 800 page has ratios 1.5 and 4. The scale is 1.5, the picture
  // 600 by 300, the top margin 250 and the left margin 0.
  scale_ = vertical < horizontal ? vertical : horizontal;
  printedHeight_ = long(float(bitmapHeight) * scale_);
  printedWidth_ = long(float(bitmapWidth) * scale_);
  topMargin_ = pageHeight_ > printedHeight_ ? (pageHeight_ - printedHeight_) / 2 : 0;
  leftMargin_ = pageWidth_ > printedWidth_ ? (pageWidth_ - printedWidth_) / 2 : 0;

  // Clears any earlier error so that the result describes this page alone.
  PortPrSetError(noErr);
  GrafPtr port = PortPrOpenDoc(record_);
  if (!port) return PortPrError();
  PortPrOpenPage(port);
  if ((rasterCaps_ & kRCStretchBlt) && printedWidth_ > 0 && printedHeight_ > 0) {
    // The bitmap's rows run from the top, as the page's: each page dot takes the bitmap pixel it
    // falls on, so the scene stands upright.
    PixMapHandle pixels = PortOffscreenPixMap(port);
    const PixMap& map = **pixels;
    // Clipped to the port's pixel map, so the loops cannot write past its right or bottom edge.
    const long right = std::min<long>(leftMargin_ + printedWidth_, map.bounds.right - map.bounds.left);
    const long bottom = std::min<long>(topMargin_ + printedHeight_, map.bounds.bottom - map.bounds.top);
    for (long y = topMargin_; y < bottom; ++y) {
      auto* row = reinterpret_cast<UInt32*>(map.baseAddr + std::size_t(y) * std::size_t(map.rowBytes));
      // With 200 bitmap rows printed on 300, page row 299 of the picture takes 299 * 200 / 300 =
      // 199, the last bitmap row.
      const UInt32 fromY = UInt32(std::min<long>(bitmapHeight - 1, (y - topMargin_) * bitmapHeight / printedHeight_));
      for (long x = leftMargin_; x < right; ++x) {
        const UInt32 fromX = UInt32(std::min<long>(bitmapWidth - 1, (x - leftMargin_) * bitmapWidth / printedWidth_));
        row[x] = PagePixel(*bitmap_, fromX, fromY);
      }
    }
  }
  if (abortProc_) abortProc_(port, 0);
  PortPrClosePage(port);
  PortPrCloseDoc(port);
  return PortPrError();
}

void ScenePrintJob::Dispose() {
  // The context goes first because it points into the bitmap's memory.
  drawContext_.Empty();
  bitmap_.reset();
}

Rect ScenePrintJob::PrintedRect() const {
  return Rect{SInt16(topMargin_), SInt16(leftMargin_), SInt16(topMargin_ + printedHeight_),
              SInt16(leftMargin_ + printedWidth_)};
}
