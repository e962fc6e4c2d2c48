// Views: what they draw with, their passes, the state inside a pass, and the bounding-box pass.
#include <cmath>
#include <cstring>
#include <limits>

#include "Refusal.h"
#include "internal/Render.h"
#include "internal/View.h"

namespace q3d {
namespace {

// The bounding-box pass: the box of every finite point submitted, in world coordinates.
class BoundsPass : public Pass {
 public:
  using Pass::Pass;
  bool BoundsOnly() const override { return true; }
  // Points are row vectors, so w comes from the matrix's fourth column. When that column is 0, 0,
  // 0, 1, w is 1 for every point and the divide can be left out. The choice is made once per call,
  // not once per point.
  void Bound(const TQ3Point3D* points, size_t count, size_t stride) override {
    const TQ3Matrix4x4& m = State().localToWorld;
    const bool affine = m.value[0][3] == 0 && m.value[1][3] == 0 && m.value[2][3] == 0 && m.value[3][3] == 1;
    if (!affine)
      BoundAll<false>(points, count, stride);
    else if (stride == sizeof(TQ3Point3D))
      BoundAll<true, sizeof(TQ3Point3D)>(points, count, stride);
    else
      BoundAll<true>(points, count, stride);
  }
  const TQ3BoundingBox& Box() const { return box_; }

 private:
  // Row vector times matrix, with the homogeneous divide where the matrix has one. A point with a
  // coordinate that is not finite is left out. The matrix is copied and the stride fixed where it
  // can be, so that the loop over a large mesh runs at the speed of its arithmetic.
  template <bool Affine, size_t FixedStride = 0>
  void BoundAll(const TQ3Point3D* points, size_t count, size_t givenStride) {
    // A FixedStride of 0 means the stride is known only at run time.
    const size_t stride = FixedStride ? FixedStride : givenStride;
    float m[4][4];
    std::memcpy(m, State().localToWorld.value, sizeof m);
    const auto* bytes = reinterpret_cast<const TQ3Uns8*>(points);
    constexpr float kHuge = std::numeric_limits<float>::max();
    // The limits start inverted so that the first finite point replaces both ends: with x = 5,
    // min(kHuge, 5) and max(-kHuge, 5) both give 5.
    float loX = kHuge, loY = kHuge, loZ = kHuge, hiX = -kHuge, hiY = -kHuge, hiZ = -kHuge;
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
      TQ3Point3D p;
      // Points may sit inside larger records, stride bytes apart; copying the bytes out asks no
      // alignment of them.
      std::memcpy(&p, bytes + i * stride, sizeof p);
      // Row 3 holds the translation: with an identity matrix except m[3][0] = 10, the point (1, 2,
      // 3) gets x = 1 + 10 = 11.
      float x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
      float y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
      float z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
      if constexpr (!Affine) {
        const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
        x /= w;  // w == 0 gives a coordinate that is not finite
        y /= w;
        z /= w;
      }
      // Infinities and NaN alike fail the test.
      if (!(std::fabs(x) <= kHuge && std::fabs(y) <= kHuge && std::fabs(z) <= kHuge)) continue;
      loX = std::min(loX, x);
      loY = std::min(loY, y);
      loZ = std::min(loZ, z);
      hiX = std::max(hiX, x);
      hiY = std::max(hiY, y);
      hiZ = std::max(hiZ, z);
      any = true;
    }
    // Without this return, a batch with no finite point would store the inverted limits in an
    // empty box and mark it as filled.
    if (!any) return;
    // The zero corners of an empty box are placeholders, not a point. Merging with them would pull
    // in the origin: x from 5 to 7 would come out as 0 to 7.
    if (box_.isEmpty) {
      box_ = {{loX, loY, loZ}, {hiX, hiY, hiZ}, kQ3False};
      return;
    }
    box_.min = {std::min(box_.min.x, loX), std::min(box_.min.y, loY), std::min(box_.min.z, loZ)};
    box_.max = {std::max(box_.max.x, hiX), std::max(box_.max.y, hiY), std::max(box_.max.z, hiZ)};
  }

  TQ3BoundingBox box_{{0, 0, 0}, {0, 0, 0}, kQ3True};
};

// The passKind value of a bounding-box pass. Q3View_EndBoundingBox relies on it before casting the
// pass to BoundsPass.
constexpr TQ3ObjectType kBoundsPass = Q3FourCC("bbox");

// The factory of the view class. If the attribute set can't be made, the view still is, with no
// default set; Q3View_GetAttributeState then falls back on the library's defaults.
OpaqueTQ3Object* MakeView(ClassInfo* c) {
  auto* v = new ViewObj(c);
  Ref defaults = NewObject(kQ3SetTypeAttribute);
  if (defaults) AddDefaultAttributes(static_cast<SetObject*>(defaults.get())->set);
  v->defaults = std::move(defaults);
  return v;
}

// Refuses any change while a pass or a file is open, so what the view holds can't be replaced
// halfway through. A bad view falls through as null to SetMember, which fails without a second
// error. A null object empties the member.
TQ3Status SetHeld(TQ3ViewObject view, Ref ViewObj::*member, TQ3Object object, TQ3ObjectType type) {
  ViewObj* v = ViewOf(view);
  if (v && (v->pass || v->file)) {
    PostError(kQ3ErrorViewIsStarted);
    return kQ3Failure;
  }
  return SetMember(v, member, object, type);
}

// Allowed during a pass, unlike SetHeld. The caller gets a new reference to release, or null when
// the member is empty.
TQ3Status GetHeld(TQ3ViewObject view, Ref ViewObj::*member, TQ3Object* object) {
  return GetMember(ViewOf(view), member, object);
}

// The view's pass, or null with kQ3ErrorViewNotStarted.
Pass* Started(ViewObj* v) {
  if (v && v->pass) return v->pass.get();
  if (v) PostError(kQ3ErrorViewNotStarted);
  return nullptr;
}

}  // namespace

// The copy shares the camera, lights, renderer and draw context with the original, but gets its
// own duplicate of the default attributes. An open pass or file is not carried over, and both
// views hand the same idleData pointer to the idle method.
Ref ViewObj::Clone() const {
  Ref copy(new ViewObj(cls));
  auto* v = static_cast<ViewObj*>(copy.get());
  v->CopyBase(*this);
  v->camera = camera.Copy();
  v->lightGroup = lightGroup.Copy();
  v->renderer = renderer.Copy();
  v->drawContext = drawContext.Copy();
  if (defaults) v->defaults = Duplicate(defaults.get());
  v->idle = idle;
  v->idleData = idleData;
  return copy;
}

ViewObj* ViewOf(TQ3Object view) { return As<ViewObj>(view, kQ3ObjectTypeView); }

// Leaves the view with neither pass nor file open, whatever was under way. The pass is moved out
// first, so the view no longer holds it while DropRenderPass runs; passKind must be read before it
// is cleared. A bounding-box pass needs no more than its destructor.
void AbandonPass(ViewObj& v) {
  if (v.file) EndWriting(v);
  std::unique_ptr<Pass> pass = std::move(v.pass);
  if (pass && v.passKind == kQ3SharedTypeRenderer) DropRenderPass(*pass);
  v.passKind = 0;
}

void RegisterViewClass() { AddClass(kQ3ObjectTypeRoot, kQ3ObjectTypeView, "View", MakeView, nullptr, false); }

// Answers whether work should go on: true with no idle method, false when the method returns
// anything but kQ3Success. The view is cast unchecked, so the caller must pass a live one.
bool CallViewIdle(TQ3ViewObject view) {
  auto* v = static_cast<ViewObj*>(view);
  return !v->idle || v->idle(view, v->idleData) == kQ3Success;
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// What the view draws with.
TQ3ViewObject Q3View_New() { return NewObject(kQ3ObjectTypeView).release(); }

TQ3Status Q3View_SetCamera(TQ3ViewObject view, TQ3CameraObject camera) {
  return SetHeld(view, &ViewObj::camera, camera, kQ3ShapeTypeCamera);
}
TQ3Status Q3View_GetCamera(TQ3ViewObject view, TQ3CameraObject* camera) {
  return GetHeld(view, &ViewObj::camera, camera);
}
TQ3Status Q3View_SetLightGroup(TQ3ViewObject view, TQ3GroupObject lightGroup) {
  return SetHeld(view, &ViewObj::lightGroup, lightGroup, kQ3GroupTypeLight);
}
TQ3Status Q3View_GetLightGroup(TQ3ViewObject view, TQ3GroupObject* lightGroup) {
  return GetHeld(view, &ViewObj::lightGroup, lightGroup);
}
TQ3Status Q3View_SetRenderer(TQ3ViewObject view, TQ3RendererObject renderer) {
  return SetHeld(view, &ViewObj::renderer, renderer, kQ3SharedTypeRenderer);
}
TQ3Status Q3View_GetRenderer(TQ3ViewObject view, TQ3RendererObject* renderer) {
  return GetHeld(view, &ViewObj::renderer, renderer);
}
TQ3Status Q3View_SetDrawContext(TQ3ViewObject view, TQ3DrawContextObject drawContext) {
  return SetHeld(view, &ViewObj::drawContext, drawContext, kQ3SharedTypeDrawContext);
}
TQ3Status Q3View_GetDrawContext(TQ3ViewObject view, TQ3DrawContextObject* drawContext) {
  return GetHeld(view, &ViewObj::drawContext, drawContext);
}
// The set is shared, not copied, so later edits to it through the caller's reference also change
// the view's defaults.
TQ3Status Q3View_SetDefaultAttributeSet(TQ3ViewObject view, TQ3AttributeSet attributeSet) {
  return SetHeld(view, &ViewObj::defaults, attributeSet, kQ3SetTypeAttribute);
}
TQ3Status Q3View_GetDefaultAttributeSet(TQ3ViewObject view, TQ3AttributeSet* attributeSet) {
  return GetHeld(view, &ViewObj::defaults, attributeSet);
}

// May be called during a pass. A null method turns idling off. Only the pointer idleData is kept,
// so its target must outlive its use by the method.
TQ3Status Q3View_SetIdleMethod(TQ3ViewObject view, TQ3ViewIdleMethod idleMethod, const void* idleData) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3Failure;
  v->idle = idleMethod;
  v->idleData = idleData;
  return kQ3Success;
}

TQ3Status Q3View_Sync(TQ3ViewObject view) { return ViewOf(view) ? kQ3Success : kQ3Failure; }

// ---------------------------------------------------------------------------
// Passes.
TQ3Status Q3View_StartRendering(TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3Failure;
  // Starting again drops an open pass instead of failing. As this comes before NewRenderPass, a
  // refused start leaves the view with no pass at all.
  AbandonPass(*v);
  std::unique_ptr<Pass> pass = NewRenderPass(view, v->camera.get(), v->lightGroup.get(), v->renderer.get(),
                                             v->drawContext.get(), AttributesOf(v->defaults.get()));
  if (!pass) return kQ3Failure;
  v->pass = std::move(pass);
  v->passKind = kQ3SharedTypeRenderer;
  return kQ3Success;
}

TQ3ViewStatus Q3View_EndRendering(TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3ViewStatusError;
  // A bounding-box pass is not ended by this call; it stays open.
  if (!v->pass || v->passKind != kQ3SharedTypeRenderer) {
    PostError(kQ3ErrorViewNotStarted);
    return kQ3ViewStatusError;
  }
  // The view gives up the pass before it is ended, so a new one can be started whatever status
  // comes back.
  std::unique_ptr<Pass> pass = std::move(v->pass);
  v->passKind = 0;
  return EndRenderPass(*pass);
}

TQ3Status Q3View_StartBoundingBox(TQ3ViewObject view, TQ3ComputeBounds computeBounds) {
  ViewObj* v = ViewOf(view);
  if (!v) return kQ3Failure;
  // Checked before AbandonPass, so a bad value leaves an open pass untouched. Beyond this check
  // the value has no effect: exact and approximate requests get the same point-by-point box.
  if (computeBounds > kQ3ComputeBoundsApproximate) {
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  AbandonPass(*v);
  v->pass = std::make_unique<BoundsPass>(view, AttributesOf(v->defaults.get()));
  v->passKind = kBoundsPass;
  return kQ3Success;
}

TQ3ViewStatus Q3View_EndBoundingBox(TQ3ViewObject view, TQ3BoundingBox* result) {
  ViewObj* v = ViewOf(view);
  // A null result is refused while the pass is still open, so the caller can end it again with a
  // proper pointer.
  if (!v || !CheckPointer(result)) return kQ3ViewStatusError;
  if (!v->pass || v->passKind != kBoundsPass) {
    PostError(kQ3ErrorViewNotStarted);
    return kQ3ViewStatusError;
  }
  std::unique_ptr<Pass> pass = std::move(v->pass);
  v->passKind = 0;
  *result = static_cast<BoundsPass&>(*pass).Box();
  // The box has been written by now even if the status is an error or a cancellation, and an
  // overrun takes precedence over a cancellation. With no finite point submitted, the box has
  // isEmpty set.
  if (pass->Overrun()) return kQ3ViewStatusError;
  return pass->Cancelled() ? kQ3ViewStatusCancelled : kQ3ViewStatusDone;
}

TQ3Status Q3Object_Submit(TQ3Object object, TQ3ViewObject view) {
  ViewObj* v = ViewOf(view);
  if (!v || !Check(object)) return kQ3Failure;
  // An open pass takes the object first; writing is tried only without one.
  if (v->pass) return SubmitToPass(*v->pass, object);
  return SubmitForWriting(*v, object);
}

// ---------------------------------------------------------------------------
// The state inside a pass.
TQ3Status Q3View_GetLocalToWorldMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix) {
  Pass* pass = Started(ViewOf(view));
  if (!pass || !CheckPointer(matrix)) return kQ3Failure;
  *matrix = pass->State().localToWorld;
  return kQ3Success;
}

TQ3Status Q3View_GetWorldToFrustumMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix) {
  ViewObj* v = ViewOf(view);
  if (!Started(v) || !CheckPointer(matrix)) return kQ3Failure;
  // A bounding-box pass starts without asking for a camera, so one may be missing here even though
  // a pass is open.
  if (!v->camera) {
    vlcore::NoteRefusal("the view has no camera");
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  return Q3Camera_GetWorldToFrustum(v->camera.get(), matrix);
}

TQ3Status Q3View_GetFrustumToWindowMatrixState(TQ3ViewObject view, TQ3Matrix4x4* matrix) {
  ViewObj* v = ViewOf(view);
  Pass* pass = Started(v);
  if (!pass || !CheckPointer(matrix)) return kQ3Failure;
  // A frame held by the pass wins over the draw context, which is asked only when the pass has
  // none.
  if (const Frame* frame = RenderPassFrame(*pass)) {
    *matrix = FrustumToWindow(*frame);
    return kQ3Success;
  }
  if (!v->drawContext) {
    vlcore::NoteRefusal("the view has no draw context");
    PostError(kQ3ErrorInvalidParameter);
    return kQ3Failure;
  }
  Frame frame;
  // The cast rests on Q3View_SetDrawContext, which lets in only objects of the draw context type.
  if (!static_cast<DrawContextObj*>(v->drawContext.get())->GetFrame(frame)) return kQ3Failure;
  *matrix = FrustumToWindow(frame);
  return kQ3Success;
}

TQ3Status Q3View_GetAttributeState(TQ3ViewObject view, TQ3AttributeType attributeType, void* data) {
  ViewObj* v = ViewOf(view);
  if (!v || !CheckPointer(data)) return kQ3Failure;
  // Needs no open pass: outside one, the view's default set is read instead of the pass's state.
  const ElementSet* set = v->pass ? v->pass->State().attributes.get() : AttributesOf(v->defaults.get());
  if (set && set->Contains(attributeType)) return set->Get(attributeType, data);
  // The library's defaults stand under every state.
  ElementSet defaults;
  // Built afresh for this call; Get must fill data before the set goes out of scope.
  AddDefaultAttributes(defaults);
  if (!defaults.Contains(attributeType)) return kQ3Failure;
  return defaults.Get(attributeType, data);
}
