/*
 * Records which dictionary holds each object, so that an object's owner can be found from its
 * Handle. The build walks all dictionaries twice, first to count the items and then to store item
 * and dictionary pairs in pages of fixed size. Look-ups go through the pairs in order, and the
 * table must be released with FreeDictionaryOwnerTable.
 */
#include "DwgR13DictionaryOwners.h"

#include <cstring>

#include "ObjectRecords.h"
#include "Objects.h"
#include "TempStream.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// Calls visit(dictionary, entry) for every item of every DICTIONARY; 0 when an entry stream
// cannot be opened.
template <typename Visit>
i16 ForEachDictionaryItem(Drawing* source, Visit visit) {
  ObjectHeader header{};
  ObjectData data{};
  // Moves the drawing's object cursor, so this must not be called from within another walk over
  // the objects.
  RewindObjects(source);
  while (GetNextObject(source, &header, &data)) {
    if (header.type != kObjectDictionary || data.dictionary.count <= 0 || !data.dictionary.entries) continue;
    const HeldStream reader{TempStreamOpenRead(data.dictionary.entries)};
    if (!reader) return 0;
    DictionaryEntry entry{};
    for (i32 i = 0; i < data.dictionary.count && ReadDictionaryEntry(reader.get(), &entry); ++i)
      visit(header.handle, entry);
  }
  return 1;
}

}  // namespace

void FreeDictionaryOwnerTable(DictionaryOwnerTable* table) {
  for (i32 i = 0; table->pages && i < table->pageCount; ++i) ToolkitFree(table->pages[i]);
  ToolkitFree(table->pages);
  *table = DictionaryOwnerTable{};
}

i16 BuildDictionaryOwnerTable(Drawing* source, DictionaryOwnerTable* table) {
  *table = DictionaryOwnerTable{};
  i32 items = 0;
  if (!ForEachDictionaryItem(source, [&](const Handle&, const DictionaryEntry&) { ++items; })) return 0;
  // At least one page, even without items; a count that fills its pages exactly gets one spare
  // page.
  const i32 pageCount = items / kDictionaryOwnerPage + 1;
  table->pages = static_cast<DictionaryOwnerPair**>(ToolkitAlloc(u32(sizeof(DictionaryOwnerPair*)) * u32(pageCount)));
  if (!table->pages) return FailOutOfMemory(kErrR13FileWriterPages);
  // Cleared before the pages are allocated, so that a build failing half way hands
  // FreeDictionaryOwnerTable null pointers and not stray ones.
  std::memset(table->pages, 0, sizeof(DictionaryOwnerPair*) * std::size_t(pageCount));
  table->pageCount = pageCount;
  for (i32 i = 0; i < pageCount; ++i) {
    table->pages[i] = static_cast<DictionaryOwnerPair*>(ToolkitAlloc(u32(sizeof(DictionaryOwnerPair)) * kDictionaryOwnerPage));
    if (!table->pages[i]) {
      FreeDictionaryOwnerTable(table);
      return FailOutOfMemory(kErrR13FileWriterPages);
    }
  }
  const i16 walked = ForEachDictionaryItem(source, [&](const Handle& dictionary, const DictionaryEntry& entry) {
    // A stream that grew between the passes cannot overrun the pages.
    if (table->pairCount >= pageCount * kDictionaryOwnerPage) return;
    table->pages[table->pairCount / kDictionaryOwnerPage][table->pairCount % kDictionaryOwnerPage] =
        DictionaryOwnerPair{entry.handle, dictionary};
    ++table->pairCount;
    // The names are compared in every dictionary, not just one; if a name occurs twice, the later
    // entry wins.
    if (std::strcmp(entry.name, "ACAD_GROUP") == 0) table->groupDictionary = entry.handle;
    if (std::strcmp(entry.name, "ACAD_MLINESTYLE") == 0) table->mlineStyleDictionary = entry.handle;
  });
  if (!walked) {
    FreeDictionaryOwnerTable(table);
    return 0;
  }
  return 1;
}

void FindObjectOwner(const Handle& object, const DictionaryOwnerTable& table, Handle* owner) {
  *owner = Handle{};
  // The first pair wins for an object listed in several dictionaries; an object in none keeps the
  // null owner.
  for (i32 i = 0; i < table.pairCount; ++i) {
    const DictionaryOwnerPair& pair = table.pages[i / kDictionaryOwnerPage][i % kDictionaryOwnerPage];
    if (pair.item == object) {
      *owner = pair.dictionary;
      return;
    }
  }
}

}  // namespace toolkit
