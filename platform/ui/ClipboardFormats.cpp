/*
 * Keeps the names of registered clipboard formats in one process-wide list, where a name's index
 * plus 0xC000 is its number; names are only ever appended, so a number once given stays valid.
 */
#include "ClipboardFormats.h"

namespace {

std::vector<std::string>& RegisteredNames() {
  static std::vector<std::string> names;
  return names;
}

}  // namespace

UInt32 PortFindClipboardFormat(const std::string& name) {
  const std::vector<std::string>& names = RegisteredNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!name.empty() && names[i] == name) return kFirstRegisteredFormat + UInt32(i);
  return 0;
}

UInt32 PortRegisterClipboardFormat(const std::string& name) {
  if (name.empty()) return 0;
  if (const UInt32 known = PortFindClipboardFormat(name)) return known;
  std::vector<std::string>& names = RegisteredNames();
  names.push_back(name);
  return kFirstRegisteredFormat + UInt32(names.size() - 1);
}

std::string PortClipboardFormatName(UInt32 format) {
  const std::vector<std::string>& names = RegisteredNames();
  // With two names registered, 0xC001 gives the second, while 0xC002 and CF_DIB (8) give an empty
  // string.
  if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size()) return {};
  return names[format - kFirstRegisteredFormat];
}
