// The library's one OpenGL context: an EGL display on Mesa's surfaceless platform (the default
// display when that fails), a context without surfaces made current on this thread, and a
// framebuffer object per size drawn into. Made on first use and kept for the process. Private to
// the library; the benchmarks draw through it too, to compare with plain OpenGL.
#pragma once

#include <string>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace q3d::gl {

// Makes the context current, making it first when needed; false when OpenGL is not available.
bool Ready();
// Why OpenGL is not available ("" while it is, or before it was first tried).
const std::string& Unavailable();
// True the first time it is asked after OpenGL was found unavailable: the one report a program
// gets.
bool TakeUnavailableReport();
// Counts the contexts made: objects of an earlier one are gone.
unsigned Generation();
// GL_RENDERER of the context ("" when not available).
const std::string& RendererName();

// Binds a framebuffer of the size (colour RGBA8, depth 24 bits) for drawing and sets the
// viewport to it; false when it cannot be made. Framebuffers of the last few sizes are kept.
bool BindFrame(int width, int height);
// Reads the bound framebuffer: rows from the top, red, green, blue, alpha, width x height.
void ReadFrame(int x, int y, int width, int height, unsigned char* rgba);
// Writes such pixels into the bound framebuffer's colour (for drawing over what a draw context
// holds).
void WriteFrame(int x, int y, int width, int height, const unsigned char* rgba);
// Unbinds what a pass left bound.
void Unbind();
// Drops the framebuffers of more than kKeptFramePixels pixels: a large picture is rare, and its
// memory is not kept for the next.
constexpr long kKeptFramePixels = 4096L * 4096;
void DropLargeFrames();

// Tests: forgets the context (and the report made) and makes the next one on the given EGL
// platform only (0: the usual choice, surfaceless then default).
void ResetForTest(unsigned platform);

}  // namespace q3d::gl
