/*
 * Appends and decodes 64-bit integers by splitting them into the low bits kept in the first byte
 * and n whole bytes above them. Both directions treat n = 8 apart, because 7 - n would be negative
 * there.
 */
#include "util/coding/prefix_varint64.h"

namespace zud {

int PrefixVarint64::Length64(uint64_t value) {
  for (int n = 0; n < 8; ++n) {
    // The first byte holds 7 - n bits and the others 8 * n, together 7 + 7 * n.
    if (value >> (7 + 7 * n) == 0) return n + 1;
  }
  return 9;
}

void PrefixVarint64::Append64(std::string* out, uint64_t value) {
  const int n = Length64(value) - 1;
  if (n == 8) {
    out->push_back(static_cast<char>(0xFF));
  } else {
    // For n = 2, 0xFF00 >> 2 = 0x3FC0, which the cast cuts to 0xC0: two leading ones.
    const auto ones = static_cast<uint8_t>(0xFF00u >> n);
    const uint64_t low_mask = (uint64_t{1} << (7 - n)) - 1;
    out->push_back(static_cast<char>(ones | (value & low_mask)));
    value >>= 7 - n;
  }
  for (int i = 0; i < n; ++i) {
    out->push_back(static_cast<char>(value & 0xFF));
    value >>= 8;
  }
}

const char* PrefixVarint64::Decode64WithLimit(const char* src, const char* limit,
                                              uint64_t* value) {
  if (src >= limit) return nullptr;
  const auto first = static_cast<uint8_t>(*src);
  int n = 0;
  while (n < 8 && (first & (0x80u >> n)) != 0) ++n;
  if (limit - src < n + 1) return nullptr;
  const int low_bits = n == 8 ? 0 : 7 - n;
  uint64_t high = 0;
  for (int i = n; i >= 1; --i) high = high << 8 | static_cast<uint8_t>(src[i]);
  const uint64_t low = low_bits == 0 ? 0 : first & ((uint64_t{1} << low_bits) - 1);
  *value = low_bits == 0 ? high : (high << low_bits) | low;
  return src + n + 1;
}

}  // namespace zud
