// Sections: allocation; conversions; the pen and the current time; call-back wrappers; the result
// record list; hooks.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "UmbLibrary.h"
#include "UmbModule.h"

namespace shadowlib {

UmbModule gUmb;
UmbrascopeData* gUmbCurrentDataObject = nullptr;

// Records already in the list stay there and can still be read; UmbClearResults is what drops
// them.
UmbrascopeData::UmbrascopeData() { UmbStopRecording(); }

// ---- Allocation ----

namespace {

// Successes still granted before the test hook refuses: negative switches the hook off, 0 refuses
// the next request.
long gFailAfter = -1;
bool gFailAlways = false;
// Blocks handed out by UmbCalloc, UmbMalloc and UmbRealloc(null) less those given to UmbFree. A
// block must go back through UmbFree, or the count drifts.
long gLiveBlocks = 0;

// Whether the test hook refuses this allocation.
bool Refused() {
  if (gFailAfter < 0) return false;
  if (gFailAfter > 0) {
    --gFailAfter;
    return false;
  }
  // After UmbFailAllocAfter(2, false) two requests pass, the third is refused and the hook disarms
  // itself here. With always set the counter stays at 0, so every later request is refused too.
  if (!gFailAlways) gFailAfter = -1;
  return true;
}

}  // namespace

void* UmbCalloc(std::size_t count, std::size_t size) {
  // The product is tested by division, since count * size itself could wrap round. The size != 0
  // test comes first to keep that division defined.
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) return nullptr;
  if (Refused()) return nullptr;
  // An empty request still gets a one-byte block, so null means failure and nothing else.
  void* block = std::calloc(count == 0 || size == 0 ? 1 : count, size == 0 ? 1 : size);
  if (block) ++gLiveBlocks;
  return block;
}

void* UmbMalloc(std::size_t size) {
  if (Refused()) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block) ++gLiveBlocks;
  return block;
}

void* UmbRealloc(void* block, std::size_t size) {
  // UmbMalloc asks Refused and counts the block itself, so this branch must come before the test
  // below or one request would use up two of the hook's successes.
  if (!block) return UmbMalloc(size);
  if (Refused()) return nullptr;
  // On null the old block is untouched, still counted and still the caller's to free. Size 0
  // becomes 1 because realloc with 0 may free the block.
  return std::realloc(block, size == 0 ? 1 : size);
}

void UmbFree(void* block) {
  if (!block) return;
  --gLiveBlocks;
  std::free(block);
}

void UmbFailAllocAfter(long successes, bool always) {
  gFailAfter = successes;
  gFailAlways = always;
}

long UmbLiveBlocks() { return gLiveBlocks; }

// ---- Conversions ----

double UmbRecordToDecimal(UmbDms* record) {
  const double d = record->degrees, m = record->minutes, s = record->seconds;
  // Minutes and seconds are magnitudes and must move away from zero with the degrees: -10 and 30
  // give -10.5, not -9.5.
  record->value = record->degrees >= 0 ? d + m / 60 + s / 3600 : d - m / 60 - s / 3600;
  return record->value;
}

std::int32_t UmbTimeRecordToSeconds(const UmbDms* record) {
  const std::int32_t magnitude = std::abs(record->degrees) * 3600 + record->minutes * 60 + record->seconds;
  // Zero hours cannot carry a sign, so value decides: 0:30 with a negative value gives -1800. For
  // such times value must be filled in before the call.
  const bool negative = record->degrees < 0 || (record->degrees == 0 && record->value < 0.0);
  return negative ? -magnitude : magnitude;
}

void UmbSecondsToRecord(UmbDms* record) {
  const double v = std::fabs(record->value);
  double d = std::floor(v / 3600);
  const double r = v - 3600 * d;
  double m = std::floor(r / 60);
  double s = std::floor(r - 60 * m);
  // Rounds to the nearest second, an exact half downwards. The carries run upwards in order:
  // 3599.7 splits into 0:59:59, rounds to 60 seconds, then 60 minutes, and ends as 1:00:00.
  if ((r - 60 * m) - s > 0.5) s += 1;
  if (s >= 60) {
    s = 0;
    m += 1;
  }
  if (m >= 60) {
    m = 0;
    d += 1;
  }
  // Beyond the record's range the hours saturate (times of a day never come near).
  d = std::fmin(d, 32767);
  // The sign goes to the hours alone; -1800 becomes 0:30 and stays negative only through value,
  // which is left unchanged for UmbTimeRecordToSeconds to read.
  record->degrees = std::int16_t(record->value < 0 ? -d : d);
  record->minutes = std::int16_t(m);
  record->seconds = std::int16_t(s);
}

double UmbDegreesToRadians(double degrees) {
  double r = degrees * M_PI / 180;
  // One turn at most is taken off: 450 degrees gives π/2, but 800 still gives the radians of 440.
  if (r > 2 * M_PI)
    r -= 2 * M_PI;
  else if (r < -2 * M_PI)
    r += 2 * M_PI;
  return r;
}

// ---- The pen and the current time ----

int UmbStartPen() { return UmbPenUp(); }

int UmbPenUp() {
  gUmb.penState = 1;
  return 1;
}

int UmbSetPenState(int state) {
  // Other states are ignored, yet the call still answers 1.
  if (state == 1 || state == 2) gUmb.penState = std::uint8_t(state);
  return 1;
}

int UmbPenTo(const UmbPoint3* point) {
  // A repeated point is dropped only while drawing. After a pen-up the same point must go out
  // again, since it starts a new line.
  if (gUmb.penState == 2 && point->x == gUmb.penLast.x && point->y == gUmb.penLast.y && point->z == gUmb.penLast.z)
    return 1;
  // On failure the pen state and last point stay as they were, so the next call tries the same
  // kind of stroke.
  if (!UmbEmitPolyline(gUmb.penState, point)) return 0;
  gUmb.penState = 2;
  gUmb.penLast = *point;
  return 1;
}

int UmbSetPenMarker() {
  gUmb.penMarker = 3;
  return 1;
}

void UmbSetCurrentTime(std::uint32_t index, const UmbDms* time) {
  gUmb.timeIndex = index;
  gUmb.time = *time;
}

void UmbGetCurrentTime(std::uint32_t* index, UmbDms* time) {
  *index = gUmb.timeIndex;
  *time = gUmb.time;
}

void UmbSetMode(std::uint32_t mode) { gUmb.mode = mode; }
void UmbGetMode(std::uint32_t* mode) { *mode = gUmb.mode; }

// ---- Call-back wrappers ----

int UmbEmitPolyline(std::uint32_t penState, const UmbPoint3* point) {
  if (!gUmbCurrentDataObject) return 0;
  gUmbCurrentDataObject->OnResultPolyline(penState, point);
  return 1;
}

int UmbEmitMark(const UmbPoint3* centre, double radius, double startAngle, double endAngle, std::int32_t direction) {
  if (!gUmbCurrentDataObject) return 0;
  gUmbCurrentDataObject->OnResultMark(centre, radius, startAngle, endAngle, direction);
  return 1;
}

int UmbEmitCircle(const UmbPoint3* centre, double radius) {
  if (!gUmbCurrentDataObject) return 0;
  gUmbCurrentDataObject->OnResultCircle(centre, radius);
  return 1;
}

int UmbEmitValue3(const UmbPoint3* p0, const UmbPoint3* p1, const UmbPoint3* p2, const UmbPoint3* p3) {
  if (!gUmbCurrentDataObject) return 0;
  gUmbCurrentDataObject->OnSunScaleFace(p0, p1, p2, p3);
  return 1;
}

int UmbEmitValue5(std::uint32_t kind, const UmbPoint3* point, std::uint32_t seconds, std::uint32_t flags,
                  std::uint32_t tagA, std::uint32_t tagB) {
  if (!gUmbCurrentDataObject) return 0;
  gUmbCurrentDataObject->OnCheckPoint(kind, point, seconds, flags, tagA, tagB);
  return 1;
}

double UmbConvertLength(double length) {
  // Without a data object the length comes back unconverted, so the caller gets no sign of the
  // failure.
  return gUmbCurrentDataObject ? gUmbCurrentDataObject->ConvertLength(length) : length;
}

// ---- The result record list ----
// Appended at the end and read from a read position: a growing array serves the list's uses.

namespace {

struct ResultList {
  UmbResultRecord* records = nullptr;
  std::size_t count = 0, capacity = 0, readAt = 0;
  bool recording = false;
  // Set when the list could not grow and kept until UmbClearResults, so a run can be checked once
  // at its end.
  bool failed = false;
  std::uint32_t tagA = 0, tagB = 0;
  ~ResultList() { std::free(records); }  // at exit, outside the library's block count
} gResults;

void (*gBeep)(int) = nullptr;

void Beep() {
  if (gBeep) gBeep(50);
}

bool Append(std::uint32_t kind, const void* payload, std::size_t size) {
  if (gResults.count == gResults.capacity) {
    // Doubling from 256 (512, 1024, ...) keeps the copying per record constant on average. The
    // test hook can refuse the growth, though the block stays out of UmbLiveBlocks.
    const std::size_t capacity = gResults.capacity ? 2 * gResults.capacity : 256;
    if (Refused()) {
      gResults.failed = true;
      return false;
    }
    // The result goes into its own pointer first, because a failed realloc leaves the old records
    // valid and they must not be lost.
    auto* grown = static_cast<UmbResultRecord*>(std::realloc(gResults.records, capacity * sizeof(UmbResultRecord)));
    if (!grown) {
      gResults.failed = true;
      return false;
    }
    gResults.records = grown;
    gResults.capacity = capacity;
  }
  UmbResultRecord& r = gResults.records[gResults.count++];
  // Grown memory is uninitialised; clearing the record gives a flag record zeros in the seven
  // payload bytes it does not fill. The payload may be at most 8 bytes.
  r = UmbResultRecord{};
  r.kind = kind;
  std::memcpy(r.payload, payload, size);
  r.tagA = gResults.tagA;
  r.tagB = gResults.tagB;
  return true;
}

}  // namespace

void UmbRecordResults(std::uint32_t tagA, std::uint32_t tagB) {
  // Earlier records are kept with their own tags; the new tags mark only what is appended from now
  // on.
  gResults.recording = true;
  gResults.tagA = tagA;
  gResults.tagB = tagB;
}

void UmbStopRecording() { gResults.recording = false; }

void UmbClearResults() {
  std::free(gResults.records);
  gResults.records = nullptr;
  // Capacity must fall to 0 with the pointer, so that the next append allocates again. Recording
  // and the current tags are left as they are.
  gResults.count = gResults.capacity = gResults.readAt = 0;
  gResults.failed = false;
}

void UmbRewindResults() { gResults.readAt = 0; }

std::size_t UmbResultCount() { return gResults.count; }
bool UmbResultsFailed() { return gResults.failed; }

int UmbWriteValueRecords(const void* data, std::size_t byteLength, int mode) {
  if (mode != 1) {
    Beep();
    return 1;
  }
  if (!gResults.recording) return 1;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  // Only whole 8-byte words are stored: 20 bytes make two records and the last 4 are dropped. If
  // an append fails, the words before it stay in the list.
  for (std::size_t at = 0; at + 8 <= byteLength; at += 8)
    if (!Append(0, bytes + at, 8)) return 0;
  return 1;
}

int UmbWriteFlagRecords(const std::uint8_t* bytes, std::size_t count, int mode) {
  if (mode != 1) {
    Beep();
    return 1;
  }
  if (!gResults.recording) return 1;
  for (std::size_t i = 0; i < count; ++i)
    if (!Append(1, bytes + i, 1)) return 0;
  return 1;
}

namespace {

// Reads count records of the kind from the read position, each through take.
template <typename Take>
std::size_t ReadRecords(std::uint32_t kind, std::size_t count, int mode, std::uint32_t* tagA, std::uint32_t* tagB,
                        Take take) {
  if (mode != 1) {
    Beep();
    return 0;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Running out answers 0, not the number read so far, although the records already taken are in
    // the output and the read position has moved past them.
    if (gResults.readAt >= gResults.count) return 0;
    const UmbResultRecord& r = gResults.records[gResults.readAt];
    // A record of the other kind is not consumed, so the reader for that kind can still fetch it.
    if (r.kind != kind) {
      Beep();
      return 0;
    }
    take(i, r);
    // Each record overwrites the tags, so the caller ends up with those of the last one read; null
    // skips them.
    if (tagA) *tagA = r.tagA;
    if (tagB) *tagB = r.tagB;
    ++gResults.readAt;
  }
  return count;
}

}  // namespace

std::size_t UmbReadFlagRecords(std::uint8_t* out, std::size_t count, int mode, std::uint32_t* tagA,
                               std::uint32_t* tagB) {
  return ReadRecords(1, count, mode, tagA, tagB, [&](std::size_t i, const UmbResultRecord& r) { out[i] = r.payload[0]; });
}

std::size_t UmbReadValueRecords(void* out, std::size_t byteLength, int mode, std::uint32_t* tagA, std::uint32_t* tagB) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  return ReadRecords(0, byteLength / 8, mode, tagA, tagB,
                     [&](std::size_t i, const UmbResultRecord& r) { std::memcpy(bytes + 8 * i, r.payload, 8); });
}

// ---- Hooks ----

void UmbSetBeepHook(void (*beep)(int duration)) { gBeep = beep; }

}  // namespace shadowlib
