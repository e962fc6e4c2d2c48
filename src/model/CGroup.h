// A group: model objects bound into one object that is selected, edited, copied, cut, exported
// and saved as a unit. Its own geometry is a box around its members in the box layout
// (BoxLayout.h), drawn as its frame while the user drags and carrying its corner handles. The
// members (a 1-based list) belong to the group alone: disposing of it disposes of them. Groups
// nest. Most operations pass on to the members in order; a few act on the box first.
//
// A group has its own frame only while all its members share one (SyncAttachedTransformer).
//
// Implemented in CGroup.cpp (membership, box, drawing, copies) and CGroupMembers.cpp (the
// operations passed on to the members, writers).
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "Q3Group.h"
#include "VLObjectOwner.h"

class CGroup : public VLObjectOwner {
  VL_REGISTERED_CLASS(CGroup, VLObjectOwner)

 public:
  CGroup() = default;
  ~CGroup() override;

  // ---- Membership and the box ----

  // An empty group: type 2, the box store with the unset (inside-out) box, phase gCurrentPhase,
  // outlines allowed. Raises kDEErrorNotEnoughMemory.
  virtual void IGroup();
  // Gives the group a frame, placed at the first member's reference vertex, when every member
  // has a frame and all the frames have the same axes within 1e-5; otherwise nothing changes.
  virtual void SyncAttachedTransformer();
  // IGroup, then each object of the list as a member, the frame, the box, bounds and planes.
  virtual void MakeFromObjects(VLArray* objects);
  // Hands the member list to the caller (null without members) and keeps none (the next member
  // makes one). Allocates nothing, so that a group that could not be finished can always let go
  // of members that are still someone else's.
  virtual void TakeMembers(VLArray** out);
  // The box around the members' vertices (in the group's frame when it has one); the unset box
  // without members.
  virtual void RecalcBox();
  // Appends the object, widens the extremes by its vertices (RecalcBox rebuilds the box) and
  // takes it out of the selection.
  virtual void AddMember(VLUser3DObject* object);
  virtual void AddObject(VLUser3DObject* object);
  // Hands back and forgets the last member; false without members.
  virtual Boolean RemoveLastMember(VLUser3DObject** out);
  // The union of the members' pane rectangles, 3 pixels larger on each side; (0, 0, 0, 0)
  // without members. Answers 3.
  virtual SInt16 CalcBoundsFromMembers();
  virtual SInt16 OppositeCorner(SInt16 corner);
  // Reverses every face of a box that is turned inside out (every face has another in front of
  // it) and recomputes the planes.
  virtual void FlipIfInsideOut();
  // Marks in the list the material of every member, searching member groups.
  void MarkUsedMaterials(D3TMaterialList* materials);
  // The group's own face planes and orientation, its members' left as they are (a member read
  // or made before is finished already; going down every level again would cost the square of
  // the depth).
  void SettleOwnFaces();

  // Groups nest at most this deep, so that every document can become a scene: the scene library
  // draws, writes and reads groups as deep as kQ3GroupMaximumNesting, and a scene puts two levels
  // of its own around a document's groups (the group of the scene's objects, and the group of a
  // light-giving solid's mesh and light). Drawing, writing, copying and disposing of a group go
  // down its members one call per level.
  static constexpr SInt32 kSceneGroupLevels = 2;
  static constexpr SInt32 kMaxNesting = SInt32(kQ3GroupMaximumNesting) - kSceneGroupLevels;
  // The reason a deeper group is refused: "groups are nested more than 1022 levels deep".
  static const char* NestingRefusal();
  // How deep the group nests: 1 for a group of plain objects, one more for each level of groups
  // within it.
  SInt32 NestingDepth() const { return nestingDepth; }
  // The depth of any object: a group's, 0 for the others.
  static SInt32 NestingOf(const VLUser3DObject* object);

  // The members in order, walked in place: the walk makes nothing, so that destructors, closes
  // and the steps after an edit is whole can walk a group without a failure. Each step reads the
  // list again; the list itself must not be replaced during the walk.
  class MemberRange {
   public:
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = VLUser3DObject*;
      using difference_type = std::ptrdiff_t;
      using pointer = VLUser3DObject* const*;
      using reference = VLUser3DObject*;

      Iterator() = default;
      Iterator(const VLArray* list, long index) : list_(list), index_(index) { SkipEmpty(); }
      VLUser3DObject* operator*() const { return static_cast<VLUser3DObject*>(list_->PointerAt(index_)); }
      Iterator& operator++() {
        ++index_;
        SkipEmpty();
        return *this;
      }
      Iterator operator++(int) {
        Iterator was = *this;
        ++*this;
        return was;
      }
      bool operator==(const Iterator& other) const { return AtEnd() == other.AtEnd() && (AtEnd() || index_ == other.index_); }

     private:
      bool AtEnd() const { return !list_ || index_ > list_->GetNumItems(); }
      void SkipEmpty() {
        while (!AtEnd() && !list_->PointerAt(index_)) ++index_;
      }
      const VLArray* list_ = nullptr;
      long index_ = 1;
    };

    explicit MemberRange(const VLArray* list) : list_(list) {}
    Iterator begin() const { return Iterator(list_, 1); }
    Iterator end() const { return Iterator(); }
    bool empty() const { return begin() == end(); }

   private:
    const VLArray* list_;
  };
  MemberRange Members() const { return MemberRange(members); }
  // A copy of the member list in order, for a caller that keeps it or goes backwards: it
  // allocates, so it is never for a destructor, a close or a step after a commit.
  std::vector<VLUser3DObject*> MemberList() const;
  SInt32 MemberCount() const { return memberCount; }

  // ---- Overrides: drawing and picking ----

  void Draw(VLViewTransform* view, Rect* updateRect) override;
  void CalcScreenBounds() override;
  void DrawSelected(VLViewTransform* view) override;
  void ProjectEdges(VLViewTransform* view, Boolean flag) override;
  void DrawHidden(VLViewTransform* view) override;
  void DrawGroundShadows(VLViewTransform* view) override;
  // The visible members' faces go to the shadow caster, not the box: the box would hide them
  // from the sun and take the lit patches that are theirs.
  void TransformToView(const Matrix4d* matrix, CShadowCaster* caster) override;
  // Corners only.
  Boolean FindHandle(const Vector3d* modelPoint, Point panePoint, SInt16* handle, SInt16* unused, Boolean checkModel,
                     VLViewTransform* view) override;
  // The box first; when the ray meets it, the members.
  Boolean HitByRay(Point panePoint, const Vector3d* origin, const Vector3d* direction, double* distance,
                   RGBColor* colour, Vector3d* normal, UInt8 shadowRay) override;
  Boolean SnapToVertex(const Vector3d* point, Vector3d* position, double* bestDistance, Boolean* found,
                       double tolerance) override;

  // ---- Overrides: edits passed on ----

  void ScaleAbout(const Vector3d* centre, const Vector3d* factors) override;
  void Rotate(double angle, const Vector3d* centre) override;
  void Transform(const Matrix4d* matrix) override;
  void Move(const Vector3d* offset) override;
  void Stretch(Vector3d* anchor, Vector3d* factors, Vector3d* handle) override;
  void TransformVertices(const Matrix4d* matrix) override;
  // Scales the group by a corner about the opposite one; along a flat axis the members are
  // pushed out (extruded) by the drag instead.
  void StretchToHandle(SInt16* corner, const Vector3d* point, VLViewTransform* view, Boolean continuing) override;
  void Extrude(double height) override;
  void ExtrudeAlong(const Vector3d* vector) override;
  // Extrudes by the first non-zero component of the offset (1.0 when there is none).
  void PushFace(const Vector3d* offset, SInt16* trackedVertex) override;
  void Flip(SInt16 axisCode, double planeOffset, double shift) override;
  void CalcFacePlanes() override;
  // The box's faces, then each member's.
  void OrientFaces() override;
  void ProjectVertices(VLViewTransform* transform) override;
  // The union of the members' projected bounds: the box itself is not projected.
  Rect* GetProjectedBounds(Rect* out) override;
  // Cuts the members; the pieces on each side go to the caller's list, two or more as a new
  // group. False, nothing made, when the plane cuts no member.
  Boolean TrimWith(CTrimmer* trimmer, VLArray* frontList, VLArray* backList) override;
  Boolean IsCrossedBy(CTrimmer* trimmer) override;

  // ---- Overrides: attributes, copies, counts ----

  Boolean ChooseColor() override;
  void SetColor(const RGBColor* colour) override;
  RGBColor* GetColor(RGBColor* out) override;
  Boolean MarkChanged() override;
  // The group, then each member with its own parts.
  void ForEachDrawnPart(const std::function<void(VLUser3DObject&)>& each) override;
  void SetPhase(SInt16 newPhase) override;
  void SetMaterialIndex(SInt32 id) override;
  // The members' common material id; 0 when they differ or there are none.
  SInt32 GetMaterialIndex() override;
  void CreateMaterialObject(D3TMaterialList* materials) override;
  void UpdateMaterialObject(D3TMaterialList* materials) override;
  void FreeLitPatches() override;
  VLUser3DObject* MakeCopy(VLUser3DObject* target) override;
  void DuplicateMoved(VLUser3DObject** copy, const Vector3d* offset) override;
  // 1 plus the members' counts.
  SInt32 CountObjects() override;
  // The members' leaf counts.
  SInt32 CountLeafObjects() override;

  // ---- Overrides: writers ----

  // The members, last to first, then "Group:" with the member count and the name.
  void WriteText(std::FILE* file, double factor) override;
  void WriteDXFEdges(std::FILE* file) override;
  void WriteToDrawing(DrawingExporter* exporter) override;
  void WriteViewToDrawing(DrawingExporter* exporter) override;
  void WriteDXFFaces(std::FILE* file) override;
  void WriteDXFOutline(std::FILE* file) override;
  SInt32 WriteClarisLines(DataFileWriter* writer, double dh, double dv) override;
  // Each member with the name extended by "_" and its number.
  void WriteRadiance(std::FILE* scene, std::FILE* materialFile, VLArray* names, SInt32* nameCount,
                     const char* objectName, D3TMaterialList* materials) override;

  // ---- Fields ----

  SInt32 memberCount = 0;
  Vector3d boxMinimum;
  Vector3d boxMaximum;
  UInt8 boundsFromMembers = 0;
  UInt8 colourTaken = 0;
  VLArray* members = nullptr;  // owned, with the members

 private:
  SInt32 nestingDepth = 1;

  void SetBoxVertices();
  Vector3d& DragAnchor() { return stretchPoints[0]; }
  Vector3d& DragExtent() { return stretchPoints[1]; }
};
