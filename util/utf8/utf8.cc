/*
 * Decodes, encodes, counts, lower-cases and validates UTF-8 without keeping any state. Decoding,
 * validation and the measuring of offences share WellFormedLength, so they agree on what a broken
 * sequence is; it lets surrogates through, and AllowedInInterchange turns them away. Text is
 * repaired by alternating SpanInterchangeValid, which stops at the first offence, with
 * InterchangeOffenceLength, which says how far to skip.
 */
#include "util/utf8/utf8.h"

#include <cstring>

#include "util/utf8/unicode_lower_tables_internal.h"

namespace zud {
namespace {

using utf8_internal::kLowerAlternating;
using utf8_internal::kLowerDeltaBias;
using utf8_internal::kLowerRanges;
using utf8_internal::kLowerSingles;

inline bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Index of the last row whose first column is not above c, or -1 when c is below them all.
template <size_t N, size_t W>
int FindRow(const int32_t (&rows)[N][W], char32 c) {
  int base = 0;
  int count = static_cast<int>(N);
  if (N == 0 || c < rows[0][0]) return -1;
  // Halving search over rows sorted by first column. rows[base][0] <= c holds throughout, at first
  // by the test above; five rows take the counts 5, 3, 2, 1. The caller must still check that c
  // lies within the row found.
  while (count > 1) {
    int half = count / 2;
    if (c >= rows[base + half][0]) base += half;
    count -= half;
  }
  return base;
}

bool AllowedInInterchange(char32 c) {
  if (c < 0x80) return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || (c >= 0x20 && c < 0x7F);
  if (c < 0xA0) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c >= 0xFDD0 && c <= 0xFDEF) return false;
  // Matches the last two code points of each plane: 0x1FFFF & 0xFFFE is 0xFFFE.
  return (c & 0xFFFE) != 0xFFFE;
}

// Length of the well-formed sequence at p (1-4, its code point in *rune), or 0 when the bytes
// there are structurally broken, overlong, out of range or cut off by n.
size_t WellFormedLength(const unsigned char* p, size_t n, char32* rune) {
  // n must be at least 1, since the first byte is read before n is looked at.
  unsigned char c = p[0];
  if (c < 0x80) {
    *rune = c;
    return 1;
  }
  size_t len;
  char32 min;
  if (c >= 0xC0 && c <= 0xDF) {
    len = 2, min = 0x80, *rune = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, min = 0x800, *rune = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF7) {
    len = 4, min = 0x10000, *rune = c & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if (!IsContinuation(p[i])) return 0;
    *rune = (*rune << 6) | (p[i] & 0x3F);
  }
  // 0xC1 0x81 decodes to 0x41, below the two-byte minimum 0x80, so it is overlong; 0xF4 0x90 0x80
  // 0x80 gives 0x110000, above the maximum.
  if (*rune < min || *rune > kMaxCodePoint) return 0;
  return len;
}

// Eight bytes all in 0x20-0x7E.
inline bool EightPrintable(const unsigned char* p) {
  // memcpy allows any alignment. Borrows and carries into a neighbour start only at a byte that is
  // itself out of range, so they cannot change the answer.
  uint64_t v;
  std::memcpy(&v, p, sizeof(v));
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = 0x8080808080808080ULL;
  // A byte below 0x20 borrows in (v - 0x20..), a byte of 0x7F or more carries in (v + 0x01..);
  // either sets its high bit, as does a byte that has it already.
  return ((v | (v - 0x20 * kOnes) | (v + 0x01 * kOnes)) & kHigh) == 0;
}

}  // namespace

int Utf8DecodeRune(char32* rune, const char* bytes, size_t length) {
  if (length == 0) {
    *rune = 0;
    return 0;
  }
  size_t len = WellFormedLength(reinterpret_cast<const unsigned char*>(bytes), length, rune);
  if (len == 0) {
    *rune = kReplacementChar;
    return 1;
  }
  return static_cast<int>(len);
}

int Utf8EncodeRune(char* out, char32 rune) {
  auto* p = reinterpret_cast<unsigned char*>(out);
  // Unsigned, so -1 becomes 0xFFFFFFFF and meets the same upper-limit test as other oversized
  // values.
  uint32_t c = static_cast<uint32_t>(rune);
  if (c < 0x80) {
    p[0] = static_cast<unsigned char>(c);
    return 1;
  }
  if (c <= 0x7FF) {
    p[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
    p[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 2;
  }
  // Must come before the three-byte test, which encodes the replacement.
  if (c > static_cast<uint32_t>(kMaxCodePoint)) c = kReplacementChar;
  if (c <= 0xFFFF) {
    p[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
    p[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    p[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 3;
  }
  p[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
  p[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
  p[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  p[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
  return 4;
}

size_t Utf8RuneCount(const char* bytes, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t count = 0;
  size_t i = 0;
  while (i < length) {
    unsigned char c = p[i];
    if (c == 0) break;
    size_t left = length - i;
    if (c >= 0x80) {
      if (left < 2) break;
      // Goes by the lead byte alone: with 0xE2 0x82 left, the count ends. The second half also
      // catches a four-byte lead with three bytes left.
      if ((c >= 0xE0 && left == 2) || (c >= 0xF0 && left < 4)) break;
    }
    char32 rune;
    i += static_cast<size_t>(Utf8DecodeRune(&rune, bytes + i, left));
    ++count;
  }
  return count;
}

char32 UnicodeToLower(char32 c) {
  int row = FindRow(kLowerRanges, c);
  if (row >= 0 && c <= kLowerRanges[row][1]) return c + kLowerRanges[row][2] - kLowerDeltaBias;
  row = FindRow(kLowerAlternating, c);
  if (row >= 0 && c <= kLowerAlternating[row][1]) {
    // Only code points at an even distance from the row's start change; the others return at once,
    // without a look at the singles.
    if ((c - kLowerAlternating[row][0]) % 2 == 0) {
      return c + kLowerAlternating[row][2] - kLowerDeltaBias;
    }
    return c;
  }
  row = FindRow(kLowerSingles, c);
  // FindRow gives the nearest row at or below c, so only an exact match counts.
  if (row >= 0 && c == kLowerSingles[row][0]) return c + kLowerSingles[row][1] - kLowerDeltaBias;
  return c;
}

int SpanInterchangeValid(const char* bytes, size_t length, size_t* valid_length) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  int code = kInterchangeValid;
  // i moves only past accepted characters, so after a break it marks the offence's first byte.
  while (i < length) {
    while (length - i >= 8 && EightPrintable(p + i)) i += 8;
    if (i == length) break;
    char32 rune;
    size_t len = WellFormedLength(p + i, length - i, &rune);
    if (len == 0) {
      code = kInterchangeBroken;
      break;
    }
    if (!AllowedInInterchange(rune)) {
      code = kInterchangeExcluded;
      break;
    }
    i += len;
  }
  if (valid_length != nullptr) *valid_length = i;
  return code;
}

size_t InterchangeOffenceLength(const char* bytes, size_t length) {
  if (length == 0) return 0;
  char32 rune;
  size_t len = WellFormedLength(reinterpret_cast<const unsigned char*>(bytes), length, &rune);
  // Never 0 for non-empty input, which lets a repair loop advance.
  return len == 0 ? 1 : len;
}

}  // namespace zud
