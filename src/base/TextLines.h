// Small readers and writers of the text lines of native model files, shared by the saved views,
// the model objects, the document and its preferences.
//
// Readers never throw: a value that cannot be read, or that is out of its range, leaves the
// stream failed at the position before the value, so that the document's reader stops there and
// can show where, and notes why (vlcore::LastRefusal). Writers throw the OS error -36 with a context code when a write
// fails.
#pragma once

#include <cstdint>
#include <cstdio>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

#include "MacTypes.h"
#include "UnitBase.h"
#include "Vector3d.h"

class Format;
class NameToUnitTable;

namespace vltext {

// Characters a line-oriented read keeps at most.
constexpr int kMaxLineLength = 255;

// A stream buffer over text held in memory (the whole of a file, read at once). The readers
// below take characters straight from it through plain pointers, which is several times faster
// than through a stream buffer's calls; from any other buffer they read the same text the same
// way. The text must outlive the buffer; seeking stays within it.
class MemoryTextBuffer final : public std::streambuf {
 public:
  explicit MemoryTextBuffer(std::string_view text);
  // The buffer of the stream when it is a MemoryTextBuffer, else null.
  static MemoryTextBuffer* Of(std::istream& in);
  const char* Next() const { return gptr(); }
  const char* End() const { return egptr(); }
  // Goes on from a position within the text.
  void MoveTo(const char* next) { setg(eback(), const_cast<char*>(next), egptr()); }
  long Position() const { return long(gptr() - eback()); }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

// The stream's position, as in.tellg() gives it (-1 when the stream is failed), without its
// sentry and calls for a MemoryTextBuffer.
std::streampos Tell(std::istream& in);

// Goes back to a remembered position and sets the fail state, noting the reason (null: the
// reason the failed check noted stands).
void FailAt(std::istream& in, std::streampos position, const char* reason);

// Skips blanks and tabs, not line ends.
void SkipBlanks(std::istream& in);

// What a line of more than kMaxLineLength characters does: fail the read (a settings line), or
// keep its first kMaxLineLength characters, less a UTF-8 character the cut would split, and pass
// over the rest (an object's name).
enum class LongLine { kFail, kCut };

// The rest of the line: up to the delimiter, or a CR LF pair or either line-end character (a
// CR LF pair is one line end on every platform). Leading blanks and tabs are skipped. False,
// with the stream failed, when nothing is left to read, and for a long line with kFail; the end
// of the input also ends a line.
bool ReadRestOfLine(std::istream& in, char delimiter, std::string* out, LongLine longLine = LongLine::kFail);

// A decimal integer within [low, high] (blank-separated); out of range, or no integer, fails the
// stream at the position before the value.
bool ReadInteger(std::istream& in, long low, long high, long* out);
// Up to count whole numbers within [low, high], each read as ReadInteger reads it, up to the
// first that cannot be; the number read.
int ReadIntegers(std::istream& in, long low, long high, long* out, int count);
int ReadIntegers(std::istream& in, SInt16 low, SInt16 high, SInt16* out, int count);
bool ReadShort(std::istream& in, SInt16* out);
// The same with a range check on top of the 16-bit one.
bool ReadShortInRange(std::istream& in, SInt16 low, SInt16 high, SInt16* out);
// A double (blank-separated); no number fails the stream.
bool ReadDouble(std::istream& in, double* out);
// Up to count doubles, each read as ReadDouble reads it, up to the first that cannot be; the
// number read.
int ReadDoubles(std::istream& in, double* out, int count);
// A number exactly as `in >> *value` takes it (the same text accepted, the same state and
// position after), read from the stream's buffer without the locale's machinery.
bool Take(std::istream& in, double* value);
// Up to count numbers, each taken as Take takes it, up to the first that cannot be; the number
// taken.
int TakeNumbers(std::istream& in, double* values, int count);
// Skips white space and takes the character when it is c.
void TakeIfNext(std::istream& in, char c);

// A measurement as a user or a file gives it (a bare number in the bare unit), as a value in the
// model unit; false when it does not parse or is not a finite number.
bool ParseMeasurement(std::string_view text, const NameToUnitTable& names, const UnitBase& bareUnit,
                      const UnitBase& modelUnit, double* out);
// A value in the model unit as a user reads it: in the format, with the short unit names
// (gShortNameTable). A format that cannot show it gives the bare number ("%g").
std::string ShowMeasurement(double value, const UnitBase& modelUnit, const Format& format);
// A positive length of the defaults string list 2700 in feet (a bare number in feet), or the
// fallback when the item is missing or gives none.
double DefaultLength(SInt16 item, double fallback);

// The largest magnitude, in feet, of a coordinate the file holds: a writer puts "1000.0" in place
// of a larger one, so readers refuse larger ones and no edit may make one.
constexpr double kLargestCoordinate = 10000000.0;

// Why a point read (in feet) cannot be kept, or null when it can: a coordinate that is not
// finite, or that lies beyond kLargestCoordinate by more than the six digits a file keeps can
// tell (a coordinate within that rounding is set to the limit).
const char* RefuseCoordinates(Vector3d* point);
// Fails the stream at the start of a vertex's numbers that could not be read, noting why from its
// line: a value spelled as no finite number ("nan", "inf", one past a double), a word after the
// first value where a number belongs, else too few values (the caller's reason `fewer`, also for a
// line that starts with a word: a record's next keyword where a vertex was due).
void FailVertexAt(std::istream& in, std::streampos at, const char* fewer);

// ---- Numbers written ----
// A save never writes a number that is not finite (no reader could take it back): it is refused
// with DETException(kDEErrorErrorWritingModelFile) whose message names the record being written.

// The records being written, innermost last, for that message ("model object 3, its Cube: record
// “door”"); each scope adds its part while it lives.
class RecordInWriting {
 public:
  explicit RecordInWriting(std::string part);
  ~RecordInWriting();
  RecordInWriting(const RecordInWriting&) = delete;
  RecordInWriting& operator=(const RecordInWriting&) = delete;
  // The parts of the scopes alive, joined by ", ".
  static std::string Current();
};

// Throws the refusal above when the value is not finite.
void CheckFinite(double value);
// Characters a number takes at most in FormatNumber.
constexpr int kNumberLength = 32;
// The value exactly as printf's "%.<digits>g" writes it (no locale), into buffer; the number of
// characters written. Refuses a value that is not finite (CheckFinite).
int FormatNumber(char* buffer, double value, int digits = 6);
// Writes the text, then the value as FormatNumber does, then the text after it.
void WriteNumber(std::FILE* file, const char* before, double value, const char* after, std::int32_t context,
                 int digits = 6);

// A coordinate field of an object record: "1000.0 " for a magnitude above kLargestCoordinate,
// "0.0 " for one below zeroBelow, else the value times the factor in "%g " form. The thresholds
// apply to the value before the factor. A value that is not finite is refused (CheckFinite).
void WriteCoordinate(std::FILE* file, double value, double factor, double zeroBelow, std::int32_t context);
// The same three fields of a point and the fourth, "1\n", as one write.
void WriteVertexLine(std::FILE* file, const Vector3d& point, double factor, double zeroBelow, std::int32_t context);

// The rest of the line as a name (ReadRestOfLine with LongLine::kCut, a cut never splitting a
// UTF-8 character). A name holding a zero byte is refused (the stream failed before it): names
// are kept as zero-terminated text, which would cut it short.
bool ReadName(std::istream& in, char delimiter, std::string* out);

// One blank-separated word after white space; empty at the end of the input, where the stream is
// left at its end but not failed (a word just before the end leaves the stream good). Only the
// first 255 characters of a longer word are kept.
std::string ReadWord(std::istream& in);
// Takes the next word when it is this one (a whole word, of at most kMaxLineLength characters),
// as ReadWord would; otherwise leaves the stream where it was, good. False on a stream that is
// not good.
bool TakeWord(std::istream& in, std::string_view word);

// A formatted write: a negative result throws -36 with the context.
void CheckPrint(int result, std::int32_t context);
// The stream's error state throws with the context: the system's error where the stream kept it,
// else -36 (ThrowIfFileError).
void CheckStream(std::FILE* file, std::int32_t context);

}  // namespace vltext
