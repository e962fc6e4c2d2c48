/*
 * Fills the tables of length and angle formats and looks formats up in them. A format's index is
 * its identity: the named accessors read fixed positions and the Find methods return them. The
 * globals shared between the application and its documents are defined here with their starting
 * values.
 */
#include "VLProgramSettings.h"

#include "CApplication.h"
#include "UnitBase.h"

Ptr gLastToolText = nullptr;
SInt16 gLastToolTextLength = 0;
Boolean gQuickTimePresent = false;
SInt16 gViewsMenuItemCount = 0;
SInt16 gWindowsMenuItemCount = 0;

VLProgramSettings::VLProgramSettings() {
  // The order must stay in step with the header's accessors, which use these indexes directly;
  // swapping two rows would make GetMilesFormat return another unit.
  lengthFormats[0] = Format({gMiles}, Format::kDecimals, 3);
  lengthFormats[1] = Format({gFeet}, Format::kDecimals, 3);
  lengthFormats[2] = Format({gFeet, gInches}, Format::kDecimals, 2);
  lengthFormats[3] = Format({gFeet, gInches}, Format::kFractions, 32);
  lengthFormats[4] = Format({gInches}, Format::kDecimals, 2);
  lengthFormats[5] = Format({gInches}, Format::kFractions, 32);
  lengthFormats[6] = Format({gKilometers}, Format::kDecimals, 3);
  lengthFormats[7] = Format({gMeters}, Format::kDecimals, 3);
  lengthFormats[8] = Format({gCentimeters}, Format::kDecimals, 1);
  lengthFormats[9] = Format({gMillimeters}, Format::kDecimals, 0);
  angleFormats[0] = Format({gDegrees}, Format::kDecimals, 2);
  angleFormats[1] = Format({gDegrees, gMinutes}, Format::kDecimals, 0);
  angleFormats[2] = Format({gDegrees, gMinutes, gSeconds}, Format::kDecimals, 0);
}

SInt16 VLProgramSettings::FindLengthFormat(const Format& format) const {
  for (SInt16 i = 0; i < kLengthFormatCount; ++i)
    if (lengthFormats[i] == format) return i;
  // The count, 10, is one past the last valid index, so callers must check for it before indexing.
  return SInt16(kLengthFormatCount);
}

SInt16 VLProgramSettings::FindAngleFormat(const Format& format) const {
  for (SInt16 i = 0; i < kAngleFormatCount; ++i)
    if (angleFormats[i] == format) return i;
  return SInt16(kAngleFormatCount);
}

// The cast is checked at run time and gives null for a null gApplication or one of another kind,
// so callers need to test the result.
VLProgramSettings* ProgramSettings() { return dynamic_cast<VLProgramSettings*>(gApplication); }
