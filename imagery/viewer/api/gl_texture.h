// GlTexture: one GL texture name with its format and size, as images create it and the
// drawing code binds it. GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_API_GL_TEXTURE_H_
#define ZUD_IMAGERY_VIEWER_API_GL_TEXTURE_H_

#include <GLES2/gl2.h>

#include <cstdint>

namespace geo_imagery_viewer_lib_render {

class GlTexture {
 public:
  // Generates one texture name (0 when GL gives none); `format` is used as both the internal
  // and the pixel format of uploads.
  GlTexture(GLenum format, int32_t width, int32_t height);
  GlTexture(const GlTexture&) = delete;
  GlTexture& operator=(const GlTexture&) = delete;
  // Deletes the texture name.
  virtual ~GlTexture();

  // Binds the texture with linear filters and edge clamping and uploads width x height pixels
  // of unsigned bytes in `format`; nothing when `pixels` is null or there is no name. The
  // caller guarantees that `pixels` holds what glTexImage2D reads (Image checks this).
  virtual void Upload(const void* pixels);
  // Binds the texture to GL_TEXTURE_2D when it has a name.
  void Bind() const;
  // Binds and sets linear filters and edge clamping.
  void BindWithParameters() const;

  GLuint name() const { return name_; }
  GLenum format() const { return format_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

 private:
  GLuint name_ = 0;
  GLenum format_;
  int32_t width_;
  int32_t height_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_GL_TEXTURE_H_
