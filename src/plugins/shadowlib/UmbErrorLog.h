// The library's error log: a failing routine records why in the small binary file "UMBTMP2.$$$"
// (one record: marker 0, code, detail and the code's message in Shift-JIS, 16-bit values little
// endian) and raises the error flag. The file holds only the last error logged; nothing in the
// program reads it back. Failures of the log itself are not reported.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace shadowlib {

// The name of the log file.
inline constexpr const char* kUmbErrorLogName = "UMBTMP2.$$$";

// Closes stream when given, deletes the log file, and writes the record of the code's row (the
// low 16 bits of code and detail) into a file made new, mode 0600; a code without a row writes
// nothing. Where the old name cannot be deleted (a folder the user may not write in, another
// user's file or link in a sticky folder) or a name stands there again when it is made, nothing
// is written and no file changes; a link is never followed. The flag is set always.
void UmbLogError(std::FILE* stream, std::uint32_t code, std::uint32_t detail);
void UmbClearErrorFlag();
std::uint32_t UmbGetErrorFlag();
// The code and detail (low 16 bits) of the last error logged since the flag was cleared, so that
// a caller can say why a run stopped without reading the file back; false when none was.
bool UmbLastError(std::uint32_t* code, std::uint32_t* detail);
// The system's error (an errno value) when that error was logged, for the codes of a file that
// could not be opened, written or read (8, 1, 2): why, as the failing call left it; 0 otherwise.
int UmbLastSystemError();

// The path of the log file (in the folder UmbSetErrorLogFolder chose).
std::string UmbErrorLogPath();
// The message of a code's row in Shift-JIS, or null when the table has no such code.
const char* UmbErrorMessage(std::uint16_t code);

// Details of the library's own refusals, beyond those of the table's rows: a sampling pitch that
// is not positive (logged with code 6), a model whose polygons reach outside their vertex arrays
// (code 3) and a perimeter line that no edge of the site can start (code 4: the edges are too
// short for the distance, UmbPerimeterDistanceLimit).
inline constexpr std::uint32_t kUmbDetailPitch = 46;
inline constexpr std::uint32_t kUmbDetailModel = 47;
inline constexpr std::uint32_t kUmbDetailPerimeterStart = 52;

}  // namespace shadowlib
