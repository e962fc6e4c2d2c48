// Basic types of the 3D scene library: scalars, statuses, object references,
// type codes, error codes and the plain data records the calls exchange.
#pragma once

#include <cstddef>
#include <cstdint>

// Gives the rest of the scene library its shared vocabulary of numbers, references, codes and
// records; apart from one compile-time function, nothing here runs. Fixed-width scalars come
// first, since the codes, enums and records below are built on them. Objects travel as one opaque
// pointer type, so their kind is told at run time by a type code rather than by the compiler.
// Four-character codes name classes and class methods, small numbers name the built-in attributes,
// and separate negative ranges hold errors, warnings and notices. The records are bare aggregates:
// copying one copies its pointers and object references as they stand, without touching what they
// refer to.
typedef std::int8_t TQ3Int8;
typedef std::uint8_t TQ3Uns8;
typedef std::int16_t TQ3Int16;
typedef std::uint16_t TQ3Uns16;
typedef std::int32_t TQ3Int32;
typedef std::uint32_t TQ3Uns32;
typedef float TQ3Float32;
typedef double TQ3Float64;
// Stays 32 bits wide on 64-bit builds too, so a size_t above 4294967295 loses its upper bits when
// stored here; check the range before converting.
typedef TQ3Uns32 TQ3Size;

// Object types are four-character codes; classes registered at run time get negative codes.
typedef TQ3Int32 TQ3ObjectType;
// Element, attribute and object types are aliases of one signed integer, so the compiler accepts
// any of them in place of another.
typedef TQ3ObjectType TQ3ElementType;
typedef TQ3ElementType TQ3AttributeType;
// Unsigned, unlike object types, which is why the method codes below cast the result of Q3FourCC.
typedef TQ3Uns32 TQ3XMethodType;

// Packs four characters into one number, the first in the top byte: "view" is 0x76, 0x69, 0x65,
// 0x77 and gives 0x76696577. The parameter is a reference to an array of exactly five chars, four
// plus the closing zero, so a literal of another length does not compile. Shorter names therefore
// carry a trailing space, as "set " does. Being constexpr, the result can serve as a case label.
constexpr TQ3ObjectType Q3FourCC(const char (&s)[5]) {
  // Each char passes through TQ3Uns8 first because plain char may be signed: a byte of 0x80 or
  // more would otherwise widen with its upper bits set and overwrite the characters to its left.
  // Codes starting with an ASCII character come out positive, which leaves the negative numbers
  // free for classes registered at run time.
  return TQ3ObjectType((TQ3Uns32(TQ3Uns8(s[0])) << 24) | (TQ3Uns32(TQ3Uns8(s[1])) << 16) |
                       (TQ3Uns32(TQ3Uns8(s[2])) << 8) | TQ3Uns32(TQ3Uns8(s[3])));
}

// Failure is zero, so a status can be tested directly in a condition. An int or bool does not
// convert back to the enum without a cast.
enum TQ3Status : TQ3Int32 { kQ3Failure = 0, kQ3Success = 1 };
// A four-byte enum, not bool: the result of a comparison has to be turned into kQ3True or kQ3False
// explicitly.
enum TQ3Boolean : TQ3Int32 { kQ3False = 0, kQ3True = 1 };
enum TQ3Switch : TQ3Int32 { kQ3Off = 0, kQ3On = 1 };
enum TQ3Axis : TQ3Uns32 { kQ3AxisX = 0, kQ3AxisY = 1, kQ3AxisZ = 2 };
enum TQ3Endian : TQ3Uns32 { kQ3EndianBig = 0, kQ3EndianLittle = 1 };

// ---------------------------------------------------------------------------
// Object references. Every object is reached through an opaque pointer.
typedef struct OpaqueTQ3Object* TQ3Object;
// This name and the object names after it are the same pointer type. Passing a camera where a
// group is expected compiles, and functions cannot be overloaded on them, so the kind of an object
// has to be checked at run time.
typedef TQ3Object TQ3SharedObject;
typedef TQ3Object TQ3ShapeObject;
typedef TQ3Object TQ3GeometryObject;
typedef TQ3Object TQ3GroupObject;
typedef TQ3Object TQ3SetObject;
typedef TQ3Object TQ3AttributeSet;
typedef TQ3Object TQ3StringObject;
typedef TQ3Object TQ3StorageObject;
typedef TQ3Object TQ3FileObject;
typedef TQ3Object TQ3ViewObject;
typedef TQ3Object TQ3CameraObject;
typedef TQ3Object TQ3LightObject;
typedef TQ3Object TQ3ShaderObject;
typedef TQ3Object TQ3IlluminationShaderObject;
typedef TQ3Object TQ3SurfaceShaderObject;
typedef TQ3Object TQ3TextureObject;
typedef TQ3Object TQ3StyleObject;
typedef TQ3Object TQ3TransformObject;
typedef TQ3Object TQ3RendererObject;
typedef TQ3Object TQ3DrawContextObject;
typedef TQ3Object TQ3ViewHintsObject;
typedef TQ3Object TQ3UnknownObject;
typedef TQ3Object TQ3ElementObject;

// Points to a different opaque struct than objects do, so the compiler does reject a group
// position given in place of an object, or the reverse.
typedef struct OpaqueTQ3GroupPosition* TQ3GroupPosition;
typedef struct OpaqueTQ3XObjectClass* TQ3XObjectClass;

// ---------------------------------------------------------------------------
// Type codes of the built-in classes.
constexpr TQ3ObjectType kQ3ObjectTypeInvalid = 0;
constexpr TQ3ObjectType kQ3ObjectTypeRoot = Q3FourCC("obj ");
constexpr TQ3ObjectType kQ3ObjectTypeView = Q3FourCC("view");
constexpr TQ3ObjectType kQ3ObjectTypeElement = Q3FourCC("elmn");
constexpr TQ3ObjectType kQ3ElementTypeAttribute = Q3FourCC("eatt");
// Easily confused with "shdr", the shader code below: the two differ only in the order of their
// last two letters.
constexpr TQ3ObjectType kQ3ObjectTypeShared = Q3FourCC("shrd");

constexpr TQ3ObjectType kQ3SharedTypeShape = Q3FourCC("shap");
constexpr TQ3ObjectType kQ3SharedTypeSet = Q3FourCC("set ");
constexpr TQ3ObjectType kQ3SharedTypeString = Q3FourCC("strn");
constexpr TQ3ObjectType kQ3SharedTypeStorage = Q3FourCC("strg");
constexpr TQ3ObjectType kQ3SharedTypeFile = Q3FourCC("file");
constexpr TQ3ObjectType kQ3SharedTypeTexture = Q3FourCC("txtr");
constexpr TQ3ObjectType kQ3SharedTypeViewHints = Q3FourCC("vwhn");
constexpr TQ3ObjectType kQ3SharedTypeRenderer = Q3FourCC("rddr");
constexpr TQ3ObjectType kQ3SharedTypeDrawContext = Q3FourCC("dctx");

constexpr TQ3ObjectType kQ3SetTypeAttribute = Q3FourCC("attr");
constexpr TQ3ObjectType kQ3StringTypeCString = Q3FourCC("strc");
// The three storage codes correspond to the three kinds Q3Storage.h can create: a memory buffer, a
// path and an already open handle.
constexpr TQ3ObjectType kQ3StorageTypeMemory = Q3FourCC("mems");
constexpr TQ3ObjectType kQ3StorageTypePath = Q3FourCC("path");
constexpr TQ3ObjectType kQ3StorageTypeWin32 = Q3FourCC("wist");
constexpr TQ3ObjectType kQ3TextureTypePixmap = Q3FourCC("txpm");
constexpr TQ3ObjectType kQ3RendererTypeGeneric = Q3FourCC("gnrr");
constexpr TQ3ObjectType kQ3RendererTypeWireFrame = Q3FourCC("wrfr");
constexpr TQ3ObjectType kQ3RendererTypeInteractive = Q3FourCC("ctwn");
constexpr TQ3ObjectType kQ3DrawContextTypePixmap = Q3FourCC("dpxp");
constexpr TQ3ObjectType kQ3DrawContextTypeWin32DC = Q3FourCC("dw32");

constexpr TQ3ObjectType kQ3ShapeTypeGeometry = Q3FourCC("gmtr");
constexpr TQ3ObjectType kQ3ShapeTypeGroup = Q3FourCC("grup");
constexpr TQ3ObjectType kQ3ShapeTypeShader = Q3FourCC("shdr");
constexpr TQ3ObjectType kQ3ShapeTypeStyle = Q3FourCC("styl");
constexpr TQ3ObjectType kQ3ShapeTypeTransform = Q3FourCC("xfrm");
constexpr TQ3ObjectType kQ3ShapeTypeLight = Q3FourCC("lght");
constexpr TQ3ObjectType kQ3ShapeTypeCamera = Q3FourCC("cmra");
constexpr TQ3ObjectType kQ3ShapeTypeUnknown = Q3FourCC("unkn");

constexpr TQ3ObjectType kQ3GeometryTypeBox = Q3FourCC("box ");
constexpr TQ3ObjectType kQ3GeometryTypeGeneralPolygon = Q3FourCC("gpgn");
constexpr TQ3ObjectType kQ3GeometryTypeLine = Q3FourCC("line");
constexpr TQ3ObjectType kQ3GeometryTypeMarker = Q3FourCC("mrkr");
constexpr TQ3ObjectType kQ3GeometryTypePixmapMarker = Q3FourCC("mrkp");
constexpr TQ3ObjectType kQ3GeometryTypeMesh = Q3FourCC("mesh");
constexpr TQ3ObjectType kQ3GeometryTypePoint = Q3FourCC("pnt ");
constexpr TQ3ObjectType kQ3GeometryTypePolygon = Q3FourCC("plyg");
constexpr TQ3ObjectType kQ3GeometryTypePolyLine = Q3FourCC("plyl");
constexpr TQ3ObjectType kQ3GeometryTypeTriangle = Q3FourCC("trng");
constexpr TQ3ObjectType kQ3GeometryTypeEllipse = Q3FourCC("elps");
constexpr TQ3ObjectType kQ3GeometryTypePolyhedron = Q3FourCC("plhd");
constexpr TQ3ObjectType kQ3GeometryTypeTriMesh = Q3FourCC("tmsh");

constexpr TQ3ObjectType kQ3GroupTypeDisplay = Q3FourCC("dspg");
constexpr TQ3ObjectType kQ3DisplayGroupTypeOrdered = Q3FourCC("ordg");
constexpr TQ3ObjectType kQ3DisplayGroupTypeIOProxy = Q3FourCC("iopx");
constexpr TQ3ObjectType kQ3GroupTypeLight = Q3FourCC("lghg");

constexpr TQ3ObjectType kQ3TransformTypeMatrix = Q3FourCC("mtrx");
constexpr TQ3ObjectType kQ3TransformTypeScale = Q3FourCC("scal");
constexpr TQ3ObjectType kQ3TransformTypeTranslate = Q3FourCC("trns");
constexpr TQ3ObjectType kQ3TransformTypeRotate = Q3FourCC("rott");

constexpr TQ3ObjectType kQ3StyleTypeBackfacing = Q3FourCC("bckf");
constexpr TQ3ObjectType kQ3StyleTypeInterpolation = Q3FourCC("intp");
constexpr TQ3ObjectType kQ3StyleTypeFill = Q3FourCC("fist");
constexpr TQ3ObjectType kQ3StyleTypeSubdivision = Q3FourCC("sbdv");

constexpr TQ3ObjectType kQ3ShaderTypeIllumination = Q3FourCC("illu");
constexpr TQ3ObjectType kQ3ShaderTypeSurface = Q3FourCC("surf");
constexpr TQ3ObjectType kQ3IlluminationTypePhong = Q3FourCC("phil");
constexpr TQ3ObjectType kQ3IlluminationTypeLambert = Q3FourCC("lmil");
constexpr TQ3ObjectType kQ3IlluminationTypeNULL = Q3FourCC("nuil");
constexpr TQ3ObjectType kQ3SurfaceShaderTypeTexture = Q3FourCC("txsu");

constexpr TQ3ObjectType kQ3CameraTypeOrthographic = Q3FourCC("orth");
constexpr TQ3ObjectType kQ3CameraTypeViewPlane = Q3FourCC("vwpl");
constexpr TQ3ObjectType kQ3CameraTypeViewAngleAspect = Q3FourCC("vana");

constexpr TQ3ObjectType kQ3LightTypeAmbient = Q3FourCC("ambn");
constexpr TQ3ObjectType kQ3LightTypeDirectional = Q3FourCC("drct");
constexpr TQ3ObjectType kQ3LightTypePoint = Q3FourCC("pntl");
constexpr TQ3ObjectType kQ3LightTypeSpot = Q3FourCC("spot");

// Text and binary unknowns have separate codes because their contents are kept differently: the
// text record in Q3Storage.h has an object name, the binary one a type code, a size and a byte
// order.
constexpr TQ3ObjectType kQ3UnknownTypeText = Q3FourCC("uktx");
constexpr TQ3ObjectType kQ3UnknownTypeBinary = Q3FourCC("ukbn");

// Attribute types: the element types of the built-in attributes.
enum : TQ3AttributeType {
  // Attribute types are small numbers from 0 up. They cannot collide with the four-character
  // codes, which are at least 0x01000000 when the first character is not zero, nor with the
  // negative codes of registered classes.
  kQ3AttributeTypeNone = 0,
  kQ3AttributeTypeSurfaceUV = 1,          // TQ3Param2D
  kQ3AttributeTypeShadingUV = 2,          // TQ3Param2D
  kQ3AttributeTypeNormal = 3,             // TQ3Vector3D
  kQ3AttributeTypeAmbientCoefficient = 4, // float
  kQ3AttributeTypeDiffuseColor = 5,       // TQ3ColorRGB
  kQ3AttributeTypeSpecularColor = 6,      // TQ3ColorRGB
  kQ3AttributeTypeSpecularControl = 7,    // float
  kQ3AttributeTypeTransparencyColor = 8,  // TQ3ColorRGB
  kQ3AttributeTypeSurfaceTangent = 9,     // TQ3Tangent2D
  kQ3AttributeTypeHighlightState = 10,    // TQ3Switch
  // The value is an object reference, while the other attributes hold plain numbers. Copying its
  // bytes alone does not count the new reference, so copying and deleting need their own handling.
  kQ3AttributeTypeSurfaceShader = 11,     // TQ3SurfaceShaderObject (a counted reference)
  kQ3AttributeTypeEmissiveColor = 12,     // TQ3ColorRGB
  // One more than the highest attribute type, with None included in the count: an array of 13
  // entries can be indexed directly by type, 0 to 12. A new attribute goes before this line.
  kQ3AttributeTypeNumTypes = 13
};
// Equal to kQ3AttributeTypeNone and kQ3ObjectTypeInvalid; all three are 0.
constexpr TQ3ElementType kQ3ElementTypeNone = 0;

// Method types asked of a class's metahandler.
constexpr TQ3XMethodType kQ3XMethodTypeObjectNew = TQ3XMethodType(Q3FourCC("newo"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectDelete = TQ3XMethodType(Q3FourCC("dele"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectDuplicate = TQ3XMethodType(Q3FourCC("dupl"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectRead = TQ3XMethodType(Q3FourCC("read"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectReadData = TQ3XMethodType(Q3FourCC("rddt"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectTraverse = TQ3XMethodType(Q3FourCC("trvs"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectTraverseData = TQ3XMethodType(Q3FourCC("trvd"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectWrite = TQ3XMethodType(Q3FourCC("writ"));
constexpr TQ3XMethodType kQ3XMethodTypeObjectSubmitRender = TQ3XMethodType(Q3FourCC("rndr"));
// The four element copy codes differ only in their last letter, and each is asked for separately,
// so a metahandler can answer a different function for each.
constexpr TQ3XMethodType kQ3XMethodTypeElementCopyAdd = TQ3XMethodType(Q3FourCC("ecpa"));
constexpr TQ3XMethodType kQ3XMethodTypeElementCopyReplace = TQ3XMethodType(Q3FourCC("ecpr"));
constexpr TQ3XMethodType kQ3XMethodTypeElementCopyGet = TQ3XMethodType(Q3FourCC("ecpg"));
constexpr TQ3XMethodType kQ3XMethodTypeElementCopyDuplicate = TQ3XMethodType(Q3FourCC("ecpd"));
constexpr TQ3XMethodType kQ3XMethodTypeElementDelete = TQ3XMethodType(Q3FourCC("edel"));
constexpr TQ3XMethodType kQ3XMethodTypeAttributeInherit = TQ3XMethodType(Q3FourCC("inht"));
constexpr TQ3XMethodType kQ3XMethodTypeAttributeCopyInherit = TQ3XMethodType(Q3FourCC("acpi"));

// ---------------------------------------------------------------------------
// Errors, warnings and notices reported to the registered handlers.
enum TQ3Error : TQ3Int32 {
  kQ3ErrorNone = 0,
  // The errors after this count upwards from -28500, so kQ3ErrorNoRecovery is -28499. Inserting a
  // value in the middle renumbers all that follow it; adding one just before kQ3ErrorLast leaves
  // the existing numbers unchanged.
  kQ3ErrorInternalError = -28500,
  kQ3ErrorNoRecovery,
  kQ3ErrorLastFatalError,
  kQ3ErrorNotInitialized,
  kQ3ErrorAlreadyInitialized,
  kQ3ErrorUnimplemented,
  kQ3ErrorRegistrationFailed,
  kQ3ErrorUnixError,
  kQ3ErrorMemoryLeak,
  kQ3ErrorOutOfMemory,
  kQ3ErrorNULLParameter,
  kQ3ErrorParameterOutOfRange,
  kQ3ErrorInvalidParameter,
  kQ3ErrorInvalidData,
  kQ3ErrorVector3DZeroLength,
  kQ3ErrorInvalidObject,
  kQ3ErrorInvalidObjectClass,
  kQ3ErrorInvalidObjectType,
  kQ3ErrorInvalidObjectName,
  kQ3ErrorObjectClassInUse,
  kQ3ErrorMetaHandlerRequired,
  kQ3ErrorNoSubClassType,
  kQ3ErrorUnknownElementType,
  kQ3ErrorNotSupported,
  kQ3ErrorDegenerateGeometry,
  kQ3ErrorGeometryInsufficientNumberOfPoints,
  kQ3ErrorNoStorageSetForFile,
  kQ3ErrorEndOfFile,
  kQ3ErrorFileCancelled,
  kQ3ErrorInvalidMetafile,
  kQ3ErrorInvalidMetafilePrimitive,
  kQ3ErrorInvalidMetafileLabel,
  kQ3ErrorInvalidMetafileObject,
  kQ3ErrorInvalidMetafileSubObject,
  kQ3ErrorInvalidSubObjectForObject,
  kQ3ErrorUnresolvableReference,
  kQ3ErrorUnknownObject,
  kQ3ErrorStorageInUse,
  kQ3ErrorStorageAlreadyOpen,
  kQ3ErrorStorageNotOpen,
  kQ3ErrorFileAlreadyOpen,
  kQ3ErrorFileNotOpen,
  kQ3ErrorFileIsOpen,
  kQ3ErrorBeginWriteAlreadyCalled,
  kQ3ErrorBeginWriteNotCalled,
  kQ3ErrorReadStateInactive,
  kQ3ErrorWriteStateInactive,
  kQ3ErrorFileModeRestriction,
  kQ3ErrorInvalidHexString,
  kQ3ErrorWroteMoreThanSize,
  kQ3ErrorWroteLessThanSize,
  kQ3ErrorReadLessThanSize,
  kQ3ErrorReadMoreThanSize,
  kQ3ErrorNoBeginGroup,
  kQ3ErrorSizeMismatch,
  kQ3ErrorStringExceedsMaximumLength,
  kQ3ErrorValueExceedsMaximumSize,
  kQ3ErrorNonUniqueLabel,
  kQ3ErrorEndOfContainer,
  kQ3ErrorUnmatchedEndGroup,
  kQ3ErrorNestingTooDeep,
  kQ3ErrorViewNotStarted,
  kQ3ErrorViewIsStarted,
  kQ3ErrorNonInvertibleMatrix,
  kQ3ErrorInvalidPositionForGroup,
  kQ3ErrorInvalidObjectForGroup,
  kQ3ErrorInvalidObjectForPosition,
  kQ3ErrorScaleOfZero,
  kQ3ErrorOutOfRange,
  kQ3ErrorInvalidMeshPart,
  // End marker, now -28430. The errors can grow by 129 more before this marker meets the first
  // warning at -28300.
  kQ3ErrorLast
};

enum TQ3Warning : TQ3Int32 {
  kQ3WarningNone = 0,
  // Warnings count up from here in the same way, to kQ3WarningLast at -28281, clear of the notices
  // that start at -28100.
  kQ3WarningInternalException = -28300,
  kQ3WarningNoObjectSupportForDuplicateMethod,
  kQ3WarningNoObjectSupportForWriteMethod,
  kQ3WarningNoObjectSupportForReadMethod,
  kQ3WarningUnknownElementType,
  kQ3WarningTypeAlreadyRegistered,
  kQ3WarningTypeHasNotBeenRegistered,
  kQ3WarningInvalidSubObjectForObject,
  kQ3WarningUnknownObject,
  kQ3WarningUnmatchedBeginGroup,
  kQ3WarningUnmatchedEndGroup,
  kQ3WarningInvalidTableOfContents,
  kQ3WarningUnresolvableReference,
  kQ3WarningInconsistentData,
  // An overlong string has both an error and a warning code. Q3String_Read cuts the string and
  // carries on, which is a case for a warning.
  kQ3WarningStringExceedsMaximumLength,
  kQ3WarningPossibleMemoryLeak,
  kQ3WarningNonInvertibleMatrix,
  kQ3WarningDegenerateGeometry,
  kQ3WarningObjectNotWritten,
  kQ3WarningLast
};

enum TQ3Notice : TQ3Int32 {
  kQ3NoticeNone = 0,
  kQ3NoticeDataAlreadyEmpty = -28100,
  kQ3NoticeMethodNotSupported,
  kQ3NoticeSystemAlreadyInitialized,
  kQ3NoticeFileCancelled,
  kQ3NoticeLast
};

// The three handler types differ in their enum parameters, so an error handler cannot be installed
// as a warning or notice handler without a cast.
typedef void (*TQ3ErrorMethod)(TQ3Error firstError, TQ3Error lastError, TQ3Int32 reference);
typedef void (*TQ3WarningMethod)(TQ3Warning firstWarning, TQ3Warning lastWarning, TQ3Int32 reference);
typedef void (*TQ3NoticeMethod)(TQ3Notice firstNotice, TQ3Notice lastNotice, TQ3Int32 reference);

// ---------------------------------------------------------------------------
// Plain data records.
struct TQ3Point2D { float x, y; };
struct TQ3Point3D { float x, y, z; };
struct TQ3RationalPoint4D { float x, y, z, w; };
struct TQ3Param2D { float u, v; };
struct TQ3Vector2D { float x, y; };
// Same fields as TQ3Point3D but a separate type, so a point and a vector cannot be swapped by
// accident; converting means copying the fields.
struct TQ3Vector3D { float x, y, z; };
struct TQ3Tangent2D { TQ3Vector3D uTangent, vTangent; };
struct TQ3SphericalPoint { float rho, theta, phi; };
struct TQ3Matrix3x3 { float value[3][3]; };
// The 16 floats lie row after row by first index: value[3][0] is the 13th, 48 bytes in. Wrapping
// the array in a struct lets a matrix be assigned and returned by value.
struct TQ3Matrix4x4 { float value[4][4]; };
struct TQ3ColorRGB { float r, g, b; };
// Alpha comes first, so r sits four bytes in and this record cannot be read as a TQ3ColorRGB.
struct TQ3ColorARGB { float a, r, g, b; };
// Copying a vertex copies only the attribute set's pointer, so both vertices then name the same
// set and no reference is added.
struct TQ3Vertex3D { TQ3Point3D point; TQ3AttributeSet attributeSet; };
// Emptiness needs its own flag, because a box with min equal to max is still a valid box around
// one point.
struct TQ3BoundingBox { TQ3Point3D min, max; TQ3Boolean isEmpty; };
struct TQ3Area { TQ3Point2D min, max; };
struct TQ3PlaneEquation { TQ3Vector3D normal; float constant; };

struct TQ3Bitmap {
  TQ3Uns8* image;
  // Row y starts at image + y * rowBytes, not at a place worked out from width, since rows may be
  // padded. The product of two TQ3Uns32 wraps at 32 bits (65536 * 65536 gives 0), so widen before
  // multiplying.
  TQ3Uns32 width, height, rowBytes;
  TQ3Endian bitOrder;
};

enum TQ3PixelType : TQ3Uns32 {
  kQ3PixelTypeRGB32 = 0,
  kQ3PixelTypeARGB32 = 1,
  kQ3PixelTypeRGB16 = 2,
  kQ3PixelTypeARGB16 = 3,
  kQ3PixelTypeRGB16_565 = 4,
  // Three bytes a pixel, so rows need not end on a four-byte boundary: 5 pixels take 15 bytes, and
  // a rowBytes of 16 leaves one byte of padding.
  kQ3PixelTypeRGB24 = 5
};

struct TQ3StoragePixmap {
  // A storage object, where TQ3Bitmap has a bare pointer. The record has no destructor, so whoever
  // fills it must look after the reference.
  TQ3StorageObject image;
  TQ3Uns32 width, height, rowBytes, pixelSize;
  TQ3PixelType pixelType;
  TQ3Endian bitOrder, byteOrder;
};

struct TQ3SubClassData {
  TQ3Uns32 numClasses;
  // Points to numClasses codes. The record does not free the array, and a copy of the record
  // shares it.
  TQ3ObjectType* classTypes;
};

// Counts the closing zero, so the longest string that fits has 1023 characters.
constexpr TQ3Uns32 kQ3StringMaximumLength = 1024;
// An array type: each variable takes 1024 bytes, and as a function parameter it becomes a plain
// char*, where sizeof gives the size of a pointer instead of 1024.
typedef char TQ3ObjectClassNameString[kQ3StringMaximumLength];
