// Constant tables of the Brotli decoder, derived from RFC 7932: the insert-and-copy command
// lookup (section 5), the block-count ranges (section 6) and the literal context rows
// (section 7.1). All are read-only data.
#ifndef ZUD_COMPRESSION_BROTLI_DECODE_TABLES_INTERNAL_H_
#define ZUD_COMPRESSION_BROTLI_DECODE_TABLES_INTERNAL_H_

#include <array>
#include <cstdint>

namespace zud {

constexpr int kNumCommandSymbols = 704;
constexpr int kNumBlockCountSymbols = 26;
constexpr int kNumLiteralSymbols = 256;

// One row per insert-and-copy symbol.
struct CommandLookup {
  uint8_t insert_extra_bits;
  uint8_t copy_extra_bits;
  int8_t implicit_distance;  // 0: the command reuses the last distance; -1: it reads one
  uint8_t distance_context;  // 0..3 for copy lengths 2, 3, 4, more
  uint32_t insert_offset;
  uint32_t copy_offset;
};
extern const std::array<CommandLookup, kNumCommandSymbols> kCommandLookup;

// Block-count symbol -> (offset, extra bits).
struct BlockCountRange {
  uint16_t offset;
  uint8_t extra_bits;
};
extern const BlockCountRange kBlockCountRanges[kNumBlockCountSymbols];

// Insert and copy length codes (RFC 7932 section 5), shared with the test encoder.
struct LengthCodeRange {
  uint32_t offset;
  uint8_t extra_bits;
};
extern const LengthCodeRange kInsertLengthRanges[24];
extern const LengthCodeRange kCopyLengthRanges[24];

// Seven rows of 256 bytes: 0 and 1 the UTF-8 mode's tables for the last and the byte before,
// 2 the signed mode's table for the byte before, 3 the signed mode's for the last byte (times
// 8), 4 LSB6, 5 MSB6, 6 zeros. The context id is row_a[p1] | row_b[p2].
extern const std::array<uint8_t, 7 * 256> kContextRows;
// Per context mode (LSB6, MSB6, UTF8, Signed): the offsets of its two rows in kContextRows.
extern const uint16_t kContextRowOffsets[4][2];

// The three lookup tables of RFC 7932 section 7.1, as printed there.
extern const uint8_t kContextLut0[256];
extern const uint8_t kContextLut1[256];
extern const uint8_t kContextLut2[256];

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_DECODE_TABLES_INTERNAL_H_
