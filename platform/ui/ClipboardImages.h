// The system clipboard's items (Scrap.h, by MIME type) and the shell's blocks (ClipboardFormats.h)
// made of each other: the items an export's blocks put on the system clipboard, and the block an
// item that another program put there gives the import.
#pragma once

#include <string>
#include <vector>

#include "ClipboardFormats.h"
#include "Pictures.h"
#include "Scrap.h"

namespace vlui {

inline constexpr const char* kPngType = "image/png";
inline constexpr const char* kBmpType = "image/bmp";

// The items the blocks put on the system clipboard, in this order: a packed bitmap (CF_DIB) as
// "image/png" (when its pixels can be read: 24 or 32 bits a pixel, uncompressed) and as
// "image/bmp" (the packed bitmap behind a BMP file header); then each registered format's block
// under the format's name. Other blocks (text goes its own way) put nothing.
std::vector<ClipboardItem> ClipboardItemsOf(const std::vector<ClipboardBlock>& blocks);

// A block for the import conversion: its format and bytes.
struct ImportBlock {
  UInt32 format = 0;
  std::vector<unsigned char> bytes;
};
// Which of the system clipboard's types the import tries, best first: registered formats (0),
// "image/png" (1), "image/bmp" and its older names (2); -1 for every other type.
int ImportRank(const std::string& type);
// The block an item gives: a registered format's name its bytes as they stand, "image/png" a
// packed bitmap of its pixels (CF_DIB, 24 bits a pixel), "image/bmp" its packed bitmap (CF_DIB). False (with the
// reason, vlcore::Refuse) for another type or a file that cannot be read.
bool ImportBlockOf(const ClipboardItem& item, ImportBlock* out);

// The picture an "image/png" or "image/bmp" item shows; false for another type or a file that
// cannot be read.
bool ClipboardImagePicture(const ClipboardItem& item, Picture* out);

// What a 'PICT' of the scrap shows: the bitmap of a picture made of a bitmap (its info header at
// byte 10), or a QuickDraw picture played into its frame. False when it is neither.
bool PictureOfScrapPicture(const std::vector<unsigned char>& pict, Picture* out);

}  // namespace vlui
