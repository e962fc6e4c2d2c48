// The check points: where the calculating library tests the regulation along the perimeter lines.
// The result object keeps the points in the order the library delivered them, each with a marker
// circle in its display group and, after the calculation, its shade intervals over the regulation
// period; the control panel steps through the points that pass a display mask (violations only,
// inner and outer perimeter) or shows a study point picked in the scene.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "Q3Types.h"
#include "UMBData.h"

struct UMBCheckPointRecord {
  enum Flag : std::uint8_t { kInner = 1, kOuter = 2, kComplies = 4 };

  bool HasShadeTimes() const { return intervalCount > 0; }
  const shadowlib::UmbDms& GetTotal() const { return total; }
  // A copy of the intervals (empty when none).
  std::vector<shadowlib::UmbInterval> CopyIntervals() const { return intervals; }
  // The count, the total and the intervals in order.
  void SetShadeTimes(std::uint32_t count, const shadowlib::UmbDms& shadeTotal, const shadowlib::UmbInterval* list);

  TQ3Point3D point{0, 0, 0};  // model coordinates
  std::uint32_t shadeSeconds = 0;
  std::uint8_t flags = 0;
  std::uint32_t tag = 0;
  std::int32_t intervalCount = 0;
  std::vector<shadowlib::UmbInterval> intervals;
  shadowlib::UmbDms total;
};

class UMBCheckPoints : public UMBData {
 public:
  using UMBData::UMBData;

  // Without regulation areas only the pending flag is cleared. Otherwise the base calculation,
  // the library's check points (delivered through the owner's OnCheckPoint), then each point's
  // shade intervals; the cursor at the first point.
  void Calculate() override;
  // The base part, then every point goes; cursor index 0, no pending point (the last one keeps
  // its place but loses its shade times).
  void Clear() override;
  const char* GetName() const override { return "UMB_ShadowCheckPoints"; }

  // Appends a copy and draws its marker: a circle of radius 0.5 in the ground plane at the point
  // (a height of exactly 0 drawn at 0.2), white for a complying point, else in the group's colour.
  void AddPoint(const UMBCheckPointRecord& record);
  std::uint32_t Count() const { return std::uint32_t(points_.size()); }
  // Points whose flags lie within the display mask.
  std::uint32_t CountPassing() const;
  // Points whose flags contain all the bits, and the others.
  std::uint32_t CountWithAll(std::uint8_t bits) const;
  std::uint32_t CountWithoutAll(std::uint8_t bits) const;
  // Cursor index 1, the cursor on the first passing point (or the end of the list).
  void ResetCursor();
  // Moves the cursor by n passing points (backward for n < 0), wrapping round the list; stops
  // where it started or after 10,000 moves. Clears the pending flag; answers the record there.
  UMBCheckPointRecord Step(long n);
  // The study point becomes pending: the record's point, with its shade times when it has them.
  void SetPendingPoint(const UMBCheckPointRecord& study);
  // The pending study point (its point and shade times; every other field zero) when one is
  // pending or the list is empty; otherwise the record at the cursor.
  UMBCheckPointRecord GetCurrent() const;
  void SetDisplayMask(std::uint8_t mask) { mask_ = mask; }
  std::uint8_t DisplayMask() const { return mask_; }
  std::uint32_t CursorIndex() const { return cursorIndex_; }
  const std::list<UMBCheckPointRecord>& Points() const { return points_; }

 private:
  bool Passes(const UMBCheckPointRecord& record) const { return (mask_ & record.flags) == record.flags; }
  void Forward(long n);
  void Backward(long n);

  std::list<UMBCheckPointRecord> points_;
  std::list<UMBCheckPointRecord>::iterator cursor_ = points_.end();
  std::uint32_t cursorIndex_ = 0;
  std::uint8_t mask_ = 0;
  UMBCheckPointRecord pendingStudy_;
  bool pending_ = false;
};
