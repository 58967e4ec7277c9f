// Readers of the small coded structures of a Brotli meta-block header: variable-length counts,
// prefix-code descriptions, block counts, context maps and groups of prefix codes. Each returns
// a BrotliDecodeError value: kBrotliSuccess, kBrotliNeedsMoreInput when the input ends inside
// the structure, or a negative error code. They work on one decoder state; not thread-safe.
#ifndef ZUD_COMPRESSION_BROTLI_HEADER_READERS_INTERNAL_H_
#define ZUD_COMPRESSION_BROTLI_HEADER_READERS_INTERNAL_H_

#include <cstdint>

#include "compression/brotli/decode_state.h"

namespace zud {

// RFC 7932 section 9.2 count: 0, 1, or 2^n + n bits, n = 1..7.
int ReadVarLengthCount(BrotliBitReader* br, uint32_t* value);

// Reads a simple or complex prefix code over `alphabet_size` symbols into `table` (room for
// `capacity` entries) and sets *table_size to the entries used.
int ReadPrefixCode(BrotliBitReader* br, int alphabet_size, PrefixCodeEntry* table, int capacity,
                   int* table_size);

// A block count: symbol from `table` plus its extra bits.
template <bool kSafe>
int ReadBlockCount(const PrefixCodeEntry* table, BrotliBitReader* br, uint32_t* value);

// Reads the tree count and a context map of `map_size` entries, allocated through the state
// (kBrotliErrorAllocContextMap on failure); the caller owns *map afterwards.
int ReadContextMap(BrotliDecodeState* s, uint32_t map_size, uint32_t* num_tables,
                   uint8_t** map);

// Allocates storage for `num_tables` tables over `alphabet_size` symbols; false on failure.
bool AllocatePrefixCodeGroup(BrotliDecodeState* s, PrefixCodeGroup* group, int alphabet_size,
                             int num_tables);
void ReleasePrefixCodeGroup(BrotliDecodeState* s, PrefixCodeGroup* group);

// Reads all prefix codes of an allocated group, packed one after the other.
int ReadPrefixCodeGroup(BrotliDecodeState* s, PrefixCodeGroup* group);

// Inverse move-to-front over map[0, size), with the list and its touched bound kept in `s`.
void InverseMoveToFront(BrotliDecodeState* s, uint8_t* map, uint32_t size);

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_HEADER_READERS_INTERNAL_H_
