// Helpers of the viewer's GL tests: solid and patterned textures and a unit-quad buffer.
#ifndef ZUD_IMAGERY_VIEWER_GL_GL_TEST_UTIL_H_
#define ZUD_IMAGERY_VIEWER_GL_GL_TEST_UTIL_H_

#include <GLES2/gl2.h>

#include <memory>
#include <vector>

#include "imagery/viewer/api/gl_texture.h"
#include "imagery/viewer/api/image.h"
#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {

// An RGBA texture of width x height texels, rows bottom first.
inline std::unique_ptr<GlTexture> MakeTexture(const std::vector<uint8_t>& rgba, int width,
                                              int height) {
  api::Image image(rgba.data(), rgba.size(), width, height, GL_RGBA, GL_UNSIGNED_BYTE);
  return image.CreateTexture();
}

inline std::unique_ptr<GlTexture> SolidTexture(const testing::Rgba& colour) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), colour.begin(), colour.end());
  return MakeTexture(rgba, 2, 2);
}

// A buffer of `count` float triples.
inline std::unique_ptr<GlBuffer> MakeBuffer3(const std::vector<float>& triples) {
  auto buffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
  buffer->Fill3f(triples.data(), static_cast<int>(triples.size() / 3));
  return buffer;
}

// A buffer of float pairs (GlBuffer itself only fills triples).
inline std::unique_ptr<GlBuffer> MakeBuffer2(const std::vector<float>& pairs) {
  auto buffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
  glBindBuffer(GL_ARRAY_BUFFER, buffer->id);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pairs.size() * sizeof(float)),
               pairs.data(), GL_STATIC_DRAW);
  return buffer;
}

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_GL_TEST_UTIL_H_
