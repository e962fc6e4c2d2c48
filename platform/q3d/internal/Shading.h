// The shader programs of the renderers, one for each way of shading, compiled on first use in the
// current OpenGL context. Private to the library.
#pragma once

#include <cstdint>

#include "internal/GL.h"

namespace q3d::gl {

// Vertex attribute locations.
enum : GLuint {
  kPositionAttribute = 0,
  kNormalAttribute = 1,
  kDiffuseAttribute = 2,        // rgb
  kTransparencyAttribute = 3,   // rgb
  kSpecularAttribute = 4,       // rgb, specular control
  kUVAttribute = 5,             // u, v
  kAmbientEmissiveAttribute = 6 // ambient coefficient, emissive rgb
};

// At most this many directional, point and spot lights a pass.
constexpr int kMaxLights = 32;

// A program for each way of shading and each number of lights of each kind (directional, point,
// spot): the shaders' loops run a fixed number of times, which they do fastest.
struct ProgramKey {
  int lighting = 0;        // 0 unlit, 1 Lambert, 2 Phong
  bool perVertex = false;  // lit at the vertices (else at each pixel)
  bool flat = false;       // one colour a triangle: its last vertex's
  bool flip = false;       // back faces lit as seen from the front
  bool textured = false;
  bool transparent = false;  // the transparency colour of each vertex counts
  int lights[3] = {0, 0, 0};
  std::uint64_t Id() const {
    std::uint64_t id = std::uint64_t(lighting) | (std::uint64_t(perVertex) << 2) | (std::uint64_t(flat) << 3) |
                       (std::uint64_t(flip) << 4) | (std::uint64_t(textured) << 5) | (std::uint64_t(transparent) << 6);
    for (int k = 0; k < 3; ++k) id |= std::uint64_t(lights[k]) << (8 + 8 * k);
    return id;
  }
};

struct Program {
  GLuint id = 0;
  GLint localToClip = -1, localToWorld = -1, normalMatrix = -1, uvTransform = -1, texture = -1;
  GLint lightColor = -1, lightPlace = -1, lightAim = -1, lightCone = -1;
  GLint ambientLight = -1, eye = -1;
  unsigned lightsStamp = 0;  // the pass whose lights it holds
};

// The program of the key, made current; null when it cannot be built (the reason in *why).
Program* UseProgram(const ProgramKey& key, const char** why);

}  // namespace q3d::gl
