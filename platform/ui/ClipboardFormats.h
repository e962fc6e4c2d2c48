// The system clipboard as the shell's clipboard conversions see it: blocks of data under
// Windows-style format numbers (text, bitmaps, packed device-independent bitmaps, and formats a
// program registers by name). The scrap (Scrap.h) hands the conversions these blocks and turns
// them into the system clipboard's typed items and back (ClipboardImages.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "MacTypes.h"

// Clipboard format numbers.
enum : UInt32 {
  CF_TEXT = 1,
  CF_BITMAP = 2,
  CF_METAFILEPICT = 3,
  CF_OEMTEXT = 7,
  CF_DIB = 8,
  CF_DSPTEXT = 0x81,
};

// Formats registered by name are numbered from here, in the order they are first registered.
constexpr UInt32 kFirstRegisteredFormat = 0xC000;

// The number of the format of that name, registered on its first use (the same name always
// gives the same number); 0 for an empty name.
UInt32 PortRegisterClipboardFormat(const std::string& name);
// The number a name was registered under; 0 for a name not registered.
UInt32 PortFindClipboardFormat(const std::string& name);
// The name a format was registered under; empty for any other number.
std::string PortClipboardFormatName(UInt32 format);

// One block of the system clipboard.
struct ClipboardBlock {
  UInt32 format = 0;
  std::vector<unsigned char> bytes;
};

// A bitmap on the system clipboard, as rows of 24-bit pixels the way a device-independent
// bitmap keeps them (bottom row first, blue, green, red); rowBytes apart.
struct ClipboardBitmap {
  SInt32 width = 0;
  SInt32 height = 0;
  const unsigned char* pixels = nullptr;
  std::size_t rowBytes = 0;
};
