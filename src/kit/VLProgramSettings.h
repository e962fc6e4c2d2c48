// What the documents and their dialogs read of the program as a whole, owned here so that they
// need not know the application above them: the length and angle formats the user chooses among,
// whether the first document has been set up, the end of an untitled document's numbering and
// whether the 3D scene library is there, the menus' sizes at start-up, and the text tool's
// attributes and last text. The program's application is the one holder
// (VLApplication derives from it); ProgramSettings finds it.
#pragma once

#include "Format.h"
#include "MacTypes.h"

class VLProgramSettings {
 public:
  static constexpr SInt32 kLengthFormatCount = 10;
  static constexpr SInt32 kAngleFormatCount = 3;

  // The formats in the units dialog's order: miles, feet, feet and inches (decimal, fractional),
  // inches (decimal, fractional), kilometers, meters, centimeters, millimeters; degrees, degrees
  // and minutes, degrees, minutes and seconds.
  VLProgramSettings();
  virtual ~VLProgramSettings() = default;

  // Length formats (10) and angle formats (3).
  const Format& GetMilesFormat() const { return lengthFormats[0]; }
  const Format& GetFeetFormat() const { return lengthFormats[1]; }
  const Format& GetFeetAndInchesFormat() const { return lengthFormats[2]; }
  const Format& GetFeetAndFractionalInchesFormat() const { return lengthFormats[3]; }
  const Format& GetInchesFormat() const { return lengthFormats[4]; }
  const Format& GetFractionalInchesFormat() const { return lengthFormats[5]; }
  const Format& GetKilometersFormat() const { return lengthFormats[6]; }
  const Format& GetMetersFormat() const { return lengthFormats[7]; }
  const Format& GetCentimetersFormat() const { return lengthFormats[8]; }
  const Format& GetMillimetersFormat() const { return lengthFormats[9]; }
  const Format* GetAngleFormats() const { return angleFormats; }
  // Index of the first equal format; the count when none is equal.
  SInt16 FindLengthFormat(const Format& format) const;
  SInt16 FindAngleFormat(const Format& format) const;

  // Set once the first document has shown its object info palette.
  Boolean& DocumentSetUpFlag() { return documentSetUp; }

  // The text tool's attributes, chosen in the Font, Style and Size menus and by the
  // justification commands (0 left, 1 right, 2 centred); the size is in points.
  SInt16 textFontNumber = 0;
  SInt16 textFontItem = 0;
  SInt16 textSizeIndex = 0;
  UInt16 textStyle = 0;
  SInt16 textJustification = 0;

  // An untitled document was saved under a name or went away.
  virtual void EndNesting() = 0;
  // Whether the 3D scene library is there and enabled.
  virtual Boolean HasQuickDraw3D() const = 0;

 protected:
  Format lengthFormats[kLengthFormatCount];
  Format angleFormats[kAngleFormatCount];
  Boolean documentSetUp = false;
};

// The text the text tool placed last (first "Type text here."), in a block of kLastToolTextSize
// bytes the application allocates at start, and its length in bytes.
extern Ptr gLastToolText;
extern SInt16 gLastToolTextLength;
constexpr Size kLastToolTextSize = 2048;

// Whether the movie services are present: set by the application at start-up, read by the
// documents' movie commands.
extern Boolean gQuickTimePresent;

// Number of items of menus 6 and 8 at start-up, before the documents add theirs.
extern SInt16 gViewsMenuItemCount;
extern SInt16 gWindowsMenuItemCount;

// The application's command that opens a 3D scene window; the documents enable it.
enum : long { cmdSceneWindow = 10003 };

// The running program's settings: the class library's application when it is the program's own,
// else null (a program or test that runs a plain application).
VLProgramSettings* ProgramSettings();
