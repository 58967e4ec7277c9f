// Varint: little-endian base-128 integers (7 bits a byte, high bit set on every byte but the
// last), the byte format of the protocol-buffer wire format's varints. Stateless.
#ifndef ZUD_UTIL_CODING_VARINT_H_
#define ZUD_UTIL_CODING_VARINT_H_

#include <cstdint>

namespace zud {

class Varint {
 public:
  static constexpr int kMax32 = 5;
  static constexpr int kMax64 = 10;

  // Write 1..5 (1..10) bytes at `dst` and return the position after the last one.
  static char* Encode32(char* dst, uint32_t value);
  static char* Encode64(char* dst, uint64_t value);

  // Number of bytes Encode32/Encode64 write.
  static int Length32(uint32_t value);
  static int Length64(uint64_t value);

  // Reads a varint whose first byte has its high bit set; at least kMax64 bytes must be
  // readable at `src`. Returns the position after it, or null when a tenth byte is above 1.
  static const char* Parse64(const char* src, uint64_t* value);

  // Reads at most 5 bytes before `limit`. Returns the position after the varint, or null when
  // the limit comes first or a fifth byte is above 15.
  static const char* Parse32WithLimit(const char* src, const char* limit, uint32_t* value);

  // Reads at most 10 bytes before `limit`; null on truncation or more than 64 bits.
  static const char* Parse64WithLimit(const char* src, const char* limit, uint64_t* value);
};

}  // namespace zud

#endif  // ZUD_UTIL_CODING_VARINT_H_
