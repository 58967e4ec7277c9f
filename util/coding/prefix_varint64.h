// PrefixVarint64: unsigned 64-bit integers in 1 to 9 bytes whose length the first byte tells
// by its number n of leading one bits: n + 1 bytes; the first byte's low 7 - n bits are the
// value's lowest bits and the next n bytes, little-endian, follow above them.
//
//   first byte   bytes  value bits        first byte   bytes  value bits
//   0xxxxxxx       1        7             111110xx       6       42
//   10xxxxxx       2       14             1111110x       7       49
//   110xxxxx       3       21             11111110       8       56
//   1110xxxx       4       28             11111111       9       64
//   11110xxx       5       35
//
// The 32-bit form (prefix_varint.h) agrees with it on values below 2^28. Decoding is only
// offered with a bound. Stateless.
#ifndef ZUD_UTIL_CODING_PREFIX_VARINT64_H_
#define ZUD_UTIL_CODING_PREFIX_VARINT64_H_

#include <cstdint>
#include <string>

namespace zud {

class PrefixVarint64 {
 public:
  static constexpr int kMax64 = 9;

  // Bytes of the shortest form of `value`.
  static int Length64(uint64_t value);
  // Appends the shortest form.
  static void Append64(std::string* out, uint64_t value);
  // Decodes the form at `src`; null, leaving *value alone, when it does not end at or before
  // `limit`.
  static const char* Decode64WithLimit(const char* src, const char* limit, uint64_t* value);
};

}  // namespace zud

#endif  // ZUD_UTIL_CODING_PREFIX_VARINT64_H_
