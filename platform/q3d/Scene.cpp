// Scene objects: transforms, styles, shaders, textures, cameras, lights and
// view hints.
#include <cmath>

#include "internal/Classes.h"
#include "internal/Metafile.h"
#include "internal/Pass.h"
#include "internal/Render.h"

namespace q3d {
namespace {

// ---------------------------------------------------------------------------
// Transforms.
const EnumName kAxisNames[] = {{"X", 0}, {"Y", 1}, {"Z", 2}, {nullptr, 0}};

// One struct serves the matrix, translate, scale and rotate classes; cls->type says which field
// counts. Translate and scale share vector, so the same three numbers mean an offset in one class
// and factors in the other. The fields a class does not use keep their defaults and are still
// copied by Clone.
struct TransformObj : Shape {
  using Shape::Shape;
  // Zeros until MakeTransform sets the identity. Code that makes a TransformObj directly, as Clone
  // does, has to fill it.
  TQ3Matrix4x4 matrix{};
  TQ3Vector3D vector{0, 0, 0};
  TQ3RotateTransformData rotate{kQ3AxisX, 0};

  // Builds the copy with the constructor rather than MakeTransform, so each field must be copied
  // here. A field added to the struct and not to this list would come out of a clone with its
  // default value.
  Ref Clone() const override {
    Ref copy(new TransformObj(cls));
    auto* t = static_cast<TransformObj*>(copy.get());
    t->CopyShape(*this);
    t->matrix = matrix;
    t->vector = vector;
    t->rotate = rotate;
    return copy;
  }
  // The field order here is the file format and ReadTransform reads the same order back; change
  // them together. A rotation of 1.5 about y is written as the enum Y, then 1.5.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    switch (cls->type) {
      case kQ3TransformTypeMatrix:
        w.Matrix4x4(matrix);
        break;
      case kQ3TransformTypeRotate:
        w.Enum(rotate.axis, kAxisNames);
        w.F32(rotate.radians);
        break;
      default:
        w.Vector3D(vector);
    }
  }
  // Builds the matrix anew from the fields on each call, so a change made by a setter shows at
  // once and there is no cached copy to refresh. The setters return a pointer to the local m; the
  // dereference copies it out before m goes away.
  TQ3Matrix4x4 Matrix() const {
    TQ3Matrix4x4 m;
    switch (cls->type) {
      case kQ3TransformTypeMatrix:
        return matrix;
      case kQ3TransformTypeTranslate:
        return *Q3Matrix4x4_SetTranslate(&m, vector.x, vector.y, vector.z);
      case kQ3TransformTypeScale:
        return *Q3Matrix4x4_SetScale(&m, vector.x, vector.y, vector.z);
      // Reached by rotations and also by an object of the base Transform class, whose rotate still
      // holds its default of 0 radians about x, which is the identity.
      default:
        if (rotate.axis == kQ3AxisX) return *Q3Matrix4x4_SetRotate_X(&m, rotate.radians);
        if (rotate.axis == kQ3AxisY) return *Q3Matrix4x4_SetRotate_Y(&m, rotate.radians);
        // Takes each axis that is neither x nor y as z. ReadTransform, Q3RotateTransform_New and
        // Q3RotateTransform_SetData refuse an axis beyond z, so no other value gets here through
        // them.
        return *Q3Matrix4x4_SetRotate_Z(&m, rotate.radians);
    }
  }
  // Submitting a transform gives the pass a finished 4x4 matrix; the pass does not need to know
  // which kind of transform it came from.
  void Submit(Pass& pass) const override { pass.Transform(Matrix()); }
};

// Gives a new transform no effect until it is set. A zero vector already does that for a
// translation, but a scale of zero would flatten all geometry to a point, so a scale starts at 1,
// 1, 1.
OpaqueTQ3Object* MakeTransform(ClassInfo* c) {
  auto* t = new TransformObj(c);
  Q3Matrix4x4_SetIdentity(&t->matrix);
  if (c->type == kQ3TransformTypeScale) t->vector = {1, 1, 1};
  return t;
}

// Makes the object, fills the field its class uses from the entry's data, then reads the entry's
// sub-objects into it. The lines after each FailRead use the checked value straight away, so they
// count on FailRead not returning.
Ref ReadTransform(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a transform");
  auto* t = static_cast<TransformObj*>(object.get());
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    switch (cls->type) {
      case kQ3TransformTypeMatrix:
        t->matrix = r.Matrix4x4();
        break;
      case kQ3TransformTypeRotate: {
        TQ3Uns32 axis = r.Enum(kAxisNames);
        // The table names axes 0 to 2. The number is checked before the cast, so rotate.axis does
        // not hold a value outside the enum.
        if (axis > 2) FailRead(kQ3ErrorInvalidData, "a rotation names an unknown axis");
        t->rotate.axis = TQ3Axis(axis);
        t->rotate.radians = r.F32();
        break;
      }
      default:
        t->vector = r.Vector3D();
    }
  });
  ctx.ReadSubObjects(t, entry);
  return object;
}

// ---------------------------------------------------------------------------
// Styles.
const EnumName kBackfacingNames[] = {{"Both", 0}, {"Remove", 1}, {"Flip", 2}, {nullptr, 0}};
// The numbers in these style tables are the values StyleObj::value holds, and Submit casts them
// straight to the TQ3 enums, so names and enum values must stay in step. The entry with a null
// name ends each table.
const EnumName kInterpolationNames[] = {{"None", 0}, {"Vertex", 1}, {"Pixel", 2}, {nullptr, 0}};
const EnumName kFillNames[] = {{"Filled", 0}, {"Edges", 1}, {"Points", 2}, {nullptr, 0}};
// Read as a number into the subdivision method, not into StyleObj::value.
const EnumName kSubdivisionNames[] = {{"Constant", 0}, {"WorldSpace", 1}, {"ScreenSpace", 2}, {nullptr, 0}};

// Picks the name table for a style class, so that ReadStyle and WriteData agree on it. The default
// case is the subdivision style, whose names are those of its methods.
const EnumName* StyleNames(TQ3ObjectType type) {
  switch (type) {
    case kQ3StyleTypeBackfacing:
      return kBackfacingNames;
    case kQ3StyleTypeInterpolation:
      return kInterpolationNames;
    case kQ3StyleTypeFill:
      return kFillNames;
    default:
      return kSubdivisionNames;
  }
}

// One struct for the four style classes. Backfacing, interpolation and fill keep their enum as a
// plain number in value; the subdivision style uses subdivision instead and leaves value at 0.
struct StyleObj : Shape {
  using Shape::Shape;
  TQ3Uns32 value = 0;
  // The second 10 also stands in for c2 when a file gives a method and c1 alone.
  TQ3SubdivisionStyleData subdivision{kQ3SubdivisionMethodConstant, 10, 10};

  Ref Clone() const override {
    Ref copy(new StyleObj(cls));
    auto* s = static_cast<StyleObj*>(copy.get());
    s->CopyShape(*this);
    s->value = value;
    s->subdivision = subdivision;
    return copy;
  }
  // Three of the classes write one enum. A subdivision style writes its method and c1, and c2 just
  // for the constant method: constant with 10 and 10 gives Constant, 10, 10, while world space
  // with c1 of 0.5 gives WorldSpace, 0.5.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    if (cls->type != kQ3StyleTypeSubdivision) {
      w.Enum(value, StyleNames(cls->type));
      return;
    }
    w.Enum(subdivision.method, kSubdivisionNames);
    w.F32(subdivision.c1);
    if (subdivision.method == kQ3SubdivisionMethodConstant) w.F32(subdivision.c2);
  }
  // Changes the pass's current styles in place and draws nothing itself. Each class touches its
  // own field, so a fill style leaves the backfacing style as an earlier object set it.
  void Submit(Pass& pass) const override {
    Styles& styles = pass.State().styles;
    switch (cls->type) {
      case kQ3StyleTypeBackfacing:
        // A value past the last enum member is dropped and the style in force stays. The same test
        // guards the two cases below, so that the casts give a real member.
        if (value <= kQ3BackfacingStyleFlip) styles.backfacing = TQ3BackfacingStyle(value);
        break;
      case kQ3StyleTypeInterpolation:
        if (value <= kQ3InterpolationStylePixel) styles.interpolation = TQ3InterpolationStyle(value);
        break;
      case kQ3StyleTypeFill:
        if (value <= kQ3FillStylePoints) styles.fill = TQ3FillStyle(value);
        break;
      default:
        styles.subdivision = subdivision;
    }
  }
};

// A fill style keeps the 0 from the member default, which is Filled. Interpolation needs its own
// line because its starting value, Vertex, is 1 and not 0.
OpaqueTQ3Object* MakeStyle(ClassInfo* c) {
  auto* s = new StyleObj(c);
  if (c->type == kQ3StyleTypeBackfacing) s->value = kQ3BackfacingStyleBoth;
  if (c->type == kQ3StyleTypeInterpolation) s->value = kQ3InterpolationStyleVertex;
  return s;
}

// One reader for the four classes: the first item of the data is an enum in each of them, and just
// the subdivision style has numbers after it.
Ref ReadStyle(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a style");
  auto* s = static_cast<StyleObj*>(object.get());
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    TQ3Uns32 v = r.Enum(StyleNames(cls->type));
    // Each of the four tables holds the values 0 to 2, so one limit does for all. A table with a
    // fourth name would need a limit of its own here.
    if (v > 2) FailRead(kQ3ErrorInvalidData, "a style has an unknown value");
    if (cls->type != kQ3StyleTypeSubdivision) {
      s->value = v;
      return;
    }
    s->subdivision.method = TQ3SubdivisionMethod(v);
    s->subdivision.c1 = r.F32();
    // c2 may be absent, since WriteData leaves it out for the world space and screen space
    // methods. It then keeps the default of 10 from StyleObj.
    if (!r.AtEndOfData()) s->subdivision.c2 = r.F32();
  });
  ctx.ReadSubObjects(s, entry);
  return object;
}

// ---------------------------------------------------------------------------
// Shaders and textures.
constexpr TQ3ObjectType kShaderDataPart = Q3FourCC("shdt");
// These tags tie three places together: PlanSubObjects writes parts under them, ReadPart
// recognises them, and RegisterSceneClasses gives them their names. A new part needs all three.
constexpr TQ3ObjectType kShaderUVTransformPart = Q3FourCC("sduv");
const EnumName kBoundaryNames[] = {{"Wrap", 0}, {"Clamp", 1}, {nullptr, 0}};

// Compares exactly, with no tolerance. A matrix that is off by rounding, say 0.9999999 on the
// diagonal, counts as not identity and is written to the file, so no small change is lost.
bool IsIdentity(const TQ3Matrix3x3& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (m.value[i][j] != (i == j ? 1.0f : 0.0f)) return false;
  return true;
}

// One struct for the illumination and surface shaders. An illumination shader's meaning is in its
// class alone; the texture is for the texture shader. The UV transform and boundaries can be set
// on a shader of either sort.
struct ShaderObj : Shape {
  using Shape::Shape;
  // Zeros until MakeShader sets the identity, which PlanSubObjects treats as nothing to write.
  TQ3Matrix3x3 uvTransform{};
  TQ3ShaderUVBoundary uBoundary = kQ3ShaderUVBoundaryWrap, vBoundary = kQ3ShaderUVBoundaryWrap;
  // Empty when the shader has no texture, which is allowed: Q3TextureShader_New and
  // Q3TextureShader_SetTexture both accept null.
  Ref texture;

  Ref Clone() const override {
    Ref copy(new ShaderObj(cls));
    auto* s = static_cast<ShaderObj*>(copy.get());
    s->CopyShape(*this);
    s->uvTransform = uvTransform;
    s->uBoundary = uBoundary;
    s->vBoundary = vBoundary;
    // The clone gets a duplicate of the texture, not a share in it, unlike
    // Q3TextureShader_SetTexture. Changing the pixmap of one shader's texture then leaves the
    // other shader alone.
    if (texture) s->texture = Duplicate(texture.get());
    return copy;
  }
  // Reports the objects this one holds. An empty texture is skipped, so visit is not called with
  // null. A new Ref member must be added here as well as to Clone.
  void ForEachHeld(const std::function<void(TQ3Object)>& visit) const override {
    if (texture) visit(texture.get());
  }
  // An illumination shader puts its class type, for instance kQ3IlluminationTypePhong, into the
  // current styles. A texture shader hands itself to the pass; the cast is needed because Submit
  // is const and the pass takes a plain pointer. Other shader classes change nothing.
  void Submit(Pass& pass) const override {
    if (IsType(kQ3ShaderTypeIllumination))
      pass.State().styles.illumination = cls->type;
    else if (IsType(kQ3SurfaceShaderTypeTexture))
      pass.SubmitSurfaceShader(const_cast<ShaderObj*>(this));
  }
  // Writes just what differs from the state MakeShader sets up, since a reader that finds no part
  // keeps those same defaults. The order is boundaries, UV transform, texture, then what Shape
  // adds.
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    // Both boundaries share one part, so if either is not Wrap both are written: u Wrap with v
    // Clamp gives Wrap, Clamp.
    if (uBoundary != kQ3ShaderUVBoundaryWrap || vBoundary != kQ3ShaderUVBoundaryWrap) {
      // The planned step carries copies of the values, so it does not reach back into this object
      // when it runs.
      TQ3Uns32 u = uBoundary, v = vBoundary;
      plan.Add([u, v](WriteContext& c) {
        c.WritePart(kShaderDataPart, [u, v](Writer& w) {
          w.Enum(u, kBoundaryNames);
          w.Enum(v, kBoundaryNames);
        });
      });
    }
    if (!IsIdentity(uvTransform)) {
      TQ3Matrix3x3 m = uvTransform;
      plan.Add([m](WriteContext& c) { c.WritePart(kShaderUVTransformPart, [m](Writer& w) { w.Matrix3x3(m); }); });
    }
    plan.AddObject(texture.get());
    Shape::PlanSubObjects(ctx, plan);
  }
  // Takes the two parts that PlanSubObjects writes and answers false for an entry of another
  // class, to say it was not used here.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type == kShaderDataPart) {
      ctx.WithData(e, [&] {
        // A number other than 0 becomes Clamp, so the boundary always ends as one of the two enum
        // members and needs no range check. The u value must be read before v, as they were
        // written.
        uBoundary = ctx.r().Enum(kBoundaryNames) ? kQ3ShaderUVBoundaryClamp : kQ3ShaderUVBoundaryWrap;
        vBoundary = ctx.r().Enum(kBoundaryNames) ? kQ3ShaderUVBoundaryClamp : kQ3ShaderUVBoundaryWrap;
      });
      return true;
    }
    if (e.cls->type == kShaderUVTransformPart) {
      uvTransform = ctx.WithData(e, [&] { return ctx.r().Matrix3x3(); });
      return true;
    }
    return false;
  }
  // A texture is accepted by the texture shader alone; a second one replaces the first. Other
  // children, and textures under other shader classes, go on to Shape.
  bool Attach(ReadContext& ctx, Ref child) override {
    if (cls->type == kQ3SurfaceShaderTypeTexture && child->IsType(kQ3SharedTypeTexture)) {
      texture = std::move(child);
      return true;
    }
    return Shape::Attach(ctx, std::move(child));
  }
};

// Without the identity the zero matrix would send every UV to the same spot, and PlanSubObjects
// would write it out as a changed transform.
OpaqueTQ3Object* MakeShader(ClassInfo* c) {
  auto* s = new ShaderObj(c);
  Q3Matrix3x3_SetIdentity(&s->uvTransform);
  return s;
}

// The shader's own entry holds no data. Its settings come from the parts and the texture below it,
// through ReadPart and Attach.
Ref ReadShader(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  return ReadDatalessObject(ctx, cls, entry, "no memory for a shader");
}

// Built on the plain object base and not on Shape, so it has no Submit of its own here: a texture
// reaches a pass through the shader that holds it. For the same reason Clone uses CopyBase and not
// CopyShape.
struct TextureObj : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  Pixmap pixmap;
  Ref Clone() const override {
    Ref copy(new TextureObj(cls));
    auto* t = static_cast<TextureObj*>(copy.get());
    t->CopyBase(*this);
    // The pixmap is copied by an explicit call, so the copy does not depend on plain assignment of
    // a Pixmap.
    t->pixmap = pixmap.Copy();
    return copy;
  }
  void WriteData(WriteContext& ctx) const override { pixmap.Write(ctx.w()); }
};

OpaqueTQ3Object* MakeTexture(ClassInfo* c) { return new TextureObj(c); }

// Unlike a shader, a texture has data in its own entry: the pixmap reads itself from it, in the
// layout Pixmap::Write gives in WriteData.
Ref ReadTexture(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a shader");
  auto* t = static_cast<TextureObj*>(object.get());
  ctx.WithData(entry, [&] { t->pixmap.Read(ctx.r()); });
  ctx.ReadSubObjects(t, entry);
  return object;
}

// ---------------------------------------------------------------------------
// Cameras.
constexpr TQ3ObjectType kPlacementPart = Q3FourCC("cmpl");
// As with the shader parts, each camera tag appears in PlanSubObjects, ReadPart and
// RegisterSceneClasses.
constexpr TQ3ObjectType kRangePart = Q3FourCC("cmrg");
constexpr TQ3ObjectType kViewPortPart = Q3FourCC("cmvp");

// One struct for the three camera kinds. What they share is in data; what differs is in params,
// whose meaning depends on cls->type. The order of params is both the file order and the order of
// the floats in the public records, which NewCamera, GetCamera and SetCamera copy as raw bytes.
struct CameraObj : Shape {
  using Shape::Shape;
  // Stands at z = 1 looking at the origin with y up, seeing from 0.1 to 100. The view port starts
  // at its top left corner (-1, 1) and is 2 by 2, which is the whole square, so ViewToFrustum
  // leaves the picture unscaled.
  TQ3CameraData data{{{0, 0, 1}, {0, 0, 0}, {0, 1, 0}}, {0.1f, 100.0f}, {{-1, 1}, 2, 2}};
  float params[5] = {1, 1, 1, 0, 0};  // view plane: plane, half width, half height, centre x, y;
                                      // orthographic: left, top, right, bottom; view angle: fov, aspect

  int ParamCount() const {
    // Sets how many floats a camera has in a file. The numbers must agree with the static_asserts
    // on the public records further down. An object of the base camera class falls into the last
    // case and counts 2.
    return cls->type == kQ3CameraTypeViewPlane ? 5 : cls->type == kQ3CameraTypeOrthographic ? 4 : 2;
  }
  Ref Clone() const override {
    Ref copy(new CameraObj(cls));
    auto* c = static_cast<CameraObj*>(copy.get());
    c->CopyShape(*this);
    c->data = data;
    // Copies the whole array, whatever the kind; the unused tail does no harm.
    std::memcpy(c->params, params, sizeof params);
    return copy;
  }
  // Just the kind's own numbers go in the entry's data, for instance four for an orthographic
  // camera. Placement, range and view port follow as parts.
  void WriteData(WriteContext& ctx) const override { ctx.w().Floats(params, size_t(ParamCount())); }
  // Writes all three parts each time, even when they hold the defaults, unlike the shader, which
  // leaves defaults out.
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    // One copy of the camera data, which each step below captures by value for when it runs later.
    TQ3CameraData d = data;
    plan.Add([d](WriteContext& c) {
      c.WritePart(kPlacementPart, [d](Writer& w) {
        w.Point3D(d.placement.cameraLocation);
        w.Point3D(d.placement.pointOfInterest);
        w.Vector3D(d.placement.upVector);
      });
    });
    plan.Add([d](WriteContext& c) {
      c.WritePart(kRangePart, [d](Writer& w) {
        w.F32(d.range.hither);
        w.F32(d.range.yon);
      });
    });
    plan.Add([d](WriteContext& c) {
      c.WritePart(kViewPortPart, [d](Writer& w) {
        w.Point2D(d.viewPort.origin);
        w.F32(d.viewPort.width);
        w.F32(d.viewPort.height);
      });
    });
    Shape::PlanSubObjects(ctx, plan);
  }
  // Each part fills its own piece of data, so the parts may come in any order and a missing one
  // leaves the default in place. Inside a part every field is a statement of its own, which keeps
  // the reads in the order they were written.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    Reader& r = ctx.r();
    switch (e.cls->type) {
      case kPlacementPart:
        ctx.WithData(e, [&] {
          data.placement.cameraLocation = r.Point3D();
          data.placement.pointOfInterest = r.Point3D();
          data.placement.upVector = r.Vector3D();
        });
        return true;
      case kRangePart:
        ctx.WithData(e, [&] {
          data.range.hither = r.F32();
          data.range.yon = r.F32();
        });
        return true;
      case kViewPortPart:
        ctx.WithData(e, [&] {
          data.viewPort.origin = r.Point2D();
          data.viewPort.width = r.F32();
          data.viewPort.height = r.F32();
        });
        return true;
      default:
        return false;
    }
  }
};

// Sets params to fit the kind. The member defaults already suit the view plane camera: plane at 1,
// half sizes of 1, centre at 0, 0.
OpaqueTQ3Object* MakeCamera(ClassInfo* c) {
  auto* cam = new CameraObj(c);
  if (c->type == kQ3CameraTypeOrthographic) {
    // Left, top, right, bottom: a 2 by 2 area around the axis. The shared default would give left
    // 1 and right 1, an area with no width.
    float p[4] = {-1, 1, 1, -1};
    std::memcpy(cam->params, p, sizeof p);
  } else if (c->type == kQ3CameraTypeViewAngleAspect) {
    // A field of view of 1 radian, since ViewToFrustum passes half of it to std::tan, and an
    // aspect of 1.
    cam->params[0] = 1.0f;
    cam->params[1] = 1.0f;
  }
  return cam;
}

// The class decides how many floats are read, the same count that WriteData uses. The parts are
// read afterwards, with the sub-objects.
Ref ReadCamera(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a camera");
  auto* c = static_cast<CameraObj*>(object.get());
  ctx.WithData(entry, [&] { ctx.r().Floats(c->params, size_t(c->ParamCount())); });
  ctx.ReadSubObjects(c, entry);
  return object;
}

// ---------------------------------------------------------------------------
// Lights.
constexpr TQ3ObjectType kLightDataPart = Q3FourCC("lgdt");
// InverseDistanceSquared is 2, the limit that ReadLight and ValidEnums check against.
const EnumName kAttenuationNames[] = {
    {"None", 0}, {"InverseDistance", 1}, {"InverseDistanceSquared", 2}, {nullptr, 0}};
// Four names, so the highest value is 3, not 2 as in the other tables.
const EnumName kFallOffNames[] = {{"None", 0}, {"Linear", 1}, {"Exponential", 2}, {"Cosine", 3}, {nullptr, 0}};

// One struct for the four light kinds. An ambient light uses light alone, a directional one adds
// direction and shadows, a point light adds location, attenuation and shadows, and a spot light
// uses every field. Fields a kind does not use stay at their defaults.
struct LightObj : Shape {
  using Shape::Shape;
  TQ3LightData light{kQ3True, 1.0f, {1, 1, 1}};
  TQ3Boolean castsShadows = kQ3False;
  TQ3AttenuationType attenuation = kQ3AttenuationTypeNone;
  TQ3Point3D location{0, 0, 0};
  // Points down the negative z axis, so a light that is never given a direction still has one of
  // length 1.
  TQ3Vector3D direction{0, 0, -1};
  float hotAngle = 0, outerAngle = 0;
  TQ3FallOffType fallOff = kQ3FallOffTypeNone;

  Ref Clone() const override {
    Ref copy(new LightObj(cls));
    auto* l = static_cast<LightObj*>(copy.get());
    l->CopyShape(*this);
    l->light = light;
    l->castsShadows = castsShadows;
    l->attenuation = attenuation;
    l->location = location;
    l->direction = direction;
    l->hotAngle = hotAngle;
    l->outerAngle = outerAngle;
    l->fallOff = fallOff;
    return copy;
  }
  // Each kind has its own order, and ReadLight must follow it. Note that a point light writes its
  // attenuation before the shadow flag and a spot light after it. An ambient light has no data
  // here, just the light data part.
  void WriteData(WriteContext& ctx) const override {
    Writer& w = ctx.w();
    switch (cls->type) {
      case kQ3LightTypeDirectional:
        w.Vector3D(direction);
        w.Boolean(castsShadows == kQ3True);
        break;
      case kQ3LightTypePoint:
        w.Point3D(location);
        w.Enum(attenuation, kAttenuationNames);
        w.Boolean(castsShadows == kQ3True);
        break;
      case kQ3LightTypeSpot:
        w.Point3D(location);
        w.Vector3D(direction);
        w.Boolean(castsShadows == kQ3True);
        w.Enum(attenuation, kAttenuationNames);
        w.F32(hotAngle);
        w.F32(outerAngle);
        w.Enum(fallOff, kFallOffNames);
        break;
      default:
        break;
    }
  }
  // On or off, brightness and colour go in a part that every kind writes, so the entry's own data
  // holds just what is particular to the kind.
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    TQ3LightData d = light;
    plan.Add([d](WriteContext& c) {
      c.WritePart(kLightDataPart, [d](Writer& w) {
        w.Boolean(d.isOn == kQ3True);
        w.F32(d.brightness);
        w.ColorRGB(d.color);
      });
    });
    Shape::PlanSubObjects(ctx, plan);
  }
  // Takes the light data part and refuses the rest. A light with no such part stays as LightObj
  // starts it: on, white, at brightness 1.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type != kLightDataPart) return false;
    ctx.WithData(e, [&] {
      Reader& r = ctx.r();
      light.isOn = r.Boolean();
      light.brightness = r.F32();
      light.color = r.ColorRGB();
    });
    return true;
  }
};

OpaqueTQ3Object* MakeLight(ClassInfo* c) { return new LightObj(c); }

// Reads the fields in the order WriteData gives for the kind, then the sub-objects, among them the
// light data part.
Ref ReadLight(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  Ref object = NewInstance(cls);
  if (!object) FailRead(kQ3ErrorOutOfMemory, "no memory for a light");
  auto* l = static_cast<LightObj*>(object.get());
  ctx.WithData(entry, [&] {
    Reader& r = ctx.r();
    // Shared by the point and spot cases, so both refuse an unknown attenuation in the same way
    // before the cast.
    auto attenuation = [&] {
      TQ3Uns32 a = r.Enum(kAttenuationNames);
      if (a > 2) FailRead(kQ3ErrorInvalidData, "a light has an unknown attenuation");
      return TQ3AttenuationType(a);
    };
    switch (cls->type) {
      case kQ3LightTypeDirectional:
        l->direction = r.Vector3D();
        l->castsShadows = r.Boolean();
        break;
      case kQ3LightTypePoint:
        l->location = r.Point3D();
        l->attenuation = attenuation();
        l->castsShadows = r.Boolean();
        break;
      // The braces give f a scope of its own; without them the jump to default would cross its
      // initialisation, which C++ does not allow.
      case kQ3LightTypeSpot: {
        l->location = r.Point3D();
        l->direction = r.Vector3D();
        l->castsShadows = r.Boolean();
        l->attenuation = attenuation();
        l->hotAngle = r.F32();
        l->outerAngle = r.F32();
        TQ3Uns32 f = r.Enum(kFallOffNames);
        // The limit is 3 because fall-off has a fourth name, Cosine.
        if (f > 3) FailRead(kQ3ErrorInvalidData, "a spot light has an unknown fall-off");
        l->fallOff = TQ3FallOffType(f);
        break;
      }
      default:
        break;
    }
  });
  ctx.ReadSubObjects(l, entry);
  return object;
}

// ---------------------------------------------------------------------------
// View hints.
constexpr TQ3ObjectType kDimensionsPart = Q3FourCC("imdm");

// Holds the objects needed to set up a view, plus an image size. The size counts just while
// dimensionsState is true: that flag decides whether it goes into a file, and reading it from a
// file turns the flag on.
struct ViewHintsObj : OpaqueTQ3Object {
  using OpaqueTQ3Object::OpaqueTQ3Object;
  // Each of the four may be empty; Clone and ForEachHeld test for that.
  Ref renderer, camera, lightGroup, attributeSet;
  TQ3Boolean dimensionsState = kQ3False;
  TQ3Uns32 width = 0, height = 0;

  Ref Clone() const override {
    Ref copy(new ViewHintsObj(cls));
    auto* v = static_cast<ViewHintsObj*>(copy.get());
    v->CopyBase(*this);
    // Keeps an empty member empty and duplicates a held one, so that the copy's camera or lights
    // can be changed without touching those of the original.
    auto dup = [](const Ref& r) { return r ? Duplicate(r.get()) : Ref(); };
    v->renderer = dup(renderer);
    v->camera = dup(camera);
    v->lightGroup = dup(lightGroup);
    v->attributeSet = dup(attributeSet);
    v->dimensionsState = dimensionsState;
    v->width = width;
    v->height = height;
    return copy;
  }
  // Lists the members by pointer, so no Ref is copied, and passes over the empty ones.
  void ForEachHeld(const std::function<void(TQ3Object)>& visit) const override {
    for (const Ref* r : {&renderer, &camera, &lightGroup, &attributeSet})
      if (*r) visit(r->get());
  }
  // Puts the held objects first and the size last. The objects carry no label saying which member
  // they came from; Attach sorts them out again by class.
  void PlanSubObjects(WriteContext& ctx, WritePlan& plan) const override {
    plan.AddObject(renderer.get());
    plan.AddObject(camera.get());
    plan.AddObject(lightGroup.get());
    plan.AddObject(attributeSet.get());
    // A size that was set while the flag is off is not saved. A part in the file therefore means
    // that the size is valid, which is how ReadPart takes it.
    if (dimensionsState == kQ3True) {
      TQ3Uns32 w = width, h = height;
      plan.Add([w, h](WriteContext& c) {
        c.WritePart(kDimensionsPart, [w, h](Writer& out) {
          out.U32(w);
          out.U32(h);
        });
      });
    }
    OpaqueTQ3Object::PlanSubObjects(ctx, plan);
  }
  // The size is stored before the flag goes up. There is no flag in the file; the presence of the
  // part is the flag.
  bool ReadPart(ReadContext& ctx, const Entry& e) override {
    if (e.cls->type != kDimensionsPart) return false;
    ctx.WithData(e, [&] {
      width = ctx.r().U32();
      height = ctx.r().U32();
    });
    dimensionsState = kQ3True;
    return true;
  }
  // Sorts a child into its member by class. The tests are against base classes, so a view angle
  // camera and an orthographic one both land in camera. A later child of the same sort replaces
  // the earlier one, and a child of another class is answered with false.
  bool Attach(ReadContext&, Ref child) override {
    if (child->IsType(kQ3ShapeTypeCamera))
      camera = std::move(child);
    else if (child->IsType(kQ3GroupTypeLight))
      lightGroup = std::move(child);
    else if (child->IsType(kQ3SetTypeAttribute))
      attributeSet = std::move(child);
    else if (child->IsType(kQ3SharedTypeRenderer))
      renderer = std::move(child);
    else
      return false;
    return true;
  }
};

OpaqueTQ3Object* MakeViewHints(ClassInfo* c) { return new ViewHintsObj(c); }

// The entry itself is empty; the held objects arrive through Attach and the size through ReadPart.
Ref ReadViewHints(ReadContext& ctx, ClassInfo* cls, const Entry& entry) {
  return ReadDatalessObject(ctx, cls, entry, "no memory for view hints");
}

}  // namespace

// Registers the classes, each parent ahead of the classes under it. The names are those used in
// files, so changing one stops files that use it from being understood. A base class such as
// Transform gets a maker but no reader.
void RegisterSceneClasses() {
  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeTransform, "Transform", MakeTransform, nullptr, true);
  AddClass(kQ3ShapeTypeTransform, kQ3TransformTypeMatrix, "Matrix", MakeTransform, ReadTransform, true);
  AddClass(kQ3ShapeTypeTransform, kQ3TransformTypeTranslate, "Translate", MakeTransform, ReadTransform, true);
  AddClass(kQ3ShapeTypeTransform, kQ3TransformTypeScale, "Scale", MakeTransform, ReadTransform, true);
  AddClass(kQ3ShapeTypeTransform, kQ3TransformTypeRotate, "Rotate", MakeTransform, ReadTransform, true);

  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeStyle, "Style", MakeStyle, nullptr, true);
  AddClass(kQ3ShapeTypeStyle, kQ3StyleTypeBackfacing, "Backfacing", MakeStyle, ReadStyle, true);
  AddClass(kQ3ShapeTypeStyle, kQ3StyleTypeInterpolation, "Interpolation", MakeStyle, ReadStyle, true);
  AddClass(kQ3ShapeTypeStyle, kQ3StyleTypeFill, "Fill", MakeStyle, ReadStyle, true);
  AddClass(kQ3ShapeTypeStyle, kQ3StyleTypeSubdivision, "Subdivision", MakeStyle, ReadStyle, true);

  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeShader, "Shader", MakeShader, nullptr, true);
  // A level of its own between Shader and the three illumination classes. ShaderObj::Submit tests
  // for this type, and Q3Shader_GetType answers with it.
  AddClass(kQ3ShapeTypeShader, kQ3ShaderTypeIllumination, "IlluminationShader", MakeShader, nullptr, true);
  AddClass(kQ3ShaderTypeIllumination, kQ3IlluminationTypePhong, "PhongIllumination", MakeShader, ReadShader, true);
  AddClass(kQ3ShaderTypeIllumination, kQ3IlluminationTypeLambert, "LambertIllumination", MakeShader, ReadShader,
           true);
  AddClass(kQ3ShaderTypeIllumination, kQ3IlluminationTypeNULL, "NULLIllumination", MakeShader, ReadShader, true);
  AddClass(kQ3ShapeTypeShader, kQ3ShaderTypeSurface, "Surface", MakeShader, nullptr, true);
  AddClass(kQ3ShaderTypeSurface, kQ3SurfaceShaderTypeTexture, "TextureShader", MakeShader, ReadShader, true);
  // Parts get a tag and a name but no maker: they do not become objects, and their owner's
  // ReadPart takes them in.
  AddPartClass(kShaderDataPart, "ShaderData");
  AddPartClass(kShaderUVTransformPart, "ShaderUVTransform");

  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeTexture, "Texture", MakeTexture, nullptr, false);
  // The base Texture class has no reader, so a texture in a file has to be a pixmap texture.
  AddClass(kQ3SharedTypeTexture, kQ3TextureTypePixmap, "PixmapTexture", MakeTexture, ReadTexture, false);

  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeCamera, "Camera", MakeCamera, nullptr, false);
  AddClass(kQ3ShapeTypeCamera, kQ3CameraTypeViewPlane, "ViewPlaneCamera", MakeCamera, ReadCamera, false);
  AddClass(kQ3ShapeTypeCamera, kQ3CameraTypeOrthographic, "OrthographicCamera", MakeCamera, ReadCamera, false);
  AddClass(kQ3ShapeTypeCamera, kQ3CameraTypeViewAngleAspect, "ViewAngleAspectCamera", MakeCamera, ReadCamera,
           false);
  AddPartClass(kPlacementPart, "CameraPlacement");
  AddPartClass(kRangePart, "CameraRange");
  AddPartClass(kViewPortPart, "CameraViewPort");

  AddClass(kQ3SharedTypeShape, kQ3ShapeTypeLight, "Light", MakeLight, nullptr, false);
  AddClass(kQ3ShapeTypeLight, kQ3LightTypeAmbient, "AmbientLight", MakeLight, ReadLight, false);
  AddClass(kQ3ShapeTypeLight, kQ3LightTypeDirectional, "DirectionalLight", MakeLight, ReadLight, false);
  AddClass(kQ3ShapeTypeLight, kQ3LightTypePoint, "PointLight", MakeLight, ReadLight, false);
  AddClass(kQ3ShapeTypeLight, kQ3LightTypeSpot, "SpotLight", MakeLight, ReadLight, false);
  AddPartClass(kLightDataPart, "LightData");

  // View hints have no kinds below them, so this one class has both the maker and the reader.
  AddClass(kQ3ObjectTypeShared, kQ3SharedTypeViewHints, "ViewHints", MakeViewHints, ReadViewHints, false);
  AddPartClass(kDimensionsPart, "ImageDimensions");

  // The renderer and draw context classes are registered from here too, so one call to this
  // function covers them. View hints in a file may hold a renderer, which needs its class to be
  // known.
  RegisterRendererClasses();
  RegisterDrawContextClasses();
}

}  // namespace q3d

using namespace q3d;

// ---------------------------------------------------------------------------
// Transforms.
template <class T>
static T* Obj(TQ3Object o, TQ3ObjectType type) {
  // The type must be one whose objects are made as T, such as kQ3ShapeTypeCamera with CameraObj;
  // the template cannot check that pairing itself. Callers treat a null result as a failed check
  // and return without touching their output.
  return As<T>(o, type);
}

// Makes a transform and copies the caller's value into the field its class uses. The size must be
// that of the field chosen for the type, since the bytes are copied without a further check; each
// caller passes the sizeof of its own typed pointer.
static TQ3TransformObject NewTransform(TQ3ObjectType type, const void* value, size_t size) {
  if (!CheckPointer(value)) return nullptr;
  Ref object = NewObject(type);
  if (!object) return nullptr;
  auto* t = static_cast<TransformObj*>(object.get());
  // Translate and scale both end up at vector.
  void* dst = type == kQ3TransformTypeMatrix   ? static_cast<void*>(&t->matrix)
              : type == kQ3TransformTypeRotate ? static_cast<void*>(&t->rotate)
                                               : static_cast<void*>(&t->vector);
  std::memcpy(dst, value, size);
  // Hands the object over to the caller. On the early returns the Ref still owns what was made, so
  // nothing is left behind.
  return object.release();
}

TQ3ObjectType Q3Transform_GetType(TQ3TransformObject transform) {
  if (!Check(transform, kQ3ShapeTypeTransform)) return kQ3ObjectTypeInvalid;
  // Looks up the class just under Transform on the object's own line, so a rotation answers
  // kQ3TransformTypeRotate. An object of the base class has none below and answers invalid.
  const ClassInfo* below = transform->cls->Below(kQ3ShapeTypeTransform);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

// Works for each kind of transform, as the matrix is worked out from the fields.
// Q3MatrixTransform_Get, by contrast, accepts matrix transforms alone and returns the stored
// matrix.
TQ3Status Q3Transform_GetMatrix(TQ3TransformObject transform, TQ3Matrix4x4* matrix) {
  auto* t = Obj<TransformObj>(transform, kQ3ShapeTypeTransform);
  if (!t || !CheckPointer(matrix)) return kQ3Failure;
  *matrix = t->Matrix();
  return kQ3Success;
}

TQ3TransformObject Q3MatrixTransform_New(const TQ3Matrix4x4* matrix) {
  // sizeof does not read through the pointer, so a null matrix still reaches the check in
  // NewTransform.
  return NewTransform(kQ3TransformTypeMatrix, matrix, sizeof *matrix);
}
TQ3Status Q3MatrixTransform_Get(TQ3TransformObject transform, TQ3Matrix4x4* matrix) {
  auto* t = Obj<TransformObj>(transform, kQ3TransformTypeMatrix);
  if (!t || !CheckPointer(matrix)) return kQ3Failure;
  *matrix = t->matrix;
  return kQ3Success;
}
TQ3Status Q3MatrixTransform_Set(TQ3TransformObject transform, const TQ3Matrix4x4* matrix) {
  auto* t = Obj<TransformObj>(transform, kQ3TransformTypeMatrix);
  if (!t || !CheckPointer(matrix)) return kQ3Failure;
  t->matrix = *matrix;
  return kQ3Success;
}

TQ3TransformObject Q3TranslateTransform_New(const TQ3Vector3D* translate) {
  return NewTransform(kQ3TransformTypeTranslate, translate, sizeof *translate);
}
TQ3Status Q3TranslateTransform_Get(TQ3TransformObject translate, TQ3Vector3D* vector3D) {
  // The exact class matters here: a scale keeps its factors in the same vector field, and this
  // test stops them from being returned as an offset.
  auto* t = Obj<TransformObj>(translate, kQ3TransformTypeTranslate);
  if (!t || !CheckPointer(vector3D)) return kQ3Failure;
  *vector3D = t->vector;
  return kQ3Success;
}
TQ3Status Q3TranslateTransform_Set(TQ3TransformObject translate, const TQ3Vector3D* translate3D) {
  auto* t = Obj<TransformObj>(translate, kQ3TransformTypeTranslate);
  if (!t || !CheckPointer(translate3D)) return kQ3Failure;
  t->vector = *translate3D;
  return kQ3Success;
}

TQ3TransformObject Q3ScaleTransform_New(const TQ3Vector3D* scale) {
  return NewTransform(kQ3TransformTypeScale, scale, sizeof *scale);
}
TQ3Status Q3ScaleTransform_Get(TQ3TransformObject transform, TQ3Vector3D* scale) {
  // Asks for the scale class and so turns a translation away, though both use vector.
  auto* t = Obj<TransformObj>(transform, kQ3TransformTypeScale);
  if (!t || !CheckPointer(scale)) return kQ3Failure;
  *scale = t->vector;
  return kQ3Success;
}
TQ3Status Q3ScaleTransform_Set(TQ3TransformObject transform, const TQ3Vector3D* scale) {
  auto* t = Obj<TransformObj>(transform, kQ3TransformTypeScale);
  if (!t || !CheckPointer(scale)) return kQ3Failure;
  t->vector = *scale;
  return kQ3Success;
}

TQ3TransformObject Q3RotateTransform_New(const TQ3RotateTransformData* data) {
  // A null pointer skips this test on purpose and is refused by CheckPointer in NewTransform. An
  // axis past z must be stopped here, because TransformObj::Matrix would treat it as z.
  if (data && data->axis > kQ3AxisZ) {
    PostError(kQ3ErrorParameterOutOfRange);
    return nullptr;
  }
  return NewTransform(kQ3TransformTypeRotate, data, sizeof *data);
}
TQ3Status Q3RotateTransform_GetData(TQ3TransformObject transform, TQ3RotateTransformData* data) {
  auto* t = Obj<TransformObj>(transform, kQ3TransformTypeRotate);
  if (!t || !CheckPointer(data)) return kQ3Failure;
  *data = t->rotate;
  return kQ3Success;
}
TQ3Status Q3RotateTransform_SetData(TQ3TransformObject transform, const TQ3RotateTransformData* data) {
  auto* t = Obj<TransformObj>(transform, kQ3TransformTypeRotate);
  if (!t || !CheckPointer(data)) return kQ3Failure;
  // Checked before the assignment, so a refused axis leaves the old rotation whole.
  if (data->axis > kQ3AxisZ) {
    PostError(kQ3ErrorParameterOutOfRange);
    return kQ3Failure;
  }
  t->rotate = *data;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Styles.
static TQ3StyleObject NewStyle(TQ3ObjectType type, TQ3Uns32 value) {
  // Backfacing, interpolation and fill each end at 2, so one limit covers the three. The enum
  // arrives as an unsigned number, so a negative value turns into a large one and is refused as
  // well.
  if (value > 2) {
    PostError(kQ3ErrorParameterOutOfRange);
    return nullptr;
  }
  Ref object = NewObject(type);
  if (!object) return nullptr;
  static_cast<StyleObj*>(object.get())->value = value;
  return object.release();
}

// Shared by the three plain styles. The type keeps a fill style from being read as a backfacing
// style, which would otherwise give a number with the wrong meaning.
static TQ3Status GetStyle(TQ3StyleObject style, TQ3ObjectType type, TQ3Uns32* value) {
  auto* s = Obj<StyleObj>(style, type);
  if (!s || !CheckPointer(value)) return kQ3Failure;
  *value = s->value;
  return kQ3Success;
}

static TQ3Status SetStyle(TQ3StyleObject style, TQ3ObjectType type, TQ3Uns32 value) {
  auto* s = Obj<StyleObj>(style, type);
  if (!s) return kQ3Failure;
  // The same limit as in NewStyle. The value is tested before it is stored, so a failed call
  // leaves the style as it was.
  if (value > 2) {
    PostError(kQ3ErrorParameterOutOfRange);
    return kQ3Failure;
  }
  s->value = value;
  return kQ3Success;
}

TQ3ObjectType Q3Style_GetType(TQ3StyleObject style) {
  if (!Check(style, kQ3ShapeTypeStyle)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = style->cls->Below(kQ3ShapeTypeStyle);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3StyleObject Q3BackfacingStyle_New(TQ3BackfacingStyle s) { return NewStyle(kQ3StyleTypeBackfacing, s); }
TQ3Status Q3BackfacingStyle_Get(TQ3StyleObject o, TQ3BackfacingStyle* s) {
  // GetStyle writes a full TQ3Uns32 through this pointer, so the cast needs the enum to be 32 bits
  // wide. The interpolation and fill getters rest on the same rule.
  return GetStyle(o, kQ3StyleTypeBackfacing, reinterpret_cast<TQ3Uns32*>(s));
}
TQ3Status Q3BackfacingStyle_Set(TQ3StyleObject o, TQ3BackfacingStyle s) {
  return SetStyle(o, kQ3StyleTypeBackfacing, s);
}
TQ3StyleObject Q3InterpolationStyle_New(TQ3InterpolationStyle s) { return NewStyle(kQ3StyleTypeInterpolation, s); }
TQ3Status Q3InterpolationStyle_Get(TQ3StyleObject o, TQ3InterpolationStyle* s) {
  return GetStyle(o, kQ3StyleTypeInterpolation, reinterpret_cast<TQ3Uns32*>(s));
}
TQ3Status Q3InterpolationStyle_Set(TQ3StyleObject o, TQ3InterpolationStyle s) {
  return SetStyle(o, kQ3StyleTypeInterpolation, s);
}
TQ3StyleObject Q3FillStyle_New(TQ3FillStyle s) { return NewStyle(kQ3StyleTypeFill, s); }
TQ3Status Q3FillStyle_Get(TQ3StyleObject o, TQ3FillStyle* s) {
  return GetStyle(o, kQ3StyleTypeFill, reinterpret_cast<TQ3Uns32*>(s));
}
TQ3Status Q3FillStyle_Set(TQ3StyleObject o, TQ3FillStyle s) { return SetStyle(o, kQ3StyleTypeFill, s); }

// Does not go through NewStyle, because a subdivision style keeps its settings in subdivision and
// not in value. The method is checked; c1 and c2 are taken as given.
TQ3StyleObject Q3SubdivisionStyle_New(const TQ3SubdivisionStyleData* data) {
  if (!CheckPointer(data)) return nullptr;
  if (data->method > kQ3SubdivisionMethodScreenSpace) {
    PostError(kQ3ErrorParameterOutOfRange);
    return nullptr;
  }
  Ref object = NewObject(kQ3StyleTypeSubdivision);
  if (!object) return nullptr;
  static_cast<StyleObj*>(object.get())->subdivision = *data;
  return object.release();
}
TQ3Status Q3SubdivisionStyle_GetData(TQ3StyleObject subdiv, TQ3SubdivisionStyleData* data) {
  auto* s = Obj<StyleObj>(subdiv, kQ3StyleTypeSubdivision);
  if (!s || !CheckPointer(data)) return kQ3Failure;
  *data = s->subdivision;
  return kQ3Success;
}
TQ3Status Q3SubdivisionStyle_SetData(TQ3StyleObject subdiv, const TQ3SubdivisionStyleData* data) {
  auto* s = Obj<StyleObj>(subdiv, kQ3StyleTypeSubdivision);
  if (!s || !CheckPointer(data)) return kQ3Failure;
  // Tested before the copy, so that method, c1 and c2 change together or not at all.
  if (data->method > kQ3SubdivisionMethodScreenSpace) {
    PostError(kQ3ErrorParameterOutOfRange);
    return kQ3Failure;
  }
  s->subdivision = *data;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Shaders.
TQ3ObjectType Q3Shader_GetType(TQ3ShaderObject shader) {
  if (!Check(shader, kQ3ShapeTypeShader)) return kQ3ObjectTypeInvalid;
  // Gives the family and not the exact class: a Phong shader answers kQ3ShaderTypeIllumination and
  // a texture shader kQ3ShaderTypeSurface. Q3IlluminationShader_GetType and
  // Q3SurfaceShader_GetType give the finer answer.
  const ClassInfo* below = shader->cls->Below(kQ3ShapeTypeShader);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3Shader_GetUVTransform(TQ3ShaderObject shader, TQ3Matrix3x3* uvTransform) {
  auto* s = Obj<ShaderObj>(shader, kQ3ShapeTypeShader);
  if (!s || !CheckPointer(uvTransform)) return kQ3Failure;
  *uvTransform = s->uvTransform;
  return kQ3Success;
}
// Accepted for each class of shader. Setting the identity again also takes the UV transform part
// out of the next file written.
TQ3Status Q3Shader_SetUVTransform(TQ3ShaderObject shader, const TQ3Matrix3x3* uvTransform) {
  auto* s = Obj<ShaderObj>(shader, kQ3ShapeTypeShader);
  if (!s || !CheckPointer(uvTransform)) return kQ3Failure;
  s->uvTransform = *uvTransform;
  return kQ3Success;
}

// The one place where a boundary is checked and stored; u true picks the u direction, false the v
// direction. A value beyond Clamp posts an error and changes nothing.
static TQ3Status SetBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary b, bool u) {
  auto* s = Obj<ShaderObj>(shader, kQ3ShapeTypeShader);
  if (!s) return kQ3Failure;
  if (b > kQ3ShaderUVBoundaryClamp) {
    PostError(kQ3ErrorParameterOutOfRange);
    return kQ3Failure;
  }
  (u ? s->uBoundary : s->vBoundary) = b;
  return kQ3Success;
}

TQ3Status Q3Shader_GetUBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary* uBoundary) {
  auto* s = Obj<ShaderObj>(shader, kQ3ShapeTypeShader);
  if (!s || !CheckPointer(uBoundary)) return kQ3Failure;
  *uBoundary = s->uBoundary;
  return kQ3Success;
}
TQ3Status Q3Shader_SetUBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary uBoundary) {
  return SetBoundary(shader, uBoundary, true);
}
TQ3Status Q3Shader_GetVBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary* vBoundary) {
  auto* s = Obj<ShaderObj>(shader, kQ3ShapeTypeShader);
  if (!s || !CheckPointer(vBoundary)) return kQ3Failure;
  *vBoundary = s->vBoundary;
  return kQ3Success;
}
TQ3Status Q3Shader_SetVBoundary(TQ3ShaderObject shader, TQ3ShaderUVBoundary vBoundary) {
  return SetBoundary(shader, vBoundary, false);
}

TQ3ObjectType Q3IlluminationShader_GetType(TQ3ShaderObject shader) {
  if (!Check(shader, kQ3ShaderTypeIllumination)) return kQ3ObjectTypeInvalid;
  // Answers with the object's own class, such as kQ3IlluminationTypeLambert, without going through
  // Below.
  return shader->cls->type;
}
// An illumination shader takes no settings when made: which of the three classes it has is all
// that its Submit passes on.
TQ3ShaderObject Q3PhongIllumination_New() { return NewObject(kQ3IlluminationTypePhong).release(); }
TQ3ShaderObject Q3LambertIllumination_New() { return NewObject(kQ3IlluminationTypeLambert).release(); }
TQ3ShaderObject Q3NULLIllumination_New() { return NewObject(kQ3IlluminationTypeNULL).release(); }

TQ3ObjectType Q3SurfaceShader_GetType(TQ3SurfaceShaderObject shader) {
  if (!Check(shader, kQ3ShaderTypeSurface)) return kQ3ObjectTypeInvalid;
  return shader->cls->type;
}

TQ3ShaderObject Q3TextureShader_New(TQ3TextureObject texture) {
  // Null is allowed and makes a shader with no texture. An object that is not a texture is turned
  // away before a shader is made.
  if (texture && !Check(texture, kQ3SharedTypeTexture)) return nullptr;
  Ref object = NewObject(kQ3SurfaceShaderTypeTexture);
  if (!object) return nullptr;
  // Shares the caller's texture and does not duplicate it, so a later Q3PixmapTexture_SetPixmap on
  // that texture shows through this shader too.
  static_cast<ShaderObj*>(object.get())->texture = Ref::Share(texture);
  return object.release();
}
// The caller receives a reference of its own, made by Copy and let go by release, while the shader
// keeps the one it has.
TQ3Status Q3TextureShader_GetTexture(TQ3ShaderObject shader, TQ3TextureObject* texture) {
  auto* s = Obj<ShaderObj>(shader, kQ3SurfaceShaderTypeTexture);
  if (!s || !CheckPointer(texture)) return kQ3Failure;
  *texture = s->texture.Copy().release();
  return kQ3Success;
}
TQ3Status Q3TextureShader_SetTexture(TQ3ShaderObject shader, TQ3TextureObject texture) {
  auto* s = Obj<ShaderObj>(shader, kQ3SurfaceShaderTypeTexture);
  // The texture is checked before the old one is replaced, so a wrong object leaves the shader
  // unchanged. A null texture passes and clears it.
  if (!s || (texture && !Check(texture, kQ3SharedTypeTexture))) return kQ3Failure;
  s->texture = Ref::Share(texture);
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Textures.
TQ3ObjectType Q3Texture_GetType(TQ3TextureObject texture) {
  if (!Check(texture, kQ3SharedTypeTexture)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = texture->cls->Below(kQ3SharedTypeTexture);
  return below ? below->type : kQ3ObjectTypeInvalid;
}
TQ3Status Q3Texture_GetWidth(TQ3TextureObject texture, TQ3Uns32* width) {
  auto* t = Obj<TextureObj>(texture, kQ3SharedTypeTexture);
  if (!t || !CheckPointer(width)) return kQ3Failure;
  *width = t->pixmap.width;
  return kQ3Success;
}
TQ3Status Q3Texture_GetHeight(TQ3TextureObject texture, TQ3Uns32* height) {
  auto* t = Obj<TextureObj>(texture, kQ3SharedTypeTexture);
  if (!t || !CheckPointer(height)) return kQ3Failure;
  *height = t->pixmap.height;
  return kQ3Success;
}
TQ3TextureObject Q3PixmapTexture_New(const TQ3StoragePixmap* pixmap) {
  if (!CheckPointer(pixmap)) return nullptr;
  Ref object = NewObject(kQ3TextureTypePixmap);
  // If the pixmap cannot be imported, the Ref drops the new texture on return, and the caller gets
  // null and never a texture without its image.
  if (!object || !static_cast<TextureObj*>(object.get())->pixmap.Import(*pixmap)) return nullptr;
  return object.release();
}
// Asks for the pixmap class, where the width and height calls above accept the texture base class.
TQ3Status Q3PixmapTexture_GetPixmap(TQ3TextureObject texture, TQ3StoragePixmap* pixmap) {
  auto* t = Obj<TextureObj>(texture, kQ3TextureTypePixmap);
  if (!t || !CheckPointer(pixmap)) return kQ3Failure;
  t->pixmap.Export(*pixmap);
  return kQ3Success;
}
TQ3Status Q3PixmapTexture_SetPixmap(TQ3TextureObject texture, const TQ3StoragePixmap* pixmap) {
  auto* t = Obj<TextureObj>(texture, kQ3TextureTypePixmap);
  if (!t || !CheckPointer(pixmap)) return kQ3Failure;
  // Imports into a local pixmap first. If that fails the texture still has its old image; the move
  // happens once the new one is complete.
  Pixmap p;
  if (!p.Import(*pixmap)) return kQ3Failure;
  t->pixmap = std::move(p);
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// Cameras.
static CameraObj* CameraOf(TQ3Object camera, TQ3ObjectType type = kQ3ShapeTypeCamera) {
  return Obj<CameraObj>(camera, type);
}

TQ3ObjectType Q3Camera_GetType(TQ3CameraObject camera) {
  if (!CameraOf(camera)) return kQ3ObjectTypeInvalid;
  const ClassInfo* below = camera->cls->Below(kQ3ShapeTypeCamera);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

// Makes a getter and a setter for one piece of the common camera data. Since placement, range and
// view port are pieces of the same data member, a range set through Q3Camera_SetRange is also what
// Q3Camera_GetData returns. Values are stored as given; ViewToFrustum deals with an empty range or
// view port when it uses them.
#define CAMERA_ACCESS(Name, Type, field)                                   \
  TQ3Status Q3Camera_Get##Name(TQ3CameraObject camera, Type* value) {      \
    CameraObj* c = CameraOf(camera);                                       \
    if (!c || !CheckPointer(value)) return kQ3Failure;                     \
    *value = c->field;                                                     \
    return kQ3Success;                                                     \
  }                                                                        \
  TQ3Status Q3Camera_Set##Name(TQ3CameraObject camera, const Type* value) { \
    CameraObj* c = CameraOf(camera);                                       \
    if (!c || !CheckPointer(value)) return kQ3Failure;                     \
    c->field = *value;                                                     \
    return kQ3Success;                                                     \
  }
// The field argument is pasted in after c->, so it can name a nested member, as the next three
// uses do.
CAMERA_ACCESS(Data, TQ3CameraData, data)
CAMERA_ACCESS(Placement, TQ3CameraPlacement, data.placement)
CAMERA_ACCESS(Range, TQ3CameraRange, data.range)
CAMERA_ACCESS(ViewPort, TQ3CameraViewPort, data.viewPort)
#undef CAMERA_ACCESS

static TQ3Matrix4x4 WorldToView(const TQ3CameraPlacement& p) {
  // The view axes in world space. z runs from the point of interest back to the camera, so the
  // camera looks down its negative z; x points right and y up. For the default camera at (0, 0, 1)
  // looking at the origin, z is (0, 0, 1), x is (1, 0, 0) and y is (0, 1, 0).
  TQ3Vector3D z, x, y;
  Q3Point3D_Subtract(&p.cameraLocation, &p.pointOfInterest, &z);
  Q3Vector3D_Normalize(&z, &z);
  // The up vector need not be at right angles to the view, as the cross product drops its part
  // along z. It must not be parallel to the view, or x would have no length.
  Q3Vector3D_Cross(&p.upVector, &z, &x);
  Q3Vector3D_Normalize(&x, &x);
  // Needs no normalising: z and x are already of length 1 and at right angles.
  Q3Vector3D_Cross(&z, &x, &y);
  const TQ3Point3D& e = p.cameraLocation;
  TQ3Vector3D ev{e.x, e.y, e.z};
  // Points are rows multiplied from the left, so the axes stand in the columns and the offset in
  // the last row. With the default camera the last row is 0, 0, -1, 1, which takes the world
  // origin to z = -1, one unit in front of the camera.
  TQ3Matrix4x4 m{{{x.x, y.x, z.x, 0},
                  {x.y, y.y, z.y, 0},
                  {x.z, y.z, z.z, 0},
                  {-Q3Vector3D_Dot(&ev, &x), -Q3Vector3D_Dot(&ev, &y), -Q3Vector3D_Dot(&ev, &z), 1}}};
  return m;
}

// View to frustum before the view port: the camera's visible area to [-1, 1].
static TQ3Matrix4x4 ViewToFrustum(const CameraObj& c) {
  // Here y is the yon distance, not a coordinate.
  float h = c.data.range.hither, y = c.data.range.yon;
  // Equal hither and yon would divide by zero below; a depth of 1 keeps the matrix finite.
  float depth = y - h != 0 ? y - h : 1;
  TQ3Matrix4x4 m;
  Q3Matrix4x4_SetIdentity(&m);
  // No perspective: x from left to right becomes -1 to 1, and y from bottom to top likewise. Depth
  // runs from 0 at hither to -1 at yon: z = -hither gives (-h + h) / depth = 0, and z = -yon gives
  // (h - y) / depth = -1.
  if (c.cls->type == kQ3CameraTypeOrthographic) {
    float l = c.params[0], t = c.params[1], r = c.params[2], b = c.params[3];
    // An area with no width or height is treated as 1 wide or high, to avoid dividing by zero.
    float w = r - l != 0 ? r - l : 1, hh = t - b != 0 ? t - b : 1;
    m.value[0][0] = 2 / w;
    m.value[1][1] = 2 / hh;
    m.value[2][2] = 1 / depth;
    m.value[3][0] = -(l + r) / w;
    m.value[3][1] = -(t + b) / hh;
    m.value[3][2] = h / depth;
  } else {
    // Both perspective kinds are brought to the same form: a plane at distance d, with half sizes
    // hw and hv and its centre at cx, cy. The matrix below is then built once for both.
    float d = 1, hw = 1, hv = 1, cx = 0, cy = 0;
    if (c.cls->type == kQ3CameraTypeViewPlane) {
      d = c.params[0];
      hw = c.params[1];
      hv = c.params[2];
      cx = c.params[3];
      cy = c.params[4];
    } else {
      // Half the size of the view at distance 1, which is the d left in place for this kind. The
      // aspect divides and multiplies below, so one that is not positive is replaced by 1.
      float half = std::tan(c.params[0] * 0.5f), aspect = c.params[1] > 0 ? c.params[1] : 1;
      // The angle applies to the shorter side. With 1 radian half is about 0.546: an aspect of 2
      // gives hv 0.546 and hw 1.093, and an aspect of 0.5 gives hw 0.546 and hv 1.093.
      if (aspect >= 1) {
        hv = half;
        hw = half * aspect;
      } else {
        hw = half;
        hv = half / aspect;
      }
    }
    // Both kinds can arrive with a zero size, for instance from a view plane camera's params, and
    // hw and hv are divisors below.
    if (hw == 0) hw = 1;
    if (hv == 0) hv = 1;
    // Chosen so that, after the division by w, depth is 0 at hither and -1 at yon, the same range
    // as for the orthographic camera. At z = -yon it gives a * (h - y) / y, which is -1.
    float a = y / depth;
    m.value[0][0] = d / hw;
    m.value[1][1] = d / hv;
    // Moves an off-centre view to the middle. It sits in the z row so that it grows with distance
    // and survives the division: x comes out as (d * x / -z - cx) / hw.
    m.value[2][0] = cx / hw;
    m.value[2][1] = cy / hv;
    m.value[2][2] = a;
    // Makes w equal to -z, the distance in front of the camera, so that the later division by w
    // shrinks what is far away.
    m.value[2][3] = -1;
    m.value[3][2] = a * h;
    // Clears the 1 left by the identity, which would otherwise be added to w.
    m.value[3][3] = 0;
  }
  // The view port picks a part of that square.
  const TQ3CameraViewPort& vp = c.data.viewPort;
  // The origin is the top left corner and the height runs down from it. An origin of (0, 1) with
  // size 1 by 1 is the upper right quarter: sx is 2 and ox is -1, so x from 0 to 1 becomes -1 to
  // 1, and y from 0 to 1 does the same. A width or height that is not positive leaves the whole
  // square in view.
  if (vp.width > 0 && vp.height > 0) {
    float sx = 2 / vp.width, sy = 2 / vp.height;
    float ox = -(vp.origin.x + vp.width / 2) * sx, oy = -(vp.origin.y - vp.height / 2) * sy;
    TQ3Matrix4x4 port;
    Q3Matrix4x4_SetIdentity(&port);
    port.value[0][0] = sx;
    port.value[1][1] = sy;
    port.value[3][0] = ox;
    port.value[3][1] = oy;
    // Applied after the projection, as it works on the finished square. The offsets are in the
    // last row and so are multiplied by w, which makes them right again after the division. The
    // result goes back into m, which is also an input.
    Q3Matrix4x4_Multiply(&m, &port, &m);
  }
  return m;
}

TQ3Status Q3Camera_GetWorldToView(TQ3CameraObject camera, TQ3Matrix4x4* worldToView) {
  CameraObj* c = CameraOf(camera);
  if (!c || !CheckPointer(worldToView)) return kQ3Failure;
  *worldToView = WorldToView(c->data.placement);
  return kQ3Success;
}

TQ3Status Q3Camera_GetViewToFrustum(TQ3CameraObject camera, TQ3Matrix4x4* viewToFrustum) {
  CameraObj* c = CameraOf(camera);
  if (!c || !CheckPointer(viewToFrustum)) return kQ3Failure;
  *viewToFrustum = ViewToFrustum(*c);
  return kQ3Success;
}

TQ3Status Q3Camera_GetWorldToFrustum(TQ3CameraObject camera, TQ3Matrix4x4* worldToFrustum) {
  CameraObj* c = CameraOf(camera);
  if (!c || !CheckPointer(worldToFrustum)) return kQ3Failure;
  // World to view comes first: with row points the matrix on the left is applied first. Swapping
  // the two would project before the camera is placed.
  TQ3Matrix4x4 a = WorldToView(c->data.placement), b = ViewToFrustum(*c);
  Q3Matrix4x4_Multiply(&a, &b, worldToFrustum);
  return kQ3Success;
}

// The kinds' own data: the camera data then the parameters, in one record.
template <class D>
static TQ3CameraObject NewCamera(TQ3ObjectType type, const D* data) {
  if (!CheckPointer(data)) return nullptr;
  Ref object = NewObject(type);
  if (!object) return nullptr;
  auto* c = static_cast<CameraObj*>(object.get());
  c->data = data->cameraData;
  // The public record starts with the common camera data, and what follows it is floats in the
  // order of params. The copy starts just past the common part and takes the rest: five floats for
  // a view plane camera, four for an orthographic one, two for a view angle one.
  std::memcpy(c->params, reinterpret_cast<const char*>(data) + sizeof(TQ3CameraData),
              sizeof(D) - sizeof(TQ3CameraData));
  return object.release();
}

// The reverse of NewCamera's copy. The type must belong to the record D, because it is what
// ensures that params hold this kind's numbers and not those of another camera.
template <class D>
static TQ3Status GetCamera(TQ3CameraObject camera, TQ3ObjectType type, D* data) {
  CameraObj* c = CameraOf(camera, type);
  if (!c || !CheckPointer(data)) return kQ3Failure;
  data->cameraData = c->data;
  std::memcpy(reinterpret_cast<char*>(data) + sizeof(TQ3CameraData), c->params, sizeof(D) - sizeof(TQ3CameraData));
  return kQ3Success;
}

// Changes the common data and the kind's numbers in one call. The checks come first, so a camera
// of another kind is left untouched.
template <class D>
static TQ3Status SetCamera(TQ3CameraObject camera, TQ3ObjectType type, const D* data) {
  CameraObj* c = CameraOf(camera, type);
  if (!c || !CheckPointer(data)) return kQ3Failure;
  c->data = data->cameraData;
  std::memcpy(c->params, reinterpret_cast<const char*>(data) + sizeof(TQ3CameraData),
              sizeof(D) - sizeof(TQ3CameraData));
  return kQ3Success;
}

// The byte copies above rest on these. Padding between the common data and the floats would shift
// each parameter, and a record with more than five floats would run past the end of params.
static_assert(sizeof(TQ3ViewPlaneCameraData) == sizeof(TQ3CameraData) + 5 * sizeof(float));
static_assert(sizeof(TQ3OrthographicCameraData) == sizeof(TQ3CameraData) + 4 * sizeof(float));
static_assert(sizeof(TQ3ViewAngleAspectCameraData) == sizeof(TQ3CameraData) + 2 * sizeof(float));

// The record type picks the template's D, and the type constant has to be the matching one; the
// same goes for the calls of the other two kinds.
TQ3CameraObject Q3ViewPlaneCamera_New(const TQ3ViewPlaneCameraData* d) {
  return NewCamera(kQ3CameraTypeViewPlane, d);
}
TQ3Status Q3ViewPlaneCamera_GetData(TQ3CameraObject c, TQ3ViewPlaneCameraData* d) {
  return GetCamera(c, kQ3CameraTypeViewPlane, d);
}
TQ3Status Q3ViewPlaneCamera_SetData(TQ3CameraObject c, const TQ3ViewPlaneCameraData* d) {
  return SetCamera(c, kQ3CameraTypeViewPlane, d);
}
TQ3CameraObject Q3OrthographicCamera_New(const TQ3OrthographicCameraData* d) {
  return NewCamera(kQ3CameraTypeOrthographic, d);
}
TQ3Status Q3OrthographicCamera_GetData(TQ3CameraObject c, TQ3OrthographicCameraData* d) {
  return GetCamera(c, kQ3CameraTypeOrthographic, d);
}
TQ3Status Q3OrthographicCamera_SetData(TQ3CameraObject c, const TQ3OrthographicCameraData* d) {
  return SetCamera(c, kQ3CameraTypeOrthographic, d);
}
TQ3CameraObject Q3ViewAngleAspectCamera_New(const TQ3ViewAngleAspectCameraData* d) {
  return NewCamera(kQ3CameraTypeViewAngleAspect, d);
}
TQ3Status Q3ViewAngleAspectCamera_GetData(TQ3CameraObject c, TQ3ViewAngleAspectCameraData* d) {
  return GetCamera(c, kQ3CameraTypeViewAngleAspect, d);
}
TQ3Status Q3ViewAngleAspectCamera_SetData(TQ3CameraObject c, const TQ3ViewAngleAspectCameraData* d) {
  return SetCamera(c, kQ3CameraTypeViewAngleAspect, d);
}

// ---------------------------------------------------------------------------
// Lights.
static LightObj* LightOf(TQ3Object light, TQ3ObjectType type = kQ3ShapeTypeLight) { return Obj<LightObj>(light, type); }

// Checks both enums of a light and posts the error itself, so callers just return on false. The
// values come in unsigned, which makes a negative one too large to pass.
static bool ValidEnums(TQ3Uns32 attenuation, TQ3Uns32 fallOff) {
  if (attenuation <= kQ3AttenuationTypeInverseDistanceSquared && fallOff <= kQ3FallOffTypeCosine) return true;
  PostError(kQ3ErrorParameterOutOfRange);
  return false;
}

TQ3ObjectType Q3Light_GetType(TQ3LightObject light) {
  if (!LightOf(light)) return kQ3ObjectTypeInvalid;
  // The kind of light, such as kQ3LightTypeSpot; an object of the base Light class has no kind and
  // gives invalid.
  const ClassInfo* below = light->cls->Below(kQ3ShapeTypeLight);
  return below ? below->type : kQ3ObjectTypeInvalid;
}

TQ3Status Q3Light_GetData(TQ3LightObject light, TQ3LightData* lightData) {
  LightObj* l = LightOf(light);
  if (!l || !CheckPointer(lightData)) return kQ3Failure;
  *lightData = l->light;
  return kQ3Success;
}
// Replaces the shared light data of a light of any kind; its position, direction and shadows stay
// as they are.
TQ3Status Q3Light_SetData(TQ3LightObject light, const TQ3LightData* lightData) {
  LightObj* l = LightOf(light);
  if (!l || !CheckPointer(lightData)) return kQ3Failure;
  l->light = *lightData;
  return kQ3Success;
}
TQ3Status Q3Light_GetState(TQ3LightObject light, TQ3Boolean* isOn) {
  LightObj* l = LightOf(light);
  if (!l || !CheckPointer(isOn)) return kQ3Failure;
  *isOn = l->light.isOn;
  return kQ3Success;
}
TQ3Status Q3Light_SetState(TQ3LightObject light, TQ3Boolean isOn) {
  LightObj* l = LightOf(light);
  if (!l) return kQ3Failure;
  // Turns each nonzero value into kQ3True. This matters when the light is written, since
  // PlanSubObjects compares the state with kQ3True exactly.
  l->light.isOn = isOn ? kQ3True : kQ3False;
  return kQ3Success;
}
TQ3Status Q3Light_GetBrightness(TQ3LightObject light, float* brightness) {
  LightObj* l = LightOf(light);
  if (!l || !CheckPointer(brightness)) return kQ3Failure;
  *brightness = l->light.brightness;
  return kQ3Success;
}
TQ3Status Q3Light_SetBrightness(TQ3LightObject light, float brightness) {
  LightObj* l = LightOf(light);
  if (!l) return kQ3Failure;
  l->light.brightness = brightness;
  return kQ3Success;
}
TQ3Status Q3Light_GetColor(TQ3LightObject light, TQ3ColorRGB* color) {
  LightObj* l = LightOf(light);
  if (!l || !CheckPointer(color)) return kQ3Failure;
  *color = l->light.color;
  return kQ3Success;
}
TQ3Status Q3Light_SetColor(TQ3LightObject light, const TQ3ColorRGB* color) {
  LightObj* l = LightOf(light);
  if (!l || !CheckPointer(color)) return kQ3Failure;
  l->light.color = *color;
  return kQ3Success;
}

TQ3LightObject Q3AmbientLight_New(const TQ3LightData* lightData) {
  if (!CheckPointer(lightData)) return nullptr;
  Ref object = NewObject(kQ3LightTypeAmbient);
  if (!object) return nullptr;
  static_cast<LightObj*>(object.get())->light = *lightData;
  return object.release();
}
TQ3Status Q3AmbientLight_GetData(TQ3LightObject light, TQ3LightData* lightData) {
  // Reads the same field as Q3Light_GetData but turns away the other kinds of light.
  LightObj* l = LightOf(light, kQ3LightTypeAmbient);
  if (!l || !CheckPointer(lightData)) return kQ3Failure;
  *lightData = l->light;
  return kQ3Success;
}
TQ3Status Q3AmbientLight_SetData(TQ3LightObject light, const TQ3LightData* lightData) {
  LightObj* l = LightOf(light, kQ3LightTypeAmbient);
  if (!l || !CheckPointer(lightData)) return kQ3Failure;
  l->light = *lightData;
  return kQ3Success;
}

// Shared by New and SetData, so that both store the same fields. It does no checking of its own;
// the pointer must have been tested by then.
static void PutDirectional(LightObj* l, const TQ3DirectionalLightData* d) {
  l->light = d->lightData;
  l->castsShadows = d->castsShadows;
  l->direction = d->direction;
}
TQ3LightObject Q3DirectionalLight_New(const TQ3DirectionalLightData* d) {
  if (!CheckPointer(d)) return nullptr;
  Ref object = NewObject(kQ3LightTypeDirectional);
  if (!object) return nullptr;
  PutDirectional(static_cast<LightObj*>(object.get()), d);
  return object.release();
}
// The record is filled from a list of values, so their order has to be that of the record's
// members: light data, shadows, direction.
TQ3Status Q3DirectionalLight_GetData(TQ3LightObject light, TQ3DirectionalLightData* d) {
  LightObj* l = LightOf(light, kQ3LightTypeDirectional);
  if (!l || !CheckPointer(d)) return kQ3Failure;
  *d = {l->light, l->castsShadows, l->direction};
  return kQ3Success;
}
TQ3Status Q3DirectionalLight_SetData(TQ3LightObject light, const TQ3DirectionalLightData* d) {
  LightObj* l = LightOf(light, kQ3LightTypeDirectional);
  if (!l || !CheckPointer(d)) return kQ3Failure;
  PutDirectional(l, d);
  return kQ3Success;
}
TQ3Status Q3DirectionalLight_GetDirection(TQ3LightObject light, TQ3Vector3D* direction) {
  LightObj* l = LightOf(light, kQ3LightTypeDirectional);
  if (!l || !CheckPointer(direction)) return kQ3Failure;
  *direction = l->direction;
  return kQ3Success;
}
TQ3Status Q3DirectionalLight_SetDirection(TQ3LightObject light, const TQ3Vector3D* direction) {
  LightObj* l = LightOf(light, kQ3LightTypeDirectional);
  if (!l || !CheckPointer(direction)) return kQ3Failure;
  l->direction = *direction;
  return kQ3Success;
}

// Stores the attenuation without a check; both callers run ValidEnums first.
static void PutPoint(LightObj* l, const TQ3PointLightData* d) {
  l->light = d->lightData;
  l->castsShadows = d->castsShadows;
  l->attenuation = d->attenuation;
  l->location = d->location;
}
TQ3LightObject Q3PointLight_New(const TQ3PointLightData* d) {
  // CheckPointer has to come first, since the second test reads through d. A point light has no
  // fall-off, so 0, the value of None, is passed in its place and passes the check.
  if (!CheckPointer(d) || !ValidEnums(d->attenuation, 0)) return nullptr;
  Ref object = NewObject(kQ3LightTypePoint);
  if (!object) return nullptr;
  PutPoint(static_cast<LightObj*>(object.get()), d);
  return object.release();
}
TQ3Status Q3PointLight_GetData(TQ3LightObject light, TQ3PointLightData* d) {
  LightObj* l = LightOf(light, kQ3LightTypePoint);
  if (!l || !CheckPointer(d)) return kQ3Failure;
  *d = {l->light, l->castsShadows, l->attenuation, l->location};
  return kQ3Success;
}
TQ3Status Q3PointLight_SetData(TQ3LightObject light, const TQ3PointLightData* d) {
  LightObj* l = LightOf(light, kQ3LightTypePoint);
  // Every check is done before PutPoint writes, so a refused record leaves the light as it was.
  if (!l || !CheckPointer(d) || !ValidEnums(d->attenuation, 0)) return kQ3Failure;
  PutPoint(l, d);
  return kQ3Success;
}
TQ3Status Q3PointLight_GetLocation(TQ3LightObject light, TQ3Point3D* location) {
  // A spot light keeps its position in the same field but is refused here; it has its own call,
  // Q3SpotLight_GetLocation.
  LightObj* l = LightOf(light, kQ3LightTypePoint);
  if (!l || !CheckPointer(location)) return kQ3Failure;
  *location = l->location;
  return kQ3Success;
}
TQ3Status Q3PointLight_SetLocation(TQ3LightObject light, const TQ3Point3D* location) {
  LightObj* l = LightOf(light, kQ3LightTypePoint);
  if (!l || !CheckPointer(location)) return kQ3Failure;
  l->location = *location;
  return kQ3Success;
}

// Fills every field of LightObj, as the spot light is the one kind that uses them all. The two
// enums must have passed ValidEnums; the angles are stored as given.
static void PutSpot(LightObj* l, const TQ3SpotLightData* d) {
  l->light = d->lightData;
  l->castsShadows = d->castsShadows;
  l->attenuation = d->attenuation;
  l->location = d->location;
  l->direction = d->direction;
  l->hotAngle = d->hotAngle;
  l->outerAngle = d->outerAngle;
  l->fallOff = d->fallOff;
}
TQ3LightObject Q3SpotLight_New(const TQ3SpotLightData* d) {
  // Both enums are real here, so both are checked, and before the light is made.
  if (!CheckPointer(d) || !ValidEnums(d->attenuation, d->fallOff)) return nullptr;
  Ref object = NewObject(kQ3LightTypeSpot);
  if (!object) return nullptr;
  PutSpot(static_cast<LightObj*>(object.get()), d);
  return object.release();
}
TQ3Status Q3SpotLight_GetData(TQ3LightObject light, TQ3SpotLightData* d) {
  LightObj* l = LightOf(light, kQ3LightTypeSpot);
  if (!l || !CheckPointer(d)) return kQ3Failure;
  *d = {l->light, l->castsShadows, l->attenuation, l->location, l->direction, l->hotAngle, l->outerAngle, l->fallOff};
  return kQ3Success;
}
TQ3Status Q3SpotLight_SetData(TQ3LightObject light, const TQ3SpotLightData* d) {
  LightObj* l = LightOf(light, kQ3LightTypeSpot);
  // The pointer is tested before its members are read, and the old settings stay if a check fails.
  if (!l || !CheckPointer(d) || !ValidEnums(d->attenuation, d->fallOff)) return kQ3Failure;
  PutSpot(l, d);
  return kQ3Success;
}
TQ3Status Q3SpotLight_GetLocation(TQ3LightObject light, TQ3Point3D* location) {
  LightObj* l = LightOf(light, kQ3LightTypeSpot);
  if (!l || !CheckPointer(location)) return kQ3Failure;
  *location = l->location;
  return kQ3Success;
}
TQ3Status Q3SpotLight_SetLocation(TQ3LightObject light, const TQ3Point3D* location) {
  LightObj* l = LightOf(light, kQ3LightTypeSpot);
  if (!l || !CheckPointer(location)) return kQ3Failure;
  l->location = *location;
  return kQ3Success;
}
TQ3Status Q3SpotLight_GetDirection(TQ3LightObject light, TQ3Vector3D* direction) {
  LightObj* l = LightOf(light, kQ3LightTypeSpot);
  if (!l || !CheckPointer(direction)) return kQ3Failure;
  *direction = l->direction;
  return kQ3Success;
}
TQ3Status Q3SpotLight_SetDirection(TQ3LightObject light, const TQ3Vector3D* direction) {
  LightObj* l = LightOf(light, kQ3LightTypeSpot);
  if (!l || !CheckPointer(direction)) return kQ3Failure;
  // Stored as given, with no scaling to length 1, so Q3SpotLight_GetDirection returns the very
  // numbers that were set.
  l->direction = *direction;
  return kQ3Success;
}

// ---------------------------------------------------------------------------
// View hints.
static ViewHintsObj* HintsOf(TQ3Object hints) { return Obj<ViewHintsObj>(hints, kQ3SharedTypeViewHints); }

TQ3ViewHintsObject Q3ViewHints_New(TQ3ViewObject view) {
  // A null view is accepted. An object that is not a view stops the call before any hints are
  // made.
  if (view && !Check(view, kQ3ObjectTypeView)) return nullptr;
  return NewObject(kQ3SharedTypeViewHints).release();
}

// Member says which of the four Refs to set, and type is the class the object has to have. The
// types passed by the callers below are the ones ViewHintsObj::Attach tests for, so hints filled
// by calls and hints read from a file follow the same rule.
static TQ3Status SetHeld(TQ3ViewHintsObject hints, Ref ViewHintsObj::*member, TQ3Object object, TQ3ObjectType type) {
  return SetMember(HintsOf(hints), member, object, type);
}

// The counterpart of SetHeld; no type is needed, as each member was sorted by class when it was
// stored.
static TQ3Status GetHeld(TQ3ViewHintsObject hints, Ref ViewHintsObj::*member, TQ3Object* object) {
  return GetMember(HintsOf(hints), member, object);
}

TQ3Status Q3ViewHints_SetRenderer(TQ3ViewHintsObject v, TQ3RendererObject r) {
  return SetHeld(v, &ViewHintsObj::renderer, r, kQ3SharedTypeRenderer);
}
TQ3Status Q3ViewHints_GetRenderer(TQ3ViewHintsObject v, TQ3RendererObject* r) {
  return GetHeld(v, &ViewHintsObj::renderer, r);
}
TQ3Status Q3ViewHints_SetCamera(TQ3ViewHintsObject v, TQ3CameraObject c) {
  return SetHeld(v, &ViewHintsObj::camera, c, kQ3ShapeTypeCamera);
}
TQ3Status Q3ViewHints_GetCamera(TQ3ViewHintsObject v, TQ3CameraObject* c) {
  return GetHeld(v, &ViewHintsObj::camera, c);
}
TQ3Status Q3ViewHints_SetLightGroup(TQ3ViewHintsObject v, TQ3GroupObject g) {
  // Asks for a light group in particular, not just for a group.
  return SetHeld(v, &ViewHintsObj::lightGroup, g, kQ3GroupTypeLight);
}
TQ3Status Q3ViewHints_GetLightGroup(TQ3ViewHintsObject v, TQ3GroupObject* g) {
  return GetHeld(v, &ViewHintsObj::lightGroup, g);
}
TQ3Status Q3ViewHints_SetAttributeSet(TQ3ViewHintsObject v, TQ3AttributeSet a) {
  return SetHeld(v, &ViewHintsObj::attributeSet, a, kQ3SetTypeAttribute);
}
TQ3Status Q3ViewHints_GetAttributeSet(TQ3ViewHintsObject v, TQ3AttributeSet* a) {
  return GetHeld(v, &ViewHintsObj::attributeSet, a);
}
TQ3Status Q3ViewHints_SetDimensionsState(TQ3ViewHintsObject v, TQ3Boolean isValid) {
  ViewHintsObj* h = HintsOf(v);
  if (!h) return kQ3Failure;
  // Brought to kQ3True or kQ3False because PlanSubObjects compares with kQ3True exactly. Turning
  // the flag off keeps the width and height, so turning it on again brings the old size back.
  h->dimensionsState = isValid ? kQ3True : kQ3False;
  return kQ3Success;
}
TQ3Status Q3ViewHints_GetDimensionsState(TQ3ViewHintsObject v, TQ3Boolean* isValid) {
  ViewHintsObj* h = HintsOf(v);
  if (!h || !CheckPointer(isValid)) return kQ3Failure;
  *isValid = h->dimensionsState;
  return kQ3Success;
}
// Does not turn the flag on: until Q3ViewHints_SetDimensionsState is called with true, the size is
// kept but not written to a file.
TQ3Status Q3ViewHints_SetDimensions(TQ3ViewHintsObject v, TQ3Uns32 width, TQ3Uns32 height) {
  ViewHintsObj* h = HintsOf(v);
  if (!h) return kQ3Failure;
  h->width = width;
  h->height = height;
  return kQ3Success;
}
TQ3Status Q3ViewHints_GetDimensions(TQ3ViewHintsObject v, TQ3Uns32* width, TQ3Uns32* height) {
  ViewHintsObj* h = HintsOf(v);
  // Both pointers are tested before either is written, so a failed call leaves both outputs alone.
  // The size is returned whatever the flag says; a caller that cares asks
  // Q3ViewHints_GetDimensionsState.
  if (!h || !CheckPointer(width) || !CheckPointer(height)) return kQ3Failure;
  *width = h->width;
  *height = h->height;
  return kQ3Success;
}
