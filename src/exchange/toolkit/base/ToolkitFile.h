// The toolkit's output files: thin wrappers over the C library's buffered streams. Each answers
// what the library call answers. The writers note section offsets with ToolkitFileTell, come back
// with ToolkitFileSeek to patch sizes and addresses, and read written bytes back with
// ToolkitFileRead; the DXF writer emits its text with ToolkitFilePutString.
#pragma once

#include <cstddef>
#include <cstdio>

#include "ToolkitTypes.h"

namespace toolkit {

// Opens the file with the mode ("wb+", "rb", ...) and gives it a fully buffered stream buffer
// of 8192 bytes; null when the library refuses.
std::FILE* ToolkitFileOpen(const char* name, const char* mode);
// Writes the text without its terminator; EOF on failure.
int ToolkitFilePutString(const char* text, std::FILE* stream);
// Items read or written.
std::size_t ToolkitFileRead(void* buffer, std::size_t itemSize, std::size_t count, std::FILE* stream);
std::size_t ToolkitFileWrite(const void* buffer, std::size_t itemSize, std::size_t count, std::FILE* stream);
// Origin 0 start, 1 current, 2 end; 0 on success.
int ToolkitFileSeek(std::FILE* stream, long offset, int origin);
long ToolkitFileTell(std::FILE* stream);
// 0, or EOF when the close (and its last flush) failed.
int ToolkitFileClose(std::FILE* stream);

inline constexpr std::size_t kToolkitStreamBufferSize = 8192;

}  // namespace toolkit
