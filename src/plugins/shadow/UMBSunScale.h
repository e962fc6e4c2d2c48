// The sun scale: a diagram standing at the study point that shows, for a set of pole heights and
// every time step of the regulation period, where the shadow of the pole's top falls (the
// calculating library's geometry). It is one mesh (drawn filled, with its edges, or both), whose
// hour lines and height rings are coloured and whose hours are labelled, moved to the study point
// by a translation, and shown in the document's model as the named group "UMB_SunScale".
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "D3Object.h"
#include "Q3Geometry.h"
#include "Q3Types.h"
#include "UmbRecords.h"

class UmbrascopePlugin;

class UMBSunScale {
 public:
  // The heights array holds the base and at most 79 rings.
  static constexpr std::int32_t kMaxRings = 79;
  static constexpr const char* kElementName = "UMB_SunScale";

  // Everything zero, then the defaults.
  explicit UMBSunScale(UmbrascopePlugin& owner);
  UMBSunScale(const UMBSunScale&) = delete;
  UMBSunScale& operator=(const UMBSunScale&) = delete;
  ~UMBSunScale();

  // Step 0:10:00, 10 rings, at (0, 0, 0), the ring spacing of string list 7007 item 15 (a length
  // typed in the document's units; 0 when unreadable), not shown, lines and filled on.
  void SetDefaults();
  // Makes the display group and the mesh, filled through the library over the owner's period,
  // with its hour lines, rings and hour labels. A library failure shows alert 7005 and keeps what
  // was filled.
  void Build();
  // Disposes of the diagram; the remembered position becomes one no move asks for, so that the
  // next SetPosition places the new diagram.
  void Reset();
  // Builds anew at the same position; a change is pending.
  void Rebuild();
  // Builds first when not built. Moving to where it stands does nothing; otherwise the diagram's
  // translation is replaced and a change is pending.
  void SetPosition(double x, double height, double z);
  // Takes the parameters (the step cut to whole minutes), rebuilds and, when shown, shows the new
  // diagram. A ring count outside 0 to 79 or a step outside 1 to 60 minutes is refused (false):
  // nothing changes.
  bool SetParameters(std::int32_t ringCount, double spacing, double stepMinutes, bool drawLines, bool drawFilled);
  // The named group "UMB_SunScale" made anew with the diagram in it.
  void Show();
  // The named group removed.
  void Hide();
  void Toggle();
  void MarkChanged() { changed_ = true; }
  // When shown and changed: the document is marked changed and true answered.
  bool CommitChange();
  void SetPeriod(const shadowlib::UmbTimes& period) { period_ = period; }

  // The library's call-backs while the mesh is filled (library frame, third axis up): a face
  // whose corners share the mesh's vertices of equal coordinates, and a pen step (state 2
  // draws a line into the display group).
  void AddFace(const shadowlib::UmbPoint3* const corners[4]);
  void AddLine(std::uint32_t penState, const shadowlib::UmbPoint3& point);

  // ---- State ----
  const TQ3Point3D& Position() const { return position_; }  // model frame: x, height, z
  double Height() const { return position_.y; }
  std::int32_t RingCount() const { return ringCount_; }
  double RingSpacing() const { return spacing_; }
  std::int16_t StepMinutes() const { return step_.minutes; }
  bool DrawLines() const { return drawLines_; }
  bool DrawFilled() const { return drawFilled_; }
  bool IsShown() const { return shown_; }
  bool IsBuilt() const { return built_; }
  bool IsChanged() const { return changed_; }
  TQ3GroupObject DisplayGroup() const { return group_.Get(); }
  TQ3GeometryObject Mesh() const { return mesh_.Get(); }
  // The pole heights: the base and the rings.
  const double* Heights() const { return heights_.data(); }
  std::uint32_t HeightCount() const { return heightCount_; }

 private:
  void ComputeHeights();
  void FillMesh();
  void MarkHours();
  TQ3MeshVertex SharedVertex(const TQ3Point3D& point);

  UmbrascopePlugin& owner_;
  TQ3Point3D position_{0, 0, 0};
  shadowlib::UmbDms step_;
  std::int32_t ringCount_ = 0;
  double spacing_ = 0.0;
  std::array<double, kMaxRings + 1> heights_{};
  std::uint32_t heightCount_ = 0;
  bool changed_ = false;
  bool shown_ = false;
  D3Object group_;
  D3Object mesh_;
  bool built_ = false;
  bool drawLines_ = true;
  bool drawFilled_ = true;
  shadowlib::UmbTimes period_;
  // The mesh's vertices by their exact coordinates while it is filled (equal coordinates share
  // one vertex), and the pen of AddLine.
  struct PointHash {
    std::size_t operator()(const TQ3Point3D& p) const;
  };
  struct PointEqual {
    bool operator()(const TQ3Point3D& a, const TQ3Point3D& b) const {
      return a.x == b.x && a.y == b.y && a.z == b.z;
    }
  };
  std::unordered_map<TQ3Point3D, TQ3MeshVertex, PointHash, PointEqual> vertices_;
  TQ3Point3D pen_{0, 0, 0};
};
