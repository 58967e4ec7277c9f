/*
 * Encodes and decodes 32-bit integers so that a reader knows the length from the first byte alone.
 * In forms of up to four bytes the first byte also keeps the value's lowest bits, and the higher
 * bits follow in whole bytes. Decode32 handles one and two bytes itself and leaves longer forms to
 * Decode32Slow; Decode32WithLimit checks the length, then uses the same decoder.
 */
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

// Converts through uint8_t because char may be signed: 0x80 would otherwise widen to 0xFFFFFF80
// and spoil the sums.
inline uint32_t Byte(const char* p, int i) { return static_cast<uint8_t>(p[i]); }

}  // namespace

int PrefixVarint::Length32(uint32_t value) {
  if (value < 0x80) return 1;
  if (value < 0x4000) return 2;
  if (value < 0x200000) return 3;
  if (value < 0x10000000) return 4;
  return 5;
}

int PrefixVarint::LengthFromFirstByte(uint8_t first_byte) {
  if (first_byte < 0x80) return 1;
  if (first_byte < 0xC0) return 2;
  if (first_byte < 0xE0) return 3;
  if (first_byte < 0xF0) return 4;
  return 5;
}

char* PrefixVarint::Encode32(char* dst, uint32_t value) {
  auto* p = reinterpret_cast<uint8_t*>(dst);
  switch (Length32(value)) {
    case 1:
      p[0] = static_cast<uint8_t>(value);
      return dst + 1;
    case 2:
      // 300 has low six bits 0x2C, giving 0xAC, and 300 >> 6 = 4, so it is stored as AC 04.
      p[0] = static_cast<uint8_t>(0x80 | (value & 0x3F));
      p[1] = static_cast<uint8_t>(value >> 6);
      return dst + 2;
    case 3:
      p[0] = static_cast<uint8_t>(0xC0 | (value & 0x1F));
      p[1] = static_cast<uint8_t>(value >> 5);
      p[2] = static_cast<uint8_t>(value >> 13);
      return dst + 3;
    case 4:
      p[0] = static_cast<uint8_t>(0xE0 | (value & 0x0F));
      p[1] = static_cast<uint8_t>(value >> 4);
      p[2] = static_cast<uint8_t>(value >> 12);
      p[3] = static_cast<uint8_t>(value >> 20);
      return dst + 4;
    default:
      // The first byte carries no value bits here, since the four bytes after it hold all 32.
      p[0] = 0xFF;
      p[1] = static_cast<uint8_t>(value);
      p[2] = static_cast<uint8_t>(value >> 8);
      p[3] = static_cast<uint8_t>(value >> 16);
      p[4] = static_cast<uint8_t>(value >> 24);
      return dst + 5;
  }
}

void PrefixVarint::Append32(std::string* out, uint32_t value) {
  // The capacity test limits this shortcut to a push_back that cannot reallocate; the general path
  // would append the same byte.
  if (value < 0x80 && out->size() < out->capacity()) {
    out->push_back(static_cast<char>(value));
    return;
  }
  char buffer[kMax32];
  out->append(buffer, Encode32(buffer, value));
}

const char* PrefixVarint::Decode32(const char* src, uint32_t* value) {
  const uint32_t b0 = Byte(src, 0);
  if (b0 < 0x80) {
    *value = b0;
    return src + 1;
  }
  if (b0 < 0xC0) {
    *value = (b0 & 0x3F) + (Byte(src, 1) << 6);
    return src + 2;
  }
  return Decode32Slow(static_cast<uint8_t>(b0), src, value);
}

const char* PrefixVarint::Decode32Slow(uint8_t first_byte, const char* src, uint32_t* value) {
  const uint32_t b0 = first_byte;
  switch (LengthFromFirstByte(first_byte)) {
    // For C0 00 02 the later bytes give 0x0200, and 0x0200 << 5 = 0x4000.
    case 3:
      *value = (b0 & 0x1F) + ((Byte(src, 1) | Byte(src, 2) << 8) << 5);
      return src + 3;
    case 4:
      *value = (b0 & 0x0F) + ((Byte(src, 1) | Byte(src, 2) << 8 | Byte(src, 3) << 16) << 4);
      return src + 4;
    default:
      *value = Byte(src, 1) | Byte(src, 2) << 8 | Byte(src, 3) << 16 | Byte(src, 4) << 24;
      return src + 5;
  }
}

const char* PrefixVarint::Decode32WithLimit(const char* src, const char* limit,
                                            uint32_t* value) {
  // Must come before the length check, which reads *src. That check compares a distance, so no
  // pointer beyond the buffer is formed.
  if (src >= limit) return nullptr;
  if (limit - src < LengthFromFirstByte(static_cast<uint8_t>(*src))) return nullptr;
  return Decode32(src, value);
}

}  // namespace zud
