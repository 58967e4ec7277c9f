// Image: decoded pixels (or, on Android, an id the Java side uploads) that become a GlTexture.
// Images are handed between threads through request containers; CreateTexture runs on the GL
// thread.
#ifndef ZUD_IMAGERY_VIEWER_API_IMAGE_H_
#define ZUD_IMAGERY_VIEWER_API_IMAGE_H_

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "imagery/viewer/api/gl_texture.h"

namespace geo_imagery_viewer_lib_render {

class AndroidImageUploader;

namespace api {

class Image {
 public:
  // Keeps a copy of `length` bytes of `data` (no data when `data` is null). The bytes are kept
  // whole, zero bytes included.
  Image(const void* data, size_t length, int32_t width, int32_t height, GLenum format,
        GLenum type);
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  // A texture of the image's format and size, with the pixels uploaded when the data hold all
  // that glTexImage2D reads for that size (unsigned bytes in `format`, rows padded to the
  // unpack alignment); otherwise, and without data, the texture comes back empty. Null only
  // when no texture could be made (Android images).
  virtual std::unique_ptr<GlTexture> CreateTexture();

  const uint8_t* data() const { return has_data_ ? data_.data() : nullptr; }
  size_t data_size() const { return data_.size(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  GLenum format() const { return format_; }
  GLenum type() const { return type_; }

  // The bytes glTexImage2D reads for `width` x `height` unsigned-byte pixels of `format` with
  // rows aligned to `alignment`; 0 for an unknown format or an empty size.
  static uint64_t UploadBytes(GLenum format, int32_t width, int32_t height, int alignment);

 protected:
  // Releases the data; the image is left without data.
  void resetData();

 private:
  std::vector<uint8_t> data_;
  bool has_data_;
  int32_t width_;
  int32_t height_;
  GLenum format_;
  GLenum type_;
};

}  // namespace api

// An image that lives on the Java side: its texture is filled by the uploader.
class AndroidImage : public api::Image {
 public:
  // No data, format 0, type 0.
  AndroidImage(int32_t androidImageId, int32_t width, int32_t height,
               AndroidImageUploader* uploader);

  // A bound texture (linear filters, edge clamping) that the uploader fills; null when no
  // name could be generated, there is no uploader, or the upload failed.
  std::unique_ptr<GlTexture> CreateTexture() override;

  int32_t androidImageId() const { return androidImageId_; }

 private:
  int32_t androidImageId_;
  AndroidImageUploader* uploader_;  // not owned
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_IMAGE_H_
