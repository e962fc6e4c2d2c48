/*
 * Turns the file's delta-coded object map into a stream of absolute entries and answers handle
 * look-ups from it. BuildObjectMap writes the stream, then opens it for reading and fills the page
 * slots. SeekObjectByHandle uses the last result, the reader's place or the slots, whichever
 * serves, and moves the drawing's file to the object. All look-ups share one reader and the
 * lastHandle and lastOffset pair, so whatever moves the reader must keep them in step.
 */
#include "ObjectMap.h"

#include <cstring>
#include <vector>

#include "BitStreams.h"
#include "BufferedFile.h"
#include "ByteReader.h"
#include "Drawing.h"
#include "Refusal.h"
#include "TempStream.h"
#include "ToolkitContext.h"

namespace toolkit {
namespace {

// Lies above the stream positions in use, so an unused slot never passes for a page the reader has
// already reached.
constexpr i32 kUnusedPosition = 2000000000;
long gSearches = 0;
// The greatest handle value. In an unused slot it sorts after the real pages; as lastHandle it
// means there is no previous result to read on from.
const Handle kAllOnes{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// One entry of the map's stream.
struct MapEntry {
  Handle handle;
  i32 offset;
};

// The next entry of the stream: 1, 0 at the end (count 0), -1 for a damaged entry.
int ReadEntry(TempStream* reader, MapEntry* entry) {
  u8 count = 0;
  if (!TempStreamReadByte(reader, &count) || count == 0) return 0;
  if (count > 8) {
    vlcore::NoteRefusal("an object-map entry has more than 8 handle bytes");
    ReportToCallback(kReasonLengthOutOfRange);
    return -1;
  }
  entry->handle = Handle{};
  u8 offset[4];
  // Handle bytes are stored highest first without leading zeros, so they go to the end of the
  // array. Handle 0x1A5 is stored as 2, 01, A5 and fills bytes[6] and bytes[7].
  if (!TempStreamRead(reader, entry->handle.bytes + (8 - count), count) || !TempStreamRead(reader, offset, 4)) return -1;
  entry->offset = vlcore::ByteReader(offset, 4, vlcore::ByteOrder::kLittleEndian).S32();
  return 1;
}

// The counterpart of ReadEntry. It advances *position by the bytes written, 7 for a two-byte
// handle, so the caller knows where the next entry will start.
void WriteEntry(TempStream* writer, const Handle& handle, i32 offset, i32* position) {
  const u8 count = u8(HandleSignificantBytes(handle));
  TempStreamWriteByte(writer, count);
  TempStreamWrite(writer, handle.bytes + (8 - count), i16(count));
  vlcore::ByteWriter bytes(vlcore::ByteOrder::kLittleEndian);
  bytes.U32(u32(offset));
  TempStreamWrite(writer, bytes.bytes().data(), 4);
  *position += 1 + count + 4;
}

// Returns 0 like other refusals; ReadSections turns that into its own -1 with the comma after each
// call.
i16 AbandonMap(ObjectMap& map, HeldStream& writer, const char* reason) {
  writer.reset();  // before the record it writes goes
  TempStreamFree(map.entries);
  map.entries = nullptr;
  return vlcore::Refuse<i16>(0, reason);
}

// Reads the entries of the sections into the stream; the number of entries, or -1.
i32 ReadSections(BufferedFile* file, ObjectMap& map, HeldStream& writer, std::vector<i32>* positions) {
  const u32 length = BufferedFileLength(file);
  i32 position = 0;
  for (;;) {
    u8 sizeBytes[2];
    if (BufferedFileRead(sizeBytes, 1, 2, file) != 2) return AbandonMap(map, writer, "the object map ends inside a section's size"), -1;
    const u16 size = vlcore::ByteReader(sizeBytes, 2, vlcore::ByteOrder::kBigEndian).U16();
    if (size < 2) return AbandonMap(map, writer, "an object-map section is smaller than its own size field"), -1;
    if (size == 2) return i32(positions->size());
    // The size counts its own two bytes, already read, but not the two of the check value. The two
    // cancel out, so position + size is exactly the end of the section with its check value.
    if (BufferedFileTell(file) + size > length) return AbandonMap(map, writer, "an object-map section runs past the end of the file"), -1;
    // A running handle and offset, each entry adding its steps.
    Handle running{};
    i32 offset = 0, step = 0;
    u32 used = 0;
    // A size of 12 leaves 10 bytes of entries, so the loop ends when used reaches 10.
    while (used + 2 < size) {
      int handleBytes = 0, offsetBytes = 0;
      Handle delta{};
      ReadFileModularHandle(file, &handleBytes, &delta);
      step = ReadFileModularChar(file, &offsetBytes);
      used += u32(handleBytes + offsetBytes);
      if (used > u32(size - 2)) return AbandonMap(map, writer, "an object-map entry runs past its section"), -1;
      HandleAdd(running, delta, &running);
      offset = i32(u32(offset) + u32(step));  // offsets wrap as the file's 32-bit words do
      // Noted before the entry is written, so positions[i] is where entry i begins in the stream.
      positions->push_back(position);
      WriteEntry(writer.get(), running, offset, &position);
    }
    BufferedFileSeek(file, 2, 1);  // the check value, not verified
    if (step == 0) return i32(positions->size());
  }
}

}  // namespace

// The bytes C5 41 give 0x45 + (1 << 7) = 197, and the 0x40 bit of the last byte makes it -197.
i32 ReadFileModularChar(BufferedFile* file, int* count) {
  std::uint64_t value = 0;
  int n = 0;
  for (;;) {
    const int byte = BufferedFileGetByte(file);
    if (BufferedFileAtEnd(file)) break;
    if (n == 6) {
      *count = n + 1;
      vlcore::NoteRefusal("a modular number has 7 bytes or more");
      ReportToCallback(kReasonLengthOutOfRange);
      return 0;
    }
    if (byte & 0x80) {
      value |= std::uint64_t(byte & 0x7F) << (7 * n++);
      continue;
    }
    value |= std::uint64_t(byte & 0x3F) << (7 * n++);
    *count = n;
    const u32 magnitude = u32(value);
    // Negated as an unsigned number, because negating the lowest i32 would overflow.
    return i32(byte & 0x40 ? 0u - magnitude : magnitude);
  }
  *count = n;
  // The file ended before a last byte came, so the bits gathered so far are returned without a
  // sign.
  return i32(value);
}

// The bytes 85 02 give 5 + (2 << 7) = 261, handle 0x105. There is no sign bit here, so the last
// byte gives all its 7 bits.
void ReadFileModularHandle(BufferedFile* file, int* count, Handle* handle) {
  std::uint64_t value = 0;
  int n = 0;
  while (n < 10) {
    const int byte = BufferedFileGetByte(file);
    if (BufferedFileAtEnd(file)) break;
    value |= std::uint64_t(byte & 0x7F) << (7 * n++);
    if (!(byte & 0x80)) break;
  }
  *count = n;
  *handle = HandleFromValue(value);
}

// The map offset must be set before the call. The file is left wherever reading the sections
// ended, so a caller has to position it again.
i16 BuildObjectMap(Drawing* drawing) {
  ObjectMap& map = drawing->objectMap;
  FreeObjectMap(drawing);
  map.entries = TempStreamNew();
  // Held: a refused section, or positions that cannot grow, close it on the way out.
  HeldStream writer{map.entries ? TempStreamOpenWrite(map.entries) : nullptr};
  if (!writer) {
    TempStreamFree(map.entries);
    map.entries = nullptr;
    return 0;
  }
  BufferedFileSeek(drawing->file, i32(map.mapOffset), 0);
  std::vector<i32> positions;
  const i32 count = ReadSections(drawing->file, map, writer, &positions);
  if (count < 0) return 0;
  // A zero count byte ends the stream, and ReadEntry takes it as the end.
  TempStreamWriteByte(writer.get(), 0);
  TempStreamCloseWrite(writer.release());
  map.reader = TempStreamOpenRead(map.entries);
  if (!map.reader) return 0;
  // Every slot takes the first of its page of count / 512 + 1 entries.
  const i32 span = count / kObjectMapSlots + 1;
  for (int slot = 0; slot < kObjectMapSlots; ++slot) {
    const i32 first = slot * span;
    MapEntry entry{};
    if (first < count && TempStreamSeek(map.reader, positions[std::size_t(first)]) && ReadEntry(map.reader, &entry) == 1)
      map.slots[slot] = ObjectMapSlot{entry.handle, positions[std::size_t(first)]};
    else
      map.slots[slot] = ObjectMapSlot{kAllOnes, kUnusedPosition};
  }
  map.slotCount = kObjectMapSlots;
  TempStreamRewind(map.reader);
  MapEntry entry{};
  // Primes the last result with the first entry, so asking for that handle needs no reading. The
  // reader is then rewound, and a later look-up may pass this entry again.
  if (ReadEntry(map.reader, &entry) == 1) {
    map.lastHandle = entry.handle;
    map.lastOffset = entry.offset;
  }
  TempStreamRewind(map.reader);
  return 1;
}

i16 SeekObjectByHandle(Drawing* drawing, const Handle& handle) {
  ObjectMap& map = drawing->objectMap;
  if (handle == Handle{} || !map.reader) return 0;
  Handle next{};
  HandleAdd(map.lastHandle, HandleFromValue(1), &next);
  // The same handle again: the offset is known and the map's reader stays where it is.
  if (handle == map.lastHandle) {
    BufferedFileSeek(drawing->file, map.lastOffset, 0);
    drawing->currentObject = handle;
    return 1;
  }
  // The handle one above the last can only be the next entry, if it exists, so reading on from the
  // reader's place is enough.
  if (!(handle == next)) {
    // The last page whose first handle is not above the wanted one.
    ++gSearches;
    int low = 0, high = kObjectMapSlots - 1;
    while (low < high) {
      // Rounded up so that low = middle always moves on. With low 3 and high 4, rounding down
      // would give 3 again and never end.
      const int middle = (low + high + 1) / 2;
      if (HandleValue(map.slots[middle].first) <= HandleValue(handle))
        low = middle;
      else
        high = middle - 1;
    }
    while (low + 1 < kObjectMapSlots && HandleValue(map.slots[low + 1].first) <= HandleValue(handle)) ++low;
    const ObjectMapSlot& slot = map.slots[low];
    // Reading on is right when the wanted handle lies ahead and its page starts no later than the
    // reader's place; going back to the page start would only reread entries.
    const bool readOn = HandleValue(handle) > HandleValue(map.lastHandle) && slot.position <= TempStreamTell(map.reader);
    if (!readOn) {
      if (slot.position == kUnusedPosition || HandleValue(slot.first) > HandleValue(handle)) {
        TempStreamRewind(map.reader);
      } else {
        TempStreamSeek(map.reader, slot.position);
      }
    }
  }
  MapEntry entry{};
  int read;
  // Stops at the first entry not below the wanted handle. With entries 5, 9 and 12, a search for
  // 10 stops at 12 and fails, which relies on ascending order.
  while ((read = ReadEntry(map.reader, &entry)) == 1 && HandleValue(entry.handle) < HandleValue(handle)) {
  }
  if (read == 1 && entry.handle == handle) {
    map.lastHandle = entry.handle;
    map.lastOffset = entry.offset;
    BufferedFileSeek(drawing->file, entry.offset, 0);
    drawing->currentObject = handle;
    return 1;
  }
  // The reader has moved away from the entry lastHandle named, so that result is dropped and the
  // next look-up positions the reader afresh. The drawing's file and current object are left as
  // they were.
  map.lastHandle = kAllOnes;
  return 0;
}

void VisitObjectMap(Drawing* drawing, void (*visit)(void* context, const Handle& handle, i32 offset), void* context) {
  ObjectMap& map = drawing->objectMap;
  if (!map.reader) return;
  // Look-ups read on from this place, so it has to be put back. The visit function must not look
  // up objects in the same map, since that would move the reader in the middle of the loop.
  const i32 at = TempStreamTell(map.reader);
  TempStreamRewind(map.reader);
  MapEntry entry{};
  while (ReadEntry(map.reader, &entry) == 1) visit(context, entry.handle, entry.offset);
  TempStreamSeek(map.reader, at);
}

long ObjectMapSearchCount() { return gSearches; }

// The reader is closed before the stream it reads is freed. With it null, look-ups return 0 and
// visits do nothing until the map is built again.
void FreeObjectMap(Drawing* drawing) {
  ObjectMap& map = drawing->objectMap;
  TempStreamCloseRead(map.reader);
  TempStreamFree(map.entries);
  map.reader = map.entries = nullptr;
}

}  // namespace toolkit
