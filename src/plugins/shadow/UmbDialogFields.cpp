/*
 * Moves text, lengths and clock times between dialog items and the program's values. Text items
 * are looked up by number and passed over when absent; lengths are written through the measurement
 * library in the document's format, with a plain number as the fallback. Clock times are scanned
 * number by number, checked as a whole and only then handed out.
 */
#include "UmbDialogFields.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "CAbstractText.h"
#include "CDialog.h"
#include "D3Prefs.h"
#include "DPDocument.h"
#include "DPPlugin.h"
#include "Measurement.h"
#include "PString.h"
#include "UmbPreferences.h"
#include "UmbrascopePlugin.h"
#include "UnitToNameTable.h"
#include "model/D3Model.h"

namespace {

constexpr std::size_t kLengthRoom = 11;
// A number this far from 0 cannot be a clock time: it stands for every such number, so that it
// fails the range test without overflowing.
constexpr double kNoClockTime = 1e6;

CAbstractText* TextItem(CDialog* dialog, SInt16 item) {
  return dialog ? dynamic_cast<CAbstractText*>(dialog->FindItem(item)) : nullptr;
}

// One number at `p` as the scanning formats read it; false when none starts there.
bool ScanNumber(const char*& p, bool fractional, double* value) {
  char* end = nullptr;
  // strtol reports overflow only through errno, which it does not clear on success, so an old
  // ERANGE would otherwise spoil a good number.
  errno = 0;
  if (fractional) {
    const double v = std::strtod(p, &end);
    *value = std::fabs(v) < kNoClockTime ? std::trunc(v) : kNoClockTime;
  } else {
    const long v = std::strtol(p, &end, 10);
    *value = errno != ERANGE && v > -long(kNoClockTime) && v < long(kNoClockTime) ? double(v) : kNoClockTime;
  }
  // Nothing was converted, so the position stays put. The value has become 0 by then, which is why
  // "12:" still reads as 12:00:00.
  if (end == p) return false;
  p = end;
  return true;
}

}  // namespace

std::string UmbItemText(CDialog* dialog, SInt16 item) {
  CAbstractText* text = TextItem(dialog, item);
  if (!text) return {};
  Str255 value;
  text->GetTextString(value);
  return PStrToStd(value);
}

void UmbSetItemText(CDialog* dialog, SInt16 item, const std::string& text) {
  // The length byte of a Str255 counts to 255 at most, hence the cut.
  if (CAbstractText* pane = TextItem(dialog, item)) pane->SetTextString(Str255(text.substr(0, 255)));
}

void UmbShowItemAlert(CDialog* dialog, SInt16 item) {
  UmbrascopePlugin::ShowTextAlert(UmbItemText(dialog, item).c_str());
}

std::string UmbLengthText(DPPlugin& owner, double value) {
  std::string text = UmbWholeLengthText(owner, value);
  if (text.size() > kLengthRoom) text.resize(kLengthRoom);
  return text;
}

std::string UmbWholeLengthText(DPPlugin& owner, double value) {
  UnitBase typed, model;
  UmbDocumentLengthUnits(owner, &typed, &model);
  Format format = gLengthFormat;
  if (DPDocument* document = owner.GetDocument()) document->GetModel().GetPref(kD3PrefTypeFormat, kD3PrefLengthFormat, &format);
  // A format that names no units cannot express the length, so the model unit with two decimals
  // takes its place.
  if (format.UsedUnits() == 0) format = Format({model}, Format::kDecimals, 2);
  std::ostringstream out;
  try {
    Measurement::Write(Measurement(value, model), out, format, gShortNameTable);
  } catch (Measurement::Error) {
    // Whatever was written before the error is dropped, so that the bare number, without a unit,
    // stands alone.
    out.str("");
    out << value;
  } catch (UnitBase::Error) {
    out.str("");
    out << value;
  }
  return out.str();
}

// "7:30" gives 7, 30, 0. "7.9:30" gives 7, 30, 0 with fractional set, but 7, 0, 0 without it,
// since the whole number ends at the point and no colon follows there.
bool UmbReadClockTime(const std::string& text, bool fractional, std::int32_t time[3]) {
  double parts[3] = {0.0, 0.0, 0.0};
  const char* p = text.c_str();
  int read = 0;
  while (read < 3 && ScanNumber(p, fractional, &parts[read])) {
    ++read;
    if (*p != ':') break;
    ++p;
  }
  if (read == 0) return false;
  if (!UmbIsClockTime((long long)parts[0], (long long)parts[1], (long long)parts[2])) return false;
  // Written only after the range test, so a refused text leaves the caller's time untouched.
  for (int i = 0; i < 3; ++i) time[i] = std::int32_t(parts[i]);
  return true;
}

// The zero before a single-digit minute is in the format itself: 9 and 5 give "9:05" at width 0
// and " 9:05" at width 2.
std::string UmbClockText(std::int32_t hours, std::int32_t minutes, int width) {
  char text[32];
  std::snprintf(text, sizeof text, minutes >= 10 ? "%*ld:%ld" : "%*ld:0%ld", width, long(hours), long(minutes));
  return text;
}
