// A picture file through the image-file bridge, which reads files by name.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "ImageSaveOptions.h"
#include "Refusal.h"

namespace vlfuzz {

Outcome ReadImageBridge(const std::uint8_t* data, std::size_t size) {
  // Made on the first call only; later inputs overwrite the same file, and "wb" empties it first,
  // so a short input keeps no tail of a longer one.
  static const std::string path = [] {
    char folder[] = "/tmp/vl-fuzz-bridge-XXXXXX";
    const char* made = mkdtemp(folder);
    return std::string(made ? made : "/tmp") + "/picture";
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) __builtin_trap();
  const bool written = std::fwrite(data, 1, size, file) == size;
  // Closing flushes the buffered bytes, which must happen before the bridge opens the file by
  // name.
  if (std::fclose(file) != 0 || !written) __builtin_trap();
  vlcore::ClearRefusal();
  const ImageSaveOptions options;
  vlimage::ImageBitmap bitmap;
  vlimage::ImagePalette palette;
  const OSErr err = options.ReadImage(path, &bitmap, &palette);
  // Three bytes a pixel with no row padding: 5 by 2 pixels must give 30 bytes.
  if (err == noErr && bitmap.rgb.size() != std::size_t(bitmap.width) * bitmap.height * 3) __builtin_trap();
  const vlimage::DeviceBitmapHandle dib = options.ReadImageDIB(path);
  if (dib && dib->bits.size() != std::size_t(dib->RowBytes()) * dib->Rows()) __builtin_trap();
  if ((err == noErr) != bool(dib)) __builtin_trap();  // both readers read the same files
  if (err == noErr) return Accepted();
  Outcome outcome = Refused();
  // The fuzz program aborts on a refusal with an empty reason, so a general sentence stands in
  // when none was noted.
  outcome.reason = *vlcore::LastRefusal() ? vlcore::LastRefusal() : "the bridge did not read the file";
  return outcome;
}

}  // namespace vlfuzz
