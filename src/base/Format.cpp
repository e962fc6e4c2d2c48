/*
 * Turns a description into units, style and precision, and writes them back in the same order.
 * Parsing takes one pass over a token stream: units, a mark, a number, then the end. A refused
 * description leaves through Refuse, which notes the reason before it throws the bare Error.
 */
#include "Format.h"

#include <charconv>
#include <cmath>
#include <new>
#include <ostream>

#include "BoundedTextBuffer.h"
#include "FormatToken.h"
#include "NameToUnitTableScope.h"
#include "Refusal.h"
#include "TokenStream.h"

namespace {

// Notes why the text is refused and throws the error.
[[noreturn]] void Refuse(Format::Error error, const char* reason) {
  vlcore::NoteRefusal(reason);
  throw error;
}

}  // namespace

// constinit demands constant initialization, so both formats are ready before any start-up code
// can read them.
constinit Format gLengthFormat;
constinit Format gAngleFormat;

Format::Format(std::initializer_list<UnitBase> list, SInt32 style, SInt32 precision)
    : style(style), precision(precision) {
  if (list.size() > std::size_t(kMaxUnits)) throw Error::kTooManyUnits;
  for (const UnitBase& unit : list) units[unitCount++] = unit;
}

// A string_view must not be made from a null pointer; null is parsed as empty text and so ends in
// kNoUnit.
Format::Format(const char* text, const NameToUnitTable& names)
    : Format(text ? std::string_view(text) : std::string_view(), names) {}

Format::Format(std::string_view text, const NameToUnitTable& names) {
  // Declared before the stream so that the table is in place for every token read, and is released
  // only after the stream is gone.
  NameToUnitTableScope scope(names);
  TokenStream<FormatToken> tokens(text);

  // "Feet Inches/16" stores two units here, takes kFractions from the slash and ends with
  // precision 16.
  while (tokens.Current().kind == FormatToken::kUnit) {
    if (unitCount == kMaxUnits) Refuse(Error::kTooManyUnits, "a format names more than three units");
    units[unitCount++] = tokens.Current().unit;
    tokens.Next();
  }
  if (unitCount == 0) Refuse(Error::kNoUnit, "a format names no unit");

  if (tokens.Current().kind == FormatToken::kPoint)
    style = kDecimals;
  else if (tokens.Current().kind == FormatToken::kSlash)
    style = kFractions;
  else
    Refuse(Error::kNoStyleMark, "a format has neither a point nor a slash");
  tokens.Next();

  if (tokens.Current().kind != FormatToken::kNumber) Refuse(Error::kNoPrecision, "a format has no precision");
  // Truncated toward zero; a precision beyond a 32-bit count is no usable precision.
  double p = std::trunc(tokens.Current().number);
  // Written as a negated comparison so that a NaN is refused too; converting a value beyond the
  // range to SInt32 would be undefined.
  if (!(p <= 2147483647.0)) Refuse(Error::kNoPrecision, "a format's precision is out of range");
  precision = SInt32(p);
  tokens.Next();

  if (!tokens.AtEnd()) Refuse(Error::kTextLeft, "text is left after the format");
}

Format::Format(const Format& other)
    : unitCount(other.unitCount),
      style(other.style),
      precision(other.precision),
      reductionDivisor(other.reductionDivisor) {
  // unitCount is copied as it stands, but the loop uses the clamped count, so a count beyond
  // kMaxUnits cannot read past the array.
  for (int i = 0; i < other.UsedUnits(); ++i) units[i] = other.units[i];
}

Format& Format::operator=(const Format& other) {
  // Assignment builds the object anew in its own storage, without running a destructor. Assigning
  // to itself has to be kept out, because construction would reset the units before they were
  // copied.
  if (this != &other) CopyConstruct(this, other);
  return *this;
}

void Format::CopyConstruct(Format* storage, const Format& source) {
  if (storage) ::new (static_cast<void*>(storage)) Format(source);
}

bool Format::operator==(const Format& other) const {
  if (unitCount != other.unitCount || style != other.style) return false;
  for (int i = 0; i < UsedUnits(); ++i)
    if (units[i] != other.units[i]) return false;
  return true;
}

void Format::ReduceToLastUnit(int n) {
  // With no unit the index below would be -1.
  if (unitCount < 1) return;
  UnitBase last = units[UsedUnits() - 1];
  last.Power(n);
  units[0] = last;
  for (int i = 1; i < kMaxUnits; ++i) units[i] = gInvalidUnit;
  unitCount = 1;
}

std::ostream& operator<<(std::ostream& stream, const Format& format) {
  for (int i = 0; i < format.UsedUnits(); ++i) {
    if (i > 0) stream << ' ';
    stream << format.units[i];
  }
  if (format.style == Format::kDecimals)
    stream << '.';
  else if (format.style == Format::kFractions)
    stream << '/';
  char digits[16];
  // Sixteen characters hold any SInt32, the longest being -2147483648 with eleven, so the
  // conversion cannot run out of room.
  auto end = std::to_chars(digits, digits + sizeof digits, format.precision).ptr;
  stream.write(digits, end - digits);
  return stream;
}

void Format::ToString(char* buffer, std::size_t size) const {
  BoundedTextBuffer text(buffer, size);
  std::ostream stream(&text);
  stream << *this;
  if (!text.Finish()) throw Error::kBufferTooSmall;
}
