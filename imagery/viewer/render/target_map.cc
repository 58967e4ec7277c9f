/*
 * Decodes a byte block into a grid of one-byte cells, a table of fixed-size id texts and a list of
 * float pairs, then answers position lookups from it. The constructor copies the bytes and checks
 * them before it sets the dimensions, so a rejected block leaves width and height 0. Lookups test
 * that first and then index the copy through the stored offsets.
 */
#include "imagery/viewer/render/target_map.h"

#include <cmath>
#include <cstring>

namespace geo_imagery_viewer_lib_render {
namespace {

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Assembled low byte first, then copied as bits, so neither host byte order nor the alignment of p
// matters.
float ReadF32(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                        (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

TargetMap::TargetMap(const void* data, size_t length) {
  if (data == nullptr || length == 0) return;
  const auto* begin = static_cast<const uint8_t*>(data);
  bytes.assign(begin, begin + length);
  if (length < kTargetMapHeaderSize || bytes[0] != kTargetMapHeaderSize) return;
  const uint8_t* header = bytes.data();
  // Stored before the range check, so a rejected map can still show a count, such as 257.
  entryCount = ReadU16(header + 1);
  const uint16_t w = ReadU16(header + 3);
  const uint16_t h = ReadU16(header + 5);
  if (entryCount < 1 || entryCount > kTargetMapMaxEntryCount || w == 0 || h == 0 ||
      header[7] != kTargetMapHeaderSize) {
    return;
  }
  // All in 64 bits: W*H is at most 2^32 and N - 1 at most 255.
  const uint64_t cellCount = uint64_t{w} * h;
  const uint64_t entries = static_cast<uint64_t>(entryCount - 1);
  const uint64_t idsAt = kTargetMapHeaderSize + cellCount;
  const uint64_t extrasAt = idsAt + kTargetMapIdSize * entries;
  // For 4 x 2 cells and N = 3 the ids start at 16, the pairs at 60 and the end is 76; longer input
  // passes.
  if (extrasAt + kTargetMapExtraSize * entries > length) return;
  width = w;
  height = h;
  cellsOffset = kTargetMapHeaderSize;
  idsOffset = static_cast<size_t>(idsAt);
  for (uint64_t k = 0; k < entries; ++k) {
    const uint8_t* pair = bytes.data() + extrasAt + kTargetMapExtraSize * k;
    extras.emplace_back(ReadF32(pair), ReadF32(pair + 4));
  }
}

std::string TargetMap::TargetAt(double u, double v) const {
  // Left of a partial panorama (u below 0) lies no cell of the row.
  if (IsEmpty() || !std::isfinite(u) || !std::isfinite(v) || u < 0) return std::string();
  // Truncated in double and bounded before any conversion to an integer.
  const double column = std::trunc(u * width);
  const double row = std::fmin(std::fmax(std::trunc(v * height), 0.0), height - 1.0);
  // Columns wrap while rows clamp: at width 4, u = 1.25 gives column 5 and reads 1; at height 2, v
  // = 7 gives 14 and reads row 1.
  const size_t c = static_cast<size_t>(std::fmod(column, width));
  const size_t r = static_cast<size_t>(row);
  const uint8_t value = bytes[cellsOffset + r * static_cast<size_t>(width) + c];
  if (value == 0 || value > entryCount - 1) return std::string();
  const char* text =
      reinterpret_cast<const char*>(bytes.data()) + idsOffset + kTargetMapIdSize * (value - 1);
  // The id has no terminator in the bytes, so its length is passed.
  return std::string(text, kTargetMapIdSize);
}

}  // namespace geo_imagery_viewer_lib_render
