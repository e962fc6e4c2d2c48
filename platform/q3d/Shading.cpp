// The renderers' shader programs: one source, specialised by definitions for each way of shading.
#include <string>

#include "internal/Shading.h"

namespace q3d::gl {
namespace {

// Lighting in world coordinates. Directional lights (place.w 0) shine along aim; point (1) and
// spot (2) lights from place, fading by aim.w (0 none, 1 inverse distance, 2 inverse distance
// squared); spot lights within cone.y of aim, fully within cone.x, fading between by cone.z (0
// none, 1 linear, 2 exponential, 3 cosine).
const char* const kLighting = R"(
uniform int uLightCount;
uniform vec4 uLightColor[MAX_LIGHTS];
uniform vec4 uLightPlace[MAX_LIGHTS];
uniform vec4 uLightAim[MAX_LIGHTS];
uniform vec4 uLightCone[MAX_LIGHTS];
uniform vec3 uAmbientLight;
uniform vec4 uEye;

void Shade(vec3 P, vec3 N, float shininess, out vec3 diffuse, out vec3 specular) {
  diffuse = vec3(0.0);
  specular = vec3(0.0);
  vec3 V = uEye.w > 0.5 ? uEye.xyz - P : uEye.xyz;
  V = length(V) > 0.0 ? normalize(V) : N;
  for (int i = 0; i < uLightCount; ++i) {
    vec3 L;
    float k = 1.0;
    if (uLightPlace[i].w < 0.5) {
      L = -uLightAim[i].xyz;
    } else {
      vec3 d = uLightPlace[i].xyz - P;
      float dist = length(d);
      L = dist > 0.0 ? d / dist : N;
      if (uLightAim[i].w > 1.5) k = 1.0 / max(dist * dist, 1e-12);
      else if (uLightAim[i].w > 0.5) k = 1.0 / max(dist, 1e-6);
      if (uLightPlace[i].w > 1.5) {
        float angle = acos(clamp(dot(-L, uLightAim[i].xyz), -1.0, 1.0));
        float hot = uLightCone[i].x, outer = uLightCone[i].y;
        if (angle > outer) {
          k = 0.0;
        } else if (angle > hot) {
          float t = clamp((angle - hot) / max(outer - hot, 1e-6), 0.0, 1.0);
          if (uLightCone[i].z > 2.5) k *= cos(t * 1.5707963);
          else if (uLightCone[i].z > 1.5) k *= (1.0 - t) * (1.0 - t);
          else if (uLightCone[i].z > 0.5) k *= 1.0 - t;
        }
      }
    }
    float lambert = dot(N, L);
    if (lambert <= 0.0 || k <= 0.0) continue;
    diffuse += uLightColor[i].rgb * (lambert * k);
#if LIGHTING == 2
    float s = max(dot(reflect(-L, N), V), 0.0);
    if (s > 0.0) specular += uLightColor[i].rgb * (pow(s, max(shininess, 0.0)) * k);
#endif
  }
}
)";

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

INTERP out vec3 vDiffuse;
INTERP out vec3 vTransparency;
INTERP out vec4 vSpecular;
INTERP out vec4 vAmbientEmissive;
out vec2 vUV;
out vec3 vWorld;
out vec3 vNormal;
#if LIGHTING > 0 && PER_VERTEX
INTERP out vec3 vFrontLight;
INTERP out vec3 vFrontSpecular;
#if FLIP
INTERP out vec3 vBackLight;
INTERP out vec3 vBackSpecular;
#endif
#endif

void main() {
  vec4 world = uLocalToWorld * vec4(aPosition, 1.0);
  vWorld = world.xyz / (world.w != 0.0 ? world.w : 1.0);
  vec3 n = uNormalMatrix * aNormal;
  vNormal = length(n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
  vDiffuse = aDiffuse;
  vTransparency = aTransparency;
  vSpecular = aSpecular;
  vAmbientEmissive = aAmbientEmissive;
  vUV = (uUVTransform * vec3(aUV, 1.0)).xy;
#if LIGHTING > 0 && PER_VERTEX
  vec3 d, s;
  Shade(vWorld, vNormal, aSpecular.a, d, s);
  vFrontLight = uAmbientLight * aAmbientEmissive.x + d;
  vFrontSpecular = s * aSpecular.rgb;
#if FLIP
  Shade(vWorld, -vNormal, aSpecular.a, d, s);
  vBackLight = uAmbientLight * aAmbientEmissive.x + d;
  vBackSpecular = s * aSpecular.rgb;
#endif
#endif
  gl_Position = uLocalToClip * vec4(aPosition, 1.0);
}
)";

// The colour goes out premultiplied by the transparency colour (the share of the surface that
// shows), the second output is the share of what lies behind that stays: blending adds them.
const char* const kFragment = R"(
INTERP in vec3 vDiffuse;
INTERP in vec3 vTransparency;
INTERP in vec4 vSpecular;
INTERP in vec4 vAmbientEmissive;
in vec2 vUV;
in vec3 vWorld;
in vec3 vNormal;
#if LIGHTING > 0 && PER_VERTEX
INTERP in vec3 vFrontLight;
INTERP in vec3 vFrontSpecular;
#if FLIP
INTERP in vec3 vBackLight;
INTERP in vec3 vBackSpecular;
#endif
#endif
uniform sampler2D uTexture;
layout(location = 0, index = 0) out vec4 oColor;
layout(location = 0, index = 1) out vec4 oKeep;

void main() {
  vec3 base = vDiffuse;
  float alpha = 1.0;
#if TEXTURED
  vec4 texel = texture(uTexture, vec2(vUV.x, 1.0 - vUV.y));
  base = texel.rgb;
  alpha = texel.a;
#endif
  vec3 color;
#if LIGHTING == 0
  color = base;
#elif PER_VERTEX
  vec3 light = vFrontLight;
  vec3 shine = vFrontSpecular;
#if FLIP
  if (!gl_FrontFacing) {
    light = vBackLight;
    shine = vBackSpecular;
  }
#endif
  color = light * base + shine + vAmbientEmissive.yzw;
#else
  vec3 N = normalize(vNormal);
#if FLIP
  if (!gl_FrontFacing) N = -N;
#endif
  vec3 d, s;
  Shade(vWorld, N, vSpecular.a, d, s);
  color = (uAmbientLight * vAmbientEmissive.x + d) * base + s * vSpecular.rgb + vAmbientEmissive.yzw;
#endif
  vec3 shown = clamp(vTransparency, 0.0, 1.0) * alpha;
  float coverage = (shown.r + shown.g + shown.b) / 3.0;
  oColor = vec4(clamp(color, 0.0, 1.0) * shown, coverage);
  oKeep = vec4(vec3(1.0) - shown, 1.0 - coverage);
}
)";

std::string Header(const ProgramKey& key) {
  std::string h = "#version 330\n";
  h += "#define MAX_LIGHTS " + std::to_string(kMaxLights) + "\n";
  h += "#define LIGHTING " + std::to_string(key.lighting) + "\n";
  h += std::string("#define PER_VERTEX ") + (key.perVertex ? "1" : "0") + "\n";
  h += std::string("#define FLIP ") + (key.flip ? "1" : "0") + "\n";
  h += std::string("#define TEXTURED ") + (key.textured ? "1" : "0") + "\n";
  h += std::string("#define INTERP ") + (key.flat ? "flat" : "") + "\n";
  return h;
}

GLuint Compile(GLenum kind, const std::string& source, const char** why) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    *why = kind == GL_VERTEX_SHADER ? "a vertex shader did not compile" : "a fragment shader did not compile";
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const ProgramKey& key, const char** why) {
  const std::string header = Header(key);
  GLuint vertex = Compile(GL_VERTEX_SHADER, header + kLighting + kVertex, why);
  GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, header + kLighting + kFragment, why) : 0;
  if (!fragment) {
    glDeleteShader(vertex);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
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

struct Programs {
  unsigned generation = 0;
  Program programs[kProgramCount];
};

}  // namespace

Program* UseProgram(const ProgramKey& key, const char** why) {
  static Programs* all = new Programs;  // kept for the process, as the context is
  if (all->generation != Generation()) {
    *all = Programs();
    all->generation = Generation();
  }
  Program& p = all->programs[key.Index()];
  if (!p.id) {
    p.id = Link(key, why);
    if (!p.id) return nullptr;
    auto at = [&](const char* name) { return glGetUniformLocation(p.id, name); };
    p.localToClip = at("uLocalToClip");
    p.localToWorld = at("uLocalToWorld");
    p.normalMatrix = at("uNormalMatrix");
    p.uvTransform = at("uUVTransform");
    p.texture = at("uTexture");
    p.lightCount = at("uLightCount");
    p.lightColor = at("uLightColor");
    p.lightPlace = at("uLightPlace");
    p.lightAim = at("uLightAim");
    p.lightCone = at("uLightCone");
    p.ambientLight = at("uAmbientLight");
    p.eye = at("uEye");
    p.lightsStamp = 0;
  }
  glUseProgram(p.id);
  return &p;
}

}  // namespace q3d::gl
