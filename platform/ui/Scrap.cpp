// The scrap and the system clipboard behind it.
#include "Scrap.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "ClipboardImages.h"
#include "Memory.h"
#include "PString.h"

namespace {

std::map<ResType, std::string> gScrap;
SInt16 gCount = 0;
vlui::ClipboardHost* gHost = nullptr;
UInt32 gHostSeen = 0;
bool gHostSeenValid = false;
vlui::ClipboardConversions gConversions;
// The system clipboard changed outside the program and offers data the import may take; each
// type is made from it once, the first time it is asked for.
bool gImportPending = false;
std::set<ResType> gImportTried;

constexpr ResType kText = FourCC("TEXT");

// Mac Roman with carriage returns <-> UTF-8 with line feeds (a CR LF pair is one line end).
std::string ToSystem(const std::string& mac) {
  std::string lf;
  lf.reserve(mac.size());
  for (char c : mac) lf += c == '\r' ? '\n' : c;
  return MacRomanToUtf8(lf);
}

std::string FromSystem(const std::string& utf8) {
  std::string mac = Utf8ToMacRoman(utf8), out;
  out.reserve(mac.size());
  for (std::size_t i = 0; i < mac.size(); ++i) {
    if (mac[i] == '\r' && i + 1 < mac.size() && mac[i + 1] == '\n') continue;
    out += mac[i] == '\n' ? '\r' : mac[i];
  }
  return out;
}

void NoteHostSeen() {
  gHostSeen = gHost->ChangeCount();
  gHostSeenValid = true;
}

bool AnyImportable(const std::vector<std::string>& types) {
  for (const std::string& type : types)
    if (vlui::ImportRank(type) >= 0) return true;
  return false;
}

// Takes what the system clipboard holds when it changed outside the program: its text at once,
// its other data when it is asked for (ImportFromHost). A clipboard holding nothing the scrap can
// take, or the scrap's own text alone, leaves the scrap as it is.
void PullFromHost() {
  if (!gHost) return;
  UInt32 count = gHost->ChangeCount();
  if (gHostSeenValid && count == gHostSeen) return;
  gHostSeen = count;
  gHostSeenValid = true;
  std::string text;
  const bool hasText = gHost->GetText(&text);
  const bool hasData = gConversions.importData && AnyImportable(gHost->DataTypes());
  if (!hasText && !hasData) return;
  std::string mac = hasText ? FromSystem(text) : std::string();
  auto it = gScrap.find(kText);
  if (!hasData && it != gScrap.end() && it->second == mac) return;
  gScrap.clear();
  if (hasText) gScrap[kText] = std::move(mac);
  gImportPending = hasData;
  gImportTried.clear();
  ++gCount;
}

// Data of the type made by the import conversion from the first of the system clipboard's items
// that gives some, best first (vlui::ImportRank).
void ImportFromHost(ResType type) {
  if (!gImportPending || !gHost || !gConversions.importData || gScrap.count(type) != 0) return;
  if (!gImportTried.insert(type).second) return;
  std::vector<std::string> types = gHost->DataTypes();
  std::stable_sort(types.begin(), types.end(), [](const std::string& a, const std::string& b) {
    return vlui::ImportRank(a) < vlui::ImportRank(b);
  });
  for (const std::string& offered : types) {
    if (vlui::ImportRank(offered) < 0) continue;
    vlui::ClipboardItem item{offered, {}};
    vlui::ImportBlock block;
    if (!gHost->GetData(offered, &item.bytes) || !vlui::ImportBlockOf(item, &block)) continue;
    std::vector<unsigned char> data;
    long result = 0;
    if (!gConversions.importData(block.format, &block.bytes, nullptr, type, &data, &result)) continue;
    gScrap[type] = std::string(data.begin(), data.end());
    return;
  }
}

// Puts the scrap on the system clipboard after data of the type was put: its text, and the items
// of every other type the export conversion takes. A type that is neither text nor exported
// leaves the system clipboard as it is.
void Publish(ResType put) {
  if (!gHost) return;
  bool fromPut = put == kText;
  std::vector<vlui::ClipboardItem> items;
  for (const auto& [type, data] : gScrap) {
    if (type == kText || !gConversions.exportData) continue;
    std::vector<ClipboardBlock> blocks;
    if (!gConversions.exportData(type, reinterpret_cast<const unsigned char*>(data.data()), data.size(), &blocks))
      continue;
    std::vector<vlui::ClipboardItem> made = vlui::ClipboardItemsOf(blocks);
    fromPut = fromPut || (type == put && !made.empty());
    for (vlui::ClipboardItem& item : made) items.push_back(std::move(item));
  }
  if (!fromPut) return;
  auto text = gScrap.find(kText);
  if (items.empty()) {
    gHost->SetText(ToSystem(text->second));
  } else {
    const std::string utf8 = text != gScrap.end() ? ToSystem(text->second) : std::string();
    gHost->SetContents(text != gScrap.end() ? &utf8 : nullptr, items);
  }
  NoteHostSeen();
  gImportPending = false;
}

}  // namespace

OSErr PortZeroScrap() {
  gScrap.clear();
  gImportPending = false;
  ++gCount;
  return noErr;
}

OSErr PortPutScrap(SInt32 length, ResType type, const void* source) {
  if (length < 0 || (length > 0 && !source)) return paramErr;
  gScrap[type] = std::string(static_cast<const char*>(source), std::size_t(length));
  ++gCount;
  Publish(type);
  return noErr;
}

SInt32 PortGetScrap(Handle destination, ResType type, SInt32* offset) {
  PullFromHost();
  if (type != kText) ImportFromHost(type);
  auto it = gScrap.find(type);
  if (offset) *offset = 0;
  if (it == gScrap.end()) return noTypeErr;
  SInt32 length = SInt32(it->second.size());
  if (destination) {
    PortResizeHandle(destination, length);
    if (PortMemError() != noErr) return PortMemError();
    if (length) std::memcpy(*destination, it->second.data(), std::size_t(length));
  }
  return length;
}

std::vector<ResType> PortScrapTypes() {
  PullFromHost();
  std::vector<ResType> types;
  for (const auto& entry : gScrap) types.push_back(entry.first);
  return types;
}

SInt16 PortScrapCount() {
  PullFromHost();
  return gCount;
}

void PortClipboardChanged() {
  gHostSeenValid = false;
  PullFromHost();
}

namespace vlui {

ClipboardHost* SetClipboardHost(ClipboardHost* host) {
  ClipboardHost* old = gHost;
  gHost = host;
  gHostSeenValid = false;
  return old;
}

ClipboardConversions SetClipboardConversions(const ClipboardConversions& conversions) {
  ClipboardConversions old = gConversions;
  gConversions = conversions;
  return old;
}

std::string ScrapTextUtf8() {
  PullFromHost();
  auto it = gScrap.find(kText);
  return it == gScrap.end() ? std::string() : ToSystem(it->second);
}

void SetScrapTextUtf8(const std::string& utf8) {
  std::string mac = FromSystem(utf8);
  PortZeroScrap();
  PortPutScrap(SInt32(mac.size()), kText, mac.data());
}

std::vector<std::string> TypesOf(const std::vector<ClipboardItem>& items) {
  std::vector<std::string> types;
  for (const ClipboardItem& item : items) types.push_back(item.type);
  return types;
}

const ClipboardItem* ItemOfType(const std::vector<ClipboardItem>& items, const std::string& type) {
  for (const ClipboardItem& item : items)
    if (item.type == type) return &item;
  return nullptr;
}

}  // namespace vlui
