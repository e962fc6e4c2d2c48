/*
 * Passes stream calls on to the C library, adding a fixed-size full buffer when a file is opened
 * and a mapping from numeric seek origins to the library's constants.
 */
#include "ToolkitFile.h"

namespace toolkit {

std::FILE* ToolkitFileOpen(const char* name, const char* mode) {
  std::FILE* stream = std::fopen(name, mode);
  // The library allocates the buffer itself and frees it with the stream.
  if (stream) std::setvbuf(stream, nullptr, _IOFBF, kToolkitStreamBufferSize);
  return stream;
}

int ToolkitFilePutString(const char* text, std::FILE* stream) { return std::fputs(text, stream); }

std::size_t ToolkitFileRead(void* buffer, std::size_t itemSize, std::size_t count, std::FILE* stream) {
  return std::fread(buffer, itemSize, count, stream);
}

std::size_t ToolkitFileWrite(const void* buffer, std::size_t itemSize, std::size_t count, std::FILE* stream) {
  return std::fwrite(buffer, itemSize, count, stream);
}

int ToolkitFileSeek(std::FILE* stream, long offset, int origin) {
  // Any origin other than 1 or 2, negative ones included, counts from the start of the file, so no
  // value is rejected here.
  const int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  return std::fseek(stream, offset, whence);
}

long ToolkitFileTell(std::FILE* stream) { return std::ftell(stream); }

int ToolkitFileClose(std::FILE* stream) { return std::fclose(stream); }

}  // namespace toolkit
