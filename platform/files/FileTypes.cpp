/*
 * Keeps Mac type and creator codes for files and answers questions about them from extended
 * attributes and extension tables. PortSetFileTypes fills the program's tables, which lookups
 * search before the layer's own PDF row. Reading a file's type tries the attribute first, then the
 * extension, then falls back to kUnknownType. The dialog filter is separate shared state:
 * PortOpenFileSpec sets it and TakeDialogTypeFilter hands it over once.
 */
#include "FileTypes.h"

#include <sys/xattr.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ByteReader.h"

namespace vlfiles {
namespace {

// Bounds the reading of a table that has no end record.
constexpr int kMaxRows = 256;
// Linux lets ordinary programs set attributes under the "user." prefix. Files already marked carry
// these names, so renaming them would lose the stored codes.
constexpr const char* kTypeAttr = "user.velmora.type";
constexpr const char* kCreatorAttr = "user.velmora.creator";

std::vector<FileTypeEntry>& TypeTable() {
  static std::vector<FileTypeEntry> table;
  return table;
}
std::vector<MenuKeyEntry>& KeyTable() {
  static std::vector<MenuKeyEntry> table;
  return table;
}
// Kept apart from the program's table so that PortSetFileTypes, which replaces that table whole,
// cannot drop the PDF row.
const std::vector<FileTypeEntry>& LayerTypes() {
  static const std::vector<FileTypeEntry> types{{kPdfType, "pdf", "PDF (*.pdf)"}};
  return types;
}
// The row of this type, the program's first; null when none.
const FileTypeEntry* RowOfType(OSType type) {
  // The order of the two tables is the priority. as_const gives both pointers the same type, which
  // the braced list needs.
  for (const std::vector<FileTypeEntry>* table : {&std::as_const(TypeTable()), &LayerTypes()})
    for (const FileTypeEntry& e : *table)
      if (e.type == type) return &e;
  return nullptr;
}
std::vector<OSType>& DialogFilter() {
  static std::vector<OSType> filter;
  return filter;
}

// A zero-terminated field read without trusting the terminator.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// Only ASCII letters are folded, so "PDF" equals "pdf"; bytes from 128 up must match exactly, as
// tolower on them would depend on the locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 128 && y < 128 ? std::tolower(x) != std::tolower(y) : x != y) return false;
  }
  return true;
}

// A code is kept in its attribute as four big-endian bytes.
bool GetCode(const std::string& path, const char* attr, OSType* code) {
  unsigned char bytes[4];
  // Anything but exactly four bytes counts as no code: a shorter value returns its own size, and a
  // missing or longer one returns -1.
  if (getxattr(path.c_str(), attr, bytes, sizeof bytes) != sizeof bytes) return false;
  *code = vlcore::ByteReader(bytes, sizeof bytes).U32();
  return true;
}

// False only when the file itself cannot be reached.
bool SetCode(const std::string& path, const char* attr, OSType code) {
  vlcore::ByteWriter bytes;
  bytes.U32(code);
  if (setxattr(path.c_str(), attr, bytes.bytes().data(), bytes.size(), 0) == 0) return true;
  // Other errors, such as ENOTSUP from a disk without extended attributes, count as success, so a
  // code that cannot be kept does not make the caller's work fail.
  return errno != ENOENT && errno != ENOTDIR;
}

// Works on the open file itself, so a rename in the meantime does not matter. Here only a bad
// descriptor is a failure.
bool SetCode(int fd, const char* attr, OSType code) {
  vlcore::ByteWriter bytes;
  bytes.U32(code);
  if (fsetxattr(fd, attr, bytes.bytes().data(), bytes.size(), 0) == 0) return true;
  return errno != EBADF;
}

// File is a path or a descriptor, and overloading picks the matching SetCode. The type goes first;
// if it fails, the creator is not tried.
template <typename File>
bool SetCodes(const File& file, OSType type, OSType creator) {
  if (type != 0 && !SetCode(file, kTypeAttr, type)) return false;
  if (creator != 0 && !SetCode(file, kCreatorAttr, creator)) return false;
  return true;
}

}  // namespace

const std::vector<FileTypeEntry>& FileTypes() { return TypeTable(); }
const std::vector<MenuKeyEntry>& MenuKeys() { return KeyTable(); }

OSType TypeForExtension(std::string_view extension) {
  for (const std::vector<FileTypeEntry>* table : {&std::as_const(TypeTable()), &LayerTypes()})
    for (const FileTypeEntry& e : *table)
      if (EqualNoCase(e.extension, extension)) return e.type;
  return 0;
}

std::string ExtensionForType(OSType type) {
  const FileTypeEntry* row = RowOfType(type);
  return row ? row->extension : std::string();
}

std::string DescriptionForType(OSType type) {
  const FileTypeEntry* row = RowOfType(type);
  return row ? row->description : std::string();
}

// The swap with an empty vector both returns the list and clears it, so a filter serves one dialog
// and does not carry over to the next.
std::vector<OSType> TakeDialogTypeFilter() {
  std::vector<OSType> out;
  out.swap(DialogFilter());
  return out;
}

// Either pointer may be null, and its attribute is then not read. The extension is tried only when
// no type is stored; the creator has no such second source.
void GetTypeAndCreator(const std::string& path, OSType* type, OSType* creator) {
  OSType t = 0, c = 0;
  if (type && !GetCode(path, kTypeAttr, &t)) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // The dot must lie in the leaf and not be its first character. "/home/a.pdf" has its slash at
    // 5 and its dot at 7, which gives "pdf"; "/home/.profile" has its dot at 6 and gets no
    // extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1))
      t = TypeForExtension(std::string_view(path).substr(dot + 1));
    if (t == 0) t = kUnknownType;
  }
  if (creator && !GetCode(path, kCreatorAttr, &c)) c = kUnknownType;
  if (type) *type = t;
  if (creator) *creator = c;
}

bool SetTypeAndCreator(const std::string& path, OSType type, OSType creator) { return SetCodes(path, type, creator); }

bool SetTypeAndCreator(int fd, OSType type, OSType creator) { return SetCodes(fd, type, creator); }

// Copies the stored bytes without decoding them. An attribute that is absent or not four bytes
// long leaves the target's own as it is, and a failed write is not reported.
void CopyTypeAndCreator(int from, int to) {
  for (const char* attr : {kTypeAttr, kCreatorAttr}) {
    unsigned char bytes[4];
    if (fgetxattr(from, attr, bytes, sizeof bytes) == sizeof bytes) fsetxattr(to, attr, bytes, sizeof bytes, 0);
  }
}

std::string TypeToText(OSType type) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    // Takes the high byte first: 0x00445846 yields 0, 'D', 'X', 'F' and so the text " DXF".
    char c = char((type >> (24 - 8 * i)) & 0xFF);
    s[std::size_t(i)] = c == 0 ? ' ' : c;
  }
  return s;
}

}  // namespace vlfiles

void PortSetFileTypes(const FileTypeRecord* types, const MenuKeyRecord* menuKeys) {
  using namespace vlfiles;
  if (types) {
    std::vector<FileTypeEntry> table;
    // The row limit is tested before the record is read, so nothing past row 256 is touched. The
    // same holds for the menu keys below.
    for (int i = 0; i < kMaxRows && types[i].type != 0; ++i)
      table.push_back({types[i].type, Field(types[i].extension, sizeof types[i].extension),
                       Field(types[i].description, sizeof types[i].description)});
    // The new table replaces the old one only when complete. Pointers to rows from FileTypes() do
    // not survive this.
    TypeTable() = std::move(table);
  }
  if (menuKeys) {
    std::vector<MenuKeyEntry> table;
    for (int i = 0; i < kMaxRows && menuKeys[i].words[0] != 0x8000; ++i) {
      MenuKeyEntry e;
      std::memcpy(e.words, menuKeys[i].words, sizeof e.words);
      e.key = menuKeys[i].key;
      e.text = Field(menuKeys[i].text, sizeof menuKeys[i].text);
      table.push_back(std::move(e));
    }
    KeyTable() = std::move(table);
  }
}

// Replaces any filter still waiting. A null list or a count of zero or less leaves it empty, which
// means no restriction.
void PortOpenFileSpec(SInt16 count, const OSType* types) {
  std::vector<OSType>& filter = vlfiles::DialogFilter();
  filter.clear();
  for (int i = 0; types && i < count; ++i) filter.push_back(types[i]);
}
