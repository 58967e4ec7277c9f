// UTF-8 primitives: decoding and encoding one code point, counting code points, simple
// lower-casing (Unicode 6.3), and validation for interchange.
//
// Every function takes the length of its bytes and never reads past it: a sequence cut off by
// the end of the bytes is invalid like any other broken sequence. Thread-safe (pure functions
// over constant tables).
#ifndef ZUD_UTIL_UTF8_UTF8_H_
#define ZUD_UTIL_UTF8_UTF8_H_

#include <cstddef>
#include <cstdint>

namespace zud {

// A code point; signed so that callers can carry -1 and other sentinels.
using char32 = int32_t;

inline constexpr char32 kReplacementChar = 0xFFFD;
inline constexpr char32 kMaxCodePoint = 0x10FFFF;
inline constexpr int kUtf8MaxBytes = 4;

// Decodes the code point at the start of bytes[0, length) into *rune and returns its length,
// 1 to 4. Invalid input (a continuation byte or 0xF8-0xFF first, a missing or cut-off
// continuation, an overlong form, a value above U+10FFFF) gives U+FFFD and length 1. Surrogate
// code points (0xED 0xA0-0xBF ..) decode as they are. Length 0 gives code point 0 and 0.
int Utf8DecodeRune(char32* rune, const char* bytes, size_t length);

// Writes the UTF-8 form of `rune` (1 to 4 bytes) at `out`, which must hold kUtf8MaxBytes, and
// returns its length. Surrogates are encoded as they are; negative values and values above
// U+10FFFF are written as U+FFFD.
int Utf8EncodeRune(char* out, char32 rune);

// Number of code points in bytes[0, length): a NUL byte, or a multi-byte sequence that the end
// cuts off, ends the count; each invalid byte counts as one.
size_t Utf8RuneCount(const char* bytes, size_t length);

// The simple lower-case mapping of Unicode 6.3 (U+0130 gives U+0069; characters that later
// versions added or mapped, such as U+037F or U+13A0, stay themselves).
char32 UnicodeToLower(char32 c);

// Exit codes of SpanInterchangeValid.
inline constexpr int kInterchangeValid = 241;
inline constexpr int kInterchangeBroken = 240;    // structural error or cut-off sequence
inline constexpr int kInterchangeExcluded = 242;  // well-formed character outside the set

// Checks that bytes[0, length) is well-formed UTF-8 made only of characters fit for
// interchange: U+0009, U+000A, U+000C, U+000D, U+0020-U+007E, U+00A0-U+D7FF, U+E000-U+FDCF,
// U+FDF0-U+FFFD and, in planes 1 to 16, all but the last two code points of the plane. Returns
// one of the exit codes above; *valid_length (may be null) receives the number of bytes before
// the first offending character (for a broken sequence, before its first byte).
int SpanInterchangeValid(const char* bytes, size_t length, size_t* valid_length);

// For text starting at an offending character: the number of bytes that make up the offence.
// 1 for a control byte, a stray continuation byte, a cut-off or broken sequence, an overlong or
// out-of-range form; else the length of the well-formed but excluded character.
size_t InterchangeOffenceLength(const char* bytes, size_t length);

}  // namespace zud

#endif  // ZUD_UTIL_UTF8_UTF8_H_
