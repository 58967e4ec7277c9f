/*
 * Ties a GL texture name to the object's lifetime and fills it through level 0 uploads, which
 * leave the texture bound.
 */
#include "imagery/viewer/api/gl_texture.h"

namespace geo_imagery_viewer_lib_render {

GlTexture::GlTexture(GLenum format, int32_t width, int32_t height)
    : format_(format), width_(width), height_(height) {
  glGenTextures(1, &name_);
}

GlTexture::~GlTexture() {
  if (name_ != 0) glDeleteTextures(1, &name_);
}

// The parameters apply to whatever is bound, so binding comes first. GL's default minifying filter
// expects mipmaps, which Upload never supplies; without GL_LINEAR the texture would be incomplete.
void GlTexture::BindWithParameters() const {
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlTexture::Upload(const void* pixels) {
  if (pixels == nullptr || name_ == 0) return;
  BindWithParameters();
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format_), width_, height_, 0, format_,
               GL_UNSIGNED_BYTE, pixels);
}

void GlTexture::Bind() const {
  if (name_ != 0) glBindTexture(GL_TEXTURE_2D, name_);
}

}  // namespace geo_imagery_viewer_lib_render
