// The scrap: the program's clipboard of typed data ('TEXT', 'PICT', ...), and the system
// clipboard behind it, which the backend's clipboard host offers.
//
// Text moves between the two as text: 'TEXT' is Mac Roman with carriage-return line ends here
// and UTF-8 with line feeds there. Other data moves through the shell's clipboard conversions,
// which the program installs (SetClipboardConversions): when the program puts data of a type the
// conversions export ('PICT'), the system clipboard gets the items the exported blocks make
// (ClipboardImages.h: "image/png", "image/bmp", a registered format under its name) beside the
// scrap's text; when another program changed the system clipboard, the scrap takes its text at
// once and, the first time the program asks for another type, the first of its items the import
// conversion makes data of that type from (registered formats first, then "image/png", then
// "image/bmp").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ClipboardFormats.h"
#include "MacTypes.h"

// Scrap errors.
enum : OSErr { noScrapErr = -100, noTypeErr = -102 };

// Empties the scrap (a new change count).
OSErr PortZeroScrap();
// Adds data of a type (replacing what that type held). 'TEXT' also goes to the system clipboard.
OSErr PortPutScrap(SInt32 length, ResType type, const void* source);
// Copies the type's data into the handle (resized to fit; null: only the length is answered)
// and answers its length, or noTypeErr when the scrap holds none. 'TEXT' comes from the system
// clipboard when it changed there since.
SInt32 PortGetScrap(Handle destination, ResType type, SInt32* offset);
// Changes whenever the scrap's contents change (also through the system clipboard).
SInt16 PortScrapCount();
// The system's clipboard changed (the frame's clipboard-viewer notice).
void PortClipboardChanged();

// The types the scrap holds, in the order of their type codes.
std::vector<ResType> PortScrapTypes();

namespace vlui {

// Data of the system clipboard other than text: its MIME type ("image/png") and its bytes.
struct ClipboardItem {
  std::string type;
  std::vector<unsigned char> bytes;
};

// The types of the items, in their order, and the first item of a type (null: none); for hosts
// that keep the items they hold.
std::vector<std::string> TypesOf(const std::vector<ClipboardItem>& items);
const ClipboardItem* ItemOfType(const std::vector<ClipboardItem>& items, const std::string& type);

// The system clipboard as a backend offers it: UTF-8 text, and where the backend can, data of
// other types.
class ClipboardHost {
 public:
  virtual ~ClipboardHost() = default;
  // The system clipboard's text; false when it holds none.
  virtual bool GetText(std::string* utf8) = 0;
  virtual void SetText(const std::string& utf8) = 0;
  // Counts changes made outside the program; the scrap reads the clipboard again when it changes.
  virtual UInt32 ChangeCount() { return 0; }
  // The types of data other than text that the system clipboard offers (none where the host
  // has text alone).
  virtual std::vector<std::string> DataTypes() { return {}; }
  // The data of one of those types; false when the clipboard offers none of it.
  virtual bool GetData(const std::string&, std::vector<unsigned char>*) { return false; }
  // Puts the program's data on the system clipboard in place of what it held: the text when
  // there is some (null: none) and the items. A host of text alone takes the text only.
  virtual void SetContents(const std::string* utf8, const std::vector<ClipboardItem>&) {
    if (utf8) SetText(*utf8);
  }
};
// Installs the host (null: the scrap stays within the program) and returns the previous one.
ClipboardHost* SetClipboardHost(ClipboardHost* host);

// The shell's conversions between scrap data and the system clipboard's blocks.
struct ClipboardConversions {
  // The blocks the scrap data of a type puts on the system clipboard; false when it puts none.
  bool (*exportData)(OSType type, const unsigned char* data, std::size_t size, std::vector<ClipboardBlock>* out) =
      nullptr;
  // The scrap data of the wanted type made from a block of a format (bytes, or for CF_BITMAP the
  // bitmap); false, with noTypeErr in *result, when the block makes none.
  bool (*importData)(UInt32 format, const std::vector<unsigned char>* bytes, const ClipboardBitmap* bitmap,
                     OSType wanted, std::vector<unsigned char>* scrap, long* result) = nullptr;
};
// Installs the conversions (empty ones: only text passes) and returns the previous ones.
ClipboardConversions SetClipboardConversions(const ClipboardConversions& conversions);

// The scrap's text (UTF-8, line feeds) and setting it, as the program's copy and paste see it.
std::string ScrapTextUtf8();
void SetScrapTextUtf8(const std::string& utf8);

}  // namespace vlui
