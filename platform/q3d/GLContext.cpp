// The OpenGL context through EGL, and the framebuffers drawn into.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "internal/GL.h"

namespace q3d::gl {
namespace {

struct FrameBuffer {
  int width = 0, height = 0;
  GLuint framebuffer = 0, color = 0, depth = 0;
};

// The kinds of failure, as refusals name them.
const char* const kNoDisplay = "OpenGL cannot be started: there is no EGL display";
const char* const kNoOpenGL = "OpenGL cannot be started: EGL offers no OpenGL";
const char* const kNoContext = "OpenGL cannot be started: no OpenGL 3.3 context can be made";
const char* const kOtherContextCurrent = "OpenGL cannot be used: another OpenGL context is current on this thread";
const char* const kNotCurrent = "OpenGL cannot be used: its context cannot be made current";

struct Context {
  bool made = false;     // the display is open and the context exists
  bool lasting = false;  // making them failed for a reason that does not pass: not tried again
  bool ready = false;    // the context was current at the last Ready
  bool described = false;
  bool reported = false;
  unsigned forcedPlatform = 0;
  bool refuseCurrent = false;
  std::uint64_t currentAsked = 0;  // times EGL was asked for the current context, for tests
  unsigned generation = 0;
  std::string unavailable;
  const char* reason = nullptr;  // the kind of failure, for refusals
  std::string renderer;
  bool packInvert = false;  // reading can turn rows over (GL_MESA_pack_invert)
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::vector<FrameBuffer> frames;  // the most recently used last
};

Context& The() {
  static Context* context = new Context;  // kept for the process: drivers may outlive static destructors
  return *context;
}

std::string EglError(const char* what, EGLint error = eglGetError()) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", what, unsigned(error));
  return text;
}

EGLDisplay PlatformDisplay(EGLenum platform) {
  auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!get) return EGL_NO_DISPLAY;
  return get(platform, EGL_DEFAULT_DISPLAY, nullptr);
}

// An initialised display: the forced platform only, else surfaceless, else the default one.
EGLDisplay OpenDisplay(Context& c) {
  c.unavailable = "EGL offers no display (no OpenGL driver is installed, or none answers)";
  for (int candidate = 0; candidate < (c.forcedPlatform ? 1 : 2); ++candidate) {
    const EGLDisplay d = c.forcedPlatform ? PlatformDisplay(c.forcedPlatform)
                         : candidate == 0 ? PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA)
                                          : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) {
      const EGLint error = eglGetError();
      if (error != EGL_SUCCESS)
        c.unavailable = EglError(candidate == 1 ? "eglGetDisplay" : "eglGetPlatformDisplay", error);
      continue;
    }
    if (eglInitialize(d, nullptr, nullptr)) return d;
    c.unavailable = EglError("eglInitialize");
  }
  return EGL_NO_DISPLAY;
}

// Opens the display and makes the context; false with the reason when OpenGL cannot be had at
// all (a missing driver, no OpenGL API, no context of the version the shaders need).
bool Make(Context& c) {
#if defined(__GLIBC__)
  // The software rasteriser allocates its bins for every picture and frees them after: with the C
  // library's defaults that memory went back to the system at each picture and was faulted in
  // again, which took more than half of a large scene's drawing. Freed memory stays with the
  // process instead.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  c.display = OpenDisplay(c);
  if (c.display == EGL_NO_DISPLAY) {
    c.reason = kNoDisplay;
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    c.unavailable = EglError("eglBindAPI");
    c.reason = kNoOpenGL;
    return false;
  }
  // A configuration is not needed without surfaces; where the display offers one for pbuffers it
  // is taken, as some drivers want one.
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(c.display, attributes, &config, 1, &count) || count < 1) config = nullptr;
  const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                            EGL_NONE};
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, version);
  if (c.context == EGL_NO_CONTEXT) {
    c.unavailable = EglError("eglCreateContext (OpenGL 3.3)");
    c.reason = kNoContext;
    return false;
  }
  return true;
}

// Makes the context current on this thread. A thread holds one current context of any client
// API at a time: while another library's context is current (a window's renderer through GLX,
// say) EGL refuses, and the next pass tries again.
bool MakeCurrent(Context& c) {
  ++c.currentAsked;
  if (eglGetCurrentContext() == c.context && !c.refuseCurrent) return true;
  eglBindAPI(EGL_OPENGL_API);
  if (!c.refuseCurrent && eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) return true;
  const EGLint error = c.refuseCurrent ? EGL_BAD_ACCESS : eglGetError();
  c.unavailable = EglError("eglMakeCurrent without a surface", error);
  if (error == EGL_BAD_ACCESS) c.unavailable += ": another OpenGL context is current on this thread";
  c.reason = error == EGL_BAD_ACCESS ? kOtherContextCurrent : kNotCurrent;
  return false;
}

// What the context is, asked once it is first current.
void Describe(Context& c) {
  if (c.described) return;
  c.described = true;
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  c.renderer = name ? name : "OpenGL";
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  c.packInvert = extensions && std::strstr(extensions, "GL_MESA_pack_invert");
}

void Drop(FrameBuffer& f) {
  glDeleteFramebuffers(1, &f.framebuffer);
  glDeleteTextures(1, &f.color);
  glDeleteRenderbuffers(1, &f.depth);
}

void Forget(Context& c) {
  if (c.display != EGL_NO_DISPLAY) {
    if (c.context != EGL_NO_CONTEXT && MakeCurrent(c)) {
      for (FrameBuffer& f : c.frames) Drop(f);
    }
    if (eglGetCurrentContext() == c.context) eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (c.context != EGL_NO_CONTEXT) eglDestroyContext(c.display, c.context);
    // The display stays initialised: terminating it unloads the driver, and others in the process
    // may share it.
  }
  c.frames.clear();
  c.display = EGL_NO_DISPLAY;
  c.context = EGL_NO_CONTEXT;
  c.made = c.lasting = c.ready = c.described = c.reported = false;
  c.unavailable.clear();
  c.reason = nullptr;
  c.renderer.clear();
}

constexpr size_t kKeptFrames = 4;

}  // namespace

bool Ready() {
  Context& c = The();
  if (!c.made) {
    if (c.lasting) return false;
    c.made = Make(c);
    if (!c.made) {
      // Nothing of a failed start is kept; it is not tried again.
      if (c.context != EGL_NO_CONTEXT) eglDestroyContext(c.display, c.context);
      c.context = EGL_NO_CONTEXT;
      c.lasting = true;
      c.ready = false;
      return false;
    }
    ++c.generation;
  }
  c.ready = MakeCurrent(c);
  if (!c.ready) return false;
  Describe(c);
  // Available again: a later failure is told again.
  c.unavailable.clear();
  c.reason = nullptr;
  c.reported = false;
  return true;
}

const std::string& Unavailable() { return The().unavailable; }

const char* UnavailableKind() {
  const char* reason = The().reason;
  return reason ? reason : "";
}

unsigned Generation() { return The().generation; }

bool TakeUnavailableReport() {
  Context& c = The();
  if (c.ready || c.unavailable.empty() || c.reported) return false;
  c.reported = true;
  return true;
}

const std::string& RendererName() {
  Ready();
  return The().renderer;
}

bool BindFrame(int width, int height) {
  Context& c = The();
  if (!c.ready || width <= 0 || height <= 0) return false;
  for (size_t i = 0; i < c.frames.size(); ++i) {
    if (c.frames[i].width != width || c.frames[i].height != height) continue;
    FrameBuffer f = c.frames[i];
    c.frames.erase(c.frames.begin() + long(i));
    c.frames.push_back(f);
    glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
    glViewport(0, 0, width, height);
    return true;
  }
  FrameBuffer f;
  f.width = width;
  f.height = height;
  glGenTextures(1, &f.color);
  glBindTexture(GL_TEXTURE_2D, f.color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenRenderbuffers(1, &f.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, f.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glGenFramebuffers(1, &f.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, f.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, f.color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, f.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Drop(f);
    return false;
  }
  if (c.frames.size() >= kKeptFrames) {
    Drop(c.frames.front());
    c.frames.erase(c.frames.begin());
  }
  c.frames.push_back(f);
  glViewport(0, 0, width, height);
  return true;
}

// OpenGL's rows run from the bottom; pictures' from the top.
void ReadFrame(int x, int y, int width, int height, unsigned char* rgba) {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  const Context& c = The();
  const FrameBuffer& f = c.frames.back();
  if (c.packInvert) {
    glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    glReadPixels(x, f.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    return;
  }
  glReadPixels(x, f.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  std::vector<unsigned char> row(size_t(width) * 4);
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    unsigned char* a = rgba + size_t(top) * row.size();
    unsigned char* b = rgba + size_t(bottom) * row.size();
    std::memcpy(row.data(), a, row.size());
    std::memcpy(a, b, row.size());
    std::memcpy(b, row.data(), row.size());
  }
}

void WriteFrame(int x, int y, int width, int height, const unsigned char* rgba) {
  const FrameBuffer& f = The().frames.back();
  std::vector<unsigned char> flipped(size_t(width) * size_t(height) * 4);
  size_t rowSize = size_t(width) * 4;
  for (int r = 0; r < height; ++r)
    std::memcpy(flipped.data() + size_t(height - 1 - r) * rowSize, rgba + size_t(r) * rowSize, rowSize);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glBindTexture(GL_TEXTURE_2D, f.color);
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, f.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                  flipped.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

void Unbind() {
  if (!The().ready) return;
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void DropLargeFrames() {
  Context& c = The();
  if (!c.ready) return;
  for (size_t i = c.frames.size(); i-- > 0;) {
    if (long(c.frames[i].width) * c.frames[i].height <= kKeptFramePixels) continue;
    Drop(c.frames[i]);
    c.frames.erase(c.frames.begin() + long(i));
  }
}

void ResetForTest(unsigned platform) {
  Context& c = The();
  c.refuseCurrent = false;
  Forget(c);
  c.forcedPlatform = platform;
}

std::uint64_t CurrentAskedForTest() { return The().currentAsked; }

void RefuseCurrentForTest(bool refuse) {
  Context& c = The();
  c.refuseCurrent = refuse;
  if (refuse && c.display != EGL_NO_DISPLAY && eglGetCurrentContext() == c.context)
    eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

}  // namespace q3d::gl
