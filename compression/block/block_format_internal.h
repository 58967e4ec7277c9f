// Byte helpers shared by the block compressor and decompressor.
#ifndef ZUD_COMPRESSION_BLOCK_BLOCK_FORMAT_INTERNAL_H_
#define ZUD_COMPRESSION_BLOCK_BLOCK_FORMAT_INTERNAL_H_

#include <cstdint>
#include <cstring>

namespace zud {
namespace block_format {

// Element kinds in the low two bits of a tag.
constexpr uint8_t kLiteral = 0;
constexpr uint8_t kCopy1ByteOffset = 1;
constexpr uint8_t kCopy2ByteOffset = 2;
constexpr uint8_t kCopy4ByteOffset = 3;

// Loads of unaligned little-endian words (the host and target are both little-endian).
inline uint32_t Load32(const void* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline uint64_t Load64(const void* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}
inline void Copy8(char* dst, const char* src) {
  uint64_t v;
  std::memcpy(&v, src, sizeof(v));
  std::memcpy(dst, &v, sizeof(v));
}
inline void Copy16(char* dst, const char* src) {
  char v[16];
  std::memcpy(v, src, sizeof(v));
  std::memcpy(dst, v, sizeof(v));
}

}  // namespace block_format
}  // namespace zud

#endif  // ZUD_COMPRESSION_BLOCK_BLOCK_FORMAT_INTERNAL_H_
