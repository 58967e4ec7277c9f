// GlBuffer: one GL vertex buffer owned by a drawing object, filled once with static data.
// GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_GL_GL_BUFFER_H_
#define ZUD_IMAGERY_VIEWER_GL_GL_BUFFER_H_

#include <GLES2/gl2.h>

namespace geo_imagery_viewer_lib_render {

class GlBuffer {
 public:
  // Generates one buffer name for `target` (GL_ARRAY_BUFFER throughout the viewer).
  explicit GlBuffer(GLenum target);
  GlBuffer(const GlBuffer&) = delete;
  GlBuffer& operator=(const GlBuffer&) = delete;
  // Deletes the name, if any.
  ~GlBuffer();

  // Binds the buffer and fills it with `count` float triples (count x 12 bytes) of static data.
  void Fill3f(const float* data, int count);

  GLenum target;
  GLuint id = 0;
  // Passed on when the buffer is bound to an attribute; always false.
  bool normalized = false;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_GL_GL_BUFFER_H_
