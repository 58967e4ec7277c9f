// PrefixVarint: unsigned 32-bit integers in 1 to 5 bytes whose length the first byte tells.
// Part of the stored formats of the road-graph tiles and the search index.
//
//   first byte   bytes  value (later bytes little-endian)
//   0xxxxxxx       1    the byte
//   10xxxxxx       2    (b0 & 0x3F) + (b1 << 6)
//   110xxxxx       3    (b0 & 0x1F) + (b1..b2 << 5)
//   1110xxxx       4    (b0 & 0x0F) + (b1..b3 << 4)
//   1111xxxx       5    b1..b4 (the first byte's low bits are ignored)
//
// The writer produces the shortest form, with 0xFF as the first byte of the 5-byte form.
// Stateless.
#ifndef ZUD_UTIL_CODING_PREFIX_VARINT_H_
#define ZUD_UTIL_CODING_PREFIX_VARINT_H_

#include <cstdint>
#include <string>

namespace zud {

class PrefixVarint {
 public:
  static constexpr int kMax32 = 5;

  // Bytes the value takes in its shortest form.
  static int Length32(uint32_t value);
  // Bytes the form starting with `first_byte` takes.
  static int LengthFromFirstByte(uint8_t first_byte);

  // Writes the shortest form at `dst`; returns the position after it.
  static char* Encode32(char* dst, uint32_t value);
  static void Append32(std::string* out, uint32_t value);

  // Decodes without a bound: only for bytes the library's own writer produced in a buffer
  // whose size the caller knows. Every form is accepted.
  static const char* Decode32(const char* src, uint32_t* value);
  // The 3-, 4- and 5-byte forms of Decode32: `first_byte` (0xC0 or above) is src[0]; returns
  // src + 3, + 4 or + 5. Unbounded like Decode32.
  static const char* Decode32Slow(uint8_t first_byte, const char* src, uint32_t* value);

  // Decodes bytes from outside: returns null, leaving *value alone, when the form does not
  // end before `limit`.
  static const char* Decode32WithLimit(const char* src, const char* limit, uint32_t* value);
};

}  // namespace zud

#endif  // ZUD_UTIL_CODING_PREFIX_VARINT_H_
