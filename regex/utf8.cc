/*
 * Converts between code points and UTF-8 bytes, and tells from a lead byte whether enough input is
 * present to decode. Encoding and decoding are not exact inverses: EncodeRune writes surrogates,
 * while DecodeRune turns them into kRuneError.
 */
#include "regex/utf8_internal.h"

namespace zud::quorl {

int EncodeRune(char* buf, Rune r) {
  // As unsigned, a negative rune exceeds 0x10FFFF and so is written as kRuneError, in three bytes.
  uint32_t c = static_cast<uint32_t>(r);
  if (c < 0x80) {
    buf[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    buf[0] = static_cast<char>(0xC0 | (c >> 6));
    buf[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Surrogates are encoded like any other rune: class automata cover them as plain ranges.
  if (c > 0x10FFFF) c = kRuneError;
  if (c < 0x10000) {
    buf[0] = static_cast<char>(0xE0 | (c >> 12));
    buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    buf[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  buf[0] = static_cast<char>(0xF0 | (c >> 18));
  buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  buf[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

int DecodeRune(Rune* r, const char* p, size_t n) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(p);
  unsigned c = s[0];
  if (c < 0x80) {
    *r = static_cast<Rune>(c);
    return 1;
  }
  int len;
  uint32_t value;
  uint32_t min;
  // 0xC0 and 0xC1 could only start overlong forms of values below 0x80, so they fail like stray
  // continuation bytes.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, value = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, value = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, value = c & 0x07, min = 0x10000;
  } else {
    *r = kRuneError;
    return 1;
  }
  if (n < static_cast<size_t>(len)) {
    *r = kRuneError;
    return 1;
  }
  for (int i = 1; i < len; i++) {
    if ((s[i] & 0xC0) != 0x80) {
      *r = kRuneError;
      return 1;
    }
    value = (value << 6) | (s[i] & 0x3F);
  }
  // min catches overlong forms: E0 80 80 decodes to 0, below 0x800. Returning 1 lets the caller
  // resume at the next byte.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    *r = kRuneError;
    return 1;
  }
  *r = static_cast<Rune>(value);
  return len;
}

bool FullRune(const char* p, size_t n) {
  if (n == 0) return false;
  unsigned c = static_cast<unsigned char>(p[0]);
  if (c < 0x80) return true;
  // Bytes 0x80 to 0xC1 also wait for a second byte, though DecodeRune rejects them on the first.
  if (c <= 0xDF) return n >= 2;
  if (c <= 0xEF) return n >= 3;
  return n >= 4;
}

}  // namespace zud::quorl
