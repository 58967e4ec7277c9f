/*
 * Creates, fills and deletes a single buffer name; filling leaves that buffer bound to its target,
 * so a caller must unbind it.
 */
#include "imagery/viewer/gl/gl_buffer.h"

namespace geo_imagery_viewer_lib_render {

GlBuffer::GlBuffer(GLenum target) : target(target) { glGenBuffers(1, &id); }

GlBuffer::~GlBuffer() {
  if (id != 0) glDeleteBuffers(1, &id);
}

void GlBuffer::Fill3f(const float* data, int count) {
  normalized = false;
  glBindBuffer(target, id);
  glBufferData(target, static_cast<GLsizeiptr>(count) * 12, data, GL_STATIC_DRAW);
}

}  // namespace geo_imagery_viewer_lib_render
