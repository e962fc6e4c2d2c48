// The program's elements in 3DMF files, text and binary: each written and read back, the packed
// flag and unsigned arrays, memory-only elements, the legacy names older files use, and files
// whose counts or objects do not fit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ElementTestSupport.h"
#include "elements/D3CustomElements.h"
#include "elements/D4CustomAttributes.h"

using namespace elementtest;

namespace {

// The single set a file holds, read back.
Obj ReadSet(const std::string& bytes, bool* ok = nullptr) {
  std::vector<Obj> objects = ReadObjects(bytes, ok);
  EXPECT_EQ(objects.size(), 1u);
  // The EXPECT_EQ above records a failure but does not stop the function, so a list that is empty
  // or too long is caught here before objects[0] is used. Callers then get an empty Obj, which
  // they test with back.get() or see as a set without the expected types.
  if (objects.size() != 1 || !Q3Object_IsType(objects[0], kQ3SharedTypeSet)) return Obj();
  return std::move(objects[0]);
}

// Writes the set as the sole object of its file, as ReadSet requires. The reader's ok flag is not
// asked for, so a failed read shows as an empty Obj or as missing elements.
Obj RoundTrip(TQ3SetObject set, TQ3FileMode mode) { return ReadSet(WriteObjects({set}, mode)); }

// A null object or a failed call gives "(none)", so a comparison fails with readable text instead
// of crashing. The characters belong to the library's buffer until Q3CString_EmptyData frees them,
// hence the copy into result first. The string object itself stays the caller's to dispose.
std::string Text(TQ3Object string) {
  char* text = nullptr;
  if (!string || Q3CString_GetString(string, &text) != kQ3Success) return "(none)";
  std::string result = text;
  Q3CString_EmptyData(&text);
  return result;
}

// Takes numbers instead of a literal because the patterns hold zero bytes, at which a C string
// would end. Values up to 0xFF are narrowed to one char each.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(char(v));
  return bytes;
}

}  // namespace

TEST_F(Elements, EveryFileElementReadsBackWithItsValue) {
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    Obj set(Q3Set_New());
    // 0.5 and -0.75 have exact binary forms, so they can be compared with EXPECT_EQ after the text
    // form as well as the binary one.
    const TQ3Vector3D up{0, 1, 0}, forward{0, 0, 1}, north{0.5f, 0, -0.75f};
    Q3Set_Add(set, D3UpVectorElement::Type(), &up);
    Q3Set_Add(set, D3ForwardDirectionElement::Type(), &forward);
    Q3Set_Add(set, D3NorthVectorElement::Type(), &north);
    // The negative frame rate shows that the sign survives the file.
    const std::int32_t kind = 2, duration = 45, interpolation = 1, timeBase = 60, fps = -15;
    Q3Set_Add(set, D3CameraKindElement::Type(), &kind);
    Q3Set_Add(set, D3FrameDurationElement::Type(), &duration);
    Q3Set_Add(set, D3FrameInterpolationElement::Type(), &interpolation);
    Q3Set_Add(set, D3MovieTimeBaseElement::Type(), &timeBase);
    Q3Set_Add(set, D3MovieFPSElement::Type(), &fps);
    const D3Version version{1, 7};
    Q3Set_Add(set, D3VersionElement::Type(), &version);
    // Seventeen flags spill one bit into a third byte. Packed from the least significant bit,
    // flags 0, 3, 4 and 6 make 1 + 8 + 16 + 64 = 0x59, the second byte is 0 and flag 16 makes the
    // third 0x01.
    const D3FlagArray faces{1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    Q3Set_Add(set, D3FaceDataElement::Type(), &faces);
    // The largest 32-bit value would come back wrong from a reader or writer that treated the
    // entries as signed or went through a float.
    const D3UnsignedArray endCaps{3, 0, 0xFFFFFFFFu};
    Q3Set_Add(set, D3EndCapArrayElement::Type(), &endCaps);
    // This element carries no data: its presence is the whole value, so it is added with a null
    // pointer and checked below with Q3Set_Contains.
    Q3Set_Add(set, D3BackdropElement::Type(), nullptr);
    Obj caption(Q3CString_New("Frame one"));
    // The element's data is an object handle, so Q3Set_Add needs the address of a plain TQ3Object
    // variable, not the Obj wrapper.
    TQ3Object c = caption;
    Q3Set_Add(set, D3FrameCaptionElement::Type(), &c);
    const TQ3Uns32 objectType = 12, endCap = 0;
    Q3Set_Add(set, D4AttributeType(kD4ObjectType), &objectType);
    Q3Set_Add(set, D4AttributeType(kD4IsEndCap), &endCap);
    // 0.3048 has no exact binary form, so a value cut to float precision anywhere on the way would
    // fail the exact comparison at the end of the loop.
    const TQ3Float64 scale = 0.3048;
    Q3Set_Add(set, D4AttributeType(kD4ScaleAttribute), &scale);
    Obj name(Q3CString_New("Hall"));
    TQ3Object n = name;
    Q3Set_Add(set, D4AttributeType(kD4NameAttribute), &n);

    Obj back = RoundTrip(set, mode);
    ASSERT_TRUE(back.get());
    // Comparing with the source set's own list catches an element that was lost as well as one
    // that appeared from nowhere. It also covers the elements whose values are not read below.
    EXPECT_EQ(TypesIn(back), TypesIn(set));
    TQ3Vector3D v{};
    ASSERT_EQ(Q3Set_Get(back, D3NorthVectorElement::Type(), &v), kQ3Success);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.z, -0.75f);
    std::int32_t i = 0;
    ASSERT_EQ(Q3Set_Get(back, D3MovieFPSElement::Type(), &i), kQ3Success);
    EXPECT_EQ(i, -15);
    ASSERT_EQ(Q3Set_Get(back, D3CameraKindElement::Type(), &i), kQ3Success);
    EXPECT_EQ(i, 2);
    D3Version ver{};
    ASSERT_EQ(Q3Set_Get(back, D3VersionElement::Type(), &ver), kQ3Success);
    EXPECT_EQ(ver.major, 1);
    EXPECT_EQ(ver.minor, 7);
    D3FlagArray flags;
    ASSERT_EQ(Q3Set_Get(back, D3FaceDataElement::Type(), &flags), kQ3Success);
    EXPECT_EQ(flags, faces);
    D3UnsignedArray values;
    ASSERT_EQ(Q3Set_Get(back, D3EndCapArrayElement::Type(), &values), kQ3Success);
    EXPECT_EQ(values, endCaps);
    EXPECT_TRUE(Q3Set_Contains(back, D3BackdropElement::Type()));
    TQ3Object string = nullptr;
    ASSERT_EQ(Q3Set_Get(back, D3FrameCaptionElement::Type(), &string), kQ3Success);
    EXPECT_EQ(Text(string), "Frame one");
    // The handle from Q3Set_Get is a reference this test must release, and it goes before the same
    // variable is filled again for the name.
    Q3Object_Dispose(string);
    ASSERT_EQ(Q3Set_Get(back, D4AttributeType(kD4NameAttribute), &string), kQ3Success);
    EXPECT_EQ(Text(string), "Hall");
    Q3Object_Dispose(string);
    // Starts away from the expected 0, so a Q3Set_Get that succeeded without writing anything
    // would be noticed.
    TQ3Uns32 u = 99;
    ASSERT_EQ(Q3Set_Get(back, D4AttributeType(kD4IsEndCap), &u), kQ3Success);
    EXPECT_EQ(u, 0u);
    ASSERT_EQ(Q3Set_Get(back, D4AttributeType(kD4ObjectType), &u), kQ3Success);
    EXPECT_EQ(u, 12u);
    TQ3Float64 s = 0;
    ASSERT_EQ(Q3Set_Get(back, D4AttributeType(kD4ScaleAttribute), &s), kQ3Success);
    EXPECT_EQ(s, 0.3048);
  }
}

TEST_F(Elements, NineFlagsPackIntoTwoBytesLeastSignificantBitFirst) {
  // Nine is the smallest count that needs a second byte. With flag 8 alone set, packing from the
  // most significant bit would give 0x80 there instead of 0x01.
  D3FlagArray flags(9, 0);
  flags[8] = 1;
  Obj set(Q3Set_New());
  Q3Set_Add(set, D3CornerDataElement::Type(), &flags);
  const std::string binary = WriteObjects({set.get()}, kQ3FileModeNormal);
  // The count, then the two bytes padded to four: flag 8 is bit 0 of the second byte.
  EXPECT_NE(binary.find(Bytes({0, 0, 0, 9, 0, 1, 0, 0})), std::string::npos);
  const std::string text = WriteObjects({set.get()}, kQ3FileModeText);
  EXPECT_NE(text.find("9 # numBits"), std::string::npos) << text;
  EXPECT_NE(text.find("0x0001"), std::string::npos) << text;
  for (TQ3FileMode mode : kModes) {
    Obj back = RoundTrip(set, mode);
    D3FlagArray read;
    ASSERT_EQ(Q3Set_Get(back, D3CornerDataElement::Type(), &read), kQ3Success);
    EXPECT_EQ(read, flags);
  }
}

TEST_F(Elements, EmptyArraysAreWrittenWithNoDataAndReadBackEmpty) {
  Obj set(Q3Set_New());
  const D3FlagArray noFlags;
  const D3UnsignedArray noValues;
  Q3Set_Add(set, D3EdgeAttributeDataElement::Type(), &noFlags);
  Q3Set_Add(set, D3EndCapArrayElement::Type(), &noValues);
  const std::string text = WriteObjects({set.get()}, kQ3FileModeText);
  // The parentheses are empty: not even a count of 0 is written, so the reader must take missing
  // data as an empty array.
  EXPECT_NE(text.find("Orrindel:Element:EdgeAttributeData ( )"), std::string::npos) << text;
  EXPECT_NE(text.find("Orrindel:Element:EndCapArray ( )"), std::string::npos) << text;
  for (TQ3FileMode mode : kModes) {
    SCOPED_TRACE(mode);
    Obj back = RoundTrip(set, mode);
    // Both arrays start with one entry, so being empty afterwards proves that Q3Set_Get replaced
    // their contents.
    D3FlagArray flags{1};
    D3UnsignedArray values{1};
    ASSERT_EQ(Q3Set_Get(back, D3EdgeAttributeDataElement::Type(), &flags), kQ3Success);
    ASSERT_EQ(Q3Set_Get(back, D3EndCapArrayElement::Type(), &values), kQ3Success);
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(values.empty());
  }
}

TEST_F(Elements, ViewHintsNumbersAndStatesStayInMemory) {
  Obj set(Q3Set_New());
  const std::int32_t id = 4, state = 1;
  ASSERT_EQ(Q3Set_Add(set, D3ViewHintsIDElement::Type(), &id), kQ3Success);
  ASSERT_EQ(Q3Set_Add(set, D3ViewHintsStateElement::Type(), &state), kQ3Success);
  // One element that does go to the file, so that the set read back has something to show beside
  // what was left out.
  Q3Set_Add(set, D3CameraKindElement::Type(), &id);
  Obj copy(Q3Object_Duplicate(set));
  std::int32_t held = 0;
  ASSERT_EQ(Q3Set_Get(copy, D3ViewHintsIDElement::Type(), &held), kQ3Success);
  EXPECT_EQ(held, 4);
  for (TQ3FileMode mode : kModes) {
    const std::string bytes = WriteObjects({set.get()}, mode);
    // Looks in the bytes themselves, since a set read back without the elements could also mean
    // that they were written and then skipped.
    EXPECT_EQ(bytes.find("ViewHints"), std::string::npos);
    Obj back = ReadSet(bytes);
    EXPECT_EQ(TypesIn(back), std::vector<TQ3ElementType>{D3CameraKindElement::Type()});
  }
}

TEST_F(Elements, ACaptionHoldingAnythingButAStringIsRefusedAndDisposed) {
  TQ3Point3D points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  TQ3TriangleData triangle{};
  for (int k = 0; k < 3; ++k) triangle.vertices[k].point = points[k];
  for (TQ3Object held : {Q3Mesh_New(), Q3Group_New(), Q3Triangle_New(&triangle)}) {
    // Obj takes over the reference made in the loop's list and releases it at the end of the pass.
    Obj object(held);
    Obj set(Q3Set_New());
    TQ3Object o = object;
    // The set does not check what it is given; the reader does.
    ASSERT_EQ(Q3Set_Add(set, D3FrameCaptionElement::Type(), &o), kQ3Success);
    // A sound element beside the bad caption: it must survive, with ok still true, which shows
    // that the caption is dropped alone and is not a read error.
    const std::int32_t duration = 30;
    Q3Set_Add(set, D3FrameDurationElement::Type(), &duration);
    for (TQ3FileMode mode : kModes) {
      SCOPED_TRACE(mode);
      bool ok = false;
      Obj back = ReadSet(WriteObjects({set.get()}, mode), &ok);
      EXPECT_TRUE(ok);
      EXPECT_EQ(TypesIn(back), std::vector<TQ3ElementType>{D3FrameDurationElement::Type()});
    }
  }
}

TEST_F(Elements, LegacyNamesReadAsTheirCurrentNames) {
  Obj set(Q3Set_New());
  Obj name(Q3CString_New("Old view"));
  TQ3Object n = name;
  Q3Set_Add(set, D4AttributeType(kD4NameAttribute), &n);
  const std::int32_t kind = 3;
  Q3Set_Add(set, D3CameraKindElement::Type(), &kind);
  const TQ3Float64 scale = 0.3048;
  Q3Set_Add(set, D4AttributeType(kD4ScaleAttribute), &scale);
  // Text mode lets the names be swapped for older ones of another length without correcting any
  // sizes or offsets.
  std::string text = WriteObjects({set.get()}, kQ3FileModeText);
  Replace(&text, "NameAttribute (", "Name (");
  Replace(&text, "ScaleAttribute (", "Scale (");
  Replace(&text, "Orrindel:Element:CameraKind (", "Orrindel:CameraKindElement (");
  bool ok = false;
  Obj back = ReadSet(text, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(TypesIn(back), TypesIn(set)) << text;
  TQ3Object string = nullptr;
  ASSERT_EQ(Q3Set_Get(back, D4AttributeType(kD4NameAttribute), &string), kQ3Success);
  EXPECT_EQ(Text(string), "Old view");
  Q3Object_Dispose(string);
  std::int32_t k = 0;
  ASSERT_EQ(Q3Set_Get(back, D3CameraKindElement::Type(), &k), kQ3Success);
  EXPECT_EQ(k, 3);
  TQ3Float64 s = 0;
  ASSERT_EQ(Q3Set_Get(back, D4AttributeType(kD4ScaleAttribute), &s), kQ3Success);
  EXPECT_EQ(s, 0.3048);
  // "Scale" is the scene library's scale transform: a known class, so the old name is not ours;
  // among a set's elements it is still read as the scale attribute, and a scale transform
  // elsewhere is still a transform.
  EXPECT_STREQ(D3LegacyName(1), "Scale");
  EXPECT_EQ(D3LegacyClass(1), nullptr);
  EXPECT_EQ(TypeOf("Scale"), TQ3ElementType(kQ3TransformTypeScale));
  TQ3Vector3D factors{2, 3, 4};
  Obj transform(Q3ScaleTransform_New(&factors));
  Obj group(Q3DisplayGroup_New());
  Q3Group_AddObject(group, transform);
  std::vector<Obj> groupBack = ReadObjects(WriteObjects({group.get()}, kQ3FileModeText), &ok);
  ASSERT_EQ(groupBack.size(), 1u);
  TQ3Object member = nullptr;
  TQ3GroupPosition position = nullptr;
  ASSERT_EQ(Q3Group_GetFirstPosition(groupBack[0], &position), kQ3Success);
  ASSERT_EQ(Q3Group_GetPositionObject(groupBack[0], position, &member), kQ3Success);
  EXPECT_EQ(Q3Object_GetLeafType(member), kQ3TransformTypeScale);
  Q3Object_Dispose(member);
}

TEST_F(Elements, EveryOldVLElementReadsWithoutErrorAndIsGone) {
  const std::int32_t kind = 1;
  Obj set(Q3Set_New());
  Q3Set_Add(set, D3CameraKindElement::Type(), &kind);
  const std::string written = WriteObjects({set.get()}, kQ3FileModeText);
  // Starts past the entries that have a current name, such as "Scale" at index 1; from here on the
  // test requires the VL_ prefix.
  for (int i = 4; i < kD3LegacyNameCount; ++i) {
    const std::string name = D3LegacyName(i);
    SCOPED_TRACE(name);
    ASSERT_EQ(name.rfind("VL_", 0), 0u);
    std::string text = written;
    // Puts the old element in twice, once with mixed data and once empty, ahead of a known one.
    // The camera kind is found again only if the reader skips both up to their closing
    // parentheses.
    Replace(&text, "Orrindel:Element:CameraKind (",
            name + " ( 7 \"text\" 0.5 )\n\t" + name + " ( )\n\tOrrindel:Element:CameraKind (");
    bool ok = false;
    Obj back = ReadSet(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TypesIn(back), TypesIn(set));
  }
}

// A count whose bytes are not in the file is refused before room is made for it; the file goes on.
TEST_F(Elements, ArrayCountsBeyondTheDataAreRefused) {
  D3FlagArray flags(9, 1);
  const D3UnsignedArray values{5};
  const std::int32_t kind = 1;
  Obj set(Q3Set_New());
  Q3Set_Add(set, D3CornerDataElement::Type(), &flags);
  Q3Set_Add(set, D3EndCapArrayElement::Type(), &values);
  Q3Set_Add(set, D3CameraKindElement::Type(), &kind);
  struct Case {
    const char* what;
    std::string from, to;
  };
  // Each replacement keeps its length, so the sizes around it stay true and the count alone is
  // wrong. In 32-bit arithmetic both counts would wrap to no bytes at all: 0xFFFFFFFF + 7 becomes
  // 6, which is 0 whole bytes, and 0x40000000 entries of 4 bytes make 2^32, which becomes 0.
  const Case binary[] = {
      {"flags", Bytes({0, 0, 0, 9, 0xFF, 1}), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1})},
      {"values", Bytes({0, 0, 0, 1, 0, 0, 0, 5}), Bytes({0x40, 0, 0, 0, 0, 0, 0, 5})},
  };
  // The same two counts in decimal: 4294967295 is 0xFFFFFFFF and 1073741824 is 0x40000000.
  const Case text[] = {
      {"flags", "9 # numBits", "4294967295 # numBits"},
      {"values", "Orrindel:Element:EndCapArray ( 1 5 )", "Orrindel:Element:EndCapArray ( 1073741824 5 )"},
  };
  const std::string written[] = {WriteObjects({set.get()}, kQ3FileModeNormal),
                                 WriteObjects({set.get()}, kQ3FileModeText)};
  for (int m = 0; m < 2; ++m) {
    // The two tables must have the same number of cases, or the conditional yields a pointer that
    // a range-based for cannot walk.
    for (const Case& c : (m == 0 ? binary : text)) {
      SCOPED_TRACE(std::string(c.what) + (m == 0 ? " binary" : " text"));
      std::string bytes = written[m];
      Replace(&bytes, c.from, c.to);
      Obj back = ReadSet(bytes);
      ASSERT_TRUE(back.get());
      EXPECT_TRUE(Q3Set_Contains(back, D3CameraKindElement::Type()));
      const TQ3ElementType refused =
          c.what == std::string("flags") ? D3CornerDataElement::Type() : D3EndCapArrayElement::Type();
      EXPECT_FALSE(Q3Set_Contains(back, refused));
      // Three elements were written and one is refused, so the other array must still be there
      // along with the camera kind.
      EXPECT_EQ(TypesIn(back).size(), 2u);
    }
  }
}
