// Writing an init data file in the layout of InitDataFormat.h: the build-time tool that makes
// the program's own file (tools/initdata) and the tests that make damaged ones use it.
#pragma once

#include <string>
#include <vector>

#include "InitData.h"
#include "ToolkitTypes.h"

namespace toolkit {

struct InitCodePage {
  u16 id;
  u16 singleByte[kSingleByteEntries];
  std::vector<u16> firstDoubleByte;   // as many values as secondDoubleByte
  std::vector<u16> secondDoubleByte;
};

struct InitDataContent {
  std::string header;  // the text before the 0 byte; the file's own ends in 'G'
  ShapeIndexEntry fontAIndex[kFontAEntries];
  std::vector<u8> fontAImage;  // kFontAImageSize bytes (cut or padded with zeros to it)
  ShapeIndexEntry fontBIndex[kFontBEntries];
  std::vector<u8> fontBImage;  // kFontBImageSize bytes
  std::vector<InitCodePage> codePages;
};

// The file's bytes. The code-page count is written as it is, even beyond kMaxCodePages, so that
// tests can make such files.
std::vector<u8> EncodeInitData(const InitDataContent& content);

}  // namespace toolkit
