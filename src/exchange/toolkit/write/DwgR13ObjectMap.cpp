/*
 * Sorts the handle and offset pairs of the written objects in bounded memory and encodes them as
 * the object map. It is an external merge sort: entries fill one buffer, each full buffer is
 * sorted and stored as a run, and a heap then picks the lowest handle among the runs. The calls go
 * BeginObjectMap, AddHandleOffset for each object, one last FlushObjectMapRun, then
 * DwgR13WriteObjectMap, which also frees the runs. The buffer, the run list and the counts live in
 * context->r13, while the sections are built in the toolkit's shared output buffer.
 */
#include "DwgR13ObjectMap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BitWriter.h"
#include "Crc16.h"
#include "Drawing.h"
#include "DwgFormat.h"
#include "OutputFile.h"
#include "StorageList.h"
#include "ToolkitContext.h"
#include "ToolkitMemory.h"

namespace toolkit {
namespace {

// A section is written once its bytes pass this many (size field included).
constexpr u32 kSectionLimit = 2031;

// Where one run stands while the runs are merged.
struct RunSlot {
  // Points straight into a stored chunk, so the run list must stay alive and unchanged until the
  // merge is over.
  const ObjectMapEntry* next;
  const ObjectMapEntry* end;
};

}  // namespace

// The pointers are cleared as they are freed, which makes a second call harmless.
void FreeObjectMapRuns(DwgR13WriteState* state) {
  if (!state) return;
  ToolkitFree(state->run);
  state->run = nullptr;
  if (state->runs) ListFree(state->runs);
  state->runs = nullptr;
  state->runCount = 0;
  state->runTotal = 0;
}

i16 BeginObjectMap(Drawing* context) {
  DwgR13WriteState& state = *context->r13;
  state.runCount = 0;
  state.runTotal = 0;
  state.run = static_cast<ObjectMapEntry*>(ToolkitAlloc(u32(sizeof(ObjectMapEntry)) * kObjectMapRunEntries));
  if (!state.run) return FailOutOfMemory(kErrObjectMapNoMemory210);
  state.runs = ListNew();
  if (!state.runs) {
    ToolkitFree(state.run);
    state.run = nullptr;
    return 0;
  }
  return 1;
}

// With the most significant byte first, comparing bytes gives the numeric order. memcmp promises
// only the sign of its result, so that is reduced to -1, 0 or 1.
int CompareObjectMapEntries(const ObjectMapEntry& a, const ObjectMapEntry& b) {
  const int order = std::memcmp(a.handle.bytes, b.handle.bytes, 8);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

i16 FlushObjectMapRun(Drawing* context) {
  DwgR13WriteState& state = *context->r13;
  // An empty run must not become a chunk: the merge works out the number of runs from the total
  // alone and would count wrongly.
  if (state.runCount == 0) return 1;
  // Objects mostly arrive in Handle order: a sorted run stays as it is. A stable sort keeps a
  // Handle entered twice in entry order, so the merge meets it twice.
  const auto less = [](const ObjectMapEntry& a, const ObjectMapEntry& b) {
    return HandleNumber(a.handle) < HandleNumber(b.handle);
  };
  if (!std::is_sorted(state.run, state.run + state.runCount, less))
    std::stable_sort(state.run, state.run + state.runCount, less);
  // The size is passed as u16, so a full run must stay below 65536 bytes; with 1365 entries that
  // allows at most 48 bytes for each.
  if (!StoreChunk(state.run, u16(sizeof(ObjectMapEntry) * u32(state.runCount)), state.runs)) return 0;
  state.runTotal += u32(state.runCount);
  state.runCount = 0;
  return 1;
}

i16 AddHandleOffset(Drawing* context, const Handle& handle, u32 offset) {
  DwgR13WriteState& state = *context->r13;
  // The flush waits for the entry after the full one, so the last run, full or not, is still in
  // the buffer when the adding ends.
  if (state.runCount >= kObjectMapRunEntries && !FlushObjectMapRun(context)) return 0;
  state.run[state.runCount++] = ObjectMapEntry{handle, offset};
  return 1;
}

i16 WriteObjectMapSection(Drawing* context, u16 size) {
  u8* buffer = gToolkitContext->outputBuffer;
  // The size counts its own two bytes but not the CRC: an empty section has size 2 and takes 4
  // bytes in the file. The buffer needs room for size + 2 bytes.
  buffer[0] = u8(size >> 8);
  buffer[1] = u8(size);
  const u16 crc = Crc16(kObjectCrcSeed, buffer, size);
  buffer[size] = u8(crc >> 8);
  buffer[size + 1] = u8(crc);
  return WriteBytes(buffer, u16(size + 2), context);
}

u32 DwgR13WriteObjectMap(Drawing* context) {
  DwgR13WriteState& state = *context->r13;
  // Frees the runs on each way out of the function, the error returns included.
  struct Cleanup {
    DwgR13WriteState* state;
    ~Cleanup() { FreeObjectMapRuns(state); }
  } cleanup{&state};

  const u32 total = state.runTotal;
  // Rounds up: 3000 entries make (3000 + 1364) / 1365 = 3 runs.
  const u32 runCount = (total + kObjectMapRunEntries - 1) / kObjectMapRunEntries;
  std::vector<RunSlot> slots;
  // The runs by their next entry's Handle, ties to the earlier run: a heap of (key, run).
  std::vector<std::pair<std::uint64_t, u32>> heads;
  slots.reserve(runCount);
  heads.reserve(runCount);
  if (slots.capacity() < runCount || heads.capacity() < runCount) {
    FailOutOfMemory(kErrObjectMapNoMemory211);
    return 0;
  }
  ListRewind(state.runs);
  for (u32 r = 0; r < runCount; ++r) {
    ListNode* node = ListCurrentData(state.runs);
    if (!node) return 0;
    const auto* entries = reinterpret_cast<const ObjectMapEntry*>(NodeData(node));
    // All runs but the last are taken as full: of 3000 entries the third run holds 3000 - 2730 =
    // 270, while for 2730 the remainder is 0 and the last run is full too. This holds as long as
    // no partly filled run is flushed before the final one.
    const i32 count = r + 1 < runCount || total % kObjectMapRunEntries == 0 ? kObjectMapRunEntries
                                                                           : i32(total % kObjectMapRunEntries);
    slots.push_back(RunSlot{entries, entries + count});
    heads.emplace_back(HandleNumber(entries[0].handle), r);
    ListAdvance(state.runs, node->next);
  }
  // The standard heap keeps its largest element on top, so the reversed comparison brings the
  // lowest handle there.
  const auto later = [](const std::pair<std::uint64_t, u32>& a, const std::pair<std::uint64_t, u32>& b) {
    return a > b;
  };
  std::make_heap(heads.begin(), heads.end(), later);

  u8* buffer = gToolkitContext->outputBuffer;
  // The first two bytes are left free for the section size, which WriteObjectMapSection fills in.
  u32 used = 2;
  Handle previous{};
  std::uint64_t lastKey = 0;
  u32 lastOffset = 0;
  u32 written = 0;
  const Handle null{};
  while (written < total) {
    if (heads.empty()) return 0;
    // Moves the lowest head to the back of the vector, where it is either given the run's next
    // handle and pushed again or, when its run is used up, dropped.
    std::pop_heap(heads.begin(), heads.end(), later);
    RunSlot& chosen = slots[heads.back().second];
    const ObjectMapEntry entry = *chosen.next++;
    // The null Handle cannot be mapped.
    if (entry.handle == null) return 0;
    if (chosen.next < chosen.end) {
      heads.back().first = HandleNumber(chosen.next->handle);
      std::push_heap(heads.begin(), heads.end(), later);
    } else {
      heads.pop_back();
    }
    // The entry before, not the section's base: a Handle entered twice is found also where the
    // second begins a section.
    if (entry.handle == previous) {
      NoteHandleInErrorDetail(entry.handle);
      Fail(kErrObjectMapDuplicate, "an object is entered in the map twice");
      return 0;
    }
    previous = entry.handle;
    const std::uint64_t key = HandleNumber(entry.handle);
    // Handle 0x10 at offset 100 followed by 0x13 at offset 160 is coded as 16, 100 and then 3, 60.
    // The handles ascend, so their differences are positive; an offset can lie before the previous
    // one, so its difference is coded as signed.
    used += u32(EncodeModularNumber(buffer + used, key - lastKey));
    used += u32(EncodeModularChar(buffer + used, i32(entry.offset - lastOffset)));
    lastKey = key;
    lastOffset = entry.offset;
    ++written;
    // Tested after the pair is in, so a section may pass the limit by part of one pair, and the
    // buffer must have room for that and the CRC.
    if (used > kSectionLimit) {
      if (!WriteObjectMapSection(context, u16(used))) return 0;
      used = 2;
      // Each section starts again from zero, so its first pair holds the full handle and offset
      // and it can be decoded without the sections before it.
      lastKey = 0;
      lastOffset = 0;
    }
  }
  // With nothing pending this must be skipped, since a section of size 2 is the mark that closes
  // the map.
  if (used > 2 && !WriteObjectMapSection(context, u16(used))) return 0;
  return WriteObjectMapSection(context, 2) ? written : 0;
}

}  // namespace toolkit
