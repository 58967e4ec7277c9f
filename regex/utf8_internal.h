// UTF-8 coding of single code points, as the parser, the compiler and the pattern objects use it.
//
// DecodeRune never reads past the bytes it is given; a malformed or truncated sequence decodes
// as U+FFFD with a length of one byte. Thread-safe: pure functions.
#ifndef ZUD_REGEX_UTF8_INTERNAL_H_
#define ZUD_REGEX_UTF8_INTERNAL_H_

#include <cstddef>
#include <cstdint>

namespace zud::quorl {

using Rune = int32_t;

constexpr Rune kRuneError = 0xFFFD;
constexpr Rune kRuneMax = 0x10FFFF;
constexpr Rune kRuneSelf = 0x80;  // runes below this are one byte
constexpr int kUTFMax = 4;

// Writes the UTF-8 form of r (at most 4 bytes) into buf and returns its length. Runes above
// U+10FFFF are encoded as U+FFFD.
int EncodeRune(char* buf, Rune r);

// Decodes the sequence at [p, p + n), n > 0; stores the rune and returns the bytes used (1-4).
int DecodeRune(Rune* r, const char* p, size_t n);

// True when the sequence at the start of [p, p + n) is complete (its lead byte's length fits).
bool FullRune(const char* p, size_t n);

}  // namespace zud::quorl

#endif  // ZUD_REGEX_UTF8_INTERNAL_H_
