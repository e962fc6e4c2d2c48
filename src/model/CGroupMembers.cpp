// Groups: the operations passed on to the members, the group's attributes and the writers.
#include <new>
#include <string>

#include "CGroup.h"
#include "DETException.h"
#include "Memory.h"
#include "ObjectInfoRecord.h"
#include "PString.h"
#include "Resources.h"
#include "TextLines.h"
#include "Unwinding.h"

namespace {

// The objects of a list that the caller disposes of with the list, unless handed on.
struct ObjectListDisposer {
  // The list counts from 1. Removing an object from the list is how it is handed on: whatever is
  // still listed here gets disposed of.
  void operator()(VLArray* list) const {
    for (long i = 1; i <= list->GetNumItems(); ++i)
      if (auto* object = static_cast<VLUser3DObject*>(list->PointerAt(i))) object->Dispose();
    delete list;
  }
};
using OwnedObjectList = std::unique_ptr<VLArray, ObjectListDisposer>;

}  // namespace

// ---- Edits ----

void CGroup::ScaleAbout(const Vector3d* centre, const Vector3d* factors) {
  for (VLUser3DObject* member : Members()) member->ScaleAbout(centre, factors);
  VLObjectOwner::ScaleAbout(centre, factors);
}

void CGroup::Rotate(double angle, const Vector3d* centre) {
  VLObjectOwner::Rotate(angle, centre);
  for (VLUser3DObject* member : Members()) member->Rotate(angle, centre);
}

void CGroup::Transform(const Matrix4d* matrix) {
  for (VLUser3DObject* member : Members()) member->Transform(matrix);
  VLObjectOwner::Transform(matrix);
}

void CGroup::Move(const Vector3d* offset) {
  VLObjectOwner::Move(offset);
  for (VLUser3DObject* member : Members()) member->Move(offset);
  needsRedraw = 1;
}

void CGroup::Stretch(Vector3d* anchor, Vector3d* factors, Vector3d* handle) {
  for (VLUser3DObject* member : Members()) member->Stretch(anchor, factors, handle);
  VLObjectOwner::Stretch(anchor, factors, handle);
}

void CGroup::TransformVertices(const Matrix4d* matrix) {
  VLObjectOwner::TransformVertices(matrix);
  for (VLUser3DObject* member : Members()) member->TransformVertices(matrix);
}

void CGroup::Extrude(double height) {
  // The test is on the exact type code, so other kinds of member are left as they are. A nested
  // group passes the call on to its own members.
  for (VLUser3DObject* member : Members())
    if (member->typeCode == kObjectTypePolyline || member->typeCode == kObjectTypeGroup) member->Extrude(height);
}

void CGroup::ExtrudeAlong(const Vector3d* vector) {
  for (VLUser3DObject* member : Members())
    if (member->typeCode == kObjectTypePolyline || member->typeCode == kObjectTypeGroup) member->ExtrudeAlong(vector);
  // These come after the loop because the box has to enclose the members in their new shape.
  SyncAttachedTransformer();
  RecalcBox();
}

void CGroup::CalcFacePlanes() {
  VLObjectOwner::CalcFacePlanes();
  for (VLUser3DObject* member : Members()) member->CalcFacePlanes();
}

void CGroup::OrientFaces() {
  // The box's own planes only: each member settles its own below. Computing every member's
  // planes again at each level would cost the square of the depth, and undoing an edit, which
  // settles every level in turn, its cube.
  if (OrientFaceLoops() != Orientation::kUnsettled) VLObjectOwner::CalcFacePlanes();
  for (VLUser3DObject* member : Members()) member->OrientFaces();
}

void CGroup::ProjectVertices(VLViewTransform* transform) {
  for (VLUser3DObject* member : Members()) member->ProjectVertices(transform);
}

Boolean CGroup::IsCrossedBy(CTrimmer* trimmer) {
  // The answer comes from the members alone, stopping at the first one crossed. An empty group is
  // therefore not crossed.
  for (VLUser3DObject* member : Members())
    if (member->IsCrossedBy(trimmer)) return true;
  return false;
}

Boolean CGroup::TrimWith(CTrimmer* trimmer, VLArray* frontList, VLArray* backList) {
  // An uncrossed group returns before anything is copied or added to the caller's lists. When this
  // group is itself a member, false tells the outer group to copy it whole.
  if (!IsCrossedBy(trimmer)) return false;
  // Pieces collect here rather than in the caller's lists, so a failure in the loop disposes of
  // the pieces made so far and leaves the caller's lists untouched.
  OwnedObjectList front(new VLArray(VLArray::kPointerSize)), back(new VLArray(VLArray::kPointerSize));
  for (VLUser3DObject* member : Members()) {
    // True means that the member was cut and has already added its own pieces to the lists.
    if (member->TrimWith(trimmer, front.get(), back.get())) continue;
    // An uncut member goes whole to one side as a copy, because the original still belongs to this
    // group.
    VLUser3DObject* copy = member->MakeCopy(nullptr);
    if (!copy) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    // Owns the copy until the list has it. Without the release after the append, the copy would be
    // disposed of while still listed.
    Owned<VLUser3DObject> held(copy);
    (member->LiesInFrontOf(trimmer) ? front : back)->AppendPointer(copy);
    held.release();
  }
  // Each side adds at most one object to the caller's list. With members A, B and C, where A is
  // cut in two and B and C lie in front, the front gets a group of three and the back gets A's
  // single piece.
  for (const auto& [pieces, out] : {std::pair{&front, frontList}, std::pair{&back, backList}}) {
    const long count = (*pieces)->GetNumItems();
    if (count == 0) continue;
    if (count == 1) {
      // A lone piece is passed on without a group around it. It must leave the local list
      // afterwards, or the disposer would destroy an object the caller now has.
      auto* only = static_cast<VLUser3DObject*>((*pieces)->PointerAt(1));
      only->Deselect();
      out->AppendPointer(only);
      (*pieces)->Remove(only);
      continue;
    }
    auto* made = new (std::nothrow) CGroup;
    if (!made) ThrowIfOSErr(memFullErr, kDEErrorNotEnoughMemory);
    Owned<CGroup> group(made);
    // From here the pieces belong to the new group, so the local list is emptied before it goes
    // out of scope; otherwise they would be disposed of twice.
    group->MakeFromObjects(pieces->get());
    // The group holds them now.
    while ((*pieces)->GetNumItems() > 0) (*pieces)->Remove((*pieces)->PointerAt(1));
    out->AppendPointer(group.release());
  }
  return true;
}

// ---- Attributes ----

RGBColor* CGroup::GetColor(RGBColor* out) {
  // The first call on a non-empty group takes the first member's colour and keeps it, so
  // recolouring that member directly later does not show here. An empty group answers its own
  // colour and leaves the flag clear, so a later call tries again.
  const MemberRange all = Members();
  if (!colourTaken && !all.empty()) {
    (*all.begin())->GetColor(&color);
    // Each channel is halved for drawing, for example 65535 becomes 32767.
    drawColor = RGBColor{UInt16(color.red >> 1), UInt16(color.green >> 1), UInt16(color.blue >> 1)};
    colourTaken = 1;
  }
  *out = color;
  return out;
}

Boolean CGroup::ChooseColor() {
  RGBColor current;
  // Called for its effect on the color field, which must hold the members' colour before the
  // choice is made; current itself is not read.
  GetColor(&current);
  if (!VLObjectOwner::ChooseColor()) return false;
  // Reached only when a choice was made, so a cancelled one leaves the members' colours alone.
  for (VLUser3DObject* member : Members()) member->SetColor(&color);
  return true;
}

void CGroup::SetColor(const RGBColor* colour) {
  VLObjectOwner::SetColor(colour);
  // Members get the color field as the base call left it, not the argument.
  for (VLUser3DObject* member : Members()) member->SetColor(&color);
}

Boolean CGroup::MarkChanged() {
  // The result speaks for the group's own object only; the members' answers are dropped, though
  // every one is still marked.
  const Boolean visible = VLObjectOwner::MarkChanged();
  for (VLUser3DObject* member : Members()) member->MarkChanged();
  return visible;
}

void CGroup::ForEachDrawnPart(const std::function<void(VLUser3DObject&)>& each) {
  // The group's own part comes first, then the members in order, with nested groups expanded in
  // place.
  VLObjectOwner::ForEachDrawnPart(each);
  for (VLUser3DObject* member : Members()) member->ForEachDrawnPart(each);
}

void CGroup::SetPhase(SInt16 newPhase) {
  VLObjectOwner::SetPhase(newPhase);
  for (VLUser3DObject* member : Members()) member->SetPhase(newPhase);
}

void CGroup::SetMaterialIndex(SInt32 id) {
  for (VLUser3DObject* member : Members()) member->SetMaterialIndex(id);
}

SInt32 CGroup::GetMaterialIndex() {
  // Each member asked once: asking the first twice doubles the work at every level of nesting.
  SInt32 first = 0;
  // A separate flag is needed because 0 is also a possible answer from a member. Members answering
  // 3, 3, 5 give 0 at the third; an empty group gives 0 as well.
  bool any = false;
  for (VLUser3DObject* member : Members()) {
    const SInt32 id = member->GetMaterialIndex();
    if (!any) {
      first = id;
      any = true;
    } else if (id != first) {
      return 0;
    }
  }
  return first;
}

void CGroup::CreateMaterialObject(D3TMaterialList* materials) {
  for (VLUser3DObject* member : Members()) member->CreateMaterialObject(materials);
}

void CGroup::UpdateMaterialObject(D3TMaterialList* materials) {
  for (VLUser3DObject* member : Members()) member->UpdateMaterialObject(materials);
}

void CGroup::FreeLitPatches() {
  for (VLUser3DObject* member : Members()) member->FreeLitPatches();
}

SInt32 CGroup::CountObjects() {
  // The group counts itself, unlike in CountLeafObjects. A group holding just one empty group
  // gives 2 here and 0 there.
  SInt32 count = 1;
  for (VLUser3DObject* member : Members()) count += member->CountObjects();
  return count;
}

SInt32 CGroup::CountLeafObjects() {
  SInt32 count = 0;
  for (VLUser3DObject* member : Members()) count += member->CountLeafObjects();
  return count;
}

// ---- Writers ----

void CGroup::WriteText(std::FILE* file, double factor) {
  const std::vector<VLUser3DObject*> all = MemberList();
  // Members are written last to first and ahead of the group's own record, which refers back to
  // them by number as the previous objects. Moving that record before the loop would break the
  // reference.
  for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->WriteText(file, factor);
  vltext::CheckPrint(std::fprintf(file, "\nGroup:\nPrevious %d objects\nName: %s\n", int(memberCount), name ? name : ""),
                     kDEErrorErrorWritingModelFile);
  // Checks the stream as a whole once the record has been printed.
  ThrowIfFileError(file, kDEErrorErrorWritingModelFile);
}

void CGroup::WriteDXFEdges(std::FILE* file) {
  // Only members produce output; the group's own box is not written. The other DXF and drawing
  // writers work the same way.
  for (VLUser3DObject* member : Members()) member->WriteDXFEdges(file);
}

void CGroup::WriteToDrawing(DrawingExporter* exporter) {
  for (VLUser3DObject* member : Members()) member->WriteToDrawing(exporter);
}

void CGroup::WriteViewToDrawing(DrawingExporter* exporter) {
  for (VLUser3DObject* member : Members()) member->WriteViewToDrawing(exporter);
}

void CGroup::WriteDXFFaces(std::FILE* file) {
  for (VLUser3DObject* member : Members()) member->WriteDXFFaces(file);
}

void CGroup::WriteDXFOutline(std::FILE* file) {
  for (VLUser3DObject* member : Members()) member->WriteDXFOutline(file);
}

SInt32 CGroup::WriteClarisLines(DataFileWriter* writer, double dh, double dv) {
  // A group's members can hold more lines than 16 bits count: the count is 32 bits, as the
  // layer record keeps it.
  SInt32 count = 0;
  for (VLUser3DObject* member : Members()) count += member->WriteClarisLines(writer, dh, dv);
  return count;
}

void CGroup::WriteRadiance(std::FILE* scene, std::FILE* materialFile, VLArray* names, SInt32* nameCount,
                           const char* objectName, D3TMaterialList* materials) {
  // A hidden group leaves out all its members, whatever their own visibility.
  if (!IsVisible()) return;
  int number = 0;
  for (VLUser3DObject* member : Members()) {
    // Numbers start at 1 and build a path through nested groups: under "house" the second member
    // is "house_2", and if that is a group its first member is "house_2_1". The string lives only
    // for this pass of the loop.
    const std::string memberName = std::string(objectName ? objectName : "") + "_" + std::to_string(++number);
    member->WriteRadiance(scene, materialFile, names, nameCount, memberName.c_str(), materials);
  }
}
