/*
 * Keeps one program-wide table of renderer types and names, filled from the library's subclass
 * list and read by 16-bit index. A build empties the table, gathers the entries in a local one and
 * moves that in last, so a failed query or an exception leaves the list empty. The lookups read
 * this table alone and find nothing until a build has succeeded.
 */
#include "D3RendererList.h"

#include "Q3Core.h"
#include "Q3Renderer.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

struct RendererEntry {
  TQ3ObjectType type;
  std::string nickName;
};

std::vector<RendererEntry> gRendererTable;
D3RendererClassSource gClassSource = nullptr;

// Releases the subclass data on every exit, an exception included.
class SubClassData {
 public:
  SubClassData() = default;
  // A copy would hold the same array and release it a second time.
  SubClassData(const SubClassData&) = delete;
  SubClassData& operator=(const SubClassData&) = delete;
  ~SubClassData() { Q3ObjectHierarchy_EmptySubClassData(&data_); }
  TQ3SubClassData* operator->() { return &data_; }
  TQ3SubClassData* get() { return &data_; }

 private:
  TQ3SubClassData data_{0, nullptr};
};

std::string NameOf(TQ3ObjectType type) {
  // The class name first, so that a class whose nick name cannot be had keeps it.
  TQ3ObjectClassNameString text{};
  Q3ObjectHierarchy_GetStringFromType(type, text);
  Q3RendererClass_GetNickNameString(type, text);
  // Ends the text inside the buffer whatever the calls wrote, since the conversion to a string
  // reads up to a zero.
  text[sizeof text - 1] = 0;
  return text;
}

bool InRange(std::int16_t index) { return index >= 0 && std::size_t(index) < gRendererTable.size(); }

}  // namespace

void D3BuildRendererList() {
  D3DisposeRendererList();
  SubClassData subClasses;
  auto source = gClassSource ? gClassSource : Q3ObjectHierarchy_GetSubClassData;
  if (source(kQ3SharedTypeRenderer, subClasses.get()) != kQ3Success || !subClasses->classTypes) return;
  std::vector<RendererEntry> table;
  // Indexes and the count are signed 16-bit, so the table stops at 32767 entries; the count, which
  // also means not found, still fits.
  constexpr std::size_t kMaxEntries = std::numeric_limits<std::int16_t>::max();
  for (TQ3Uns32 i = 0; i < subClasses->numClasses && table.size() < kMaxEntries; ++i) {
    TQ3ObjectType type = subClasses->classTypes[i];
    if (type == kQ3RendererTypeGeneric) continue;
    table.push_back({type, NameOf(type)});
  }
  gRendererTable = std::move(table);
}

// The swap frees the storage as well; nick name pointers handed out earlier are invalid
// afterwards.
void D3DisposeRendererList() { std::vector<RendererEntry>().swap(gRendererTable); }

std::int16_t D3GetRendererCount() { return std::int16_t(gRendererTable.size()); }

TQ3ObjectType D3GetRendererType(std::int16_t index) {
  return InRange(index) ? gRendererTable[std::size_t(index)].type : 0;
}

const char* D3GetRendererNickName(std::int16_t index) {
  return InRange(index) ? gRendererTable[std::size_t(index)].nickName.c_str() : "";
}

std::int16_t D3FindRendererIndex(TQ3ObjectType type) {
  for (std::size_t i = 0; i < gRendererTable.size(); ++i)
    if (gRendererTable[i].type == type) return std::int16_t(i);
  return D3GetRendererCount();
}

D3RendererClassSource D3SetRendererClassSource(D3RendererClassSource source) {
  return std::exchange(gClassSource, source);
}
