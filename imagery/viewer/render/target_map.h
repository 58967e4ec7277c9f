// TargetMap: the decoded target overlay of a photo, a grid over the panorama whose cells name
// the photo a tap there leads to (layout in doc/formats/target_map.md). Built once per photo
// from untrusted bytes; a map whose bytes fail any check is the empty map, and no lookup reads
// outside the bytes. Immutable after construction; safe to read from any thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_TARGET_MAP_H_
#define ZUD_IMAGERY_VIEWER_RENDER_TARGET_MAP_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace geo_imagery_viewer_lib_render {

// Bytes of the header and of one entry's id text and float pair.
inline constexpr size_t kTargetMapHeaderSize = 8;
inline constexpr size_t kTargetMapIdSize = 22;
inline constexpr size_t kTargetMapExtraSize = 8;
// N, the number of entries plus one, lies in [1, 256].
inline constexpr int kTargetMapMaxEntryCount = 256;

class TargetMap {
 public:
  // The empty map.
  TargetMap() = default;
  // Decodes `length` bytes of `data` (copied). The header is checked in layout order (header
  // size 8, N in [1, 256], W and H not 0, cell offset 8); then the bytes must hold the whole
  // length the header gives, 8 + W*H + 30*(N - 1). A map failing any check is empty.
  TargetMap(const void* data, size_t length);
  explicit TargetMap(const std::string& bytes) : TargetMap(bytes.data(), bytes.size()) {}
  virtual ~TargetMap() = default;

  bool IsEmpty() const { return width == 0 || height == 0; }
  // The 22-byte id text of the target at panorama position (u, v), or "" for none: an empty
  // map, a cell value of 0 or above N - 1, a u below 0, or a position that is not finite. The
  // row is v*H truncated and clamped to [0, H - 1]; the column u*W truncated, modulo W.
  std::string TargetAt(double u, double v) const;

  std::vector<uint8_t> bytes;
  // The header's N as read (0 when the bytes are empty or shorter than a header, or the header
  // size is not 8).
  int entryCount = 0;
  int width = 0;
  int height = 0;
  // Offsets into `bytes` of the width x height cells and of the id texts; valid only when the
  // map is not empty.
  size_t cellsOffset = 0;
  size_t idsOffset = 0;
  std::vector<std::pair<float, float>> extras;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_TARGET_MAP_H_
