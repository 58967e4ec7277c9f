/*
 * Writes and reads integers in groups of seven bits, lowest first, where a set high bit means that
 * another byte follows. Encode64 leaves small values, and the top part of large ones, to Encode32.
 * The WithLimit parsers test the bound before each byte, while Parse64 relies on its caller for
 * that. All three parsers store to *value only when they succeed.
 */
#include "util/coding/varint.h"

namespace zud {
namespace {

inline uint8_t Byte(const char* p) { return static_cast<uint8_t>(*p); }

}  // namespace

char* Varint::Encode32(char* dst, uint32_t value) {
  auto* p = reinterpret_cast<uint8_t*>(dst);
  // 300 has low seven bits 0x2C, written as 0xAC; 300 >> 7 = 2 ends the loop, giving AC 02.
  while (value >= 0x80) {
    *p++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *p++ = static_cast<uint8_t>(value);
  return reinterpret_cast<char*>(p);
}

char* Varint::Encode64(char* dst, uint64_t value) {
  // Values above 28 bits need at least five bytes, so the first four below can set the high bit
  // without a test.
  if (value <= 0x0FFFFFFF) return Encode32(dst, static_cast<uint32_t>(value));
  auto* p = reinterpret_cast<uint8_t*>(dst);
  p[0] = static_cast<uint8_t>(value | 0x80);
  p[1] = static_cast<uint8_t>((value >> 7) | 0x80);
  p[2] = static_cast<uint8_t>((value >> 14) | 0x80);
  p[3] = static_cast<uint8_t>((value >> 21) | 0x80);
  if (value < (uint64_t{1} << 35)) {
    p[4] = static_cast<uint8_t>(value >> 28);
    return reinterpret_cast<char*>(p + 5);
  }
  p[4] = static_cast<uint8_t>(((value >> 28) & 0x7F) | 0x80);
  // At most 64 - 35 = 29 bits remain, so the cast loses nothing, and Encode32 adds at most five
  // bytes to the five written.
  return Encode32(reinterpret_cast<char*>(p + 5), static_cast<uint32_t>(value >> 35));
}

int Varint::Length32(uint32_t value) { return Length64(value); }

int Varint::Length64(uint64_t value) {
  int length = 1;
  while (value >= 0x80) {
    value >>= 7;
    ++length;
  }
  return length;
}

const char* Varint::Parse64(const char* src, uint64_t* value) {
  // Unrolled: the caller guarantees ten readable bytes, so no bound is checked.
  uint64_t result = Byte(src) & 0x7F;
  uint64_t b;
// Returns from Parse64 itself at the first byte without a high bit. b is 64 bits wide because the
// shift reaches 56.
#define ZUD_VARINT_STEP(i)                          \
  b = Byte(src + i);                                \
  result |= (b & 0x7F) << (7 * i);                  \
  if (b < 0x80) {                                   \
    *value = result;                                \
    return src + i + 1;                             \
  }
  ZUD_VARINT_STEP(1)
  ZUD_VARINT_STEP(2)
  ZUD_VARINT_STEP(3)
  ZUD_VARINT_STEP(4)
  ZUD_VARINT_STEP(5)
  ZUD_VARINT_STEP(6)
  ZUD_VARINT_STEP(7)
  ZUD_VARINT_STEP(8)
#undef ZUD_VARINT_STEP
  b = Byte(src + 9);
  // Nine groups fill bits 0 to 62, so the tenth byte can supply only bit 63.
  if (b > 1) return nullptr;
  *value = result | (b << 63);
  return src + 10;
}

const char* Varint::Parse32WithLimit(const char* src, const char* limit, uint32_t* value) {
  uint32_t result = 0;
  for (int i = 0; i < kMax32; ++i) {
    if (src + i >= limit) return nullptr;
    uint32_t b = Byte(src + i);
    // Four groups fill 28 bits, leaving room for 4. This also refuses a fifth byte that asks for a
    // sixth.
    if (i == kMax32 - 1 && b > 0x0F) return nullptr;
    result |= (b & 0x7F) << (7 * i);
    if (b < 0x80) {
      *value = result;
      return src + i + 1;
    }
  }
  return nullptr;
}

const char* Varint::Parse64WithLimit(const char* src, const char* limit, uint64_t* value) {
  uint64_t result = 0;
  for (int i = 0; i < kMax64; ++i) {
    if (src + i >= limit) return nullptr;
    uint64_t b = Byte(src + i);
    if (i == kMax64 - 1 && b > 1) return nullptr;
    result |= (b & 0x7F) << (7 * i);
    if (b < 0x80) {
      *value = result;
      return src + i + 1;
    }
  }
  return nullptr;
}

}  // namespace zud
