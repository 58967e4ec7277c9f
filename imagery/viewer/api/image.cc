/*
 * Turns images into textures by two routes. Image copies its pixels and uploads them once their
 * size is checked against what GL will read; AndroidImage holds no pixels and has its uploader
 * fill the bound texture.
 */
#include "imagery/viewer/api/image.h"

#include "imagery/viewer/api/platform_services.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

namespace {

int BytesPerPixel(GLenum format) {
  switch (format) {
    case GL_RGBA:
      return 4;
    case GL_RGB:
      return 3;
    case GL_LUMINANCE_ALPHA:
      return 2;
    case GL_LUMINANCE:
    case GL_ALPHA:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

Image::Image(const void* data, size_t length, int32_t width, int32_t height, GLenum format,
             GLenum type)
    : has_data_(data != nullptr), width_(width), height_(height), format_(format), type_(type) {
  if (data != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // has_data_ is kept apart from the vector's size, so a non-null pointer with length 0 still
    // counts as data.
    data_.assign(bytes, bytes + length);
  }
}

Image::~Image() = default;

void Image::resetData() {
  data_.clear();
  data_.shrink_to_fit();
  has_data_ = false;
}

uint64_t Image::UploadBytes(GLenum format, int32_t width, int32_t height, int alignment) {
  const int bpp = BytesPerPixel(format);
  if (bpp == 0 || width <= 0 || height <= 0) return 0;
  if (alignment < 1) alignment = 1;
  const uint64_t row = static_cast<uint64_t>(width) * bpp;
  // Each row but the last is padded. RGB at 5 x 2 with alignment 4 has 15-byte rows and a stride
  // of 16, so 16 * 1 + 15 = 31 bytes.
  const uint64_t stride = (row + alignment - 1) / alignment * alignment;
  return stride * (static_cast<uint64_t>(height) - 1) + row;
}

std::unique_ptr<GlTexture> Image::CreateTexture() {
  auto texture = std::make_unique<GlTexture>(format_, width_, height_);
  if (!has_data_) return texture;
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  const uint64_t needed = UploadBytes(format_, width_, height_, alignment);
  // A short buffer would make glTexImage2D read past its end, so the texture is returned without
  // pixels instead.
  if (needed != 0 && data_.size() >= needed) texture->Upload(data_.data());
  return texture;
}

}  // namespace api

AndroidImage::AndroidImage(int32_t androidImageId, int32_t width, int32_t height,
                           AndroidImageUploader* uploader)
    : api::Image(nullptr, 0, width, height, 0, 0),
      androidImageId_(androidImageId),
      uploader_(uploader) {}

std::unique_ptr<GlTexture> AndroidImage::CreateTexture() {
  auto texture = std::make_unique<GlTexture>(0, 0, 0);
  if (texture->name() == 0 || uploader_ == nullptr) return nullptr;
  // UploadImage receives the image id but no texture name, so the new texture must be bound before
  // the call. On failure the unique_ptr deletes the name again.
  texture->BindWithParameters();
  if (!uploader_->UploadImage(androidImageId_)) return nullptr;
  return texture;
}

}  // namespace geo_imagery_viewer_lib_render
