// Element sets, sets and attribute sets, shapes' sets, geometry attribute sets
// and C string objects.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/Pass.h"

namespace q3d {

// ---------------------------------------------------------------------------
// Element storage and the copy methods.
std::unique_ptr<std::max_align_t[]> NewElementStorage(TQ3Uns32 size) {
  // Rounds the byte count up to whole max_align_t units, so the storage suits any ordinary type.
  // With a 16-byte max_align_t, 12 bytes take one unit and 20 take two. A size of 0 still gets one
  // unit, and the trailing parentheses zero the memory.
  size_t units = (size_t(size) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  return std::unique_ptr<std::max_align_t[]>(new std::max_align_t[units ? units : 1]());
}

// Runs the class's own clean-up on the value, if it has one. The bytes themselves stay allocated,
// as the slot's destructor frees those.
void DeleteElementData(ClassInfo* cls, void* data) {
  if (auto drop = cls->MethodAs<TQ3XElementDeleteMethod>(kQ3XMethodTypeElementDelete)) drop(data);
}

// One path for add, replace, get, duplicate and inherit: the method argument picks which class
// callback runs, and a class without that callback gets a plain byte copy. False means the
// callback refused, in which case callers must not count the element.
bool CopyElementData(ClassInfo* cls, TQ3XMethodType method, const void* from, void* to) {
  if (auto copy = cls->MethodAs<TQ3XElementCopyAddMethod>(method)) return copy(from, to) == kQ3Success;
  // The size test also covers elements with no data, where either pointer may be null and memcpy
  // must not be called.
  if (cls->elementSize) std::memcpy(to, from, cls->elementSize);
  return true;
}

// ---------------------------------------------------------------------------
ElementSet::Slot::Slot(ClassInfo* elementClass, TQ3ElementType elementType)
    : cls(elementClass), type(elementType), onHeap_(elementClass->elementSize > kInlineSize) {
  // Values up to kInlineSize bytes live inside the slot and larger ones on the heap. Both start
  // zeroed, so a copy method never sees leftover bytes in its target.
  if (onHeap_)
    heap_ = NewElementStorage(elementClass->elementSize).release();
  else
    std::memset(&inline_, 0, sizeof inline_);
}

ElementSet::Slot::Slot(Slot&& other) noexcept { Take(other); }

// Frees only the raw storage held before. The old value's delete method is not run here, so a slot
// holding a live element must be disposed of before it is assigned over.
ElementSet::Slot& ElementSet::Slot::operator=(Slot&& other) noexcept {
  if (this == &other) return *this;
  if (onHeap_) delete[] heap_;
  Take(other);
  return *this;
}

// Overwrites this slot without freeing anything, so it suits only a new slot or one whose heap
// block is already gone. An inline value moves as raw bytes with no class method called, so
// element data must not point into itself.
void ElementSet::Slot::Take(Slot& other) noexcept {
  cls = other.cls;
  type = other.type;
  onHeap_ = other.onHeap_;
  if (onHeap_)
    heap_ = std::exchange(other.heap_, nullptr);
  else
    std::memcpy(&inline_, &other.inline_, sizeof inline_);
  // Leaves the source owning nothing, so its destructor won't free the block that has just changed
  // hands.
  other.onHeap_ = false;
}

// Releases memory only. Whoever drops a live element must first call DeleteElementData and lower
// the class's instance count, as Clear and Empty do.
ElementSet::Slot::~Slot() {
  if (onHeap_) delete[] heap_;
}

namespace {

// Fills a new slot from an existing one and counts the new instance only once the copy has
// succeeded. On failure the target holds just storage, which the caller can let go without running
// the delete method.
bool CopySlot(const ElementSet::Slot& from, ElementSet::Slot& to, bool inherit) {
  to = ElementSet::Slot(from.cls, from.type);
  TQ3XMethodType method = kQ3XMethodTypeElementCopyDuplicate;
  // The inherit copy is optional for a class. Without one, inheriting falls back to the duplicate
  // copy, and without that to the byte copy in CopyElementData.
  if (inherit && from.cls->Method(kQ3XMethodTypeAttributeCopyInherit)) method = kQ3XMethodTypeAttributeCopyInherit;
  if (!CopyElementData(from.cls, method, from.data(), to.data())) return false;
  ++to.cls->instances;
  return true;
}

// Built-in classes always pass to the child set. A custom class must opt in: it needs an inherit
// method, and that method must return kQ3True.
bool Inherits(const ClassInfo* cls) {
  if (!cls->custom) return true;
  auto inherit = cls->MethodAs<TQ3XAttributeInheritMethod>(kQ3XMethodTypeAttributeInherit);
  return inherit && inherit() == kQ3True;
}

// Surface shaders in attribute sets are counted references.
TQ3Status ShaderCopy(const void* from, void* to) {
  // A null shader is a legal value and is copied as null, while a non-null one must be a live
  // object. The copy holds its own reference, so when this serves as the get method the caller
  // receives a reference to release.
  TQ3Object shader = *static_cast<const TQ3Object*>(from);
  if (shader && !IsLive(shader)) {
    PostError(kQ3ErrorInvalidObject);
    return kQ3Failure;
  }
  *static_cast<TQ3Object*>(to) = Ref::Share(shader).release();
  return kQ3Success;
}

TQ3Status ShaderReplace(const void* from, void* onto) {
  TQ3Object old = *static_cast<TQ3Object*>(onto);
  // The new reference is taken before the old one is released. If both are the same shader with a
  // count of 1, the count goes 1, 2, 1 and never reaches zero. A failed copy leaves the old shader
  // in place.
  if (ShaderCopy(from, onto) != kQ3Success) return kQ3Failure;
  Release(old);
  return kQ3Success;
}

// Gives back the reference that ShaderCopy took for this element, then nulls the pointer so that
// the storage no longer names the shader.
TQ3Status ShaderDelete(void* data) {
  Release(*static_cast<TQ3Object*>(data));
  *static_cast<TQ3Object*>(data) = nullptr;
  return kQ3Success;
}

// File forms of the built-in attributes.
template <int N>
void ReadFloats(Reader& r, void* value) {
  // Treats the value as N packed floats, so the attribute's type must consist of at least that
  // many floats and nothing between them.
  r.Floats(static_cast<float*>(value), N);
}
template <int N>
void WriteFloats(Writer& w, const void* value) {
  w.Floats(static_cast<const float*>(value), N);
}

// The entry with a null name ends the table.
const EnumName kSwitchNames[] = {{"Off", 0}, {"On", 1}, {nullptr, 0}};
// Any nonzero enum value is stored as 1, so only the two switch states can come out of a file.
void ReadSwitch(Reader& r, void* value) { *static_cast<TQ3Switch*>(value) = TQ3Switch(r.Enum(kSwitchNames) ? 1 : 0); }
void WriteSwitch(Writer& w, const void* value) { w.Enum(*static_cast<const TQ3Switch*>(value), kSwitchNames); }
// The surface shader's element value is an object pointer, which has no numeric form to read or
// write here.
void ReadNothing(Reader&, void*) {}
void WriteNothing(Writer&, const void*) {}

// In the float forms the last number matches the template count: 2 for a UV pair, 3 for a vector
// or colour, 6 for a tangent made of two vectors. Forms that are not plain floats use 0.
const AttributeIO kParam2D = {ReadFloats<2>, WriteFloats<2>, 2};
const AttributeIO kVector = {ReadFloats<3>, WriteFloats<3>, 3};
const AttributeIO kFloat = {ReadFloats<1>, WriteFloats<1>, 1};
const AttributeIO kTangent = {ReadFloats<6>, WriteFloats<6>, 6};
const AttributeIO kSwitch = {ReadSwitch, WriteSwitch, 0};
const AttributeIO kShader = {ReadNothing, WriteNothing, 0};

OpaqueTQ3Object* MakeSet(ClassInfo* cls) { return new SetObject(cls); }
OpaqueTQ3Object* MakeString(ClassInfo* cls) { return new StringObject(cls); }

// Creates the object from the class's own type, so one reader serves both plain sets and attribute
// sets. The contents come from the entry's subobjects rather than from data of its own.
Ref ReadSet(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref set = NewObject(cls->type);
  ctx.ReadSubObjects(set.get(), entry);
  return set;
}

Ref ReadString(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object(new StringObject(cls));
  ctx.WithData(entry, [&] { static_cast<StringObject*>(object.get())->text = ctx.r().String(); });
  return object;
}

// Accepts attribute sets too, since their class is registered beneath the set class. Null means
// the object was not a usable set, and the public calls turn that into a failure.
ElementSet* SetOf(TQ3Object set) {
  auto* object = As<SetObject>(set, kQ3SharedTypeSet);
  return object ? &object->set : nullptr;
}

// Stricter than SetOf: a plain set is turned away, so the attribute set calls work on attribute
// sets alone.
ElementSet* AttributeSetOf(TQ3Object set) {
  auto* object = As<SetObject>(set, kQ3SetTypeAttribute);
  return object ? &object->set : nullptr;
}

// The shape's set, made on demand.
ElementSet* ShapeSetOf(TQ3Object shape, bool create) {
  auto* object = As<Shape>(shape, kQ3SharedTypeShape);
  return object ? object->Elements(create) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
ElementSet::~ElementSet() { Empty(); }

// A linear search is enough to find the element, because Add keeps at most one slot per type. The
// pointer returned is good only until slots_ next changes.
const ElementSet::Slot* ElementSet::Find(TQ3ElementType type) const {
  for (const Slot& s : slots_)
    if (s.type == type) return &s;
  return nullptr;
}

TQ3Status ElementSet::Add(TQ3ElementType type, const void* data) {
  ClassInfo* cls = FindElementClass(type);
  if (!cls) {
    PostError(kQ3ErrorUnknownElementType);
    return kQ3Failure;
  }
  // Null data is allowed only for an element of size zero, whose mere presence is the information.
  if (!data && cls->elementSize > 0) {
    PostError(kQ3ErrorNULLParameter);
    return kQ3Failure;
  }
  // An element already present is overwritten in place, so it keeps its position in the iteration
  // order and the instance count stays the same. The replace method is responsible for disposing
  // of the old value.
  for (Slot& s : slots_) {
    if (s.type != type) continue;
    return CopyElementData(cls, kQ3XMethodTypeElementCopyReplace, data, s.data()) ? kQ3Success : kQ3Failure;
  }
  // The room first: once the copy method has run (a reference taken, an instance counted) the
  // slot must go in, or nothing would ever dispose of what it holds.
  slots_.reserve(slots_.size() + 1);
  Slot slot(cls, type);
  // If the add copy fails, the local slot frees its storage and neither the set nor the instance
  // count has changed.
  if (!CopyElementData(cls, kQ3XMethodTypeElementCopyAdd, data, slot.data())) return kQ3Failure;
  ++cls->instances;
  slots_.push_back(std::move(slot));
  return kQ3Success;
}

// A missing element returns failure without posting an error, so callers can use this to probe.
// The element's data is copied out through the class's get method, and the set keeps its own.
TQ3Status ElementSet::Get(TQ3ElementType type, void* data) const {
  const Slot* s = Find(type);
  if (!s) return kQ3Failure;
  if (!data && s->cls->elementSize > 0) {
    PostError(kQ3ErrorNULLParameter);
    return kQ3Failure;
  }
  return CopyElementData(s->cls, kQ3XMethodTypeElementCopyGet, s->data(), data) ? kQ3Success : kQ3Failure;
}

bool ElementSet::Contains(TQ3ElementType type) const { return Find(type) != nullptr; }

TQ3Status ElementSet::Clear(TQ3ElementType type) {
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].type != type) continue;
    // The slot leaves the vector before the class's delete method runs, so clean-up code that
    // reaches this set again no longer finds the element. The local slot then frees the storage on
    // return.
    Slot gone = std::move(slots_[i]);
    slots_.erase(slots_.begin() + long(i));
    DeleteElementData(gone.cls, gone.data());
    --gone.cls->instances;
    return kQ3Success;
  }
  return kQ3Failure;
}

void ElementSet::Empty() {
  // Elements are moved aside first, so the set is already empty while delete methods run. The
  // destructor also comes through here, which is why an exception from one element must neither
  // escape nor stop the others.
  std::vector<Slot> gone;
  gone.swap(slots_);
  for (Slot& s : gone) {
    try {
      DeleteElementData(s.cls, s.data());
    } catch (...) {
      // The element goes whatever its class's clean-up did.
    }
    --s.cls->instances;
  }
}

// Walks the types in slot order: kQ3ElementTypeNone asks for the first, and None comes back after
// the last. With slots A, B, C the calls give A, B, C, None. A type not in the set also gives
// None, so clearing the current element during a walk ends it early.
TQ3ElementType ElementSet::Next(TQ3ElementType type) const {
  if (type == kQ3ElementTypeNone) return slots_.empty() ? kQ3ElementTypeNone : slots_.front().type;
  // Writing the bound as i + 1 < size avoids the wrap-around that size - 1 would give on an empty
  // set.
  for (size_t i = 0; i + 1 < slots_.size(); ++i)
    if (slots_[i].type == type) return slots_[i + 1].type;
  return kQ3ElementTypeNone;
}

// The copy keeps the slot order. An element whose class refuses to be duplicated is left out with
// a warning, so the result can be smaller than the source.
std::unique_ptr<ElementSet> ElementSet::Duplicate() const {
  auto copy = std::make_unique<ElementSet>();
  for (const Slot& s : slots_) {
    Slot slot;
    if (CopySlot(s, slot, false))
      copy->slots_.push_back(std::move(slot));
    else
      PostWarning(kQ3WarningNoObjectSupportForDuplicateMethod);
  }
  return copy;
}

void ElementSet::InheritFrom(const ElementSet& parent) {
  for (const Slot& s : parent.slots_) {
    // Elements already here win over the parent's, and the rest are appended in the parent's
    // order. Passing the set itself as parent changes nothing, since each type is already present.
    if (Contains(s.type) || !Inherits(s.cls)) continue;
    Slot slot;
    if (CopySlot(s, slot, true)) slots_.push_back(std::move(slot));
  }
}

// ---------------------------------------------------------------------------
Ref SetObject::Clone() const {
  Ref copy(new SetObject(cls));
  auto* s = static_cast<SetObject*>(copy.get());
  s->CopyBase(*this);
  // The new object's empty contents are swapped into the temporary duplicate, which dies at the
  // end of the statement.
  s->set.Swap(*set.Duplicate());
  return copy;
}

ElementSet* SetObject::Elements(bool) { return &set; }

void SetObject::PlanSubObjects(WriteContext& ctx, WritePlan& plan) const { ctx.PlanElements(&set, plan); }

void SetObject::Submit(Pass& pass) const {
  // A plain set has no effect on a pass; only attribute sets hand their contents over.
  if (IsType(kQ3SetTypeAttribute)) pass.SubmitAttributes(set);
}

// ---------------------------------------------------------------------------
void Shape::CopyShape(const Shape& other) {
  CopyBase(other);
  // Duplicated rather than shared, so that editing the clone's elements does not alter the
  // original's.
  if (other.shapeSet) shapeSet = Duplicate(other.shapeSet.get());
}

Ref Shape::Clone() const {
  Ref copy(new Shape(cls));
  static_cast<Shape*>(copy.get())->CopyShape(*this);
  return copy;
}

// A shape carries no set until an element is added. Callers that only read pass false and must
// treat null as an empty set; even with create set, null is possible if the object can't be made.
ElementSet* Shape::Elements(bool create) {
  if (!shapeSet) {
    if (!create) return nullptr;
    shapeSet = NewObject(kQ3SharedTypeSet);
    if (!shapeSet) return nullptr;
  }
  // The cast relies on shapeSet holding nothing but set objects, which Attach and Q3Shape_SetSet
  // check before storing.
  return &static_cast<SetObject*>(shapeSet.get())->set;
}

void Shape::PlanSubObjects(WriteContext& ctx, WritePlan& plan) const {
  if (shapeSet) ctx.PlanElements(&static_cast<SetObject*>(shapeSet.get())->set, plan);
}

bool Shape::Attach(ReadContext&, Ref child) {
  // Matches the plain set type exactly, so an attribute set is refused here and the caller learns
  // that the child was not taken.
  if (child->cls->type != kQ3SharedTypeSet) return false;
  shapeSet = std::move(child);
  return true;
}

void Geometry::CopyGeometry(const Geometry& other) {
  CopyShape(other);
  if (other.attributeSet) attributeSet = Duplicate(other.attributeSet.get());
}

Ref Geometry::Clone() const {
  Ref copy(new Geometry(cls));
  static_cast<Geometry*>(copy.get())->CopyGeometry(*this);
  return copy;
}

void Geometry::PlanSubObjects(WriteContext& ctx, WritePlan& plan) const {
  // The attribute set is planned as an object of its own, ahead of the elements, whereas the
  // shape's set is planned through its elements.
  plan.AddObject(attributeSet.get());
  Shape::PlanSubObjects(ctx, plan);
}

bool Geometry::Attach(ReadContext& ctx, Ref child) {
  // Attribute sets are claimed before the shape sees the child. The child is moved only once its
  // destination is settled, so a refused type still reaches Shape::Attach intact.
  if (child->IsType(kQ3SetTypeAttribute)) {
    attributeSet = std::move(child);
    return true;
  }
  return Shape::Attach(ctx, std::move(child));
}

void Geometry::ForEachHeld(const std::function<void(TQ3Object)>& visit) const {
  if (attributeSet) visit(attributeSet.get());
}

// ---------------------------------------------------------------------------
Ref StringObject::Clone() const {
  Ref copy(new StringObject(cls));
  auto* s = static_cast<StringObject*>(copy.get());
  s->CopyBase(*this);
  s->text = text;
  return copy;
}

void StringObject::WriteData(WriteContext& ctx) const { ctx.w().String(text); }

void RegisterSetClasses() {
  // Each base class is added before the classes that name it as parent. The String base has no
  // make or read function; CString supplies both.
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeSet, "Set", MakeSet, ReadSet, false);
  AddClass(kQ3SharedTypeSet, kQ3SetTypeAttribute, "AttributeSet", MakeSet, ReadSet, true);
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeString, "String", nullptr, nullptr, false);
  AddClass(kQ3SharedTypeString, kQ3StringTypeCString, "CString", MakeString, ReadString, false);

  // Each row's size and file form must describe the same type, since the form reads and writes
  // straight through a pointer to the value.
  AddAttributeClass(kQ3AttributeTypeSurfaceUV, Q3FourCC("srfu"), "SurfaceUV", sizeof(TQ3Param2D), &kParam2D);
  AddAttributeClass(kQ3AttributeTypeShadingUV, Q3FourCC("shuv"), "ShadingUV", sizeof(TQ3Param2D), &kParam2D);
  AddAttributeClass(kQ3AttributeTypeNormal, Q3FourCC("nrml"), "Normal", sizeof(TQ3Vector3D), &kVector);
  AddAttributeClass(kQ3AttributeTypeAmbientCoefficient, Q3FourCC("camb"), "AmbientCoefficient", sizeof(float),
                    &kFloat);
  AddAttributeClass(kQ3AttributeTypeDiffuseColor, Q3FourCC("kdif"), "DiffuseColor", sizeof(TQ3ColorRGB), &kVector);
  AddAttributeClass(kQ3AttributeTypeSpecularColor, Q3FourCC("kspc"), "SpecularColor", sizeof(TQ3ColorRGB),
                    &kVector);
  AddAttributeClass(kQ3AttributeTypeSpecularControl, Q3FourCC("cspc"), "SpecularControl", sizeof(float), &kFloat);
  AddAttributeClass(kQ3AttributeTypeTransparencyColor, Q3FourCC("kxpr"), "TransparencyColor", sizeof(TQ3ColorRGB),
                    &kVector);
  AddAttributeClass(kQ3AttributeTypeSurfaceTangent, Q3FourCC("srtn"), "SurfaceTangent", sizeof(TQ3Tangent2D),
                    &kTangent);
  AddAttributeClass(kQ3AttributeTypeHighlightState, Q3FourCC("hlst"), "HighlightState", sizeof(TQ3Switch),
                    &kSwitch);
  ClassInfo* shader = AddAttributeClass(kQ3AttributeTypeSurfaceShader, Q3FourCC("sssh"), "SurfaceShader",
                                        sizeof(TQ3Object), &kShader);
  // The shader element holds a counted reference, so the default byte copy would duplicate the
  // pointer without counting it. Every way in, out or across therefore goes through ShaderCopy or
  // ShaderReplace, balanced by ShaderDelete.
  shader->methods[kQ3XMethodTypeElementCopyAdd] = reinterpret_cast<TQ3XFunctionPointer>(ShaderCopy);
  shader->methods[kQ3XMethodTypeElementCopyReplace] = reinterpret_cast<TQ3XFunctionPointer>(ShaderReplace);
  shader->methods[kQ3XMethodTypeElementCopyGet] = reinterpret_cast<TQ3XFunctionPointer>(ShaderCopy);
  shader->methods[kQ3XMethodTypeElementCopyDuplicate] = reinterpret_cast<TQ3XFunctionPointer>(ShaderCopy);
  shader->methods[kQ3XMethodTypeAttributeCopyInherit] = reinterpret_cast<TQ3XFunctionPointer>(ShaderCopy);
  shader->methods[kQ3XMethodTypeElementDelete] = reinterpret_cast<TQ3XFunctionPointer>(ShaderDelete);
  AddAttributeClass(kQ3AttributeTypeEmissiveColor, Q3FourCC("kems"), "EmissiveColor", sizeof(TQ3ColorRGB),
                    &kVector);
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// Sets.
TQ3SetObject Q3Set_New() { return NewObject(kQ3SharedTypeSet).release(); }

TQ3ObjectType Q3Set_GetType(TQ3SetObject set) {
  if (!Check(set, kQ3SharedTypeSet)) return kQ3ObjectTypeInvalid;
  // An object of exactly the set type may have no class below it, and then gets the same invalid
  // result as a bad argument.
  const ClassInfo* below = set->cls->Below(kQ3SharedTypeSet);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3Set_Add(TQ3SetObject set, TQ3ElementType type, const void* data) {
  ElementSet* s = SetOf(set);
  return s ? s->Add(type, data) : kQ3Failure;
}

TQ3Status Q3Set_Get(TQ3SetObject set, TQ3ElementType type, void* data) {
  ElementSet* s = SetOf(set);
  return s ? s->Get(type, data) : kQ3Failure;
}

TQ3Boolean Q3Set_Contains(TQ3SetObject set, TQ3ElementType type) {
  ElementSet* s = SetOf(set);
  return s && s->Contains(type) ? kQ3True : kQ3False;
}

TQ3Status Q3Set_Clear(TQ3SetObject set, TQ3ElementType type) {
  ElementSet* s = SetOf(set);
  return s ? s->Clear(type) : kQ3Failure;
}

TQ3Status Q3Set_Empty(TQ3SetObject set) {
  ElementSet* s = SetOf(set);
  if (!s) return kQ3Failure;
  s->Empty();
  return kQ3Success;
}

// The type argument is both input and output: start with kQ3ElementTypeNone and stop when it
// returns. Reaching the end is still a success, so the status can't serve as the loop test.
TQ3Status Q3Set_GetNextElementType(TQ3SetObject set, TQ3ElementType* type) {
  ElementSet* s = SetOf(set);
  if (!s || !CheckPointer(type)) return kQ3Failure;
  *type = s->Next(*type);
  return kQ3Success;
}

TQ3AttributeSet Q3AttributeSet_New() { return NewObject(kQ3SetTypeAttribute).release(); }

TQ3Status Q3AttributeSet_Add(TQ3AttributeSet attributeSet, TQ3AttributeType type, const void* data) {
  ElementSet* s = AttributeSetOf(attributeSet);
  return s ? s->Add(type, data) : kQ3Failure;
}

TQ3Boolean Q3AttributeSet_Contains(TQ3AttributeSet attributeSet, TQ3AttributeType attributeType) {
  ElementSet* s = AttributeSetOf(attributeSet);
  return s && s->Contains(attributeType) ? kQ3True : kQ3False;
}

TQ3Status Q3AttributeSet_Get(TQ3AttributeSet attributeSet, TQ3AttributeType type, void* data) {
  ElementSet* s = AttributeSetOf(attributeSet);
  return s ? s->Get(type, data) : kQ3Failure;
}

TQ3Status Q3AttributeSet_Clear(TQ3AttributeSet attributeSet, TQ3AttributeType type) {
  ElementSet* s = AttributeSetOf(attributeSet);
  return s ? s->Clear(type) : kQ3Failure;
}

TQ3Status Q3AttributeSet_Empty(TQ3AttributeSet target) {
  ElementSet* s = AttributeSetOf(target);
  if (!s) return kQ3Failure;
  s->Empty();
  return kQ3Success;
}

TQ3Status Q3AttributeSet_GetNextAttributeType(TQ3AttributeSet source, TQ3AttributeType* type) {
  ElementSet* s = AttributeSetOf(source);
  if (!s || !CheckPointer(type)) return kQ3Failure;
  *type = s->Next(*type);
  return kQ3Success;
}

TQ3Status Q3AttributeSet_Inherit(TQ3AttributeSet parent, TQ3AttributeSet child, TQ3AttributeSet result) {
  ElementSet* p = AttributeSetOf(parent);
  ElementSet* c = AttributeSetOf(child);
  ElementSet* r = AttributeSetOf(result);
  // All three sets are checked before any work, so a bad argument leaves the result as it was.
  if (!p || !c || !r) return kQ3Failure;
  // Build aside first: result may be parent or child.
  std::unique_ptr<ElementSet> merged = c->Duplicate();
  // With a child holding Normal and a parent holding Normal and DiffuseColor, the result has the
  // child's Normal and the parent's DiffuseColor.
  merged->InheritFrom(*p);
  // The result's former elements end up in merged and are disposed of on return.
  r->Swap(*merged);
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Shapes.
TQ3ObjectType Q3Shape_GetType(TQ3ShapeObject shape) {
  if (!Check(shape, kQ3SharedTypeShape)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = shape->cls->Below(kQ3SharedTypeShape);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3Shape_GetSet(TQ3ShapeObject shape, TQ3SetObject* set) {
  auto* s = As<Shape>(shape, kQ3SharedTypeShape);
  // Reports the set as it stands and does not create one for a shape that has none. The reference
  // handed out belongs to the caller.
  if (!s || !CheckPointer(set)) return kQ3Failure;
  *set = s->shapeSet.Copy().release();
  return kQ3Success;
}

TQ3Status Q3Shape_SetSet(TQ3ShapeObject shape, TQ3SetObject set) {
  auto* s = As<Shape>(shape, kQ3SharedTypeShape);
  if (!s) return kQ3Failure;
  // Null skips the type check and takes the current set off the shape. Otherwise the shape shares
  // the caller's set, so later changes to it show through the shape.
  if (set && !Check(set, kQ3SharedTypeSet)) return kQ3Failure;
  s->shapeSet = Ref::Share(set);
  return kQ3Success;
}

TQ3Status Q3Shape_AddElement(TQ3ShapeObject shape, TQ3ElementType type, const void* data) {
  // Only adding needs a set to exist; the other element calls pass false, so queries don't create
  // empty sets.
  ElementSet* s = ShapeSetOf(shape, true);
  return s ? s->Add(type, data) : kQ3Failure;
}

TQ3Status Q3Shape_GetElement(TQ3ShapeObject shape, TQ3ElementType type, void* data) {
  ElementSet* s = ShapeSetOf(shape, false);
  return s ? s->Get(type, data) : kQ3Failure;
}

TQ3Boolean Q3Shape_ContainsElement(TQ3ShapeObject shape, TQ3ElementType type) {
  ElementSet* s = ShapeSetOf(shape, false);
  return s && s->Contains(type) ? kQ3True : kQ3False;
}

TQ3Status Q3Shape_GetNextElementType(TQ3ShapeObject shape, TQ3ElementType* type) {
  // The shape is checked separately because a null from ShapeSetOf could mean a bad object or just
  // no set. A shape without a set reports the end of the walk and succeeds.
  if (!Check(shape, kQ3SharedTypeShape) || !CheckPointer(type)) return kQ3Failure;
  ElementSet* s = ShapeSetOf(shape, false);
  *type = s ? s->Next(*type) : kQ3ElementTypeNone;
  return kQ3Success;
}

TQ3Status Q3Shape_EmptyElements(TQ3ShapeObject shape) {
  // Emptying a shape that has no set counts as success, while a bad shape fails.
  if (!Check(shape, kQ3SharedTypeShape)) return kQ3Failure;
  if (ElementSet* s = ShapeSetOf(shape, false)) s->Empty();
  return kQ3Success;
}

TQ3Status Q3Shape_ClearElement(TQ3ShapeObject shape, TQ3ElementType type) {
  ElementSet* s = ShapeSetOf(shape, false);
  return s ? s->Clear(type) : kQ3Failure;
}

// ---------------------------------------------------------------------------
// Geometry attribute sets.
TQ3ObjectType Q3Geometry_GetType(TQ3GeometryObject geometry) {
  if (!Check(geometry, kQ3ShapeTypeGeometry)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = geometry->cls->Below(kQ3ShapeTypeGeometry);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3Geometry_GetAttributeSet(TQ3GeometryObject geometry, TQ3AttributeSet* attributeSet) {
  auto* g = As<Geometry>(geometry, kQ3ShapeTypeGeometry);
  if (!g || !CheckPointer(attributeSet)) return kQ3Failure;
  *attributeSet = g->attributeSet.Copy().release();
  return kQ3Success;
}

TQ3Status Q3Geometry_SetAttributeSet(TQ3GeometryObject geometry, TQ3AttributeSet attributeSet) {
  auto* g = As<Geometry>(geometry, kQ3ShapeTypeGeometry);
  if (!g) return kQ3Failure;
  // Null is accepted and removes the attributes; anything else must be an attribute set, as a
  // plain set won't do. The geometry shares it rather than copying it.
  if (attributeSet && !Check(attributeSet, kQ3SetTypeAttribute)) return kQ3Failure;
  g->attributeSet = Ref::Share(attributeSet);
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// C strings.
TQ3ObjectType Q3String_GetType(TQ3StringObject stringObj) {
  if (!Check(stringObj, kQ3SharedTypeString)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = stringObj->cls->Below(kQ3SharedTypeString);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

// The characters are copied into the object, so the caller's buffer may be freed or changed
// afterwards.
TQ3StringObject Q3CString_New(const char* str) {
  if (!CheckPointer(str)) return nullptr;
  Ref object = NewObject(kQ3StringTypeCString);
  if (!object) return nullptr;
  static_cast<StringObject*>(object.get())->text = str;
  return object.release();
}

// Counts bytes without the terminator: "abc" gives 3.
TQ3Status Q3CString_GetLength(TQ3StringObject stringObj, TQ3Uns32* length) {
  auto* s = As<StringObject>(stringObj, kQ3StringTypeCString);
  if (!s || !CheckPointer(length)) return kQ3Failure;
  *length = TQ3Uns32(s->text.size());
  return kQ3Success;
}

TQ3Status Q3CString_SetString(TQ3StringObject stringObj, const char* str) {
  auto* s = As<StringObject>(stringObj, kQ3StringTypeCString);
  if (!s || !CheckPointer(str)) return kQ3Failure;
  s->text = str;
  return kQ3Success;
}

TQ3Status Q3CString_GetString(TQ3StringObject stringObj, char** str) {
  auto* s = As<StringObject>(stringObj, kQ3StringTypeCString);
  if (!s || !CheckPointer(str)) return kQ3Failure;
  // One extra byte holds the terminator, so "abc" takes 4. The copy belongs to the caller, who
  // gives it back through Q3CString_EmptyData, and the output pointer is left alone if allocation
  // fails.
  char* copy = AllocArray<char>(s->text.size() + 1);
  if (!copy) return kQ3Failure;
  std::memcpy(copy, s->text.c_str(), s->text.size() + 1);
  *str = copy;
  return kQ3Success;
}

TQ3Status Q3CString_EmptyData(char** str) {
  if (!CheckPointer(str)) return kQ3Failure;
  // A null string is fine, since free ignores it. Because the caller's pointer is nulled
  // afterwards, a second call on it does no harm.
  std::free(*str);
  *str = nullptr;
  return kQ3Success;
}
