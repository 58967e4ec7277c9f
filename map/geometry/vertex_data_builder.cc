/*
 * Collects packed vertex bytes, 16-bit indices and vertex marks, then copies as much as fits into
 * the caller's memory. Setup empties the builder, so it has to come before the writes it governs.
 * Both append methods reserve room first, and growth moves the bytes to a new array.
 */
#include "map/geometry/vertex_data_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/logging.h"

namespace zud {

// The bytes start uninitialised; size_ being 0 keeps them out of bytes() and CopyOut.
VertexDataBuilder::VertexDataBuilder() : buffer_(new uint8_t[kInitialCapacity]) {}

int32_t VertexDataBuilder::VertexSizeOfFormat(int32_t format) {
  const bool short_positions = (format & 0x40) != 0;
  int32_t size = 0;
  if (format & 0x2) size += short_positions ? 4 : 8;
  if (format & 0x1) size += short_positions ? 8 : 12;
  if (format & 0x20) size += 4;
  if (format & 0x10) size += 8;
  for (int32_t bit : {0x80, 0x100, 0x200, 0x400}) {
    if (format & bit) size += 4;
  }
  return size;
}

void VertexDataBuilder::Setup(int32_t format, int32_t zoom) {
  const int32_t vertex_size = VertexSizeOfFormat(format);
  // Also keeps vertex_count() from dividing by zero.
  CHECK(vertex_size > 1);
  vertex_size_ = vertex_size;
  Clear();
  zoom_ = zoom;
  has_color_ = (format & 0x20) != 0;
  // ldexp keeps 1 / 2^zoom defined for every zoom (it reaches 0 for very large ones).
  const float scale = zoom >= 1 ? std::ldexp(1.0f, -std::min(zoom, 1000)) : 1.0f;
  coord_scale_ = scale;
  texture_coord_scale_ = scale;
}

void VertexDataBuilder::Clear() {
  size_ = 0;
  indices_.clear();
  vertex_marks_.clear();
}

int32_t VertexDataBuilder::ShiftByZoom(int32_t value) const {
  // Shifting by a negative count or by 32 and more is undefined, hence the clamp. The shift rounds
  // down: -7 at zoom 1 gives -4.
  return value >> std::clamp(zoom_, 0, 31);
}

size_t VertexDataBuilder::CopyOut(uint8_t* vertices, size_t vertex_capacity, uint8_t* indices,
                                  size_t index_capacity) const {
  // The cut is made in bytes, so a short buffer can end in the middle of a record.
  const size_t vertex_bytes = std::min(size_, vertex_capacity);
  if (vertex_bytes > 0) std::memcpy(vertices, buffer_.get(), vertex_bytes);
  if (indices != nullptr) {
    const size_t count = std::min(indices_.size(), index_capacity / 2);
    for (size_t i = 0; i < count; ++i) {
      indices[2 * i] = static_cast<uint8_t>(indices_[i]);
      indices[2 * i + 1] = static_cast<uint8_t>(indices_[i] >> 8);
    }
  }
  return vertex_bytes;
}

void VertexDataBuilder::EnsureCapacity(size_t needed) {
  if (needed <= capacity_) return;
  size_t capacity = capacity_ * 2;
  // The writers never need more than one doubling; the loop only guards the invariant.
  while (capacity < needed) capacity *= 2;
  std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
  std::memcpy(grown.get(), buffer_.get(), capacity_);
  // This frees the old array, so the copy comes first, and pointers or spans obtained earlier are
  // stale from here on.
  buffer_ = std::move(grown);
  capacity_ = capacity;
}

void VertexDataBuilder::AppendVertexBytes(const void* record, size_t n) {
  EnsureCapacity(size_ + n);
  std::memcpy(buffer_.get() + size_, record, n);
  size_ += n;
}

size_t VertexDataBuilder::AppendCopyOfBytes(size_t offset, size_t n) {
  DCHECK(offset + n <= size_);
  // The source is given as an offset because growth may move it; it ends at or before size_, so
  // the two ranges do not overlap.
  EnsureCapacity(size_ + n);
  const size_t start = size_;
  std::memcpy(buffer_.get() + start, buffer_.get() + offset, n);
  size_ += n;
  return start;
}

void VertexDataBuilder::MarkVertexCount() { vertex_marks_.push_back(vertex_count()); }

void VertexDataBuilder::AddTriangleIndices(uint16_t a, uint16_t b, uint16_t c) {
  indices_.insert(indices_.end(), {a, b, c});
}

}  // namespace zud
