/*
 * Splits text from a stream or a C file into tokens placed in fixed-size buffers the caller
 * supplies. The token readers wrap their input in a small source and share ReadToken, steered by a
 * test that sees each character, its position in the token and whether the token is quoted. White
 * space before a token is skipped, line ends included.
 */
#include "TextTokenReaders.h"

#include <cctype>
#include <cstring>

namespace {

// Which characters a reader takes at a position of the plain or quoted form.
using Allowed = bool (*)(int c, int position, bool quoted);

bool AlnumChar(int c, int, bool) { return std::isalnum(c) || c == '.'; }
bool WordChar(int c, int, bool quoted) { return quoted || !std::isspace(c); }
bool NameChar(int c, int position, bool quoted) {
  if (position == 0) return std::isalnum(c) || c == '.' || c == '$';
  return std::isalnum(c) || (quoted && c == ' ');
}
bool SymbolChar(int c, int, bool) { return IsSymbolChar(c); }

// Character source over a stream or a FILE, with one character of push-back.
struct StreamSource {
  std::istream& in;
  int Get() { return in.get(); }
  void Unget(int c) { in.putback(char(c)); }
  bool Good() const { return in.good(); }
};

struct FileSource {
  std::FILE* file;
  // Stays set once a read or push-back fails, so ReadToken can check it after the loop as it
  // checks a stream's state.
  bool failed = false;
  int Get() {
    int c = std::getc(file);
    if (c == EOF) failed = true;
    return c;
  }
  void Unget(int c) {
    if (std::ungetc(c, file) == EOF) failed = true;
  }
  bool Good() const { return !failed; }
};

template <class Source>
void ReadToken(Source& src, char* buffer, int size, Allowed allowed, bool quoteEndsEmpty) {
  if (!buffer || size < 1) return;
  int c;
  do {
    c = src.Get();
  } while (c != EOF && std::isspace(c));
  if (c == EOF || !src.Good()) return;  // the buffer is left as it was

  int length = 0;
  bool accepted = true;
  // A quote also passes IsSymbolChar, so it is put back here before it can open a quoted token.
  if (c == '"' && quoteEndsEmpty) {
    src.Unget(c);
    buffer[0] = 0;
    return;
  }
  if (c == '"') {
    accepted = false;
    for (;;) {
      c = src.Get();
      if (c == EOF) break;
      if (c == '"') {
        accepted = true;
        break;
      }
      // A forbidden character or a full buffer refuses the whole quoted token, and the characters
      // read so far stay consumed.
      if (!allowed(c, length, true) || length >= size - 1) break;
      buffer[length++] = char(c);
    }
  } else {
    for (;;) {
      // An unquoted token is cut instead: with size 4, "abcdef" gives "abc" and the next read
      // starts at "d".
      if (allowed(c, length, false) && length < size - 1) {
        buffer[length++] = char(c);
      } else {
        src.Unget(c);  // the character that ended the token is read next
        break;
      }
      c = src.Get();
      if (c == EOF) break;
    }
  }
  // Running into the end of input clears Good(), so an unquoted token needs a character after it
  // to be kept; a closing quote is enough for a quoted one.
  if (src.Good() && accepted && length <= size - 1)
    buffer[length] = 0;
  else
    buffer[0] = 0;
}

}  // namespace

bool IsSymbolChar(int c) { return c >= 0 && c < 256 && std::isprint(c) && !std::isalnum(c) && !std::isspace(c); }

void ReadAlnumToken(std::istream& in, char* buffer, int size) {
  StreamSource src{in};
  ReadToken(src, buffer, size, AlnumChar, false);
}

void ReadAlnumTokenOnLine(std::istream& in, char* buffer, int size) {
  // ReadToken leaves the buffer alone at the end of input, so old text would otherwise remain.
  if (buffer && size >= 1) buffer[0] = 0;
  ReadAlnumToken(in, buffer, size);
}

void ReadWordToken(std::istream& in, char* buffer, int size) {
  StreamSource src{in};
  ReadToken(src, buffer, size, WordChar, false);
}

void ReadNameToken(std::istream& in, char* buffer, int size) {
  StreamSource src{in};
  ReadToken(src, buffer, size, NameChar, false);
}

void ReadSymbolToken(std::istream& in, char* buffer, int size) {
  StreamSource src{in};
  ReadToken(src, buffer, size, SymbolChar, true);
}

bool IsCommentLine(std::istream& in) {
  if (!in.good()) return false;
  int c = in.get();
  if (c == EOF) return false;
  bool comment = c == '#';
  if (c == '/') comment = in.peek() == '/';
  // The peek after a final '/' sets eofbit, which would leave the stream not good for the next
  // reader.
  in.clear(in.rdstate() & ~std::ios::eofbit);
  in.putback(char(c));
  return comment;
}

void ReadLine(std::istream& in, char* buffer, int size) {
  if (!buffer || size < 1) return;
  int length = 0;
  while (length < size - 1) {
    int c = in.get();
    if (c == EOF) break;
    buffer[length++] = char(c);
    // The line end is kept, and CR LF counts as two: "a\r\n" gives "a\r", then "\n".
    if (c == '\r' || c == '\n' || c == '\f') break;
  }
  buffer[length] = 0;
}

int ReadQuotedToken(std::FILE* file, char* buffer, int size) {
  FileSource src{file};
  ReadToken(src, buffer, size, WordChar, false);
  return src.Good() ? 1 : -1;
}

int WriteQuotedToken(std::FILE* file, const char* text) {
  bool space = false;
  for (const char* p = text; *p; ++p)
    if (std::isspace(static_cast<unsigned char>(*p))) space = true;
  // Unquoted text ends at white space when ReadQuotedToken reads it, so only text holding some
  // needs quotes.
  if (!space) return std::fprintf(file, "%s", text);
  std::fprintf(file, "\"");
  std::fprintf(file, "%s", text);
  return std::fprintf(file, "\"");
}
