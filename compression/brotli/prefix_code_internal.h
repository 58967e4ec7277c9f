// Two-level decoding tables of Brotli prefix codes: an 8-bit root table of 256 entries followed
// by its second-level tables in one array, and the symbol decoders over the bit reader.
// Tables are immutable once built; building is not thread-safe on one table.
#ifndef ZUD_COMPRESSION_BROTLI_PREFIX_CODE_INTERNAL_H_
#define ZUD_COMPRESSION_BROTLI_PREFIX_CODE_INTERNAL_H_

#include <cstdint>

#include "compression/brotli/bit_reader_internal.h"

namespace zud {

constexpr int kPrefixRootBits = 8;
constexpr int kPrefixRootSize = 1 << kPrefixRootBits;
constexpr int kMaxCodeLength = 15;
constexpr int kCodeLengthCodes = 18;
constexpr int kCodeLengthRootBits = 5;

// A root entry with bits <= 8 is a whole code: its length and symbol. bits > 8 links to a
// second-level table of width bits - 8 that starts `value` entries after this entry. A
// second-level entry holds the code length minus 8 and the symbol.
struct PrefixCodeEntry {
  uint8_t bits;
  uint16_t value;
};

// Largest table (root plus second level) for an alphabet of up to `alphabet_size` symbols with
// codes of at most 15 bits.
int MaxPrefixTableSize(int alphabet_size);
constexpr int kBlockTypeTableSize = 632;   // alphabet up to 258
constexpr int kBlockCountTableSize = 396;  // alphabet 26
constexpr int kContextMapTableSize = 646;  // alphabet up to 272

// Builds the table of a complete canonical code from its code lengths (0 = unused). With
// root_bits < 8 (the code-length code) no second level is built and the table has
// 2^root_bits entries. Returns the number of entries used, or 0 when they would exceed
// `capacity` (impossible for complete codes of valid lengths).
int BuildPrefixTable(int root_bits, const uint8_t* lengths, int alphabet_size,
                     PrefixCodeEntry* table, int capacity);

// Builds the 256-entry root of a simple code (RFC 7932 section 3.4) from its 1 to 4 symbols in
// stream order; `tree_select` picks lengths 1,2,3,3 for four symbols. Returns 256.
int BuildSimplePrefixTable(const uint16_t* symbols, int count, bool tree_select,
                           PrefixCodeEntry* table);

// Fast path: more than 16 bits must be available after a fill (the caller keeps the input
// margin). Returns the symbol.
inline uint32_t DecodeSymbolFast(const PrefixCodeEntry* table, BrotliBitReader* br) {
  BitReaderFill16(br);
  const uint32_t bits = BitReaderPeek(*br);
  const PrefixCodeEntry* e = table + (bits & 0xFF);
  if (e->bits > kPrefixRootBits) {
    BitReaderDrop(br, kPrefixRootBits);
    e += e->value + ((bits >> kPrefixRootBits) & kBitMask[e->bits - kPrefixRootBits]);
  }
  BitReaderDrop(br, e->bits);
  return e->value;
}

// Safe path: decodes from what is left near the end of the input; false with nothing consumed
// when the code of the next symbol is not all there.
inline bool DecodeSymbolSafe(const PrefixCodeEntry* table, BrotliBitReader* br,
                             uint32_t* symbol) {
  while (BitReaderAvailable(*br) < kMaxCodeLength && br->avail_in > 0) BitReaderPullByte(br);
  const uint32_t available = BitReaderAvailable(*br);
  const uint32_t bits = BitReaderPeek(*br);
  const PrefixCodeEntry* e = table + (bits & 0xFF);
  if (e->bits <= kPrefixRootBits) {
    if (e->bits > available) return false;
    BitReaderDrop(br, e->bits);
    *symbol = e->value;
    return true;
  }
  if (available <= kPrefixRootBits) return false;
  const PrefixCodeEntry* e2 =
      e + e->value + ((bits >> kPrefixRootBits) & kBitMask[e->bits - kPrefixRootBits]);
  if (e2->bits > available - kPrefixRootBits) return false;
  BitReaderDrop(br, kPrefixRootBits + e2->bits);
  *symbol = e2->value;
  return true;
}

template <bool kSafe>
inline bool DecodeSymbol(const PrefixCodeEntry* table, BrotliBitReader* br, uint32_t* symbol) {
  if constexpr (kSafe) {
    return DecodeSymbolSafe(table, br, symbol);
  } else {
    *symbol = DecodeSymbolFast(table, br);
    return true;
  }
}

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_PREFIX_CODE_INTERNAL_H_
