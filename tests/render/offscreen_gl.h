// An OpenGL compatibility-profile context on Mesa's software renderer that
// draws into an off-screen pbuffer. It uses EGL's surfaceless platform, so it
// needs no X display, no window system and no GPU: the tests and the render
// benchmark start it themselves wherever they run. The pbuffer has no
// multisample buffers.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include <cstdlib>
#include <string>

namespace nvtest {

class OffscreenGl {
 public:
  OffscreenGl(int width, int height) : error_(open(width, height)) {}
  ~OffscreenGl() {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    eglTerminate(display_);
  }
  OffscreenGl(const OffscreenGl&) = delete;
  OffscreenGl& operator=(const OffscreenGl&) = delete;

  bool ok() const { return error_.empty(); }
  // What failed, "" when the context is current.
  const std::string& error() const { return error_; }
  // GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  static std::string renderer() {
    const GLubyte* text = glGetString(GL_RENDERER);
    return text ? reinterpret_cast<const char*>(text) : "";
  }

 private:
  std::string open(int width, int height) {
    // Mesa's software rasteriser, even on a machine that has a GPU.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return failure("no eglGetPlatformDisplayEXT");
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display_ == EGL_NO_DISPLAY) return failure("no surfaceless EGL display");
    if (!eglInitialize(display_, nullptr, nullptr)) {
      display_ = EGL_NO_DISPLAY;
      return failure("cannot initialise the surfaceless EGL display");
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                       EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                       EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display_, configAttributes, &config, 1, &count) || count < 1)
      return failure("no RGBA8 + depth pbuffer config");
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    surface_ = eglCreatePbufferSurface(display_, config, surfaceAttributes);
    if (surface_ == EGL_NO_SURFACE) return failure("no pbuffer");
    // Desktop OpenGL with no attributes: a compatibility profile with GL 1.x.
    if (!eglBindAPI(EGL_OPENGL_API)) return failure("no desktop OpenGL");
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, nullptr);
    if (context_ == EGL_NO_CONTEXT) return failure("no context");
    if (!eglMakeCurrent(display_, surface_, surface_, context_))
      return failure("cannot make the context current");
    return "";
  }
  static std::string failure(const char* what) {
    return std::string(what) + " (EGL error " + std::to_string(eglGetError()) + ")";
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  std::string error_;
};

}  // namespace nvtest
