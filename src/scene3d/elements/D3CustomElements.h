// The program's element classes, registered at start-up in this order, and the names older
// files used for some of them, which are still read.
#pragma once

#include "elements/D3Element.h"

using D3UpVectorElement = D3Element<TQ3Vector3D, 1>;
using D3ForwardDirectionElement = D3Element<TQ3Vector3D, 2>;
using D3NorthVectorElement = D3Element<TQ3Vector3D, 3>;
using D3CameraKindElement = D3Element<std::int32_t, 4>;
using D3ViewHintsIDElement = D3Element<std::int32_t, 5>;
using D3ViewHintsStateElement = D3Element<std::int32_t, 6>;
using D3PreferencesElement = D3Element<D3ModelPreferences*, 7>;
using D3VersionElement = D3Element<D3Version, 8>;
using D3CornerDataElement = D3Element<D3FlagArray, 9>;
using D3FaceDataElement = D3Element<D3FlagArray, 10>;
using D3VertexAttributeDataElement = D3Element<D3FlagArray, 11>;
using D3EdgeAttributeDataElement = D3Element<D3FlagArray, 12>;
using D3FaceAttributeDataElement = D3Element<D3FlagArray, 13>;
using D3EndCapArrayElement = D3Element<D3UnsignedArray, 14>;
using D3BackdropElement = D3Element<D3NoData, 15>;
using D3FrameCaptionElement = D3Element<TQ3Object, 16>;
using D3FrameDurationElement = D3Element<std::int32_t, 17>;
using D3FrameInterpolationElement = D3Element<std::int32_t, 18>;
using D3MovieTimeBaseElement = D3Element<std::int32_t, 19>;
using D3MovieFPSElement = D3Element<std::int32_t, 20>;

// The twenty classes, then the legacy names (each only when no class of its name is known).
// Failures are silent: a class that did not register is not recognised in files.
void D3RegisterAllCustomElements();
// Unregisters what D3RegisterAllCustomElements registered, clearing each class that went.
void D3UnregisterAllCustomElements();

// The legacy names, in registration order, and the class stored for each (null when not
// registered by this program).
constexpr int kD3LegacyNameCount = 17;
const char* D3LegacyName(int index);
TQ3XObjectClass D3LegacyClass(int index);
