// OffscreenGlContext: an EGL pbuffer with a current GLES2 context on Mesa's surfaceless
// platform, for tests that render and read pixels back. Test-only; the library itself makes
// no EGL call. One context per thread, made current on the creating thread.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_OFFSCREEN_GL_CONTEXT_H_
#define ZUD_IMAGERY_VIEWER_TESTING_OFFSCREEN_GL_CONTEXT_H_

#include <EGL/egl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace geo_imagery_viewer_lib_render {
namespace testing {

using Rgba = std::array<uint8_t, 4>;

class OffscreenGlContext {
 public:
  // A current context over a width x height RGBA8 pbuffer; null (with `error` set) when EGL
  // offers none.
  static std::unique_ptr<OffscreenGlContext> Create(int width, int height, std::string* error);
  OffscreenGlContext(const OffscreenGlContext&) = delete;
  OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;
  ~OffscreenGlContext();

  int width() const { return width_; }
  int height() const { return height_; }

  // The whole surface as RGBA bytes, bottom row first (glReadPixels order).
  std::vector<uint8_t> ReadPixels() const;
  // The pixel at (x, y), y counted from the bottom.
  Rgba PixelAt(int x, int y) const;

 private:
  OffscreenGlContext() = default;

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_TESTING_OFFSCREEN_GL_CONTEXT_H_
