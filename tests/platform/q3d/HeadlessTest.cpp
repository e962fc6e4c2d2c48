// OpenGL without a display: EGL on Mesa's surfaceless platform draws and reads back, first
// through EGL and OpenGL directly, then through the library's own start-up.
#include <cstring>
#include <string>

#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "RenderSupport.h"
#include "internal/GL.h"

using namespace q3test;

namespace {

class Headless : public Library {
 protected:
  void SetUp() override {
    UseFewDrawingThreads();
    Library::SetUp();
  }
};

// A surfaceless display with a pbuffer configuration and an OpenGL context of at least 3.3 in
// the compatibility profile; a triangle drawn into a framebuffer object reads back where it lies.
TEST_F(Headless, EglDrawsAndReadsBackWithoutADisplay) {
  auto platformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  ASSERT_NE(platformDisplay, nullptr);
  EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  ASSERT_NE(display, EGL_NO_DISPLAY);
  EGLint major = 0, minor = 0;
  ASSERT_TRUE(eglInitialize(display, &major, &minor));
  EXPECT_GE(major * 10 + minor, 15);
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  ASSERT_TRUE(eglChooseConfig(display, attributes, &config, 1, &count));
  EXPECT_GE(count, 1);
  ASSERT_TRUE(eglBindAPI(EGL_OPENGL_API));
  const EGLint version[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                            EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
  ASSERT_NE(context, EGL_NO_CONTEXT);
  ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context));
  const std::string glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  EXPECT_NE(glVersion.find("Compatibility Profile"), std::string::npos) << glVersion;
  GLint glMajor = 0, glMinor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &glMajor);
  glGetIntegerv(GL_MINOR_VERSION, &glMinor);
  EXPECT_GE(glMajor * 10 + glMinor, 33) << glVersion;

  GLuint color = 0, framebuffer = 0;
  glGenRenderbuffers(1, &color);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 8, 8);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  glViewport(0, 0, 8, 8);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The lower-left half of the square, in the compatibility profile's own way.
  glColor3f(1, 0, 0);
  glBegin(GL_TRIANGLES);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(-1, 1);
  glEnd();
  unsigned char rgba[8 * 8 * 4];
  glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  auto at = [&](int x, int y) { return std::string(reinterpret_cast<char*>(&rgba[(y * 8 + x) * 4]), 3); };
  EXPECT_EQ(at(1, 1), std::string("\xFF\x00\x00", 3));  // inside, near the right angle (bottom row first)
  EXPECT_EQ(at(6, 6), std::string("\x00\x00\xFF", 3));  // outside, in the other half
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  glDeleteFramebuffers(1, &framebuffer);
  glDeleteRenderbuffers(1, &color);
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  // The display is left initialised: the library's context may share it.
}

// The same through the library: it starts OpenGL itself and draws a triangle into a pixmap.
TEST_F(Headless, TheLibraryStartsOpenGLAndDraws) {
  ASSERT_TRUE(q3d::gl::Ready()) << q3d::gl::Unavailable();
  EXPECT_FALSE(q3d::gl::RendererName().empty());
  Canvas canvas(8, 8);
  Obj camera = OrthographicCamera(1);
  Obj view = View(kQ3RendererTypeInteractive, camera, nullptr, canvas);
  TQ3Vertex3D v[3] = {{{-1, -1, 0}, nullptr}, {{1, -1, 0}, nullptr}, {{-1, 1, 0}, nullptr}};
  Obj red = ColorSet({1, 0, 0});
  TQ3TriangleData d{{v[0], v[1], v[2]}, red};
  Obj triangle(Q3Triangle_New(&d));
  ASSERT_EQ(Render(view, {triangle}), kQ3ViewStatusDone);
  EXPECT_EQ(canvas.At(1, 6), 0xFF0000u);  // near the right angle, bottom left
  EXPECT_EQ(canvas.At(6, 1), 0xFFFFFFu);  // the clear colour, top right
  EXPECT_TRUE(Log().errors.empty());
}

}  // namespace
