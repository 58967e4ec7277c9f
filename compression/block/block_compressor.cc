/*
 * Turns a byte stream into a varint length followed by literal and copy elements, one block of up
 * to 64 KiB at a time. For each block, Compress takes contiguous input from the Source or gathers
 * it in scratch, clears a hash table, and lets CompressBlock write into space that the Sink
 * offers. CompressBlock finds repeats by hashing 4-byte words to earlier positions, and sends the
 * bytes between matches to EmitLiteral and the matches to EmitCopy. The table restarts with each
 * block, so copies never reach into an earlier one. Output goes to the Sink in order: preamble
 * first, then block after block.
 */
#include "compression/block/block_compressor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "compression/block/block_format_internal.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using block_format::Copy16;
using block_format::kCopy1ByteOffset;
using block_format::kCopy2ByteOffset;
using block_format::kLiteral;
using block_format::Load32;
using block_format::Load64;

// Blocks shorter than this are one literal; longer ones stop searching this far before their
// end, so that every 4- and 16-byte load of the search stays inside the block.
constexpr size_t kInputMargin = 15;
constexpr int kMinHashTableSize = 256;
constexpr int kMaxHashTableSize = 16384;
constexpr int kFrameHashTableSize = 1024;
constexpr uint32_t kHashMultiplier = 0x1E35A7BD;

// Keeps the top 32 - shift bits of the product, so the result is a valid index only when the shift
// matches the table: 256 entries need shift 24.
inline uint32_t Hash(const char* p, int shift) { return (Load32(p) * kHashMultiplier) >> shift; }

// The length of the common prefix of s1 and s2, s2 reading no further than s2_limit.
inline size_t MatchLength(const char* s1, const char* s2, const char* s2_limit) {
  size_t matched = 0;
  while (s2 + 8 <= s2_limit) {
    const uint64_t x = Load64(s1 + matched) ^ Load64(s2);
    // The lowest set bit of the XOR lies in the first differing byte, given little-endian loads:
    // with 16 trailing zero bits, 2 bytes matched.
    if (x != 0) return matched + (__builtin_ctzll(x) >> 3);
    matched += 8;
    s2 += 8;
  }
  while (s2 + 4 <= s2_limit) {
    const uint32_t x = Load32(s1 + matched) ^ Load32(s2);
    if (x != 0) return matched + (__builtin_ctz(x) >> 3);
    matched += 4;
    s2 += 4;
  }
  while (s2 < s2_limit && s1[matched] == *s2) {
    ++matched;
    ++s2;
  }
  return matched;
}

inline char* EmitCopyAtMost64(char* op, size_t offset, size_t length) {
  // The short form has 3 bits for length - 4 and 11 for the offset, hence lengths 4..11 and
  // offsets below 2048.
  if (length < 12 && offset < 2048) {
    *op++ = static_cast<char>(kCopy1ByteOffset + ((length - 4) << 2) + ((offset >> 8) << 5));
    *op++ = static_cast<char>(offset & 0xFF);
    return op;
  }
  const uint8_t bytes[3] = {static_cast<uint8_t>(kCopy2ByteOffset + ((length - 1) << 2)),
                            static_cast<uint8_t>(offset & 0xFF),
                            static_cast<uint8_t>(offset >> 8)};
  std::memcpy(op, bytes, 3);
  return op + 3;
}

// `length` >= 4: every piece the loops leave is at least 4 bytes long.
inline char* EmitCopy(char* op, size_t offset, size_t length) {
  while (length >= 68) {
    op = EmitCopyAtMost64(op, offset, 64);
    length -= 64;
  }
  // Taking 64 from 65..67 would leave 1..3 bytes, below the short form's minimum of 4; 67 becomes
  // 60 + 7.
  if (length > 64) {
    op = EmitCopyAtMost64(op, offset, 60);
    length -= 60;
  }
  return EmitCopyAtMost64(op, offset, length);
}

// Compresses one block of at most kBlockSize bytes into `op` (MaxCompressedLength(n) bytes of
// room); `table` holds `table_size` entries. Returns the end of the output.
char* CompressBlock(const char* input, size_t n, char* op, uint16_t* table, int table_size) {
  const char* const base = input;
  const char* const end = input + n;
  const char* next_emit = input;
  if (n >= kInputMargin) {
    const int shift = 32 - (31 - __builtin_clz(static_cast<uint32_t>(table_size)));
    const char* const ip_limit = end - kInputMargin;
    // Starts at 1 because a cleared table entry means position 0: from there a match with itself
    // would give offset 0.
    const char* ip = input + 1;
    for (;;) {
      // Search for a 4-byte match, stepping faster the longer nothing is found.
      uint32_t skip = 32;
      const char* next_ip = ip;
      const char* candidate;
      do {
        ip = next_ip;
        // The step is 1 for the first 32 probes, 2 for the next 16, then 3, so data without
        // matches is crossed quickly.
        const uint32_t step = skip >> 5;
        skip += step;
        next_ip = ip + step;
        if (next_ip > ip_limit) goto emit_remainder;
        const uint32_t h = Hash(ip, shift);
        candidate = base + table[h];
        table[h] = static_cast<uint16_t>(ip - base);
      } while (Load32(ip) != Load32(candidate));

      // ip is below ip_limit here, so at least 16 bytes are readable from next_emit, as the fast
      // path requires.
      op = BlockCompressor::EmitLiteral(op, next_emit, static_cast<size_t>(ip - next_emit), true);

      // Emit copies for as long as the position right after one copy starts another match.
      uint32_t candidate_word;
      do {
        const size_t matched = 4 + MatchLength(candidate + 4, ip + 4, end);
        op = EmitCopy(op, static_cast<size_t>(ip - candidate), matched);
        ip += matched;
        next_emit = ip;
        if (ip >= ip_limit) goto emit_remainder;
        table[Hash(ip - 1, shift)] = static_cast<uint16_t>(ip - 1 - base);
        const uint32_t h = Hash(ip, shift);
        candidate = base + table[h];
        table[h] = static_cast<uint16_t>(ip - base);
        candidate_word = Load32(candidate);
      } while (Load32(ip) == candidate_word);
      // This position was just probed without a match. Moving past it also keeps the next literal
      // non-empty, which EmitLiteral needs.
      ++ip;
    }
  }
emit_remainder:
  if (next_emit < end) {
    op = BlockCompressor::EmitLiteral(op, next_emit, static_cast<size_t>(end - next_emit), false);
  }
  return op;
}

// Smallest power of two from 256 to 16384 that covers the block, or 16384 for longer blocks: 1000
// bytes give 1024 entries. Small blocks thus have less to clear.
int HashTableSize(size_t block_length) {
  int size = kMinHashTableSize;
  while (size < kMaxHashTableSize && static_cast<size_t>(size) < block_length) size <<= 1;
  return size;
}

}  // namespace

char* BlockCompressor::Sink::AppendBuffer(size_t length, char* scratch) { return scratch; }

// Release runs right after Append, so a sink whose Append keeps the pointer instead of consuming
// the bytes needs its own AppendOwned.
void BlockCompressor::Sink::AppendOwned(const char* bytes, size_t n, ReleaseFunction release,
                                        void* arg) {
  Append(bytes, n);
  release(arg, bytes, n);
}

char* BlockCompressor::Sink::AppendBufferFlexible(size_t min_size, size_t desired_size,
                                                  char* scratch, size_t scratch_size,
                                                  size_t* allocated) {
  *allocated = scratch_size;
  return scratch;
}

void BlockCompressor::ArraySink::Append(const char* bytes, size_t n) {
  // Bytes written straight into the space from AppendBuffer are already in place; only the
  // position moves.
  if (bytes != dest_) std::memcpy(dest_, bytes, n);
  dest_ += n;
}

void BlockCompressor::ArraySink::AppendOwned(const char* bytes, size_t n,
                                             ReleaseFunction release, void* arg) {
  if (bytes == dest_) {
    dest_ += n;
    return;
  }
  std::memcpy(dest_, bytes, n);
  dest_ += n;
  release(arg, bytes, n);
}

char* BlockCompressor::EmitLiteral(char* op, const char* literal, size_t length,
                                   bool allow_fast_path) {
  const size_t n = length - 1;
  if (allow_fast_path && length <= 16) {
    *op++ = static_cast<char>(kLiteral | (n << 2));
    Copy16(op, literal);
    return op + length;
  }
  if (n < 60) {
    *op++ = static_cast<char>(kLiteral | (n << 2));
  } else {
    char* tag = op++;
    int count = 0;
    // Length 257 gives n = 256, stored as 00 01; count is 2, so the tag becomes 61 << 2 = 0xF4.
    for (size_t rest = n; rest > 0; rest >>= 8) {
      *op++ = static_cast<char>(rest & 0xFF);
      ++count;
    }
    *tag = static_cast<char>(kLiteral | ((59 + count) << 2));
  }
  std::memcpy(op, literal, length);
  return op + length;
}

size_t BlockCompressor::Compress(Source* source, Sink* sink) {
  size_t left = source->Available();
  char preamble[Varint::kMax32];
  const char* preamble_end = Varint::Encode32(preamble, static_cast<uint32_t>(left));
  size_t written = static_cast<size_t>(preamble_end - preamble);
  sink->Append(preamble, written);

  uint16_t frame_table[kFrameHashTableSize];
  std::unique_ptr<uint16_t[]> large_table;
  std::unique_ptr<char[]> scratch_input;
  std::unique_ptr<char[]> scratch_output;
  while (left > 0) {
    const size_t block_length = std::min(left, kBlockSize);
    size_t fragment_length;
    const char* fragment = source->Peek(&fragment_length);
    const char* block = fragment;
    bool in_place = true;
    if (fragment_length < block_length) {
      // Gather a block that the source delivers in pieces.
      if (!scratch_input) scratch_input.reset(new char[kBlockSize]);
      size_t gathered = 0;
      // Each piece is skipped as it is copied, so the Skip at the end of the outer loop is only
      // for blocks read in place. Peek must keep returning bytes until the block is full.
      while (gathered < block_length) {
        const size_t take = std::min(fragment_length, block_length - gathered);
        std::memcpy(scratch_input.get() + gathered, fragment, take);
        gathered += take;
        source->Skip(take);
        fragment = source->Peek(&fragment_length);
      }
      block = scratch_input.get();
      in_place = false;
    }

    const int table_size = HashTableSize(block_length);
    uint16_t* table = frame_table;
    if (table_size > kFrameHashTableSize) {
      if (!large_table) large_table.reset(new uint16_t[kMaxHashTableSize]);
      table = large_table.get();
    }
    // Positions left from the previous block would point at unrelated or not yet reached bytes of
    // this one.
    std::memset(table, 0, sizeof(uint16_t) * static_cast<size_t>(table_size));

    const size_t max_output = MaxCompressedLength(block_length);
    // The first block is the longest, so its scratch serves every later one.
    if (!scratch_output) scratch_output.reset(new char[max_output]);
    char* dest = sink->AppendBuffer(max_output, scratch_output.get());
    char* dest_end = CompressBlock(block, block_length, dest, table, table_size);
    const size_t produced = static_cast<size_t>(dest_end - dest);
    sink->Append(dest, produced);
    written += produced;
    left -= block_length;
    // Delayed until here because Skip may invalidate the fragment being compressed.
    if (in_place) source->Skip(block_length);
  }
  return written;
}

// Sizes the output for the worst case, then cuts it to the bytes written. The input must not lie
// in *output, which is resized before the input is read.
void BlockCompressor::Compress(const char* input, size_t n, std::string* output) {
  output->resize(MaxCompressedLength(n));
  ArraySource source(input, n);
  ArraySink sink(output->data());
  output->resize(Compress(&source, &sink));
}

}  // namespace zud
