// Creates nine-patches from arbitrary pixels, sizes, chunks and granularities, then queries
// them: creation never reads past its input, and every answer is consistent with the others.
//
// Input: width, height, granularity (int8), flags, request w (int32 LE), request h (int32 LE),
// chunk length, the chunk, then one byte per pixel (high bit set: opaque black, else the byte).
// Flag bit 0 selects the chunk form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "map/geometry/ninepatch.h"

namespace {

constexpr size_t kHeaderSize = 13;
constexpr int64_t kMaxRenderPixels = 1 << 20;

int32_t ReadInt32(const uint8_t* p) {
  uint32_t bits =
      uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(bits);
}

void Query(const zud::Ninepatch& patch, int32_t w, int32_t h) {
  int width = 0, height = 0;
  bool fits = patch.ComputeStretchedDimensions(w, h, &width, &height);
  int left = 0, top = 0, right = 0, bottom = 0;
  if (patch.ComputeContentRegionInt(w, h, &left, &top, &right, &bottom) != fits) std::abort();
  if (!fits) return;
  if (width < patch.width() || height < patch.height()) std::abort();
  if (int64_t{width} * height > kMaxRenderPixels) return;
  std::vector<uint32_t> out;
  int out_width = 0, out_height = 0;
  if (!patch.Render(w, h, &out, &out_width, &out_height)) std::abort();
  if (out_width != width || out_height != height ||
      out.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    std::abort();
  }
  std::vector<uint32_t> into(out.size());
  if (!patch.RenderInto(w, h, into.data(), into.size()) || into != out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize) return 0;
  int32_t width = data[0];
  int32_t height = data[1];
  int32_t granularity = static_cast<int8_t>(data[2]);
  bool chunk_form = (data[3] & 1) != 0;
  int32_t w = ReadInt32(data + 4);
  int32_t h = ReadInt32(data + 8);
  size_t chunk_length = chunk_form ? data[12] : 0;
  size_t at = kHeaderSize;
  if (size - at < chunk_length) return 0;
  std::vector<uint8_t> chunk(data + at, data + at + chunk_length);
  at += chunk_length;
  std::vector<uint32_t> pixels;
  for (; at < size; ++at) pixels.push_back((data[at] & 0x80) != 0 ? 0xFF000000u : data[at]);

  std::unique_ptr<zud::Ninepatch> patch =
      zud::Ninepatch::Create(pixels, width, height, chunk, granularity);
  if (patch == nullptr) return 0;
  Query(*patch, w, h);
  Query(*patch, w & 0xFF, h & 0xFF);
  return 0;
}
