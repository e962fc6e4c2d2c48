// The library's one OpenGL context: an EGL display on Mesa's surfaceless platform (the default
// display when that fails), a context without surfaces made current on this thread, and a
// framebuffer object per size drawn into. Made on first use and kept for the process. Private to
// the library; the benchmarks draw through it too, to compare with plain OpenGL.
//
// A start that fails for a reason that lasts (no display, no OpenGL, no context of the version
// the shaders need) is not tried again. Making the context current can fail for a while: a thread
// holds one current context of any client API at a time, and while another library's is current
// EGL refuses ours; each Ready tries again.
#pragma once

#include <cstdint>
#include <string>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace q3d::gl {

// Makes the context current (a cheap check when it is), making it first when needed; false when
// OpenGL is not available now.
bool Ready();
// Why OpenGL is not available, with the EGL error ("" while it is, or before it was first tried).
const std::string& Unavailable();
// The kind of that failure as a fixed sentence, for refusals ("" while available).
const char* UnavailableKind();
// True the first time it is asked after OpenGL was found unavailable, and again the first time
// after it was available in between: the one report a program gets of each failure.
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
// Tests: while set, the context is not current and making it current is refused as EGL refuses it
// while another library's context is current.
void RefuseCurrentForTest(bool refuse);
// Tests: how many times the context was made current or found current so far.
std::uint64_t CurrentAskedForTest();

}  // namespace q3d::gl
