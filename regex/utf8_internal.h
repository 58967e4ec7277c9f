// The engine's view of UTF-8: code points as Rune, coding through util/utf8, and the
// completeness test the parser applies before decoding a pattern's next rune.
//
// Thread-safe: pure functions.
#ifndef ZUD_REGEX_UTF8_INTERNAL_H_
#define ZUD_REGEX_UTF8_INTERNAL_H_

#include <cstddef>
#include <cstdint>

#include "util/utf8/utf8.h"

namespace zud::quorl {

using Rune = int32_t;

constexpr Rune kRuneError = 0xFFFD;
constexpr Rune kRuneMax = 0x10FFFF;
constexpr Rune kRuneSelf = 0x80;  // runes below this are one byte
constexpr int kUTFMax = 4;

// Writes the UTF-8 form of r (at most 4 bytes; surrogates as they are) and returns its length.
inline int EncodeRune(char* buf, Rune r) { return Utf8EncodeRune(buf, r); }

// Decodes the sequence at [p, p + n), n > 0, and returns the bytes used; a broken sequence
// gives U+FFFD and 1.
inline int DecodeRune(Rune* r, const char* p, size_t n) { return Utf8DecodeRune(r, p, n); }

// True when the sequence at the start of [p, p + n) is complete: a lead byte of 0x80 or more
// needs 2 bytes, above 0xDF 3, 0xF0 or more 4.
inline bool FullRune(const char* p, size_t n) {
  if (n == 0) return false;
  unsigned c = static_cast<unsigned char>(p[0]);
  if (c < 0x80) return true;
  if (c <= 0xDF) return n >= 2;
  if (c <= 0xEF) return n >= 3;
  return n >= 4;
}

}  // namespace zud::quorl

#endif  // ZUD_REGEX_UTF8_INTERNAL_H_
