// The Brotli decoder's state record and its stream machine. The whole-buffer entry points of
// decode.h drive it; tests use it directly to see the running states, the ring buffer and to
// make allocations fail. One state belongs to one thread at a time.
#ifndef ZUD_COMPRESSION_BROTLI_DECODE_STATE_H_
#define ZUD_COMPRESSION_BROTLI_DECODE_STATE_H_

#include <cstddef>
#include <cstdint>

#include "compression/brotli/bit_reader_internal.h"
#include "compression/brotli/decode.h"
#include "compression/brotli/prefix_code_internal.h"

namespace zud {

// Running states; the numbers are part of the decoder's documented behaviour.
enum BrotliRunningState {
  kStateUninited = 0,
  kStateMetablockBegin = 1,
  kStateMetablockHeader = 2,
  kStateMetablockHeader2 = 3,     // postfix bits and direct codes
  kStateContextModes = 4,
  kStateCommandBegin = 5,
  kStateCommandInner = 6,         // literals
  kStateCommandPostLiterals = 7,  // distance
  kStateCommandWrapCopy = 8,
  kStateUncompressed = 9,
  kStateMetadata = 10,
  kStateFlushLiterals = 11,
  kStateMetablockDone = 12,
  kStateFlushDictionaryWord = 13,
  kStateFlushWrapCopy = 14,
  kStateBlockTypes0 = 15,         // 15..18: block-type codes and first counts
  kStateBlockTypes1 = 16,
  kStateBlockTypes2 = 17,
  kStateBlockTypes3 = 18,
  kStateLiteralContextMap = 19,
  kStateDistanceContextMap = 20,
  kStateTreeGroups = 21,
  kStateDone = 22,
};

using BrotliAllocFunc = void* (*)(void* opaque, size_t size);
using BrotliFreeFunc = void (*)(void* opaque, void* address);

// The decoding tables of one category (literals, commands or distances) in one allocation.
struct PrefixCodeGroup {
  const PrefixCodeEntry** tables = nullptr;
  void* storage = nullptr;
  uint16_t alphabet_size = 0;
  uint16_t num_tables = 0;
};

// Extra room behind the ring buffer for 16-byte block copies and for a transformed dictionary
// word that starts just before the end.
constexpr int kRingBufferSlack = 42;

struct BrotliDecodeState {
  int state = kStateUninited;
  int loop_counter = 0;
  BrotliBitReader br;
  BrotliAllocFunc alloc_func = nullptr;
  BrotliFreeFunc free_func = nullptr;
  void* opaque = nullptr;

  int pos = 0;
  int max_backward_distance = 0;
  int max_distance = 0;
  int ringbuffer_size = 0;
  int ringbuffer_mask = 0;
  int dist_rb_idx = 0;
  int dist_rb[4] = {16, 15, 11, 4};
  int error_code = 0;
  uint8_t* ringbuffer = nullptr;
  uint8_t* ringbuffer_end = nullptr;

  const PrefixCodeEntry* command_table = nullptr;
  const uint8_t* context_lookup1 = nullptr;
  const uint8_t* context_lookup2 = nullptr;
  const uint8_t* context_map_slice = nullptr;
  const uint8_t* dist_context_map_slice = nullptr;
  PrefixCodeGroup literal_group;
  PrefixCodeGroup command_group;
  PrefixCodeGroup distance_group;
  // Block-type tables (3 x kBlockTypeTableSize) then block-count tables (3 x
  // kBlockCountTableSize), one allocation per stream.
  PrefixCodeEntry* block_type_tables = nullptr;
  PrefixCodeEntry* block_count_tables = nullptr;

  int trivial_literal_context = 0;
  int distance_context = 0;
  int meta_block_remaining_len = 0;
  uint32_t block_length[3] = {};
  uint32_t num_block_types[3] = {};
  uint32_t block_type_rb[6] = {};  // per category: second-to-last, last
  uint32_t distance_postfix_bits = 0;
  uint32_t num_direct_distance_codes = 0;  // including the 16 short codes
  int distance_postfix_mask = 0;
  uint32_t num_dist_tables = 0;
  uint8_t* dist_context_map = nullptr;
  const PrefixCodeEntry* literal_table = nullptr;
  uint8_t dist_table_index = 0;
  int copy_length = 0;
  int distance_code = 0;
  int copy_distance = 0;  // distance of the backward copy in progress

  size_t rb_roundtrips = 0;
  size_t partial_pos_out = 0;  // bytes handed out in total

  uint8_t is_last_metablock = 0;
  uint8_t is_uncompressed = 0;
  uint8_t is_metadata = 0;
  uint32_t window_bits = 0;
  uint32_t num_literal_tables = 0;
  uint8_t* context_map = nullptr;
  uint8_t* context_modes = nullptr;  // mode * 2 per literal block type
  uint32_t trivial_literal_contexts[8] = {};

  uint32_t mtf_upper_bound = 255;
  uint8_t mtf[256 + 4] = {};

  // Output of the current run.
  size_t* avail_out = nullptr;
  uint8_t** next_out = nullptr;
  // Bit n set once running state n has run; tests use it to see which states a stream reaches.
  uint32_t visited_states = 0;
  // Set once a run ended; the machine runs over all of its input in one call.
  bool ran = false;
};

// Sets up `s` with the given allocation functions (null for the system allocator).
void BrotliDecodeStateInit(BrotliDecodeState* s, BrotliAllocFunc alloc_func,
                           BrotliFreeFunc free_func, void* opaque);

// Releases everything the state owns.
void BrotliDecodeStateCleanup(BrotliDecodeState* s);

// Runs the machine over all of the input. A truncated stream ends with needs more input, a
// full output with needs more output; the state cannot be resumed after either (a second run
// fails with kBrotliErrorUnreachable). Advances the four in/out arguments and sets *total_out
// to the number of bytes handed out in all. The code is kept in s->error_code.
BrotliDecodeResult BrotliDecodeStream(size_t* avail_in, const uint8_t** next_in,
                                      size_t* avail_out, uint8_t** next_out, size_t* total_out,
                                      BrotliDecodeState* s);

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_DECODE_STATE_H_
