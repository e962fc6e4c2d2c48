#include "tools/CToolText.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BusyCursor.h"
#include "CApplication.h"
#include "CBitMap.h"
#include "CDialog.h"
#include "CTextToolDialogText.h"
#include "Commands.h"
#include "DETException.h"
#include "Unwinding.h"
#include "VLProgramSettings.h"
#include "VLTextToolDLOGDirector.h"
#include "pane/VLViewPane.h"

TEHandle (*gNewSketchTextRecord)(const Rect* destRect, const Rect* viewRect) = PortTENew;

namespace {

// The program's text-tool attributes; plain 12-point system text when no program holds them.
struct TextToolStyle {
  SInt16 font = 0;
  Style face = 0;
  SInt16 size = 12;
  SInt16 justification = CToolText::kJustLeft;
};

TextToolStyle CurrentTextToolStyle() {
  TextToolStyle style;
  if (const VLProgramSettings* settings = ProgramSettings()) {
    style.font = settings->textFontNumber;
    style.face = Style(settings->textStyle);
    style.size = settings->textSizeIndex;
    style.justification = settings->textJustification;
  }
  return style;
}

// The text record's alignment for a justification of the settings, which number right and
// centre the other way round.
SInt16 RecordAlignment(SInt16 justification) {
  switch (justification) {
    case CToolText::kJustRight:
      return teFlushRight;
    case CToolText::kJustCentre:
      return teCenter;
    default:
      return teFlushDefault;
  }
}

}  // namespace

void CToolText::IToolText(VLViewPane* inPane, CBitMap* inOverlay) {
  IVL2DDrawingTask(kTextName, inPane, inOverlay);
  penSize = 0;
}

LongRect CToolText::TextBox(const LongPt& click, long width, long height, SInt16 ascent, SInt16 justification) {
  long left = click.h;
  if (justification == kJustRight)
    left -= width;
  else if (justification == kJustCentre)
    left -= width / 2;
  const long top = click.v - ascent;
  return LongRect{SInt32(top), SInt32(left), SInt32(top + height), SInt32(left + width)};
}

void CToolText::DrawSegment(LongPt* current, LongPt*) {
  changed = 0;
  const TextToolStyle style = CurrentTextToolStyle();
  FontInfo info;
  {
    GrafPtr port = PortCurrentPort();
    const SInt16 font = port->txFont, size = port->txSize;
    const Style face = port->txFace;
    PortTextFont(style.font);
    PortTextFace(style.face);
    PortTextSize(style.size);
    PortGetFontInfo(&info);
    PortTextFont(font);
    PortTextFace(face);
    PortTextSize(size);
  }

  Owned<VLTextToolDLOGDirector> director(new (std::nothrow) VLTextToolDLOGDirector);
  ThrowIfNil(director.get());
  // The item takes about 80 of the widest characters.
  const SInt16 limit = SInt16(std::clamp(80L * info.widMax, 1L, 32767L));
  director->IVLTextToolDLOGDirector(kTextDialog, dynamic_cast<CDirectorOwner*>(gApplication), limit,
                                    SInt16(info.ascent + info.descent + info.leading));
  director->SetItemFont(kTextItem, style.font);
  director->SetItemStyle(kTextItem, style.face);
  director->SetItemSize(kTextItem, style.size);
  auto* item =
      dynamic_cast<CTextToolDialogText*>(director->GetDialog() ? director->GetDialog()->FindItem(kTextItem) : nullptr);
  ThrowIfNil(item);
  const long lastLength = gLastToolText ? std::clamp<long>(gLastToolTextLength, 0, kLastToolTextSize) : 0;
  item->SetTextPtr(gLastToolText, lastLength);
  if (director->DoModalDialog(cmdOK) != cmdOK) return;

  LongRect all;
  overlay->GetBounds(&all);
  try {
    SaveBackup(&all);
  } catch (...) {
    changed = 0;
    throw;
  }
  changed = 1;
  pane->Prepare();

  const long width = item->GetWidestLine() + 4;
  const long height = item->GetHeight(1, item->GetLineCount());
  const LongRect box = TextBox(*current, width, height, info.ascent, style.justification);
  Rect r;
  LongToQDRect(&box, &r);

  // The record lays its box out on white; drawn apart and laid over the overlay, the marks
  // already under the box stay. Only the part of the box inside the overlay is kept: a long
  // text's box can reach far past the pane.
  Owned<CBitMap> scratch(new (std::nothrow) CBitMap);
  ThrowIfNil(scratch.get());
  LongRect shown;
  if (SectLongRect(&box, &all, &shown)) {
    ThrowIfOSErr(scratch->IBitMap(SInt16(shown.right - shown.left), SInt16(shown.bottom - shown.top)),
                 kDEErrorNotEnoughMemory);
    scratch->SetOrigin(SInt16(shown.left), SInt16(shown.top));
    scratch->SetTransferMode(srcOr);
  }

  const long length = item->GetLength();
  Handle text = item->GetTextHandle();
  scratch->BeginDrawing();
  TEHandle record = nullptr;
  {
    const Boolean wasBusy = SetCursorBusy(true);
    record = gNewSketchTextRecord(&r, &r);
    SetCursorBusy(wasBusy);
  }
  if (!record) {
    scratch->EndDrawing();
    ThrowIfNil(record);
  }
  // The whole text goes into the record; the block keeps what it can hold for the next dialog.
  PortTESetText(text ? *text : nullptr, text ? SInt32(length) : 0, record);
  const long kept = std::min<long>(length, gLastToolText ? kLastToolTextSize : 0);
  if (kept > 0 && text) std::memcpy(gLastToolText, *text, std::size_t(kept));
  gLastToolTextLength = SInt16(kept);

  PortTESetSelect(0, 32767, record);
  PortTESetAlignment(RecordAlignment(style.justification), record);
  (*record)->txFont = style.font;
  (*record)->txFace = style.face;
  (*record)->txSize = style.size;
  PortTECalText(record);
  PortTESetSelect(0, 0, record);
  PortTEUpdate(&r, record);
  PortTEDispose(record);
  scratch->EndDrawing();

  if (scratch->GetPixMap()) {
    overlay->BeginDrawing();
    scratch->CopyToPort(&shown, nullptr);
    overlay->EndDrawing();
  }
}
