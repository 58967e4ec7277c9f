/*
 * Builds the constant tables a Brotli decoder indexes while it reads a stream. MakeCommandLookup
 * merges the insert and copy length ranges at compile time into one row per insert-and-copy
 * symbol, so a symbol leads to all its fields in a single lookup. MakeContextRows lays the literal
 * context tables and the two plain bit-field modes into one flat array, and kContextRowOffsets
 * picks two rows of it per mode. The tables those two functions read have to stay constexpr and
 * defined ahead of them.
 */
#include "compression/brotli/decode_tables_internal.h"

#include <array>

namespace zud {

// Entries for bytes below 0x80 are multiples of 4, which leaves the low two bits free for
// kContextLut1 with its values 0..3. For example, last byte 'e' gives 56 and 'h' before it gives
// 3, so the context id is 59. A constexpr table would have internal linkage by itself; the extern
// declaration in the header is what lets other files link to it.
constexpr uint8_t kContextLut0[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 0, 0, 4, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    8, 12, 16, 12, 12, 20, 12, 16, 24, 28, 12, 12, 32, 12, 36, 12,
    44, 44, 44, 44, 44, 44, 44, 44, 44, 44, 32, 32, 24, 40, 28, 12,
    12, 48, 52, 52, 52, 48, 52, 52, 52, 48, 52, 52, 52, 52, 52, 48,
    52, 52, 52, 52, 52, 48, 52, 52, 52, 52, 52, 24, 12, 28, 12, 12,
    12, 56, 60, 60, 60, 56, 60, 60, 60, 56, 60, 60, 60, 60, 60, 56,
    60, 60, 60, 60, 60, 56, 60, 60, 60, 60, 60, 24, 12, 28, 12, 0,
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1,
    2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3,
    2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3,
    2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3,
    2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3,
};

constexpr uint8_t kContextLut1[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1,
    1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1,
    1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
};

// The classes are 0..7, so one copy shifted left by 3 and one unshifted share six bits: last byte
// 0xFF gives 56, 0x01 before it gives 1, and the id is 57.
constexpr uint8_t kContextLut2[256] = {
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7,
};

// Each offset equals the previous offset plus 1 << the previous extra_bits, so the ranges meet
// without gaps: {18, 3} covers 18..25 and the next starts at 26.
constexpr LengthCodeRange kInsertLengthRanges[24] = {
    {0, 0},    {1, 0},    {2, 0},    {3, 0},    {4, 0},     {5, 0},     {6, 1},     {8, 1},
    {10, 2},   {14, 2},   {18, 3},   {26, 3},   {34, 4},    {50, 4},    {66, 5},    {98, 5},
    {130, 6},  {194, 7},  {322, 8},  {578, 9},  {1090, 10}, {2114, 12}, {6210, 14}, {22594, 24}};

// The ranges start at 2, the shortest copy. A copy of 33 bytes takes {30, 3} with 3 in the extra
// bits.
constexpr LengthCodeRange kCopyLengthRanges[24] = {
    {2, 0},    {3, 0},    {4, 0},    {5, 0},    {6, 0},    {7, 0},     {8, 0},     {9, 0},
    {10, 1},   {12, 1},   {14, 2},   {18, 2},   {22, 3},   {30, 3},    {38, 4},    {54, 4},
    {70, 5},   {102, 5},  {134, 6},  {198, 7},  {326, 8},  {582, 9},   {1094, 10}, {2118, 24}};

// Counts start at 1, so an empty block can't be expressed. Symbol 4 with extra bits 5 means 17 + 5
// = 22.
const BlockCountRange kBlockCountRanges[kNumBlockCountSymbols] = {
    {1, 2},     {5, 2},     {9, 2},     {13, 2},    {17, 3},    {25, 3},   {33, 3},
    {41, 3},    {49, 4},    {65, 4},    {81, 4},    {97, 4},    {113, 5},  {145, 5},
    {177, 5},   {209, 5},   {241, 6},   {305, 6},   {369, 7},   {497, 8},  {753, 9},
    {1265, 10}, {2289, 11}, {4337, 12}, {8433, 13}, {16625, 24}};

namespace {

// The 64-symbol cells of the insert-and-copy alphabet: the first insert and copy length code
// of each cell; the first two cells reuse the last distance.
constexpr uint8_t kCellInsertBase[11] = {0, 0, 0, 0, 8, 8, 0, 16, 8, 16, 16};
// Cells 2 to 10 hold each pairing of the bases 0, 8 and 16 once; cells 0 and 1 repeat the pairs of
// cells 2 and 3.
constexpr uint8_t kCellCopyBase[11] = {0, 8, 0, 8, 0, 8, 16, 0, 16, 8, 16};

constexpr std::array<CommandLookup, kNumCommandSymbols> MakeCommandLookup() {
  std::array<CommandLookup, kNumCommandSymbols> rows{};
  for (int symbol = 0; symbol < kNumCommandSymbols; ++symbol) {
    // Symbol 200 is in cell 3 (bases 0 and 8) with low bits 001 000, so its insert code is 1 and
    // its copy code 8: insert 1, copy 10 plus one extra bit.
    const int cell = symbol >> 6;
    const int insert_code = kCellInsertBase[cell] + ((symbol >> 3) & 7);
    const int copy_code = kCellCopyBase[cell] + (symbol & 7);
    CommandLookup& row = rows[symbol];
    row.insert_extra_bits = kInsertLengthRanges[insert_code].extra_bits;
    row.insert_offset = kInsertLengthRanges[insert_code].offset;
    row.copy_extra_bits = kCopyLengthRanges[copy_code].extra_bits;
    row.copy_offset = kCopyLengthRanges[copy_code].offset;
    row.implicit_distance = symbol < 128 ? 0 : -1;
    row.distance_context = static_cast<uint8_t>(copy_code > 2 ? 3 : copy_code);
  }
  return rows;
}

constexpr std::array<uint8_t, 7 * 256> MakeContextRows() {
  // The zero initialisation matters beyond constexpr: the loop fills rows 0 to 5 only, and row 6
  // has to stay all zeros.
  std::array<uint8_t, 7 * 256> rows{};
  for (int b = 0; b < 256; ++b) {
    rows[0 * 256 + b] = kContextLut0[b];
    rows[1 * 256 + b] = kContextLut1[b];
    rows[2 * 256 + b] = kContextLut2[b];
    rows[3 * 256 + b] = static_cast<uint8_t>(kContextLut2[b] << 3);
    rows[4 * 256 + b] = static_cast<uint8_t>(b & 0x3F);
    rows[5 * 256 + b] = static_cast<uint8_t>(b >> 2);
  }
  return rows;
}

}  // namespace

constexpr std::array<CommandLookup, kNumCommandSymbols> kCommandLookup = MakeCommandLookup();
constexpr std::array<uint8_t, 7 * 256> kContextRows = MakeContextRows();

// The first column is the row for the last byte, the second the row for the byte before. LSB6 and
// MSB6 depend on the last byte alone, so they pair with the zero row.
const uint16_t kContextRowOffsets[4][2] = {
    {4 * 256, 6 * 256},  // LSB6
    {5 * 256, 6 * 256},  // MSB6
    {0 * 256, 1 * 256},  // UTF8
    {3 * 256, 2 * 256},  // Signed
};

}  // namespace zud
