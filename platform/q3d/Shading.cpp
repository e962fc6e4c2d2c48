// The renderers' shader programs: one source, specialised by definitions for each way of shading.
#include <string>
#include <unordered_map>

#include "internal/Shading.h"

namespace q3d::gl {
namespace {

// Lighting in world coordinates. The lights come in kind order: directional lights (shining along
// aim), then point lights and spot lights (from place, fading by aim.w: 0 none, 1 inverse distance,
// 2 inverse distance squared), spot lights within cone.y of aim, fully within cone.x, fading
// between by cone.z (0 none, 1 linear, 2 exponential, 3 cosine). Each kind has a loop of its own,
// a fixed number of times round, and no branches: vectorised shaders run that at full speed.
const char* const kLighting = R"(
uniform vec4 uLightColor[MAX_LIGHTS];
uniform vec4 uLightPlace[MAX_LIGHTS];
uniform vec4 uLightAim[MAX_LIGHTS];
uniform vec4 uLightCone[MAX_LIGHTS];
uniform vec3 uAmbientLight;
uniform vec4 uEye;

void Add(vec3 color, vec3 L, vec3 N, vec3 V, float shininess, inout vec3 diffuse, inout vec3 specular) {
  float lambert = max(dot(N, L), 0.0);
  diffuse += color * lambert;
#if LIGHTING == 2
  float s = max(dot(reflect(-L, N), V), 1e-12);
  specular += color * (lambert > 0.0 ? pow(s, max(shininess, 0.0)) : 0.0);
#endif
}

// A point or spot light's direction from P and how much of it reaches P.
vec3 Toward(int i, vec3 P, out float k) {
  vec3 d = uLightPlace[i].xyz - P;
  float dist = max(length(d), 1e-6);
  float attenuation = uLightAim[i].w;
  k = attenuation > 1.5 ? 1.0 / (dist * dist) : (attenuation > 0.5 ? 1.0 / dist : 1.0);
  return d / dist;
}

void Shade(vec3 P, vec3 N, float shininess, out vec3 diffuse, out vec3 specular) {
  diffuse = vec3(0.0);
  specular = vec3(0.0);
  vec3 V = uEye.w > 0.5 ? uEye.xyz - P : uEye.xyz;
  V = V / max(length(V), 1e-12);
  const int directional = DIRECTIONAL_LIGHTS, points = directional + POINT_LIGHTS, spots = points + SPOT_LIGHTS;
  for (int i = 0; i < directional; ++i) Add(uLightColor[i].rgb, -uLightAim[i].xyz, N, V, shininess, diffuse, specular);
  for (int i = directional; i < points; ++i) {
    float k;
    vec3 L = Toward(i, P, k);
    Add(uLightColor[i].rgb * k, L, N, V, shininess, diffuse, specular);
  }
  for (int i = points; i < spots; ++i) {
    float k;
    vec3 L = Toward(i, P, k);
    float angle = acos(clamp(dot(-L, uLightAim[i].xyz), -1.0, 1.0));
    float hot = uLightCone[i].x, outer = uLightCone[i].y, fallOff = uLightCone[i].z;
    float t = clamp((angle - hot) / max(outer - hot, 1e-6), 0.0, 1.0);
    float fade = fallOff > 2.5 ? cos(t * 1.5707963) : (fallOff > 1.5 ? (1.0 - t) * (1.0 - t) : (fallOff > 0.5 ? 1.0 - t : 1.0));
    k *= angle > outer ? 0.0 : fade;
    Add(uLightColor[i].rgb * k, L, N, V, shininess, diffuse, specular);
  }
}
)";

// Only what the fragments need goes from the vertices to them: lit at the vertices, one colour
// (with the light and the shine apart when a texture gives the colour); lit at the pixels, the
// position, normal and surface.
const char* const kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aDiffuse;
layout(location = 3) in vec3 aTransparency;
layout(location = 4) in vec4 aSpecular;
layout(location = 5) in vec2 aUV;
layout(location = 6) in vec4 aAmbientEmissive;
uniform mat4 uLocalToClip;
uniform mat4 uLocalToWorld;
uniform mat3 uNormalMatrix;
uniform mat3 uUVTransform;

#if PER_PIXEL
out vec3 vWorld;
out vec3 vNormal;
INTERP out vec3 vDiffuse;
INTERP out vec4 vSpecular;
INTERP out vec4 vAmbientEmissive;
#else
INTERP out vec3 vColor;
INTERP out vec3 vShine;
#if FLIP
INTERP out vec3 vBackColor;
INTERP out vec3 vBackShine;
#endif
#endif
#if TEXTURED
out vec2 vUV;
#endif
#if TRANSPARENT
INTERP out vec3 vTransparency;
#endif

// The light a vertex gets (ambient and diffuse) and its shine (specular and emissive).
void Light(vec3 world, vec3 normal, out vec3 light, out vec3 shine) {
#if LIGHTING > 0
  vec3 d, s;
  Shade(world, normal, aSpecular.a, d, s);
  light = uAmbientLight * aAmbientEmissive.x + d;
  shine = s * aSpecular.rgb + aAmbientEmissive.yzw;
#else
  light = vec3(1.0);
  shine = vec3(0.0);
#endif
}

void main() {
  gl_Position = uLocalToClip * vec4(aPosition, 1.0);
#if TEXTURED
  vUV = (uUVTransform * vec3(aUV, 1.0)).xy;
#endif
#if TRANSPARENT
  vTransparency = aTransparency;
#endif
#if LIGHTING > 0
  vec4 world4 = uLocalToWorld * vec4(aPosition, 1.0);
  vec3 world = world4.xyz / (world4.w != 0.0 ? world4.w : 1.0);
  vec3 n = uNormalMatrix * aNormal;
  vec3 normal = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
#else
  vec3 world = vec3(0.0), normal = vec3(0.0, 0.0, 1.0);
#endif
#if PER_PIXEL
  vWorld = world;
  vNormal = normal;
  vDiffuse = aDiffuse;
  vSpecular = aSpecular;
  vAmbientEmissive = aAmbientEmissive;
#else
  vec3 light, shine;
  Light(world, normal, light, shine);
  // With a texture the light is kept apart, to light the texture's colour.
  vColor = TEXTURED != 0 ? light : light * aDiffuse + shine;
  vShine = shine;
#if FLIP
  Light(world, -normal, light, shine);
  vBackColor = TEXTURED != 0 ? light : light * aDiffuse + shine;
  vBackShine = shine;
#endif
#endif
}
)";

// The colour goes out premultiplied by the transparency colour (the share of the surface that
// shows), the second output is the share of what lies behind that stays: blending adds them.
const char* const kFragment = R"(
#if PER_PIXEL
in vec3 vWorld;
in vec3 vNormal;
INTERP in vec3 vDiffuse;
INTERP in vec4 vSpecular;
INTERP in vec4 vAmbientEmissive;
#else
INTERP in vec3 vColor;
INTERP in vec3 vShine;
#if FLIP
INTERP in vec3 vBackColor;
INTERP in vec3 vBackShine;
#endif
#endif
#if TEXTURED
in vec2 vUV;
#endif
#if TRANSPARENT
INTERP in vec3 vTransparency;
#endif
uniform sampler2D uTexture;
layout(location = 0, index = 0) out vec4 oColor;
layout(location = 0, index = 1) out vec4 oKeep;

void main() {
  float alpha = 1.0;
#if TEXTURED
  vec4 texel = texture(uTexture, vec2(vUV.x, 1.0 - vUV.y));
  alpha = texel.a;
#endif
  vec3 color;
#if PER_PIXEL
  vec3 N = normalize(vNormal);
#if FLIP
  if (!gl_FrontFacing) N = -N;
#endif
  vec3 d, s;
  Shade(vWorld, N, vSpecular.a, d, s);
  vec3 base = vDiffuse;
#if TEXTURED
  base = texel.rgb;
#endif
  color = (uAmbientLight * vAmbientEmissive.x + d) * base + s * vSpecular.rgb + vAmbientEmissive.yzw;
#else
  vec3 lit = vColor, shine = vShine;
#if FLIP
  if (!gl_FrontFacing) {
    lit = vBackColor;
    shine = vBackShine;
  }
#endif
#if TEXTURED
  color = lit * texel.rgb + shine;
#else
  color = lit;
#endif
#endif
#if TRANSPARENT
  vec3 shown = clamp(vTransparency, 0.0, 1.0) * alpha;
#else
  vec3 shown = vec3(alpha);
#endif
  float coverage = (shown.r + shown.g + shown.b) / 3.0;
  oColor = vec4(clamp(color, 0.0, 1.0) * shown, coverage);
  oKeep = vec4(vec3(1.0) - shown, 1.0 - coverage);
}
)";

// Builds the definitions that go in front of a shader's text. The vertex and fragment shaders of a
// program get the same string, so the in and out variables that depend on these macros agree
// between them. The #version line has to come first: GLSL lets only comments and white space
// precede it.
std::string Header(const ProgramKey& key) {
  std::string h = "#version 330\n";
  // Sizes the light arrays of the shaders. The loops in Shade index them by running sums of the
  // three counts below, so those counts together must not exceed kMaxLights.
  h += "#define MAX_LIGHTS " + std::to_string(kMaxLights) + "\n";
  h += "#define LIGHTING " + std::to_string(key.lighting) + "\n";
  // Shade turns the counts into index ranges: with 1, 2 and 1 lights the directional loop takes
  // index 0, the point loop 1 and 2, and the spot loop 3. The uniform arrays have to be filled in
  // that order.
  h += "#define DIRECTIONAL_LIGHTS " + std::to_string(key.lights[0]) + "\n";
  h += "#define POINT_LIGHTS " + std::to_string(key.lights[1]) + "\n";
  h += "#define SPOT_LIGHTS " + std::to_string(key.lights[2]) + "\n";
  // Without lighting the per-vertex path is taken whatever perVertex says: Light then gives a
  // light of 1 and no shine, so an untextured surface shows its diffuse colour and a textured one
  // the texel's.
  h += std::string("#define PER_PIXEL ") + (key.lighting > 0 && !key.perVertex ? "1" : "0") + "\n";
  h += std::string("#define FLIP ") + (key.flip ? "1" : "0") + "\n";
  h += std::string("#define TEXTURED ") + (key.textured ? "1" : "0") + "\n";
  h += std::string("#define TRANSPARENT ") + (key.transparent ? "1" : "0") + "\n";
  // An empty INTERP leaves GLSL's default, smooth interpolation; flat takes one vertex's value for
  // the whole primitive. World position, normal and texture coordinates are declared without the
  // macro, so they interpolate in both cases.
  h += std::string("#define INTERP ") + (key.flat ? "flat" : "") + "\n";
  return h;
}

// Returns the shader's name, or 0 with *why pointing at a literal the caller need not free. On
// success *why is left as it was.
GLuint Compile(GLenum kind, const std::string& source, const char** why) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  // With null for the lengths GL reads the text up to its terminating zero. It copies the source,
  // so the string need not outlive the call.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    *why = kind == GL_VERTEX_SHADER ? "a vertex shader did not compile" : "a fragment shader did not compile";
    // A shader that failed to compile still has a name. It is deleted here because the caller gets
    // only 0 back.
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Compiles both stages with one header and links them. Returns the program's name, which the
// caller then owns, or 0 with *why telling which step failed and no GL object left over.
GLuint Link(const ProgramKey& key, const char** why) {
  const std::string header = Header(key);
  GLuint vertex = Compile(GL_VERTEX_SHADER, header + kLighting + kVertex, why);
  // Not tried when the vertex shader failed, so *why goes on naming the first failure.
  GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, header + kLighting + kFragment, why) : 0;
  if (!fragment) {
    // The name is 0 when the vertex shader was the one that failed; glDeleteShader ignores 0.
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // Deleting an attached shader only marks it: GL keeps it until the program is deleted. The
  // program is thus the one name left to look after.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    *why = "a shader program did not link";
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The linked programs by the Id of their key, with the value of Generation() they were linked
// under. Names from another generation must not be used, so the two fields are replaced together.
struct Programs {
  unsigned generation = 0;
  std::unordered_map<std::uint64_t, Program> programs;
};

}  // namespace

// Makes the program for the key current, linking it the first time it is asked for. The pointer
// returned stays good while other programs are added, since an unordered_map does not move its
// elements, but not past a change of Generation(), which empties the map.
Program* UseProgram(const ProgramKey& key, const char** why) {
  static Programs* all = new Programs;  // kept for the process, as the context is
  if (all->generation != Generation()) {
    *all = Programs();
    all->generation = Generation();
  }
  // The map sees nothing of the key but its Id, so a field that changes the header must change the
  // Id too, or two ways of shading would share one program. A new key gets an entry whose id is 0.
  Program& p = all->programs[key.Id()];
  if (!p.id) {
    p.id = Link(key, why);
    // The entry stays in the map with id 0, so the next call with this key tries the link again.
    // The program that was current stays current.
    if (!p.id) return nullptr;
    // A uniform that the definitions leave unused has no location and gives -1, which the
    // glUniform calls ignore. Setting all of them therefore needs no check of how the program was
    // specialised.
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.localToClip = at("uLocalToClip");
    p.localToWorld = at("uLocalToWorld");
    p.normalMatrix = at("uNormalMatrix");
    p.uvTransform = at("uUVTransform");
    p.texture = at("uTexture");
    p.lightColor = at("uLightColor");
    p.lightPlace = at("uLightPlace");
    p.lightAim = at("uLightAim");
    p.lightCone = at("uLightCone");
    p.ambientLight = at("uAmbientLight");
    p.eye = at("uEye");
    // The uniforms of a newly linked program start at zero, so it holds no lights yet, and the
    // stamp starts from 0 along with them.
    p.lightsStamp = 0;
  }
  // Done for a program already in the map as well, because glUniform calls act on the current
  // program.
  glUseProgram(p.id);
  return &p;
}

}  // namespace q3d::gl
