#include "elements/D3CustomElements.h"

#include "elements/D4CustomAttributes.h"

namespace {

// Readers of the legacy names: each reads what its current name reads and adds the element
// under the current name.
TQ3Status ReadLegacyName(TQ3Object set, TQ3FileObject file) {
  return D4ReadObjectAttribute(set, file, D4AttributeType(kD4NameAttribute));
}

TQ3Status ReadLegacyScale(TQ3Object set, TQ3FileObject file) {
  return D4ReadScaleAttribute(set, file, D4AttributeType(kD4ScaleAttribute));
}

TQ3Status ReadLegacyCameraKind(TQ3Object set, TQ3FileObject file) {
  return D3ElementData<std::int32_t>::Read<D3CameraKindElement>(set, file);
}

TQ3Status ReadLegacyPreferences(TQ3Object set, TQ3FileObject file) {
  return D3ReadPreferencesElement(set, file, D3PreferencesElement::Type());
}

// Recognised, its data passed over, nothing added.
TQ3Status SkipLegacyData(TQ3Object, TQ3FileObject) { return kQ3Success; }

template <TQ3XObjectReadDataMethod Read>
TQ3XFunctionPointer LegacyMetaHandler(TQ3XMethodType methodType) {
  return methodType == kQ3XMethodTypeObjectReadData ? D3AsMethod(Read) : nullptr;
}

struct LegacyName {
  const char* name;
  TQ3XMetaHandler metaHandler;
  TQ3XObjectClass stored;
};

LegacyName gLegacyNames[kD3LegacyNameCount] = {
    {"Name", LegacyMetaHandler<ReadLegacyName>, nullptr},
    {"Scale", LegacyMetaHandler<ReadLegacyScale>, nullptr},
    {"Orrindel:CameraKindElement", LegacyMetaHandler<ReadLegacyCameraKind>, nullptr},
    {"Orrindel:Preferences", LegacyMetaHandler<ReadLegacyPreferences>, nullptr},
    {"VL_VersionNumber", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_ObjectType", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_ObjectIdentifier", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_OpeningIdentifier", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_NumberOfOpenings", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_MaterialType", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_MaterialName", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_TexturelName", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_LightType", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_ModelPartitionName", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_UVector", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_VVector", LegacyMetaHandler<SkipLegacyData>, nullptr},
    {"VL_WVector", LegacyMetaHandler<SkipLegacyData>, nullptr},
};

// Calls f with a stack object of each of the twenty classes, in catalogue order, with its
// name, flags and required object type (only the caption holds an object: a C string).
template <class F>
void ForEachCustomElement(F&& f) {
  f(D3UpVectorElement(), "UpVector", 0, 0);
  f(D3ForwardDirectionElement(), "ForwardDirection", 0, 0);
  f(D3NorthVectorElement(), "NorthVector", 0, 0);
  f(D3CameraKindElement(), "Orrindel:Element:CameraKind", 0, 0);
  f(D3ViewHintsIDElement(), "Orrindel:Element:ViewHintsID", kD3ElementNoRead | kD3ElementMemoryOnly, 0);
  f(D3ViewHintsStateElement(), "Orrindel:Element:ViewHintsState", kD3ElementNoRead | kD3ElementMemoryOnly, 0);
  f(D3PreferencesElement(), "Orrindel:Element:Preferences", 0, 0);
  f(D3VersionElement(), "Orrindel:Element:Version", 0, 0);
  f(D3CornerDataElement(), "Orrindel:Element:CornerData", 0, 0);
  f(D3FaceDataElement(), "Orrindel:Element:FaceData", 0, 0);
  f(D3VertexAttributeDataElement(), "Orrindel:Element:VertexAttributeData", 0, 0);
  f(D3EdgeAttributeDataElement(), "Orrindel:Element:EdgeAttributeData", 0, 0);
  f(D3FaceAttributeDataElement(), "Orrindel:Element:FaceAttributeData", 0, 0);
  f(D3EndCapArrayElement(), "Orrindel:Element:EndCapArray", 0, 0);
  f(D3BackdropElement(), "Orrindel:Element:Backdrop", 0, 0);
  f(D3FrameCaptionElement(), "Orrindel:Element:FrameCaption", 0, kQ3StringTypeCString);
  f(D3FrameDurationElement(), "Orrindel:Element:FrameDuration", 0, 0);
  f(D3FrameInterpolationElement(), "Orrindel:Element:FrameInterpolation", 0, 0);
  f(D3MovieTimeBaseElement(), "Orrindel:Element:MovieTimeBase", 0, 0);
  f(D3MovieFPSElement(), "Orrindel:Element:MovieFPS", 0, 0);
}

}  // namespace

void D3RegisterAllCustomElements() {
  ForEachCustomElement([](D3AbstractElement&& element, const char* name, std::uint32_t flags, TQ3ObjectType objectType) {
    element.Register(name, flags, objectType);
  });
  for (LegacyName& legacy : gLegacyNames) {
    if (legacy.stored || Q3ObjectHierarchy_IsNameRegistered(legacy.name)) continue;
    TQ3ElementType type = 0;
    legacy.stored = Q3XElementClass_Register(&type, legacy.name, 0, legacy.metaHandler);
  }
}

void D3UnregisterAllCustomElements() {
  ForEachCustomElement([](D3AbstractElement&& element, const char*, std::uint32_t, TQ3ObjectType) { element.Unregister(); });
  for (LegacyName& legacy : gLegacyNames)
    if (legacy.stored && Q3XObjectHierarchy_UnregisterClass(legacy.stored) == kQ3Success) legacy.stored = nullptr;
}

const char* D3LegacyName(int index) {
  return index >= 0 && index < kD3LegacyNameCount ? gLegacyNames[index].name : nullptr;
}

TQ3XObjectClass D3LegacyClass(int index) {
  return index >= 0 && index < kD3LegacyNameCount ? gLegacyNames[index].stored : nullptr;
}
