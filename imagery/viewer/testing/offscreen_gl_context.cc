/*
 * Sets up a GLES2 context that draws into an EGL pbuffer and reads the result back as RGBA bytes,
 * with no window system needed. Create goes through display, config, surface, context and
 * make-current in that order, since each step uses handles from the ones before, and stops at the
 * first failure. Handles start at EGL's "none" values, so the destructor can tell how far Create
 * came. Both read methods act on the calling thread's current context and its bound framebuffer,
 * so a test that binds its own framebuffer reads from that one.
 */
#include "imagery/viewer/testing/offscreen_gl_context.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

namespace geo_imagery_viewer_lib_render {
namespace testing {

std::unique_ptr<OffscreenGlContext> OffscreenGlContext::Create(int width, int height,
                                                               std::string* error) {
  std::unique_ptr<OffscreenGlContext> context(new OffscreenGlContext());
  context->width_ = width;
  context->height_ = height;
  // Returning null drops the half-built unique_ptr, and its destructor then releases whichever
  // handles were already set.
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = std::string(what) + " failed";
    return nullptr;
  };
  context->display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                            nullptr);
  if (context->display_ == EGL_NO_DISPLAY) return fail("eglGetPlatformDisplay(surfaceless)");
  if (!eglInitialize(context->display_, nullptr, nullptr)) return fail("eglInitialize");
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                      EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                      // A depth buffer, as the Java side's surfaces have.
                                      EGL_DEPTH_SIZE, 16, EGL_NONE};
  EGLConfig config;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, so the count has to be checked before
  // config is used.
  if (!eglChooseConfig(context->display_, config_attributes, &config, 1, &count) || count < 1) {
    return fail("eglChooseConfig");
  }
  const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  context->surface_ = eglCreatePbufferSurface(context->display_, config, surface_attributes);
  if (context->surface_ == EGL_NO_SURFACE) return fail("eglCreatePbufferSurface");
  // eglCreateContext makes a context for the API bound on this thread, so the binding comes first.
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return fail("eglBindAPI");
  const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  context->context_ =
      eglCreateContext(context->display_, config, EGL_NO_CONTEXT, context_attributes);
  if (context->context_ == EGL_NO_CONTEXT) return fail("eglCreateContext");
  if (!eglMakeCurrent(context->display_, context->surface_, context->surface_,
                      context->context_)) {
    return fail("eglMakeCurrent");
  }
  glViewport(0, 0, width, height);
  return context;
}

OffscreenGlContext::~OffscreenGlContext() {
  if (display_ == EGL_NO_DISPLAY) return;
  // EGL puts off destroying a context or surface that is still current, so both are unbound first.
  // This works on the calling thread's binding, so the object should be destroyed on the thread
  // that created it.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
  if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
  // The display stays initialised: terminating it unloads the driver, and the allocations
  // the driver keeps for the process would then be reported from an unnamed module.
  eglReleaseThread();
}

std::vector<uint8_t> OffscreenGlContext::ReadPixels() const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
  // Pack alignment is context state that drawn code may have changed. At 8, a 3-pixel row of 12
  // bytes would be padded to 16 and overrun the tightly sized vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

Rgba OffscreenGlContext::PixelAt(int x, int y) const {
  Rgba pixel{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
  return pixel;
}

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render
