#include "compression/brotli/commands_internal.h"

#include <algorithm>
#include <cstring>

#include "compression/brotli/decode_tables_internal.h"
#include "compression/brotli/dictionary.h"
#include "compression/brotli/header_readers_internal.h"
#include "compression/brotli/transform.h"

namespace zud {

namespace {

// The fast form reads without checks while this many input bytes are left: the longest
// command with its block switch and distance (210 bits) plus a partly filled accumulator.
constexpr size_t kFastInputMargin = 32;

constexpr int kLiteralCategory = 0;
constexpr int kCommandCategory = 1;
constexpr int kDistanceCategory = 2;
constexpr int kNumShortDistanceCodes = 16;
constexpr int kInvalidDistance = 0x0FFFFFFF;
// For short distance codes 1..15: which cache entry (relative to the index, 2 bits per code)
// and by how much it is adjusted (odd codes add, even codes subtract).
constexpr uint32_t kDistanceCacheIndexShift = 0xAAAFFF1B;
constexpr uint32_t kDistanceCacheDelta = 0xFA5FA500;

// Copies 16 bytes through a temporary, so that the result is that of a forward byte copy
// whenever the source does not start within the 16 bytes before the destination.
inline void Copy16(uint8_t* dst, const uint8_t* src) {
  uint8_t tmp[16];
  std::memcpy(tmp, src, 16);
  std::memcpy(dst, tmp, 16);
}

// Decodes a block switch of `category`: the new type and its count as one unit.
template <bool kSafe>
int DecodeBlockSwitch(BrotliDecodeState* s, BrotliBitReader* br, int category) {
  const PrefixCodeEntry* type_table = s->block_type_tables + category * kBlockTypeTableSize;
  const PrefixCodeEntry* count_table = s->block_count_tables + category * kBlockCountTableSize;
  uint32_t code;
  if (!DecodeSymbol<kSafe>(type_table, br, &code)) return kBrotliNeedsMoreInput;
  uint32_t count;
  const int result = ReadBlockCount<kSafe>(count_table, br, &count);
  if (result != kBrotliSuccess) return result;
  uint32_t* rb = s->block_type_rb + 2 * category;
  uint32_t type;
  if (code == 0) {
    type = rb[0];
  } else if (code == 1) {
    type = rb[1] + 1;
  } else {
    type = code - 2;
  }
  if (type >= s->num_block_types[category]) type -= s->num_block_types[category];
  rb[0] = rb[1];
  rb[1] = type;
  s->block_length[category] = count;
  return kBrotliSuccess;
}

int DistanceFromShortCode(const BrotliDecodeState* s, int code) {
  const int index =
      (s->dist_rb_idx + static_cast<int>((kDistanceCacheIndexShift >> (2 * code)) & 3)) & 3;
  const int delta = static_cast<int>((kDistanceCacheDelta >> (2 * code)) & 3);
  int distance = s->dist_rb[index];
  if (code & 1) {
    distance += delta;
  } else {
    distance -= delta;
    if (distance <= 0) distance = kInvalidDistance;
  }
  return distance;
}

// Reads the distance of the current command into s->copy_distance.
template <bool kSafe>
int ReadDistance(BrotliDecodeState* s, BrotliBitReader* br) {
  if (s->block_length[kDistanceCategory] == 0) {
    const int result = DecodeBlockSwitch<kSafe>(s, br, kDistanceCategory);
    if (result != kBrotliSuccess) return result;
    SelectDistanceBlockType(s);
  }
  const PrefixCodeEntry* table =
      s->distance_group.tables[s->dist_context_map_slice[s->distance_context]];
  uint32_t code;
  if (!DecodeSymbol<kSafe>(table, br, &code)) return kBrotliNeedsMoreInput;
  --s->block_length[kDistanceCategory];
  s->distance_code = static_cast<int>(code);
  if (code == 0) {
    s->copy_distance = s->dist_rb[(s->dist_rb_idx - 1) & 3];
  } else if (code < kNumShortDistanceCodes) {
    s->copy_distance = DistanceFromShortCode(s, static_cast<int>(code));
  } else if (code < s->num_direct_distance_codes) {
    s->copy_distance = static_cast<int>(code) - 15;
  } else {
    const uint32_t c = code - s->num_direct_distance_codes;
    const uint32_t postfix = s->distance_postfix_bits;
    const uint32_t nbits = 1 + (c >> (postfix + 1));
    const uint32_t hcode = c >> postfix;
    const uint32_t lcode = c & static_cast<uint32_t>(s->distance_postfix_mask);
    const uint32_t offset = ((2 + (hcode & 1)) << nbits) - 4;
    uint32_t extra;
    if (!BitReaderRead<kSafe>(br, nbits, &extra)) return kBrotliNeedsMoreInput;
    s->copy_distance = static_cast<int>(((offset + extra) << postfix) + lcode +
                                        (s->num_direct_distance_codes - 16) + 1);
  }
  return kBrotliSuccess;
}

// Writes a static-dictionary word for the current command at the ring position.
int CopyDictionaryWord(BrotliDecodeState* s) {
  const int length = s->copy_length;
  if (length < kMinDictionaryWordLength || length > kMaxDictionaryWordLength) {
    return kBrotliErrorDictionary;
  }
  const int bits = kDictionarySizeBits[length];
  const int word_number = s->copy_distance - s->max_distance - 1;
  const int index = word_number & static_cast<int>(kBitMask[bits]);
  const int transform = word_number >> bits;
  if (transform >= kNumTransforms) return kBrotliErrorTransform;
  const uint8_t* word = kBrotliDictionary + kDictionaryOffsets[length] + index * length;
  int written;
  if (transform == 0) {
    std::memcpy(s->ringbuffer + s->pos, word, length);
    written = length;
  } else {
    written = TransformDictionaryWord(s->ringbuffer + s->pos, word, length, transform);
  }
  s->pos += written;
  s->meta_block_remaining_len -= written;
  return kBrotliSuccess;
}

// InsertLiterals result when the ring buffer is full and must be flushed.
constexpr int kRingFull = 100;

// The literal table of each of the 64 context ids of one literal block type, so that the fast
// loop goes from a context id to its table with one load instead of two. Valid within one run
// of the command loop, in which the meta-block and with it the tables do not change.
struct LiteralTablesByContext {
  const uint8_t* slice = nullptr;  // the context-map slice the entries were made from
  const PrefixCodeEntry* tables[64];

  void Select(const BrotliDecodeState& s) {
    if (slice == s.context_map_slice) return;
    slice = s.context_map_slice;
    for (int i = 0; i < 64; ++i) tables[i] = s.literal_group.tables[slice[i]];
  }
};

// Inserts the command's literals (s->loop_counter of them). Works on local copies of the bit
// reader and counters, since the byte stores into the ring could alias any field of the state.
template <bool kSafe>
int InsertLiterals(BrotliDecodeState* s, BrotliBitReader* reader,
                   LiteralTablesByContext* by_context) {
  BrotliBitReader br = *reader;
  int pos = s->pos;
  int remaining = s->loop_counter;
  uint32_t block_left = s->block_length[kLiteralCategory];
  uint8_t* const ring = s->ringbuffer;
  const int mask = s->ringbuffer_mask;
  const int size = s->ringbuffer_size;
  const PrefixCodeEntry* const* tables = s->literal_group.tables;
  const PrefixCodeEntry* table = s->literal_table;
  const uint8_t* lookup1 = s->context_lookup1;
  const uint8_t* lookup2 = s->context_lookup2;
  const uint8_t* slice = s->context_map_slice;
  bool trivial = s->trivial_literal_context != 0;
  auto save = [&]() {
    *reader = br;
    s->pos = pos;
    s->loop_counter = remaining;
    s->block_length[kLiteralCategory] = block_left;
  };
  int result = kBrotliSuccess;
  while (remaining > 0) {
    if (!kSafe && br.avail_in < kFastInputMargin) {
      result = kBrotliNeedsMoreInput;
      break;
    }
    if (block_left == 0) {
      save();
      result = DecodeBlockSwitch<kSafe>(s, reader, kLiteralCategory);
      if (result != kBrotliSuccess) return result;
      SelectLiteralBlockType(s);
      br = *reader;
      block_left = s->block_length[kLiteralCategory];
      table = s->literal_table;
      lookup1 = s->context_lookup1;
      lookup2 = s->context_lookup2;
      slice = s->context_map_slice;
      trivial = s->trivial_literal_context != 0;
    }
    if constexpr (!kSafe) {
      // A run of literals that needs none of the per-literal checks: each symbol reads at most
      // one 16-bit fill, so the input margin holds for all of them, and the run stops before
      // the block switch, the end of the insert and the end of the ring. A block switch just
      // read may have taken the input below the margin, which was checked before it and
      // covers it and one literal.
      const size_t by_input =
          br.avail_in >= kFastInputMargin ? (br.avail_in - kFastInputMargin) / 2 + 1 : 1;
      const size_t run = std::min<size_t>(
          {static_cast<size_t>(remaining), static_cast<size_t>(block_left),
           static_cast<size_t>(size - pos), by_input});
      uint8_t* out = ring + pos;
      uint8_t* const end = out + run;
      if (trivial) {
        while (out != end) *out++ = static_cast<uint8_t>(DecodeSymbolFast(table, &br));
      } else {
        by_context->Select(*s);
        const PrefixCodeEntry* const* context_tables = by_context->tables;
        uint8_t p1 = ring[(pos - 1) & mask];
        uint8_t p2 = ring[(pos - 2) & mask];
        while (out != end) {
          const uint8_t literal = static_cast<uint8_t>(
              DecodeSymbolFast(context_tables[lookup1[p1] | lookup2[p2]], &br));
          *out++ = literal;
          p2 = p1;
          p1 = literal;
        }
      }
      const int n = static_cast<int>(run);
      block_left -= n;
      pos += n;
      remaining -= n;
    } else {
      const PrefixCodeEntry* t = table;
      if (!trivial) {
        const uint8_t p1 = ring[(pos - 1) & mask];
        const uint8_t p2 = ring[(pos - 2) & mask];
        t = tables[slice[lookup1[p1] | lookup2[p2]]];
      }
      uint32_t literal;
      if (!DecodeSymbol<kSafe>(t, &br, &literal)) {
        result = kBrotliNeedsMoreInput;
        break;
      }
      ring[pos] = static_cast<uint8_t>(literal);
      --block_left;
      ++pos;
      --remaining;
    }
    if (pos == size) {
      result = kRingFull;
      break;
    }
  }
  save();
  return result;
}

template <bool kSafe>
int ProcessCommandsInternal(BrotliDecodeState* s) {
  // A local bit reader that the compiler can keep in registers; written back on every return.
  struct WriteBack {
    BrotliDecodeState* s;
    BrotliBitReader br;
    uint32_t visited;
    ~WriteBack() {
      s->br = br;
      s->visited_states = visited;
    }
  } local{s, s->br, s->visited_states};
  BrotliBitReader* br = &local.br;
  LiteralTablesByContext by_context;
  auto margin_left = [br]() { return kSafe || br->avail_in >= kFastInputMargin; };
  if (!margin_left()) return kBrotliNeedsMoreInput;
  // The usual way through a command, 5 to 6 to 7 and back to 5, goes from state to state
  // directly rather than through the dispatch at the top, whose indirect jump the state
  // pattern of commands would mispredict.
  auto enter = [&](int state) {
    s->state = state;
    local.visited |= 1u << state;
  };
  local.visited |= 1u << s->state;
  {
    switch (s->state) {
      case kStateCommandBegin:
      command_begin: {
        if (!margin_left()) return kBrotliNeedsMoreInput;
        if (s->block_length[kCommandCategory] == 0) {
          const int result = DecodeBlockSwitch<kSafe>(s, br, kCommandCategory);
          if (result != kBrotliSuccess) return result;
          s->command_table = s->command_group.tables[s->block_type_rb[2 * kCommandCategory + 1]];
        }
        uint32_t symbol;
        if (!DecodeSymbol<kSafe>(s->command_table, br, &symbol)) return kBrotliNeedsMoreInput;
        const CommandLookup& cmd = kCommandLookup[symbol];
        uint32_t insert_extra, copy_extra;
        if (!BitReaderRead<kSafe>(br, cmd.insert_extra_bits, &insert_extra) ||
            !BitReaderRead<kSafe>(br, cmd.copy_extra_bits, &copy_extra)) {
          return kBrotliNeedsMoreInput;
        }
        --s->block_length[kCommandCategory];
        s->distance_code = cmd.implicit_distance;
        s->distance_context = cmd.distance_context;
        s->copy_length = static_cast<int>(cmd.copy_offset + copy_extra);
        const int insert_length = static_cast<int>(cmd.insert_offset + insert_extra);
        s->loop_counter = insert_length;
        if (insert_length == 0) {
          enter(kStateCommandPostLiterals);
          goto post_literals;
        }
        s->meta_block_remaining_len -= insert_length;
        enter(kStateCommandInner);
        [[fallthrough]];
      }
      case kStateCommandInner: {
        const int result = InsertLiterals<kSafe>(s, br, &by_context);
        if (result == kRingFull) {
          s->state = kStateFlushLiterals;
          return kBrotliSuccess;
        }
        if (result != kBrotliSuccess) return result;
        if (s->meta_block_remaining_len <= 0) {
          s->state = kStateMetablockDone;
          return kBrotliSuccess;
        }
        enter(kStateCommandPostLiterals);
        [[fallthrough]];
      }
      case kStateCommandPostLiterals:
      post_literals: {
        if (s->distance_code >= 0) {
          // Implicit distance code 0: the last distance, read from nothing, cache unchanged.
          s->distance_code = 0;
          s->copy_distance = s->dist_rb[(s->dist_rb_idx - 1) & 3];
        } else {
          const int result = ReadDistance<kSafe>(s, br);
          if (result != kBrotliSuccess) return result;
        }
        if (s->max_distance != s->max_backward_distance) {
          s->max_distance = std::min(s->pos, s->max_backward_distance);
        }
        if (s->copy_distance > s->max_distance) {
          const int result = CopyDictionaryWord(s);
          if (result != kBrotliSuccess) return result;
          if (s->pos >= s->ringbuffer_size) {
            s->state = kStateFlushDictionaryWord;
            return kBrotliSuccess;
          }
        } else {
          if (s->distance_code != 0) {
            s->dist_rb[s->dist_rb_idx & 3] = s->copy_distance;
            ++s->dist_rb_idx;
          }
          s->meta_block_remaining_len -= s->copy_length;
          const int length = s->copy_length;
          const int src = (s->pos - s->copy_distance) & s->ringbuffer_mask;
          const int dst = s->pos;
          // The first 16 bytes go unconditionally: the ring's slack takes what passes its end,
          // and what passes the copy's end is never read (distances stay 16 below the size).
          uint8_t* const ring = s->ringbuffer;
          Copy16(ring + dst, ring + src);
          if (s->copy_distance >= length && src + length < s->ringbuffer_size &&
              dst + length < s->ringbuffer_size) {
            // The rest in 16-byte steps, each after the one before it, which is a forward
            // copy also where the source lies ahead of the destination. The last step may pass
            // the copy's end by up to 15 bytes, as the first one may.
            for (int done = 16; done < length; done += 16) {
              Copy16(ring + dst + done, ring + src + done);
            }
            s->pos += length;
          } else {
            s->loop_counter = length;
            enter(kStateCommandWrapCopy);
            goto wrap_copy;
          }
        }
        if (s->meta_block_remaining_len <= 0) {
          s->state = kStateMetablockDone;
          return kBrotliSuccess;
        }
        enter(kStateCommandBegin);
        goto command_begin;
      }
      case kStateCommandWrapCopy:
      wrap_copy: {
        // Byte by byte, on locals: the ring stores could alias any field of the state.
        uint8_t* const ring = s->ringbuffer;
        const int mask = s->ringbuffer_mask;
        const int distance = s->copy_distance;
        const int size = s->ringbuffer_size;
        int pos = s->pos;
        int left = s->loop_counter;
        const int run = std::min(left, size - pos);
        for (const int end = pos + run; pos != end; ++pos) {
          ring[pos] = ring[(pos - distance) & mask];
        }
        left -= run;
        s->pos = pos;
        s->loop_counter = left;
        if (pos == size) {
          s->state = kStateFlushWrapCopy;
          return kBrotliSuccess;
        }
        if (s->meta_block_remaining_len <= 0) {
          s->state = kStateMetablockDone;
          return kBrotliSuccess;
        }
        enter(kStateCommandBegin);
        goto command_begin;
      }
      default:
        return kBrotliErrorUnreachable;
    }
  }
}

}  // namespace

int ProcessCommands(BrotliDecodeState* s) {
  const int result = ProcessCommandsInternal<false>(s);
  if (result != kBrotliNeedsMoreInput) return result;
  return ProcessCommandsInternal<true>(s);
}

int FlushRingBuffer(BrotliDecodeState* s) {
  if (s->meta_block_remaining_len < 0) return kBrotliErrorBlockLength1;
  const size_t produced = s->rb_roundtrips * static_cast<size_t>(s->ringbuffer_size) +
                          static_cast<size_t>(std::min(s->pos, s->ringbuffer_size));
  const size_t pending = produced - s->partial_pos_out;
  const size_t n = std::min(pending, *s->avail_out);
  if (n > 0) {
    std::memcpy(*s->next_out, s->ringbuffer + (s->partial_pos_out & s->ringbuffer_mask), n);
    *s->next_out += n;
    *s->avail_out -= n;
    s->partial_pos_out += n;
  }
  if (n < pending) return kBrotliNeedsMoreOutput;
  if (s->pos >= s->ringbuffer_size) {
    s->pos -= s->ringbuffer_size;
    ++s->rb_roundtrips;
  }
  return kBrotliSuccess;
}

void ComputeRingBufferSize(BrotliDecodeState* s) {
  int size = 1 << s->window_bits;
  bool is_last = s->is_last_metablock != 0;
  if (s->is_uncompressed) {
    // An uncompressed meta-block followed by an empty last one is the last with data.
    const int next = BitReaderPeekByte(s->br, static_cast<size_t>(s->meta_block_remaining_len));
    if (next != -1 && (next & 3) == 3) is_last = true;
  }
  if (is_last) {
    while (size > 32 && size >= 2 * s->meta_block_remaining_len) size >>= 1;
  }
  s->ringbuffer_size = size;
}

bool AllocateRingBuffer(BrotliDecodeState* s) {
  s->ringbuffer = static_cast<uint8_t*>(
      s->alloc_func(s->opaque, static_cast<size_t>(s->ringbuffer_size) + kRingBufferSlack));
  if (s->ringbuffer == nullptr) return false;
  s->ringbuffer_mask = s->ringbuffer_size - 1;
  s->ringbuffer_end = s->ringbuffer + s->ringbuffer_size;
  // The first literals see zeros as their previous bytes.
  s->ringbuffer[s->ringbuffer_size - 2] = 0;
  s->ringbuffer[s->ringbuffer_size - 1] = 0;
  return true;
}

void SelectLiteralBlockType(BrotliDecodeState* s) {
  const uint32_t type = s->block_type_rb[2 * kLiteralCategory + 1];
  s->context_map_slice = s->context_map + (type << 6);
  s->trivial_literal_context = (s->trivial_literal_contexts[type >> 5] >> (type & 31)) & 1;
  s->literal_table = s->literal_group.tables[s->context_map_slice[0]];
  const int mode = s->context_modes[type] >> 1;
  s->context_lookup1 = kContextRows.data() + kContextRowOffsets[mode][0];
  s->context_lookup2 = kContextRows.data() + kContextRowOffsets[mode][1];
}

void SelectDistanceBlockType(BrotliDecodeState* s) {
  const uint32_t type = s->block_type_rb[2 * kDistanceCategory + 1];
  s->dist_context_map_slice = s->dist_context_map + (type << 2);
  s->dist_table_index = s->dist_context_map_slice[s->distance_context];
}

}  // namespace zud
