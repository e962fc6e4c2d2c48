// initdata PATH: writes the drawing toolkit's init data file, "adinit.dat", from the program's
// own data: the indexes and images of the two built-in shape fonts and three code-page tables.
// Nothing in the program reads the fonts' images or the tables' content; the layout is what
// matters (InitDataFormat.h). Each font's index gives its shapes the numbers 1, 2, ... and the
// offset of each shape's definition in the image; a definition is the shape's name and an end
// byte. The code pages map each byte to its Unicode character.
#include <cstdio>
#include <fstream>
#include <string>

#include "InitDataWriter.h"

namespace {

using toolkit::InitCodePage;
using toolkit::InitDataContent;
using toolkit::ShapeIndexEntry;
using toolkit::u16;
using toolkit::u8;

void MakeFont(const char* prefix, int entries, ShapeIndexEntry* index, std::vector<u8>& image) {
  image.clear();
  for (int i = 0; i < entries; ++i) {
    index[i] = ShapeIndexEntry{u16(i + 1), toolkit::u32(image.size())};
    const std::string name = std::string(prefix) + "-" + std::to_string(i + 1);
    image.insert(image.end(), name.begin(), name.end());
    image.push_back(0);  // the name's end
    image.push_back(0);  // the shape's end
  }
}

InitCodePage Latin1Page(u16 id) {
  InitCodePage page{};
  page.id = id;
  for (int i = 0; i < toolkit::kSingleByteEntries; ++i) page.singleByte[i] = u16(i);
  return page;
}

InitDataContent ProgramInitData() {
  InitDataContent content{};
  content.header = "Velmora drawing toolkit init data: two shape fonts and three code pages, layout G";
  MakeFont("SIMPLEX", toolkit::kFontAEntries, content.fontAIndex, content.fontAImage);
  MakeFont("GDT", toolkit::kFontBEntries, content.fontBIndex, content.fontBImage);
  // ascii (1): the upper half has no characters.
  InitCodePage ascii = Latin1Page(1);
  for (int i = 128; i < 256; ++i) ascii.singleByte[i] = 0xFFFD;
  // iso8859-1 (2): every byte is its own character.
  // ansi_1252 (30): as iso8859-1 but for the printable characters at 0x80 to 0x9F.
  InitCodePage windows = Latin1Page(30);
  const u16 upper[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                         0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                         0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int i = 0; i < 32; ++i) windows.singleByte[0x80 + i] = upper[i];
  content.codePages = {ascii, Latin1Page(2), windows};
  return content;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: initdata PATH\n");
    return 2;
  }
  const std::vector<u8> bytes = toolkit::EncodeInitData(ProgramInitData());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "initdata: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
