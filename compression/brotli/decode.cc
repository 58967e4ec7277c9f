/*
 * Decodes a Brotli stream with a state machine: each call of RunState does the current state's
 * step and picks the next one. BrotliDecodeStream repeats this until a step returns something
 * other than success or the final flush has run. A compressed meta-block passes through block
 * types, context maps and prefix codes before ProcessCommands takes over; an uncompressed one is
 * copied straight into the ring buffer, which FlushRingBuffer hands out. Allocations hang on the
 * state, so BrotliDecodeStateInit must come first and BrotliDecodeStateCleanup last.
 * BrotliDecodedSize shares the header readers but skips over the bodies.
 */
#include "compression/brotli/decode.h"

#include <cstdlib>
#include <cstring>

#include "compression/brotli/commands_internal.h"
#include "compression/brotli/decode_state.h"
#include "compression/brotli/decode_tables_internal.h"
#include "compression/brotli/header_readers_internal.h"

namespace zud {

namespace {

// Per-category arrays are indexed 0 for literals, 1 for commands and 2 for distances; the states
// below rely on that order.
constexpr int kNumCategories = 3;
// A literal block type owns 2^6 = 64 context map entries and a distance block type 2^2 = 4, so the
// entries of a type start at type << bits.
constexpr int kLiteralContextBits = 6;
constexpr int kDistanceContextBits = 2;
// Block length of a category with a single block type, for which the stream carries no count. It
// exceeds the longest meta-block, 2^24 bytes, so such a block does not end before its meta-block.
constexpr uint32_t kInitialBlockLength = 1u << 28;
constexpr int kNumDistanceShortCodes = 16;

void* DefaultAlloc(void* /*opaque*/, size_t size) { return std::malloc(size); }
void DefaultFree(void* /*opaque*/, void* address) { std::free(address); }

// Frees through the state's own function pair, so p must come from the same state's alloc_func. A
// caller's free_func is not handed null from here.
void Release(BrotliDecodeState* s, void* p) {
  if (p != nullptr) s->free_func(s->opaque, p);
}

// Frees what belongs to one meta-block.
void ReleaseMetablockData(BrotliDecodeState* s) {
  // This runs when a meta-block starts, when it ends and again at cleanup, so the pointers are
  // nulled to keep a later pass from freeing them twice.
  Release(s, s->context_modes);
  Release(s, s->context_map);
  Release(s, s->dist_context_map);
  s->context_modes = nullptr;
  s->context_map = nullptr;
  s->dist_context_map = nullptr;
  ReleasePrefixCodeGroup(s, &s->literal_group);
  ReleasePrefixCodeGroup(s, &s->command_group);
  ReleasePrefixCodeGroup(s, &s->distance_group);
}

// RFC 7932 section 9.1: 1, 4 or 7 bits giving 10..24.
int ReadWindowBits(BrotliDecodeState* s) {
  uint32_t bit;
  if (!BitReaderReadSafe(&s->br, 1, &bit)) return kBrotliNeedsMoreInput;
  if (bit == 0) {
    s->window_bits = 16;
    return kBrotliSuccess;
  }
  uint32_t n;
  if (!BitReaderReadSafe(&s->br, 3, &n)) return kBrotliNeedsMoreInput;
  if (n != 0) {
    // Here n is 1 to 7, giving 18 to 24.
    s->window_bits = 17 + n;
    return kBrotliSuccess;
  }
  if (!BitReaderReadSafe(&s->br, 3, &n)) return kBrotliNeedsMoreInput;
  if (n == 1) return kBrotliErrorWindowBits;
  // Values 2 to 7 give 10 to 15. For example, a 1 bit, a zero 3-bit field and then a 3-bit field
  // of 2 select 10 window bits, a 1 KiB window.
  s->window_bits = n == 0 ? 17 : 8 + n;
  return kBrotliSuccess;
}

// RFC 7932 section 9.2, up to the ISUNCOMPRESSED bit.
int ReadMetablockHeader(BrotliDecodeState* s) {
  BrotliBitReader* br = &s->br;
  uint32_t v;
  if (!BitReaderReadSafe(br, 1, &v)) return kBrotliNeedsMoreInput;
  s->is_last_metablock = static_cast<uint8_t>(v);
  // Cleared before anything else is read, because the empty last meta-block returns early and the
  // caller recognises it by a zero length without the metadata flag.
  s->meta_block_remaining_len = 0;
  s->is_uncompressed = 0;
  s->is_metadata = 0;
  if (s->is_last_metablock) {
    if (!BitReaderReadSafe(br, 1, &v)) return kBrotliNeedsMoreInput;
    if (v) return kBrotliSuccess;  // ISLASTEMPTY
  }
  uint32_t nibbles_code;
  if (!BitReaderReadSafe(br, 2, &nibbles_code)) return kBrotliNeedsMoreInput;
  if (nibbles_code == 3) {
    s->is_metadata = 1;
    if (!BitReaderReadSafe(br, 1, &v)) return kBrotliNeedsMoreInput;
    if (v) return kBrotliErrorReserved;
    uint32_t bytes;
    if (!BitReaderReadSafe(br, 2, &bytes)) return kBrotliNeedsMoreInput;
    // No length bytes means an empty body, so the length stays 0 and the "minus one" coding below
    // does not apply.
    if (bytes == 0) return kBrotliSuccess;
    int length = 0;
    for (uint32_t i = 0; i < bytes; ++i) {
      if (!BitReaderReadSafe(br, 8, &v)) return kBrotliNeedsMoreInput;
      // A zero top byte would mean that a shorter form could have held the same length; only the
      // shortest form is accepted. A single byte may be zero and then means one byte of metadata.
      if (i + 1 == bytes && bytes > 1 && v == 0) return kBrotliErrorExuberantMetaNibble;
      length |= static_cast<int>(v << (8 * i));
    }
    s->meta_block_remaining_len = length + 1;
    return kBrotliSuccess;
  }
  const uint32_t nibbles = nibbles_code + 4;
  int length = 0;
  for (uint32_t i = 0; i < nibbles; ++i) {
    if (!BitReaderReadSafe(br, 4, &v)) return kBrotliNeedsMoreInput;
    if (i + 1 == nibbles && nibbles > 4 && v == 0) return kBrotliErrorExuberantNibble;
    // Nibbles come lowest first, and the stream stores the length minus one: nibbles 0, 1, 0, 0
    // give 0x10 = 16, so 17 bytes. Six nibbles reach at most 2^24, which fits an int.
    length |= static_cast<int>(v << (4 * i));
  }
  s->meta_block_remaining_len = length + 1;
  // The last meta-block carries no such bit, so with a non-zero length and no metadata flag it is
  // handled as compressed.
  if (!s->is_last_metablock) {
    if (!BitReaderReadSafe(br, 1, &v)) return kBrotliNeedsMoreInput;
    s->is_uncompressed = static_cast<uint8_t>(v);
  }
  return kBrotliSuccess;
}

// Sets one bit for each literal block type whose 64 context map entries are all equal, which means
// the context cannot change the choice of table. Type 37, for example, is bit 5 of word 1. Needs
// the finished literal context map.
void MarkTrivialLiteralContexts(BrotliDecodeState* s) {
  std::memset(s->trivial_literal_contexts, 0, sizeof(s->trivial_literal_contexts));
  for (uint32_t type = 0; type < s->num_block_types[0]; ++type) {
    const uint8_t* slice = s->context_map + (type << kLiteralContextBits);
    bool same = true;
    for (int i = 1; i < (1 << kLiteralContextBits) && same; ++i) same = slice[i] == slice[0];
    if (same) s->trivial_literal_contexts[type >> 5] |= 1u << (type & 31);
  }
}

// Copies the body in pieces, each limited by the input left, the body left and the room in the
// ring buffer. A body that ends exactly at the ring's end is flushed first, and the next round,
// with nothing to copy, returns success.
int CopyUncompressed(BrotliDecodeState* s) {
  if (s->ringbuffer == nullptr && !AllocateRingBuffer(s)) return kBrotliErrorAllocRingBuffer1;
  BitReaderUnload(&s->br);  // byte-aligned here: copy straight from the input
  for (;;) {
    size_t n = std::min<size_t>(s->br.avail_in,
                                static_cast<size_t>(s->meta_block_remaining_len));
    n = std::min<size_t>(n, static_cast<size_t>(s->ringbuffer_size - s->pos));
    std::memcpy(s->ringbuffer + s->pos, s->br.next_in, n);
    s->br.next_in += n;
    s->br.avail_in -= n;
    s->pos += static_cast<int>(n);
    s->meta_block_remaining_len -= static_cast<int>(n);
    if (s->pos < s->ringbuffer_size) {
      // The ring still has room, so the copy stopped at the end of the body or of the input; any
      // length left over means the input ran out.
      return s->meta_block_remaining_len == 0 ? kBrotliSuccess : kBrotliNeedsMoreInput;
    }
    const int result = FlushRingBuffer(s);
    if (result != kBrotliSuccess) return result;
    // Once the ring has filled, the distance limit is the window's own and no longer grows with
    // the bytes written.
    s->max_distance = s->max_backward_distance;
  }
}

// Runs the action of the current state once.
int RunState(BrotliDecodeState* s) {
  BrotliBitReader* br = &s->br;
  int result = kBrotliSuccess;
  s->visited_states |= 1u << s->state;
  switch (s->state) {
    case kStateUninited: {
      if (!BitReaderWarmUp(br)) return kBrotliNeedsMoreInput;
      result = ReadWindowBits(s);
      if (result != kBrotliSuccess) return result;
      // With 16 window bits the limit is 65536 - 16 = 65520. In Brotli, distances above the
      // current limit refer to the static dictionary.
      s->max_backward_distance = (1 << s->window_bits) - 16;
      // One block serves both kinds of table for the whole stream. block_count_tables points into
      // it, so only block_type_tables is ever freed.
      s->block_type_tables = static_cast<PrefixCodeEntry*>(s->alloc_func(
          s->opaque,
          sizeof(PrefixCodeEntry) * kNumCategories * (kBlockTypeTableSize + kBlockCountTableSize)));
      if (s->block_type_tables == nullptr) return kBrotliErrorAllocBlockTypeTrees;
      s->block_count_tables = s->block_type_tables + kNumCategories * kBlockTypeTableSize;
      s->state = kStateMetablockBegin;
      return kBrotliSuccess;
    }
    case kStateMetablockBegin:
      s->meta_block_remaining_len = 0;
      // Each category starts in block type 0, with 1 as the type before it, and with one type
      // until the header says otherwise.
      for (int i = 0; i < kNumCategories; ++i) {
        s->block_length[i] = kInitialBlockLength;
        s->num_block_types[i] = 1;
        s->block_type_rb[2 * i] = 1;
        s->block_type_rb[2 * i + 1] = 0;
      }
      ReleaseMetablockData(s);
      // These point into the tables and maps just released, so they must not outlive them.
      s->literal_table = nullptr;
      s->command_table = nullptr;
      s->context_map_slice = nullptr;
      s->dist_context_map_slice = nullptr;
      s->state = kStateMetablockHeader;
      return kBrotliSuccess;
    case kStateMetablockHeader:
      result = ReadMetablockHeader(s);
      if (result != kBrotliSuccess) return result;
      // The bodies of these two kinds start on a byte boundary; the skipped bits must be zero.
      if ((s->is_uncompressed || s->is_metadata) && !BitReaderJumpToByteBoundary(br)) {
        return kBrotliErrorPadding1;
      }
      // Checked before the length: an empty metadata block passes through the skip state with
      // nothing to skip, while a zero length elsewhere means there is no data at all.
      if (s->is_metadata) {
        s->state = kStateMetadata;
      } else if (s->meta_block_remaining_len == 0) {
        s->state = kStateMetablockDone;
      } else {
        // Sized at the first meta-block that holds data, while its length is known. Once the
        // buffer is allocated, later meta-blocks leave the size alone.
        if (s->ringbuffer == nullptr) ComputeRingBufferSize(s);
        s->loop_counter = 0;
        s->state = s->is_uncompressed ? kStateUncompressed : kStateBlockTypes0;
      }
      return kBrotliSuccess;
    case kStateBlockTypes0: {
      const int i = s->loop_counter;
      uint32_t count;
      result = ReadVarLengthCount(br, &count);
      if (result != kBrotliSuccess) return result;
      s->num_block_types[i] = count + 1;
      // With a single type there are no codes and no first count to read, so the next category
      // follows at once.
      if (s->num_block_types[i] < 2) {
        if (++s->loop_counter == kNumCategories) s->state = kStateMetablockHeader2;
        return kBrotliSuccess;
      }
      s->state = kStateBlockTypes1;
      return kBrotliSuccess;
    }
    case kStateBlockTypes1: {
      const int i = s->loop_counter;
      int size;
      // The alphabet has two symbols more than there are types: symbol 0 returns to the previous
      // type and symbol 1 moves to the one after the current.
      result = ReadPrefixCode(br, static_cast<int>(s->num_block_types[i]) + 2,
                              s->block_type_tables + i * kBlockTypeTableSize, kBlockTypeTableSize,
                              &size);
      if (result != kBrotliSuccess) return result;
      s->state = kStateBlockTypes2;
      return kBrotliSuccess;
    }
    case kStateBlockTypes2: {
      const int i = s->loop_counter;
      int size;
      result = ReadPrefixCode(br, kNumBlockCountSymbols,
                              s->block_count_tables + i * kBlockCountTableSize,
                              kBlockCountTableSize, &size);
      if (result != kBrotliSuccess) return result;
      s->state = kStateBlockTypes3;
      return kBrotliSuccess;
    }
    case kStateBlockTypes3: {
      const int i = s->loop_counter;
      result = ReadBlockCount<true>(s->block_count_tables + i * kBlockCountTableSize, br,
                                    &s->block_length[i]);
      if (result != kBrotliSuccess) return result;
      s->state = ++s->loop_counter == kNumCategories ? kStateMetablockHeader2 : kStateBlockTypes0;
      return kBrotliSuccess;
    }
    case kStateMetablockHeader2: {
      uint32_t postfix, direct;
      if (!BitReaderReadSafe(br, 2, &postfix) || !BitReaderReadSafe(br, 4, &direct)) {
        return kBrotliNeedsMoreInput;
      }
      s->distance_postfix_bits = postfix;
      // With postfix 1 and direct 3 this is 16 + (3 << 1) = 22. The distance alphabet computed
      // later is then 22 + (48 << 1) = 118 symbols.
      s->num_direct_distance_codes = kNumDistanceShortCodes + (direct << postfix);
      s->distance_postfix_mask = static_cast<int>(kBitMask[postfix]);
      s->context_modes = static_cast<uint8_t*>(s->alloc_func(s->opaque, s->num_block_types[0]));
      if (s->context_modes == nullptr) return kBrotliErrorAllocContextModes;
      s->loop_counter = 0;
      s->state = kStateContextModes;
      return kBrotliSuccess;
    }
    case kStateContextModes:
      for (uint32_t i = 0; i < s->num_block_types[0]; ++i) {
        uint32_t mode;
        if (!BitReaderReadSafe(br, 2, &mode)) return kBrotliNeedsMoreInput;
        s->context_modes[i] = static_cast<uint8_t>(mode << 1);
      }
      s->state = kStateLiteralContextMap;
      return kBrotliSuccess;
    case kStateLiteralContextMap:
      result = ReadContextMap(s, s->num_block_types[0] << kLiteralContextBits,
                              &s->num_literal_tables, &s->context_map);
      if (result != kBrotliSuccess) return result;
      MarkTrivialLiteralContexts(s);
      s->state = kStateDistanceContextMap;
      return kBrotliSuccess;
    case kStateDistanceContextMap: {
      result = ReadContextMap(s, s->num_block_types[2] << kDistanceContextBits,
                              &s->num_dist_tables, &s->dist_context_map);
      if (result != kBrotliSuccess) return result;
      const int distance_alphabet =
          static_cast<int>(s->num_direct_distance_codes + (48u << s->distance_postfix_bits));
      // Literal and distance tables are counted by their context maps, so both maps must be read
      // first. Commands have no context map and get one table per block type.
      if (!AllocatePrefixCodeGroup(s, &s->literal_group, kNumLiteralSymbols,
                                   static_cast<int>(s->num_literal_tables)) ||
          !AllocatePrefixCodeGroup(s, &s->command_group, kNumCommandSymbols,
                                   static_cast<int>(s->num_block_types[1])) ||
          !AllocatePrefixCodeGroup(s, &s->distance_group, distance_alphabet,
                                   static_cast<int>(s->num_dist_tables))) {
        return kBrotliErrorAllocTreeGroups;
      }
      s->loop_counter = 0;
      s->state = kStateTreeGroups;
      return kBrotliSuccess;
    }
    case kStateTreeGroups: {
      PrefixCodeGroup* groups[kNumCategories] = {&s->literal_group, &s->command_group,
                                                 &s->distance_group};
      for (; s->loop_counter < kNumCategories; ++s->loop_counter) {
        result = ReadPrefixCodeGroup(s, groups[s->loop_counter]);
        if (result != kBrotliSuccess) return result;
      }
      // The selections need the finished tables and maps. They set up the first block of each
      // category, which for commands is simply table 0.
      SelectLiteralBlockType(s);
      SelectDistanceBlockType(s);
      s->command_table = s->command_group.tables[0];
      if (s->ringbuffer == nullptr && !AllocateRingBuffer(s)) return kBrotliErrorAllocRingBuffer2;
      s->state = kStateCommandBegin;
      return kBrotliSuccess;
    }
    case kStateCommandBegin:
    case kStateCommandInner:
    case kStateCommandPostLiterals:
    case kStateCommandWrapCopy:
      return ProcessCommands(s);
    case kStateUncompressed:
      result = CopyUncompressed(s);
      if (result != kBrotliSuccess) return result;
      s->state = kStateMetablockDone;
      return kBrotliSuccess;
    case kStateMetadata:
      // Metadata is not output: skip it.
      BitReaderUnload(br);
      // The whole body has to be present, since a run that ends for lack of input is not resumed.
      if (br->avail_in < static_cast<size_t>(s->meta_block_remaining_len)) {
        return kBrotliNeedsMoreInput;
      }
      br->next_in += s->meta_block_remaining_len;
      br->avail_in -= static_cast<size_t>(s->meta_block_remaining_len);
      s->meta_block_remaining_len = 0;
      s->state = kStateMetablockDone;
      return kBrotliSuccess;
    case kStateFlushLiterals:
    case kStateFlushDictionaryWord:
    case kStateFlushWrapCopy: {
      result = FlushRingBuffer(s);
      if (result != kBrotliSuccess) return result;
      s->max_distance = s->max_backward_distance;
      if (s->state == kStateFlushDictionaryWord) {
        // The word's bytes past the ring's end belong at its start.
        std::memcpy(s->ringbuffer, s->ringbuffer_end, static_cast<size_t>(s->pos));
        s->state = s->meta_block_remaining_len == 0 ? kStateMetablockDone : kStateCommandBegin;
      } else if (s->state == kStateFlushWrapCopy) {
        s->state = kStateCommandWrapCopy;
      } else if (s->loop_counter == 0) {
        s->state = s->meta_block_remaining_len == 0 ? kStateMetablockDone
                                                    : kStateCommandPostLiterals;
      } else {
        s->state = kStateCommandInner;
      }
      return kBrotliSuccess;
    }
    case kStateMetablockDone:
      // A command that produced more than the declared length leaves the remainder below zero.
      if (s->meta_block_remaining_len < 0) return kBrotliErrorBlockLength2;
      ReleaseMetablockData(s);
      if (!s->is_last_metablock) {
        s->state = kStateMetablockBegin;
        return kBrotliSuccess;
      }
      if (!BitReaderJumpToByteBoundary(br)) return kBrotliErrorPadding2;
      BitReaderUnload(br);
      s->state = kStateDone;
      return kBrotliSuccess;
    case kStateDone:
      // Hands out what is still in the ring buffer. A stream without any data never allocated one,
      // and then there is nothing to flush. The state does not change here, so the caller has to
      // notice that this was the last step.
      return s->ringbuffer != nullptr ? FlushRingBuffer(s) : kBrotliSuccess;
    default:
      return kBrotliErrorUnreachable;
  }
}

}  // namespace

BrotliDecodeResult BrotliResultFromError(int code) {
  switch (code) {
    case kBrotliSuccess:
      return kBrotliDecodeResultSuccess;
    case kBrotliNeedsMoreInput:
      return kBrotliDecodeResultNeedsMoreInput;
    case kBrotliNeedsMoreOutput:
      return kBrotliDecodeResultNeedsMoreOutput;
    default:
      return kBrotliDecodeResultError;
  }
}

// Overwrites the record without freeing anything, so use it on a new state or on one already
// cleaned up. The opaque pointer is passed unchanged to both functions.
void BrotliDecodeStateInit(BrotliDecodeState* s, BrotliAllocFunc alloc_func,
                           BrotliFreeFunc free_func, void* opaque) {
  *s = BrotliDecodeState();
  s->alloc_func = alloc_func != nullptr ? alloc_func : DefaultAlloc;
  s->free_func = free_func != nullptr ? free_func : DefaultFree;
  s->opaque = opaque;
}

// Needs a state that went through BrotliDecodeStateInit, as it frees through free_func. It works
// after a failed run too, since whatever was not allocated is still null.
void BrotliDecodeStateCleanup(BrotliDecodeState* s) {
  ReleaseMetablockData(s);
  Release(s, s->ringbuffer);
  Release(s, s->block_type_tables);
  s->ringbuffer = nullptr;
  s->ringbuffer_end = nullptr;
  s->block_type_tables = nullptr;
  s->block_count_tables = nullptr;
}

BrotliDecodeResult BrotliDecodeStream(size_t* avail_in, const uint8_t** next_in,
                                      size_t* avail_out, uint8_t** next_out, size_t* total_out,
                                      BrotliDecodeState* s) {
  if (s->ran) {
    s->error_code = kBrotliErrorUnreachable;
    return kBrotliDecodeResultError;
  }
  s->ran = true;
  s->br.next_in = *next_in;
  s->br.avail_in = *avail_in;
  s->avail_out = avail_out;
  s->next_out = next_out;
  int result;
  for (;;) {
    // Read before the step, because kStateDone stays set after its flush and success alone would
    // keep the loop going forever.
    const bool final_flush = s->state == kStateDone;
    result = RunState(s);
    if (result != kBrotliSuccess || final_flush) break;
  }
  if (result == kBrotliNeedsMoreInput && s->ringbuffer != nullptr) {
    // Hand out what was decoded before the input ended.
    const int flushed = FlushRingBuffer(s);
    // Only a real error replaces the result. If the output is full as well, the caller still sees
    // that the input was truncated.
    if (flushed < 0) result = flushed;
  }
  if (result != kBrotliSuccess && result != kBrotliNeedsMoreInput) BitReaderUnload(&s->br);
  *next_in = s->br.next_in;
  *avail_in = s->br.avail_in;
  *total_out = s->partial_pos_out;
  // The output pointers belong to the caller and are valid for this call only.
  s->avail_out = nullptr;
  s->next_out = nullptr;
  s->error_code = result;
  return BrotliResultFromError(result);
}

bool BrotliDecodeBuffer(size_t encoded_size, const uint8_t* encoded, size_t* decoded_size,
                        uint8_t* decoded) {
  BrotliDecodeState s;
  BrotliDecodeStateInit(&s, nullptr, nullptr, nullptr);
  size_t avail_in = encoded_size;
  const uint8_t* next_in = encoded;
  size_t avail_out = *decoded_size;
  uint8_t* next_out = decoded;
  size_t total_out = 0;
  const BrotliDecodeResult result =
      BrotliDecodeStream(&avail_in, &next_in, &avail_out, &next_out, &total_out, &s);
  *decoded_size = total_out;
  BrotliDecodeStateCleanup(&s);
  return result == kBrotliDecodeResultSuccess;
}

bool BrotliDecodedSize(size_t encoded_size, const uint8_t* encoded, size_t* decoded_size) {
  *decoded_size = 0;
  // Only headers are read, which allocates nothing, so this state needs no cleanup.
  BrotliDecodeState s;
  BrotliDecodeStateInit(&s, nullptr, nullptr, nullptr);
  BrotliBitReader* br = &s.br;
  br->next_in = encoded;
  br->avail_in = encoded_size;
  if (!BitReaderWarmUp(br) || ReadWindowBits(&s) != kBrotliSuccess) return false;
  size_t sum = 0;
  for (;;) {
    if (ReadMetablockHeader(&s) != kBrotliSuccess) return false;
    const size_t length = static_cast<size_t>(s.meta_block_remaining_len);
    if (!s.is_metadata) {
      // Unsigned addition wraps on overflow, which shows as a sum smaller than before.
      if (sum + length < sum) return false;
      sum += length;
    }
    // The declared length of the last meta-block is enough; its body is not looked at, so success
    // here does not mean the stream decodes.
    if (s.is_last_metablock) {
      *decoded_size = sum;
      return true;
    }
    if (!s.is_uncompressed && !s.is_metadata) return false;
    if (!BitReaderJumpToByteBoundary(br)) return false;
    // Gives up the buffered bits so that next_in stands at the body and can be moved over it; the
    // reader is warmed up again for the next header.
    BitReaderUnload(br);
    if (br->avail_in < length) return false;
    br->next_in += length;
    br->avail_in -= length;
    if (!BitReaderWarmUp(br)) return false;
  }
}

}  // namespace zud
