// The node tree and its text: shapes with their inherited and own materials, groups, shared
// textures and their pixels, and the table of shared names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "BuildVRMLNode.h"
#include "VRMLAppearance.h"
#include "VRMLNodeNames.h"
#include "VRMLPixelTexture.h"
#include "VRMLShape.h"
#include "VRMLTestSupport.h"
#include "VRMLWriterState.h"

using namespace vrmltest;

namespace {

class VRMLNodes : public q3test::Library {
 protected:
  void SetUp() override {
    q3test::Library::SetUp();
    VRMLNodeNames::Empty();
  }
};

// The default material at the level of a top-level shape's appearance.
const std::string kDefaultMaterial =
    " Material {"
    "\n\t\t\tambientIntensity 0.7"
    "\n\t\t\tdiffuseColor 0.7 0.7 0.7"
    "\n\t\t\temissiveColor 0 0 0"
    "\n\t\t\tspecularColor 0.3 0.3 0.3"
    "\n\t\t\tshininess 0.5"
    "\n\t\t\ttransparency 0"
    "\n\t\t} #Material";

// The text of one material node at level 2 with the state's values.
std::string MaterialText(const VRMLWriterState& from) {
  VRMLWriterState state(from);
  state.indent = 2;
  VRMLMaterial material(state.material);
  return Written(material, state);
}

}  // namespace

TEST_F(VRMLNodes, ATopLevelTriMeshWithoutAttributesGetsTheDefaultMaterial) {
  Obj mesh = TriMesh(1);
  VRMLWriterState state;
  const std::string text = TreeText(mesh, &state);
  EXPECT_EQ(text,
            "\n\nShape { \n\tappearance  Appearance {\n\t\tmaterial" + kDefaultMaterial +
                "\n\t} #Appearance"
                "\n\tgeometry \t#trimesh\n"
                "\tIndexedFaceSet { \n"
                "\t\tcoord Coordinate {\n"
                "\t\t\tpoint [\t\t"
                "\n\t\t\t\t0 0 0.5"
                "\n\t\t\t\t1 1 0.5"
                "\n\t\t\t\t2 0 0.5"
                "\n\t\t\t] #point\n"
                "\t\t} #coord\n"
                "\t\tcoordIndex ["
                "\n\t\t\t0 1 2"
                "\n\t\t] #coordIndex\n"
                "\t\tsolid\tTRUE\t# backface culling = false\n"
                "\t\tconvex\tTRUE\t# split faces = false\n"
                "\t\tccw\tTRUE\t# face orientation = counterclockwise\n"
                "\t} #IndexedFaceSet\n"
                "\n} #Shape\n");
  EXPECT_EQ(state.trimeshes, 1u);
  EXPECT_EQ(state.indent, 0u);
  EXPECT_PEER_READS(text);
}

TEST_F(VRMLNodes, OwnAttributesOverrideTheDefaultsAndTransparencyIsTheMeanOfOneMinusTheColour) {
  const struct {
    TQ3ColorRGB clear;
    const char* transparency;
  } cases[] = {{{0.5f, 0.5f, 0.5f}, "0.5"}, {{1, 1, 1}, "0"}, {{0, 0, 0}, "1"}, {{1, 0.5f, 0}, "0.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.transparency);
    Obj mesh = TriMesh(1);
    AddAttribute(mesh, kQ3AttributeTypeTransparencyColor, &c.clear);
    const float ambient = 0.25f, shininess = 0.75f;
    AddAttribute(mesh, kQ3AttributeTypeAmbientCoefficient, &ambient);
    AddAttribute(mesh, kQ3AttributeTypeSpecularControl, &shininess);
    const TQ3ColorRGB specular{0.125f, 0.25f, 1}, emissive{1, 1, 1};
    AddAttribute(mesh, kQ3AttributeTypeSpecularColor, &specular);
    AddAttribute(mesh, kQ3AttributeTypeEmissiveColor, &emissive);
    VRMLWriterState state;
    state.SetDefaults();
    state.ReadAttributes(mesh);
    EXPECT_EQ(MaterialText(state), std::string(" Material {"
                                               "\n\t\t\tambientIntensity 0.25"
                                               "\n\t\t\tdiffuseColor 0.7 0.7 0.7"
                                               "\n\t\t\temissiveColor 0 0 0"
                                               "\n\t\t\tspecularColor 0.125 0.25 1"
                                               "\n\t\t\tshininess 0.75"
                                               "\n\t\t\ttransparency ") +
                                       c.transparency + "\n\t\t} #Material");
  }
}

// A group's first geometry gives its colour to every member without a colour of its own.
TEST_F(VRMLNodes, AGroupsFirstGeometryColoursItsMembers) {
  Obj group(Q3DisplayGroup_New());
  Obj red = Box(), plain = Box(), blue = Box();
  SetDiffuse(red, 1, 0, 0);
  SetDiffuse(blue, 0, 0, 1);
  for (TQ3Object member : {red.get(), plain.get(), blue.get()}) Q3Group_AddObject(group, member);
  const std::string text = TreeText(group);
  auto shape = [](int k, const char* colour) {
    return std::string("\n\t\t#child ") + std::to_string(k) +
           "\n\n\t\tShape { \n\t\t\tappearance  Appearance {\n\t\t\t\tmaterial Material {"
           "\n\t\t\t\t\tambientIntensity 0.7"
           "\n\t\t\t\t\tdiffuseColor " +
           colour +
           "\n\t\t\t\t\temissiveColor 0 0 0"
           "\n\t\t\t\t\tspecularColor 0.3 0.3 0.3"
           "\n\t\t\t\t\tshininess 0.5"
           "\n\t\t\t\t\ttransparency 0"
           "\n\t\t\t\t} #Material"
           "\n\t\t\t} #Appearance"
           "\n\t\t} #Shape\n";
  };
  EXPECT_EQ(text, "\nGroup {\n\tchildren [ \n" + shape(1, "1 0 0") + shape(2, "1 0 0") + shape(3, "0 0 1") +
                      "\n\t] #children\n \n} #Group");
  EXPECT_PEER_READS(text);
  // When that geometry has no attributes, the group's first attribute set gives them.
  Obj green(Q3AttributeSet_New());
  const TQ3ColorRGB colour{0, 1, 0};
  Q3AttributeSet_Add(green, kQ3AttributeTypeDiffuseColor, &colour);
  Obj ordered(Q3OrderedDisplayGroup_New());
  Q3Group_AddObject(ordered, plain);
  Q3Group_AddObject(ordered, green);
  EXPECT_EQ(TreeText(ordered), "\nGroup {\n\tchildren [ \n" + shape(1, "0 1 0") + "\n\t] #children\n \n} #Group");
}

TEST_F(VRMLNodes, AnEmptyGroupAndAnObjectOfNoNode) {
  Obj group(Q3DisplayGroup_New());
  EXPECT_EQ(TreeText(group), "\nGroup {\n\tchildren [ \n\n\t] #children\n \n} #Group");
  EXPECT_PEER_READS(TreeText(group));
  Obj light(Q3PointLight_New(nullptr));
  Obj set(Q3AttributeSet_New());
  VRMLWriterState state;
  EXPECT_EQ(BuildVRMLNode(set, state), nullptr);
}

TEST_F(VRMLNodes, AGeometryOfAnotherKindGivesAShapeWithoutGeometry) {
  Obj box = Box();
  const std::string text = TreeText(box);
  EXPECT_EQ(text, "\n\nShape { \n\tappearance  Appearance {\n\t\tmaterial" + kDefaultMaterial +
                      "\n\t} #Appearance\n} #Shape\n");
  EXPECT_PEER_READS(text);
}

// The table names objects in the order the export first meets them; a new export starts again.
TEST_F(VRMLNodes, NamesFollowTheOrderObjectsAreFirstMet) {
  Obj a = Box(), b = Box(), other = Box();
  std::string name;
  EXPECT_FALSE(VRMLNodeNames::Lookup(a, &name));
  EXPECT_EQ(name, "NOTFOUND");
  VRMLNodeNames::Add(a);
  VRMLNodeNames::Add(b);
  VRMLNodeNames::Add(a);
  EXPECT_EQ(VRMLNodeNames::Count(), 2u);
  EXPECT_FALSE(VRMLNodeNames::Lookup(b, &name));
  EXPECT_EQ(name, "NODE2");
  EXPECT_TRUE(VRMLNodeNames::Lookup(b, &name));  // written now
  EXPECT_EQ(name, "NODE2");
  VRMLNodeNames::Empty();
  VRMLNodeNames::Add(b);
  EXPECT_FALSE(VRMLNodeNames::Lookup(b, &name));
  EXPECT_EQ(name, "NODE1");
}

// Two shapes that share a texture shader: the first defines it with its pixels, the second uses it.
TEST_F(VRMLNodes, ASharedTextureIsDefinedOnceAndUsedAfter) {
  Obj shader = TextureShader({0, 5, 128, 255}, 1, 1, 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig);
  Obj group(Q3DisplayGroup_New());
  Obj first = Box(), second = Box();
  for (TQ3Object box : {first.get(), second.get()}) {
    TQ3Object s = shader;
    AddAttribute(box, kQ3AttributeTypeSurfaceShader, &s);
    Q3Group_AddObject(group, box);
  }
  const std::string text = TreeText(group);
  // NODE1 is the group, NODE2 the shader its first geometry carries.
  const std::string material =
      " Material {"
      "\n\t\t\t\t\tambientIntensity 0.7"
      "\n\t\t\t\t\tdiffuseColor 0.7 0.7 0.7"
      "\n\t\t\t\t\temissiveColor 0 0 0"
      "\n\t\t\t\t\tspecularColor 0.3 0.3 0.3"
      "\n\t\t\t\t\tshininess 0.5"
      "\n\t\t\t\t\ttransparency 0"
      "\n\t\t\t\t} #Material";
  EXPECT_EQ(text,
            "\nGroup {\n\tchildren [ \n"
            "\n\t\t#child 1\n\n\t\tShape { \n\t\t\tappearance  Appearance {\n\t\t\t\tmaterial" +
                material +
                "\n\t\t\t\ttexture DEF NODE2 PixelTexture {"
                "\n\t\t\t\t\timage 1 1 4\n"
                "\t\t\t\t\t0x0580ff00 \n"
                "\n\t\t\t\t\trepeatS TRUE"
                "\n\t\t\t\t\trepeatT TRUE\n"
                "\n\t\t\t\t} #PixelTexture"
                "\n\t\t\t} #Appearance\n\t\t} #Shape\n"
                "\n\t\t#child 2\n\n\t\tShape { \n\t\t\tappearance  Appearance {\n\t\t\t\tmaterial" +
                material +
                "\n\t\t\t\ttexture USE NODE2 #PixelTexture\n"
                "\n\t\t\t} #Appearance\n\t\t} #Shape\n"
                "\n\t] #children\n \n} #Group");
  EXPECT_PEER_READS(text);
  // Written again in a new export, the texture is defined again under the same name.
  VRMLNodeNames::Empty();
  EXPECT_EQ(TreeText(group), text);
}

// Each pixel is read as one value in the pixmap's byte order and written as red, green, blue and
// its top byte; 16-bit pixels are widened, and rows are read at their row bytes.
TEST_F(VRMLNodes, PixelsAreWrittenAsRedGreenBlueAndTheirTopByteInEveryByteOrderAndDepth) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TQ3Uns32 width, height, rowBytes, pixelSize;
    TQ3PixelType type;
    TQ3Endian order;
    const char* rows;  // bottom row first
  } cases[] = {
      {"big-endian", {0, 5, 128, 255}, 1, 1, 4, 32, kQ3PixelTypeARGB32, kQ3EndianBig, "0x0580ff00 "},
      {"little-endian", {0, 5, 128, 255}, 1, 1, 4, 32, kQ3PixelTypeRGB32, kQ3EndianLittle, "0x800500ff "},
      // Rows of 3 pixels padded to 16 bytes: the top row red, the bottom row blue then green.
      {"padded rows",
       {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 9, 9, 9, 9,  //
        255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 9, 9, 9, 9},
       3, 2, 16, 32, kQ3PixelTypeRGB32, kQ3EndianLittle,
       "0x0000ffff 0x00ff00ff 0x00000000 \n\t\t\t0xff0000ff 0xff0000ff 0xff0000ff "},
      // x-5-5-5, little-endian, rows padded to four bytes: red 31, green 16, blue 1; white; black.
      {"16 bits",
       {0x01, 0x7E, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x00}, 1, 2, 4, 16, kQ3PixelTypeRGB16, kQ3EndianLittle,
       "0xffffffff \n\t\t\t0xff8408ff "},
      {"16 bits 5-6-5 big-endian", {0xF8, 0x1F}, 1, 1, 2, 16, kQ3PixelTypeRGB16_565, kQ3EndianBig, "0xff00ffff "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VRMLNodeNames::Empty();
    Obj shader = TextureShader(c.bytes, c.width, c.height, c.rowBytes, c.pixelSize, c.type, c.order);
    VRMLNodeNames::Add(shader);
    std::unique_ptr<VRMLPixelTexture> texture = VRMLPixelTexture::FromShader(shader);
    ASSERT_NE(texture, nullptr);
    VRMLWriterState state;
    state.indent = 2;
    const std::string text = Written(*texture, state);
    EXPECT_EQ(text, " DEF NODE1 PixelTexture {\n\t\t\timage " + std::to_string(c.width) + " " +
                                            std::to_string(c.height) + " 4\n\t\t\t" + c.rows +
                                            "\n\n\t\t\trepeatS TRUE\n\t\t\trepeatT TRUE\n\n\t\t} #PixelTexture");
    EXPECT_EQ(state.indent, 2u);
    EXPECT_PEER_READS("Shape { appearance Appearance { texture" + text + "\n} }\n");
  }
}

// A pixmap that cannot be read whole is left out: the shape is written without a texture. The
// storage is shared, so it can shrink under the texture after the texture was made.
TEST_F(VRMLNodes, ATextureWhoseStorageShrankOrWhosePixelsAreOfAnotherDepthIsLeftOut) {
  const struct {
    const char* name;
    TQ3Uns32 pixelSize;
    TQ3PixelType type;
    std::size_t shrunk;  // 0: as made
  } cases[] = {{"storage shorter than its rows", 32, kQ3PixelTypeRGB32, 12}, {"24 bits", 24, kQ3PixelTypeRGB24, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes(16, 7);
    Obj storage(Q3MemoryStorage_New(bytes.data(), TQ3Uns32(bytes.size())));
    TQ3StoragePixmap pixmap{storage, 2, 2, 8, c.pixelSize, c.type, kQ3EndianLittle, kQ3EndianLittle};
    Obj texture(Q3PixmapTexture_New(&pixmap));
    ASSERT_NE(texture.get(), nullptr);
    if (c.shrunk) ASSERT_EQ(Q3MemoryStorage_Set(storage, bytes.data(), TQ3Uns32(c.shrunk)), kQ3Success);
    Obj shader(Q3TextureShader_New(texture));
    Obj mesh = TriMesh(1);
    TQ3Object s = shader;
    AddAttribute(mesh, kQ3AttributeTypeSurfaceShader, &s);
    const std::string text = TreeText(mesh);
    EXPECT_EQ(text.find("texture"), std::string::npos) << text;
    EXPECT_NE(text.find("} #IndexedFaceSet"), std::string::npos);
  }
}

TEST_F(VRMLNodes, EveryGeometryStepsTheProgressWindowOnce) {
  Obj group(Q3DisplayGroup_New()), inner(Q3DisplayGroup_New());
  Obj mesh = TriMesh(2), line = PolyLine(2), box = Box();
  Q3Group_AddObject(inner, line);
  Q3Group_AddObject(inner, box);
  Q3Group_AddObject(group, mesh);
  Q3Group_AddObject(group, inner);
  int steps = 0;
  VRMLWriterState state;
  state.progressStep = [&steps] { ++steps; };
  std::unique_ptr<SFNode> tree = BuildVRMLNode(group, state);
  EXPECT_EQ(steps, 3);
  // Without a window nothing is stepped.
  EXPECT_NE(BuildVRMLNode(group, VRMLWriterState()), nullptr);
}

// Below the model's own group, a tree holds groups as deep as the scene library keeps them; a
// program can nest groups deeper in memory, and those give no node.
TEST_F(VRMLNodes, GroupsNestedPastTheSceneLibrarysBoundGiveNoNode) {
  Obj mesh = TriMesh(1);
  Obj inner(Q3Group_New());
  Q3Group_AddObject(inner, mesh);
  for (TQ3Uns32 level = 1; level < kQ3GroupMaximumNesting + 10; ++level) {
    Obj outer(Q3Group_New());
    Q3Group_AddObject(outer, inner);
    inner = std::move(outer);
  }
  const std::string text = TreeText(inner);
  std::size_t groups = 0;
  for (std::size_t at = text.find("Group {"); at != std::string::npos; at = text.find("Group {", at + 1)) ++groups;
  EXPECT_EQ(groups, kQ3GroupMaximumNesting - 1);
  EXPECT_EQ(text.find("Shape"), std::string::npos);
}
