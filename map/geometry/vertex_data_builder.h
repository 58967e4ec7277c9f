// VertexDataBuilder: the vertex and index data of one GL mesh of the Java map renderer, grown
// by the geometry writers (extruded_roads.h, extruded_polyline.h, polygons.h) and copied out
// into Java's direct buffers.
//
// It holds a growable byte buffer of tightly packed, little-endian vertex records, a list of
// 16-bit triangle indices and a list of per-road vertex marks. It knows only sizes and scales:
// it never reads the records back, except that the vertex count is the byte count divided by
// the vertex size of the format chosen with Setup.
//
// Vertex format: a bit set over kSupportedFormat (0x7f3; 0x4 and 0x8 are not allowed). The
// vertex size is the sum of
//   0x2   two-component position: 4 bytes with 0x40 (16-bit components), else 8
//   0x1   three-component position: 8 bytes with 0x40 (padded 16-bit), else 12
//   0x20  colour, 4 bytes (also sets has_color)
//   0x10  8-byte attribute
//   0x80, 0x100, 0x200, 0x400  a 4-byte attribute each
//   0x40  no bytes; selects the 16-bit position sizes
//
// Not thread-safe: one thread at a time per builder; builders are independent.
#ifndef ZUD_MAP_GEOMETRY_VERTEX_DATA_BUILDER_H_
#define ZUD_MAP_GEOMETRY_VERTEX_DATA_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace zud {

class VertexDataBuilder {
 public:
  static constexpr int32_t kSupportedFormat = 0x7f3;
  static constexpr int32_t kInitialCapacity = 4096;

  // Vertex size 4, zoom 0, both scales 1.0, colour on, the 4096-byte buffer allocated.
  VertexDataBuilder();

  VertexDataBuilder(const VertexDataBuilder&) = delete;
  VertexDataBuilder& operator=(const VertexDataBuilder&) = delete;

  // The vertex size of `format` (from the table above); bits outside kSupportedFormat add
  // nothing.
  static int32_t VertexSizeOfFormat(int32_t format);

  // Chooses the vertex size of `format` and the zoom, empties the builder as Clear does, sets
  // has_color from bit 0x20 and both scales to 1 / 2^zoom (1.0 for a zoom below 1). The
  // capacity is kept. A vertex size below 2 is a fatal check failure ("vertex_size > 1"); the
  // caller has checked the format's bits.
  void Setup(int32_t format, int32_t zoom);
  // Empties the vertex bytes, indices and marks; storage, format, zoom and scales are kept.
  void Clear();

  void set_coord_scale(float scale) { coord_scale_ = scale; }
  void set_texture_coord_scale(float scale) { texture_coord_scale_ = scale; }

  int32_t vertex_size() const { return vertex_size_; }
  int32_t vertex_count() const { return static_cast<int32_t>(size_ / vertex_size_); }
  int32_t index_count() const { return static_cast<int32_t>(indices_.size()); }
  int32_t capacity() const { return static_cast<int32_t>(capacity_); }
  float coord_scale() const { return coord_scale_; }
  float texture_coord_scale() const { return texture_coord_scale_; }
  int32_t zoom() const { return zoom_; }
  bool has_color() const { return has_color_; }

  // `value` shifted right (arithmetic) by the zoom, as the 16-bit position writers want it: a
  // negative zoom shifts by 0, a zoom of 31 or more leaves the sign.
  int32_t ShiftByZoom(int32_t value) const;

  // The vertex bytes written so far, the indices and the marks.
  std::span<const uint8_t> bytes() const { return {buffer_.get(), size_}; }
  std::span<const uint16_t> indices() const { return indices_; }
  std::span<const int32_t> vertex_marks() const { return vertex_marks_; }

  // Copies min(size, vertex_capacity) vertex bytes to `vertices` and, when `indices` is not
  // null, min(index count, index_capacity / 2) indices, little-endian. Returns the number of
  // vertex bytes copied. The builder is not changed.
  size_t CopyOut(uint8_t* vertices, size_t vertex_capacity, uint8_t* indices,
                 size_t index_capacity) const;

  // Makes room for `needed` bytes: when they exceed the capacity, the buffer doubles (the
  // writers ask for at most one record or one copy of bytes already written past the current
  // size, which one doubling covers).
  void EnsureCapacity(size_t needed);
  // Appends `n` bytes of `record`.
  void AppendVertexBytes(const void* record, size_t n);
  // Appends again the `n` bytes written at `offset` (offset + n <= bytes().size()) and returns
  // where the copy starts, for the caller to patch fields of the copied records.
  size_t AppendCopyOfBytes(size_t offset, size_t n);
  // The writable bytes at `offset`, inside bytes().
  uint8_t* MutableBytesAt(size_t offset) { return buffer_.get() + offset; }
  // Appends the current vertex count to the marks.
  void MarkVertexCount();
  void AddTriangleIndices(uint16_t a, uint16_t b, uint16_t c);

 private:
  size_t capacity_ = kInitialCapacity;
  size_t size_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  std::vector<uint16_t> indices_;
  int32_t vertex_size_ = 4;
  float coord_scale_ = 1.0f;
  float texture_coord_scale_ = 1.0f;
  int32_t zoom_ = 0;
  bool has_color_ = true;
  std::vector<int32_t> vertex_marks_;
};

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_VERTEX_DATA_BUILDER_H_
