/*
 * Turns the coded parts of a meta-block header into lookup tables and maps. ReadPrefixCode is the
 * centre: two bits select the simple form or the complex one, which reads a code-length code, then
 * the symbol lengths, then builds the table; context maps and groups both go through it. Bits are
 * consumed as they are read and progress lives in locals, so after kBrotliNeedsMoreInput a
 * structure has to be read again from its start with the reader put back there. A group must be
 * allocated before its codes are read.
 */
#include "compression/brotli/header_readers_internal.h"

#include <algorithm>
#include <cstring>

#include "compression/brotli/decode_tables_internal.h"

namespace zud {

namespace {

// Order in which the code lengths of the code-length alphabet are stored.
constexpr uint8_t kCodeLengthOrder[kCodeLengthCodes] = {1, 2, 3, 4,  0,  5,  17, 6,  16,
                                                        7, 8, 9, 10, 11, 12, 13, 14, 15};

// The fixed code of the code-length code lengths, indexed by the next 4 bits:
// 00 -> 0, 10 -> 3, 01 -> 4 (2 bits), 011 -> 2 (3 bits), 0111 -> 1, 1111 -> 5 (4 bits),
// written right to left.
struct FixedCode {
  uint8_t bits;
  uint8_t value;
};
constexpr FixedCode kCodeLengthLengthCode[16] = {
    {2, 0}, {2, 4}, {2, 3}, {3, 2}, {2, 0}, {2, 4}, {2, 3}, {4, 1},
    {2, 0}, {2, 4}, {2, 3}, {3, 2}, {2, 0}, {2, 4}, {2, 3}, {4, 5}};

constexpr int kRepeatPreviousCodeLength = 16;
// Length copied by a repeat code that comes before any nonzero length.
constexpr int kInitialPreviousCodeLength = 8;
// Code space in units of the longest code: a symbol of length n takes kSymbolCodeSpace >> n, so
// length 1 takes half.
constexpr int kSymbolCodeSpace = 1 << kMaxCodeLength;

int ReadSimplePrefixCode(BrotliBitReader* br, int alphabet_size, PrefixCodeEntry* table,
                         int* table_size) {
  uint32_t nsym_minus_1;
  if (!BitReaderReadSafe(br, 2, &nsym_minus_1)) return kBrotliNeedsMoreInput;
  const int count = static_cast<int>(nsym_minus_1) + 1;
  uint32_t max_bits = 0;
  // Width of the largest symbol: for 704 symbols, 703 needs 10 bits. Ten bits also reach
  // 704..1023, hence the range check on each symbol.
  for (uint32_t v = static_cast<uint32_t>(alphabet_size - 1); v != 0; v >>= 1) ++max_bits;
  uint16_t symbols[4];
  for (int i = 0; i < count; ++i) {
    uint32_t v;
    if (!BitReaderReadSafe(br, max_bits, &v)) return kBrotliNeedsMoreInput;
    if (v >= static_cast<uint32_t>(alphabet_size)) return kBrotliErrorSimpleHuffmanAlphabet;
    symbols[i] = static_cast<uint16_t>(v);
  }
  // Equal symbols would give one symbol two codes, so they are rejected before the table is built.
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (symbols[i] == symbols[j]) return kBrotliErrorSimpleHuffmanSame;
    }
  }
  // Only four symbols have two possible shapes: all lengths 2, or lengths 1, 2, 3, 3. Smaller
  // counts carry no selector bit.
  uint32_t tree_select = 0;
  if (count == 4 && !BitReaderReadSafe(br, 1, &tree_select)) return kBrotliNeedsMoreInput;
  *table_size = BuildSimplePrefixTable(symbols, count, tree_select != 0, table);
  return kBrotliSuccess;
}

// Reads the code lengths of the code-length alphabet and builds its 32-entry table.
int ReadCodeLengthCode(BrotliBitReader* br, uint32_t hskip, PrefixCodeEntry* cl_table) {
  uint8_t lengths[kCodeLengthCodes] = {};
  // Budget of 32 units, where length n costs 32 >> n: lengths 1, 2, 2 cost 16 + 8 + 8 and complete
  // the code. Reading stops there, and the remaining lengths stay 0.
  int space = 32;
  int num_codes = 0;
  // The first `hskip` symbols of the storage order keep length 0: 2 skips symbols 1 and 2, 3 also
  // skips symbol 3.
  for (uint32_t i = hskip; i < kCodeLengthCodes; ++i) {
    BitReaderPullTo(br, 4);  // may leave fewer bits near the end of the input
    const uint32_t available = std::min<uint32_t>(BitReaderAvailable(*br), 4);
    const FixedCode& c = kCodeLengthLengthCode[BitReaderPeek(*br) & 0xF];
    // Near the end of input the peeked value can hold fewer than 4 real bits. An entry no longer
    // than `available` was chosen by real bits alone; a longer one needs more input.
    if (c.bits > available) return kBrotliNeedsMoreInput;
    BitReaderDrop(br, c.bits);
    lengths[kCodeLengthOrder[i]] = c.value;
    if (c.value != 0) {
      space -= 32 >> c.value;
      ++num_codes;
      if (space <= 0) break;
    }
  }
  // A single used length needs no code space; an empty code has no symbol to decode.
  if (num_codes == 0 || (num_codes != 1 && space != 0)) return kBrotliErrorClSpace;
  if (num_codes == 1) {
    for (int s = 0; s < kCodeLengthCodes; ++s) {
      if (lengths[s] == 0) continue;
      for (int i = 0; i < (1 << kCodeLengthRootBits); ++i) {
        // With zero bits per entry, decoding yields `s` without consuming input. If `s` is 5, for
        // example, the first 32 symbols get length 5 and fill the code space.
        cl_table[i] = PrefixCodeEntry{0, static_cast<uint16_t>(s)};
      }
    }
    return kBrotliSuccess;
  }
  if (BuildPrefixTable(kCodeLengthRootBits, lengths, kCodeLengthCodes, cl_table,
                       1 << kCodeLengthRootBits) == 0) {
    return kBrotliErrorClSpace;
  }
  return kBrotliSuccess;
}

// Reads the symbol code lengths with the code-length code (RFC 7932 section 3.5).
int ReadSymbolLengths(BrotliBitReader* br, const PrefixCodeEntry* cl_table, int alphabet_size,
                      uint8_t* lengths) {
  int symbol = 0;
  int prev_code_len = kInitialPreviousCodeLength;
  int repeat = 0;
  int repeat_code_len = 0;
  int space = kSymbolCodeSpace;
  // Stops once the code space is used up, so trailing symbols keep the caller's zeros.
  // Overshooting makes `space` negative, which the check after the loop rejects along with an
  // incomplete code.
  while (symbol < alphabet_size && space > 0) {
    BitReaderPullTo(br, kCodeLengthRootBits);
    const PrefixCodeEntry& e = cl_table[BitReaderPeek(*br) & 0x1F];
    if (e.bits > BitReaderAvailable(*br)) return kBrotliNeedsMoreInput;
    BitReaderDrop(br, e.bits);
    const int code_len = e.value;
    if (code_len < kRepeatPreviousCodeLength) {
      repeat = 0;
      lengths[symbol++] = static_cast<uint8_t>(code_len);
      if (code_len != 0) {
        // Zero is never stored here, so code 16 always repeats a nonzero length. That lets
        // `repeat_code_len` tell the two repeat kinds apart.
        prev_code_len = code_len;
        space -= kSymbolCodeSpace >> code_len;
      }
      continue;
    }
    const uint32_t extra_bits = code_len == kRepeatPreviousCodeLength ? 2 : 3;
    const int new_len = code_len == kRepeatPreviousCodeLength ? prev_code_len : 0;
    // A repeat right after a repeat of the same kind extends the earlier run.
    if (repeat_code_len != new_len) {
      repeat = 0;
      repeat_code_len = new_len;
    }
    const int old_repeat = repeat;
    // Chained repeats act as further digits of one run length, and only the growth is written.
    // Code 16 with extra 3 gives a run of 6; a second one with extra 1 makes it ((6 - 2) << 2) + 1
    // + 3 = 20, so 14 more lengths are written.
    if (repeat > 0) repeat = (repeat - 2) << extra_bits;
    uint32_t extra;
    if (!BitReaderReadSafe(br, extra_bits, &extra)) return kBrotliNeedsMoreInput;
    repeat += static_cast<int>(extra) + 3;
    const int delta = repeat - old_repeat;
    // Must precede the memset, which would otherwise write past the alphabet's part of `lengths`.
    if (symbol + delta > alphabet_size) return kBrotliErrorHuffmanSpace;
    std::memset(lengths + symbol, new_len, delta);
    symbol += delta;
    if (new_len != 0) space -= delta * (kSymbolCodeSpace >> new_len);
  }
  if (space != 0) return kBrotliErrorHuffmanSpace;
  return kBrotliSuccess;
}

}  // namespace

int ReadVarLengthCount(BrotliBitReader* br, uint32_t* value) {
  uint32_t bit;
  if (!BitReaderReadSafe(br, 1, &bit)) return kBrotliNeedsMoreInput;
  if (bit == 0) {
    *value = 0;
    return kBrotliSuccess;
  }
  uint32_t n;
  if (!BitReaderReadSafe(br, 3, &n)) return kBrotliNeedsMoreInput;
  if (n == 0) {
    *value = 1;
    return kBrotliSuccess;
  }
  uint32_t rest;
  // With n = 3 and rest = 5 the count is 8 + 5 = 13; the largest is 128 + 127 = 255.
  if (!BitReaderReadSafe(br, n, &rest)) return kBrotliNeedsMoreInput;
  *value = (1u << n) + rest;
  return kBrotliSuccess;
}

// `alphabet_size` must not exceed kNumCommandSymbols, the size of the local length array. The
// simple form does not look at `capacity` and fills a whole root table, so `table` needs at least
// kPrefixRootSize entries.
int ReadPrefixCode(BrotliBitReader* br, int alphabet_size, PrefixCodeEntry* table, int capacity,
                   int* table_size) {
  uint32_t hskip;
  if (!BitReaderReadSafe(br, 2, &hskip)) return kBrotliNeedsMoreInput;
  // The value 1 marks the simple form; 0, 2 and 3 are skip counts for the complex form.
  if (hskip == 1) return ReadSimplePrefixCode(br, alphabet_size, table, table_size);
  PrefixCodeEntry cl_table[1 << kCodeLengthRootBits];
  int result = ReadCodeLengthCode(br, hskip, cl_table);
  if (result != kBrotliSuccess) return result;
  uint8_t lengths[kNumCommandSymbols] = {};
  result = ReadSymbolLengths(br, cl_table, alphabet_size, lengths);
  if (result != kBrotliSuccess) return result;
  const int size = BuildPrefixTable(kPrefixRootBits, lengths, alphabet_size, table, capacity);
  if (size == 0) return kBrotliErrorHuffmanSpace;
  *table_size = size;
  return kBrotliSuccess;
}

// `kSafe` is passed on to both the symbol and the extra-bits read, so one body serves both modes.
template <bool kSafe>
int ReadBlockCount(const PrefixCodeEntry* table, BrotliBitReader* br, uint32_t* value) {
  uint32_t symbol;
  if (!DecodeSymbol<kSafe>(table, br, &symbol)) return kBrotliNeedsMoreInput;
  const BlockCountRange& range = kBlockCountRanges[symbol];
  uint32_t extra;
  if (!BitReaderRead<kSafe>(br, range.extra_bits, &extra)) return kBrotliNeedsMoreInput;
  *value = range.offset + extra;
  return kBrotliSuccess;
}
// The template body is visible only here, so other source files link against these two
// instantiations.
template int ReadBlockCount<true>(const PrefixCodeEntry*, BrotliBitReader*, uint32_t*);
template int ReadBlockCount<false>(const PrefixCodeEntry*, BrotliBitReader*, uint32_t*);

// *map is set before the later reads, so it can be non-null on an error return too, and the caller
// has to free it then as well.
int ReadContextMap(BrotliDecodeState* s, uint32_t map_size, uint32_t* num_tables,
                   uint8_t** map) {
  BrotliBitReader* br = &s->br;
  uint32_t count;
  int result = ReadVarLengthCount(br, &count);
  if (result != kBrotliSuccess) return result;
  *num_tables = count + 1;
  *map = static_cast<uint8_t*>(s->alloc_func(s->opaque, map_size));
  if (*map == nullptr) return kBrotliErrorAllocContextMap;
  uint8_t* out = *map;
  // With a single tree every entry is 0 and no further bits belong to the map.
  if (*num_tables < 2) {
    std::memset(out, 0, map_size);
    return kBrotliSuccess;
  }
  uint32_t use_rle;
  if (!BitReaderReadSafe(br, 1, &use_rle)) return kBrotliNeedsMoreInput;
  uint32_t max_run_length_prefix = 0;
  if (use_rle) {
    if (!BitReaderReadSafe(br, 4, &max_run_length_prefix)) return kBrotliNeedsMoreInput;
    ++max_run_length_prefix;
  }
  PrefixCodeEntry table[kContextMapTableSize];
  int table_size;
  // Symbol 0 is a single zero, 1..max_run_length_prefix are zero runs, and the rest are nonzero
  // values shifted up by that prefix.
  result = ReadPrefixCode(br, static_cast<int>(*num_tables + max_run_length_prefix), table,
                          kContextMapTableSize, &table_size);
  if (result != kBrotliSuccess) return result;
  uint32_t i = 0;
  while (i < map_size) {
    uint32_t code;
    if (!DecodeSymbolSafe(table, br, &code)) return kBrotliNeedsMoreInput;
    if (code == 0) {
      out[i++] = 0;
    } else if (code <= max_run_length_prefix) {
      uint32_t extra;
      if (!BitReaderReadSafe(br, code, &extra)) return kBrotliNeedsMoreInput;
      // Code 3 with extra 5 writes 8 + 5 = 13 zeros. Comparing with the room left keeps the run
      // inside the map.
      const uint32_t run = (1u << code) + extra;
      if (run > map_size - i) return kBrotliErrorContextMapRepeat;
      std::memset(out + i, 0, run);
      i += run;
    } else {
      // With a prefix of 4, code 6 stores 2; the result stays below *num_tables.
      out[i++] = static_cast<uint8_t>(code - max_run_length_prefix);
    }
  }
  uint32_t imtf;
  if (!BitReaderReadSafe(br, 1, &imtf)) return kBrotliNeedsMoreInput;
  if (imtf) InverseMoveToFront(s, out, map_size);
  return kBrotliSuccess;
}

// Each entry is a list position, replaced by the value found there, which then moves to the front.
// From a fresh list, 1, 1, 0 becomes 1, 0, 0. Entries are rewritten in place.
void InverseMoveToFront(BrotliDecodeState* s, uint8_t* map, uint32_t size) {
  // Only the part of the list that the previous transform touched needs restoring.
  for (uint32_t i = 0; i <= s->mtf_upper_bound && i < 256; ++i) s->mtf[i] = static_cast<uint8_t>(i);
  uint32_t bound = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const int index = map[i];
    const uint8_t value = s->mtf[index];
    // The OR is never below the largest index (5 | 2 = 7), so it covers every list slot that was
    // moved, without a comparison.
    bound |= static_cast<uint32_t>(index);
    map[i] = value;
    std::memmove(s->mtf + 1, s->mtf, index);
    s->mtf[0] = value;
  }
  s->mtf_upper_bound = bound;
}

// One block holds the tables followed by the pointer array, so a single free releases both.
// Storage the group already holds is overwritten, not freed; release it first.
bool AllocatePrefixCodeGroup(BrotliDecodeState* s, PrefixCodeGroup* group, int alphabet_size,
                             int num_tables) {
  // Each table gets its worst-case size, for example 630 entries for 256 symbols.
  const size_t table_bytes =
      static_cast<size_t>(num_tables) * MaxPrefixTableSize(alphabet_size) * sizeof(PrefixCodeEntry);
  const size_t pointer_bytes = static_cast<size_t>(num_tables) * sizeof(PrefixCodeEntry*);
  group->alphabet_size = static_cast<uint16_t>(alphabet_size);
  group->num_tables = static_cast<uint16_t>(num_tables);
  group->storage = s->alloc_func(s->opaque, table_bytes + pointer_bytes);
  if (group->storage == nullptr) {
    group->tables = nullptr;
    return false;
  }
  group->tables = reinterpret_cast<const PrefixCodeEntry**>(
      static_cast<uint8_t*>(group->storage) + table_bytes);
  return true;
}

void ReleasePrefixCodeGroup(BrotliDecodeState* s, PrefixCodeGroup* group) {
  // Resetting the group afterwards makes a second release harmless.
  if (group->storage != nullptr) s->free_func(s->opaque, group->storage);
  *group = PrefixCodeGroup();
}

int ReadPrefixCodeGroup(BrotliDecodeState* s, PrefixCodeGroup* group) {
  const int max_size = MaxPrefixTableSize(group->alphabet_size);
  PrefixCodeEntry* next = static_cast<PrefixCodeEntry*>(group->storage);
  for (int i = 0; i < group->num_tables; ++i) {
    int size;
    const int result = ReadPrefixCode(&s->br, group->alphabet_size, next, max_size, &size);
    if (result != kBrotliSuccess) return result;
    group->tables[i] = next;
    // Advances by the entries really used. As no table exceeds `max_size`, the packed tables
    // cannot run into the pointer array behind them. After an error, the pointers from the failing
    // table on are not set.
    next += size;
  }
  return kBrotliSuccess;
}

}  // namespace zud
