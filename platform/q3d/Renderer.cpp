// Renderer objects: their classes, names and settings. How they draw is RenderPass.cpp.
#include "Refusal.h"
#include "internal/Metafile.h"
#include "internal/Render.h"

namespace q3d {
namespace {

struct RendererClass {
  TQ3ObjectType type;
  const char* name;      // the class name, as files name it
  const char* nickName;  // the name shown to users
};

// In the order the class hierarchy lists them.
const RendererClass kRenderers[] = {
    {kQ3RendererTypeGeneric, "GenericRenderer", "Generic"},
    {kQ3RendererTypeWireFrame, "WireFrame", "Wireframe"},
    {kQ3RendererTypeInteractive, "InteractiveRenderer", "Interactive"},
};

OpaqueTQ3Object* MakeRenderer(ClassInfo* c) { return new RendererObj(c); }

// A renderer in a file (a view hints' renderer) has no data of its own.
Ref ReadRenderer(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  return ReadDatalessObject(ctx, cls, entry, "no memory for a renderer");
}

RendererObj* RendererOf(TQ3Object renderer, TQ3ObjectType type = kQ3SharedTypeRenderer) {
  return As<RendererObj>(renderer, type);
}

}  // namespace

Ref RendererObj::Clone() const {
  Ref copy(new RendererObj(cls));
  auto* r = static_cast<RendererObj*>(copy.get());
  r->CopyBase(*this);
  r->bypass = bypass;
  r->vendor = vendor;
  r->engine = engine;
  return copy;
}

void RegisterRendererClasses() {
  // Only the renderers below are made: the base class makes nothing, and no class is built on it.
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeRenderer, "Renderer", nullptr, nullptr, false);
  for (const RendererClass& r : kRenderers) AddClass(kQ3SharedTypeRenderer, r.type, r.name, MakeRenderer, ReadRenderer, false);
}

}  // namespace q3d

using namespace q3d;

TQ3RendererObject Q3Renderer_NewFromType(TQ3ObjectType rendererObjectType) {
  ClassInfo* cls = LibraryOpen() ? FindClass(rendererObjectType) : nullptr;
  if (LibraryOpen() && (!cls || !cls->IsA(kQ3SharedTypeRenderer) || cls->type == kQ3SharedTypeRenderer)) {
    vlcore::NoteRefusal("no renderer class of the type");
    PostError(kQ3ErrorInvalidObjectClass);
    return nullptr;
  }
  return NewObject(rendererObjectType).release();
}

TQ3ObjectType Q3Renderer_GetType(TQ3RendererObject renderer) {
  if (!RendererOf(renderer)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = renderer->cls->Below(kQ3SharedTypeRenderer);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Boolean Q3Renderer_IsInteractive(TQ3RendererObject renderer) {
  TQ3ObjectType type = Q3Renderer_GetType(renderer);
  return type == kQ3RendererTypeInteractive || type == kQ3RendererTypeWireFrame ? kQ3True : kQ3False;
}

TQ3Boolean Q3Renderer_HasModalConfigure(TQ3RendererObject renderer) {
  RendererOf(renderer);
  return kQ3False;
}

TQ3Status Q3Renderer_ModalConfigure(TQ3RendererObject renderer, TQ3DialogAnchor, TQ3Boolean* canceled) {
  if (!RendererOf(renderer) || !CheckPointer(canceled)) return kQ3Failure;
  *canceled = kQ3True;
  return kQ3Failure;
}

TQ3Status Q3RendererClass_GetNickNameString(TQ3ObjectType rendererClassType,
                                            TQ3ObjectClassNameString rendererClassString) {
  if (!CheckPointer(rendererClassString)) return kQ3Failure;
  for (const RendererClass& r : kRenderers) {
    if (r.type != rendererClassType) continue;
    std::snprintf(rendererClassString, kQ3StringMaximumLength, "%s", r.nickName);
    return kQ3Success;
  }
  // Left as it was: a caller that put the class name there keeps it.
  return kQ3Failure;
}

TQ3Status Q3InteractiveRenderer_SetDoubleBufferBypass(TQ3RendererObject renderer, TQ3Boolean bypass) {
  RendererObj* r = RendererOf(renderer, kQ3RendererTypeInteractive);
  if (!r) return kQ3Failure;
  r->bypass = bypass ? kQ3True : kQ3False;
  return kQ3Success;
}

TQ3Status Q3InteractiveRenderer_GetDoubleBufferBypass(TQ3RendererObject renderer, TQ3Boolean* bypass) {
  RendererObj* r = RendererOf(renderer, kQ3RendererTypeInteractive);
  if (!r || !CheckPointer(bypass)) return kQ3Failure;
  *bypass = r->bypass;
  return kQ3Success;
}

TQ3Status Q3InteractiveRenderer_SetPreferences(TQ3RendererObject renderer, TQ3Int32 vendorID, TQ3Int32 engineID) {
  RendererObj* r = RendererOf(renderer, kQ3RendererTypeInteractive);
  if (!r) return kQ3Failure;
  r->vendor = vendorID;
  r->engine = engineID;
  return kQ3Success;
}

TQ3Status Q3InteractiveRenderer_GetPreferences(TQ3RendererObject renderer, TQ3Int32* vendorID, TQ3Int32* engineID) {
  RendererObj* r = RendererOf(renderer, kQ3RendererTypeInteractive);
  if (!r || !CheckPointer(vendorID) || !CheckPointer(engineID)) return kQ3Failure;
  *vendorID = r->vendor;
  *engineID = r->engine;
  return kQ3Success;
}
