/*
 * Answers class questions about one code point from constant data. Ideographs are found by
 * bisecting a table of ranges, and the word set is a bitmap reached through an index of
 * 256-code-point blocks. The wider classes combine these answers, while Thai and the ASCII classes
 * are plain comparisons.
 */
#include "tokenizer/char_classes.h"

#include <cstdint>

#include "tokenizer/word_set_tables_internal.h"

namespace zud {
namespace {

using tokenizer_internal::kWordSetBlocks;
using tokenizer_internal::kWordSetIndex;
using tokenizer_internal::kWordSetSupplementIndex;

struct Range {
  char32 first, last;
};

// Both ends are inclusive. The ranges must stay ascending and disjoint, because InRanges bisects
// them.
constexpr Range kCjkRanges[] = {
    {0x1100, 0x11FF},   {0x3005, 0x3007},   {0x3021, 0x302F},   {0x3031, 0x3035},
    {0x3038, 0x303C},   {0x3041, 0x3096},   {0x3099, 0x30FA},   {0x30FC, 0x30FF},
    {0x3105, 0x312D},   {0x3131, 0x318E},   {0x31A0, 0x31BA},   {0x31F0, 0x31FF},
    {0x3400, 0x4DB5},   {0x4E00, 0x9FCC},   {0xA960, 0xA97C},   {0xAC00, 0xD7A3},
    {0xD7B0, 0xD7C6},   {0xD7CB, 0xD7FB},   {0xF900, 0xFA6D},   {0xFA70, 0xFAD9},
    {0xFF66, 0xFFBE},   {0xFFC2, 0xFFC7},   {0xFFCA, 0xFFCF},   {0xFFD2, 0xFFD7},
    {0xFFDA, 0xFFDC},   {0x1B000, 0x1B001}, {0x20000, 0x2A6D6}, {0x2A700, 0x2B734},
    {0x2B740, 0x2B81D}, {0x2F800, 0x2FA1D},
};
static_assert(sizeof(kCjkRanges) / sizeof(kCjkRanges[0]) == 30);

bool InRanges(const Range* ranges, int n, char32 r) {
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    if (r < ranges[mid].first) {
      hi = mid - 1;
    } else if (r > ranges[mid].last) {
      lo = mid + 1;
    } else {
      return true;
    }
  }
  return false;
}

// Bits 3 to 7 of r pick one of 32 bytes and bits 0 to 2 the bit, lowest first: 'a' (0x61) is bit 1
// of byte 12.
bool BlockBit(uint16_t block, char32 r) {
  return (kWordSetBlocks[block][(r >> 3) & 31] >> (r & 7)) & 1;
}

}  // namespace

bool IsCjkRune(char32 r) {
  if (r < 0x1100) return false;
  return InRanges(kCjkRanges, static_cast<int>(sizeof(kCjkRanges) / sizeof(kCjkRanges[0])), r);
}

bool IsInWordSet(char32 r) {
  if (r < 0) return false;
  if (r < 0x100) return BlockBit(0, r);
  if (r < 0x30000) return BlockBit(kWordSetIndex[r >> 8], r);
  // The XOR removes the plane offset, so U+E0100 becomes 0x100 and uses entry 1 of the supplement
  // index.
  if (r >= 0xE0000 && r < 0xE0200) return BlockBit(kWordSetSupplementIndex[(r ^ 0xE0000) >> 8], r);
  return false;
}

bool IsWordChar(char32 r) { return IsInWordSet(r) || IsCjkRune(r); }

bool IsThaiRune(char32 r) { return (r >= 0x0E01 && r <= 0x0E3A) || (r >= 0x0E3F && r <= 0x0E5B); }

bool NeedsSegmentation(char32 r) { return IsCjkRune(r) || IsThaiRune(r); }

bool IsAsciiSpace(char32 r) { return r == ' ' || (r >= '\t' && r <= '\r'); }

bool IsAsciiLetter(char32 r) { return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z'); }

}  // namespace zud
