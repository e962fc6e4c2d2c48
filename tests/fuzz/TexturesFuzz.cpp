// Texture pictures: a PICT file as the texture loader reads it, and a picture file through the
// image-file layer.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "D3TTextureFile.h"
#include "DETException.h"
#include "FilePaths.h"
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "ImageFileReader.h"
#include "Q3Core.h"

namespace vlfuzz {
namespace {

// One file of the process's own, rewritten for every input: the reader reads files.
const std::string& ScratchFile() {
  static const std::string path = [] {
    char folder[] = "/tmp/vl-fuzz-texture-XXXXXX";
    const char* made = mkdtemp(folder);
    return std::string(made ? made : "/tmp") + "/texture.pict";
  }();
  return path;
}

}  // namespace

Outcome ReadTexturePict(const std::uint8_t* data, std::size_t size) {
  static const bool initialised = Q3Initialize() == kQ3Success;
  if (!initialised) __builtin_trap();
  const std::string& path = ScratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) __builtin_trap();
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) __builtin_trap();
  FSSpec spec;
  if (!vlfiles::SpecFromPath(path, &spec)) __builtin_trap();
  D3TTextureFile texture;
  texture.SpecifyFSSpec(&spec);
  if (texture.Open(1) != noErr) __builtin_trap();
  TQ3StoragePixmap pixmap{};
  try {
    texture.ReadAll(&pixmap);
  } catch (const DETException& e) {
    // What the loader takes for a picture it cannot read, and running out of memory.
    if (e.GetCode() != kDEErrorErrorReadingTextureFile && e.GetCode() != kDEErrorNilPointer) throw;
    if (texture.IsOpen()) __builtin_trap();
    return Refused();
  }
  if (texture.IsOpen() || !pixmap.image || pixmap.rowBytes != pixmap.width * 4) __builtin_trap();
  Q3Object_Dispose(pixmap.image);
  return Accepted();
}

Outcome ReadImageFile(const std::uint8_t* data, std::size_t size) {
  Outcome outcome = Refused();
  std::string reason;
  const auto take = [&](OSErr err, const vlimage::ImageBitmap& bitmap) {
    if (err != noErr) {
      reason = vlcore::LastRefusal();
      return;
    }
    for (UInt16 bits : {UInt16(16), UInt16(32)}) {
      const UInt32 rowBytes = vlimage::ImageRowBytes(bitmap.width, bits);
      std::string rows(std::size_t(rowBytes) * bitmap.height, '\0');
      if (vlimage::GetImageBits(bitmap, bits, rowBytes, rows.data()) != noErr) __builtin_trap();
    }
    outcome = Accepted();
  };
  vlimage::ImageBitmap bitmap;
  take(vlimage::ReadImageBytes(data, size, &bitmap), bitmap);
  for (int format = 0; format < vlimage::kImageFormatCount; ++format)
    take(vlimage::ReadImageBytesAs(data, size, vlimage::ImageFormat(format), &bitmap), bitmap);
  if (outcome.refused) outcome.reason = reason;
  return outcome;
}

}  // namespace vlfuzz
