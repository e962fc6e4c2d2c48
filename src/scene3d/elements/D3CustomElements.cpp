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

TQ3ElementType CurrentName() { return D4AttributeType(kD4NameAttribute); }
TQ3ElementType CurrentScale() { return D4AttributeType(kD4ScaleAttribute); }
TQ3ElementType CurrentCameraKind() { return D3CameraKindElement::Type(); }
TQ3ElementType CurrentPreferences() { return D3PreferencesElement::Type(); }

struct LegacyName {
  const char* name;
  TQ3XMetaHandler metaHandler;
  TQ3XObjectClass stored;
  // The element type the name now has, for the names that carry data.
  TQ3ElementType (*current)() = nullptr;
  // True while the name, held by a class of another kind, is read in sets by the current class.
  bool readInSets = false;
};

LegacyName gLegacyNames[kD3LegacyNameCount] = {
    {"Name", LegacyMetaHandler<ReadLegacyName>, nullptr, CurrentName},
    {"Scale", LegacyMetaHandler<ReadLegacyScale>, nullptr, CurrentScale},
    {"Orrindel:CameraKindElement", LegacyMetaHandler<ReadLegacyCameraKind>, nullptr, CurrentCameraKind},
    {"Orrindel:Preferences", LegacyMetaHandler<ReadLegacyPreferences>, nullptr, CurrentPreferences},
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
    if (legacy.stored) continue;
    if (!Q3ObjectHierarchy_IsNameRegistered(legacy.name)) {
      TQ3ElementType type = 0;
      legacy.stored = Q3XElementClass_Register(&type, legacy.name, 0, legacy.metaHandler);
      continue;
    }
    // A name the library gives to a class of another kind ("Scale" is its scale transform):
    // older files' elements of that name are still read in sets, by the class of the current
    // name, so that such a file opens with its attributes.
    TQ3XObjectClass current = legacy.current ? Q3XObjectHierarchy_FindClassByType(legacy.current()) : nullptr;
    if (current && !legacy.readInSets)
      legacy.readInSets = Q3XElementClass_ReadNameInSets(current, legacy.name) == kQ3Success;
  }
}

void D3UnregisterAllCustomElements() {
  ForEachCustomElement([](D3AbstractElement&& element, const char*, std::uint32_t, TQ3ObjectType) { element.Unregister(); });
  for (LegacyName& legacy : gLegacyNames) {
    if (legacy.stored && Q3XObjectHierarchy_UnregisterClass(legacy.stored) == kQ3Success) legacy.stored = nullptr;
    if (legacy.readInSets) Q3XElementClass_ForgetNameInSets(legacy.name);
    legacy.readInSets = false;
  }
}

const char* D3LegacyName(int index) {
  return index >= 0 && index < kD3LegacyNameCount ? gLegacyNames[index].name : nullptr;
}

TQ3XObjectClass D3LegacyClass(int index) {
  return index >= 0 && index < kD3LegacyNameCount ? gLegacyNames[index].stored : nullptr;
}
