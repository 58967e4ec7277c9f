// The Brotli bit reader: a 32-bit accumulator over a byte buffer, bits taken from the least
// significant end (RFC 7932 bit order). "Fast" operations trust the caller to have checked that
// enough input is left; "safe" ones pull single bytes and report running out. Not thread-safe;
// it lives inside one decoder state.
#ifndef ZUD_COMPRESSION_BROTLI_BIT_READER_INTERNAL_H_
#define ZUD_COMPRESSION_BROTLI_BIT_READER_INTERNAL_H_

#include <cstddef>
#include <cstdint>

namespace zud {

// kBitMask[n] = 2^n - 1 for n = 0..32.
extern const uint32_t kBitMask[33];

struct BrotliBitReader {
  uint32_t accumulator = 0;
  // Accumulator bits already consumed, 0..32; 32 means empty.
  uint32_t bit_pos = 32;
  const uint8_t* next_in = nullptr;
  size_t avail_in = 0;
};

inline uint32_t BitReaderAvailable(const BrotliBitReader& br) { return 32 - br.bit_pos; }

// The unconsumed bits, lowest first; zeros above the available ones.
inline uint32_t BitReaderPeek(const BrotliBitReader& br) {
  return static_cast<uint32_t>(static_cast<uint64_t>(br.accumulator) >> br.bit_pos);
}

inline void BitReaderDrop(BrotliBitReader* br, uint32_t n) { br->bit_pos += n; }

// Requires bit_pos >= 8 and input left.
inline void BitReaderPullByte(BrotliBitReader* br) {
  br->accumulator = (br->accumulator >> 8) | (static_cast<uint32_t>(*br->next_in) << 24);
  br->bit_pos -= 8;
  ++br->next_in;
  --br->avail_in;
}

// Pulls bytes until `n` (at most 25) bits are available; false when the input ends first.
inline bool BitReaderPullTo(BrotliBitReader* br, uint32_t n) {
  while (BitReaderAvailable(*br) < n) {
    if (br->avail_in == 0) return false;
    BitReaderPullByte(br);
  }
  return true;
}

// Loads one byte into an empty accumulator, then bytes up to an even input address so that the
// 16-bit loads of the fast path are aligned. False when there is no input at all.
inline bool BitReaderWarmUp(BrotliBitReader* br) {
  if (br->bit_pos == 32) {
    if (br->avail_in == 0) return false;
    BitReaderPullByte(br);
  }
  while ((reinterpret_cast<uintptr_t>(br->next_in) & 1) != 0 && br->avail_in > 0 &&
         br->bit_pos >= 8) {
    BitReaderPullByte(br);
  }
  return true;
}

// Fast path: at least 2 input bytes must be left. Afterwards more than 16 bits are available.
inline void BitReaderFill16(BrotliBitReader* br) {
  if (br->bit_pos >= 16) {
    const uint32_t le = static_cast<uint32_t>(br->next_in[0]) |
                        (static_cast<uint32_t>(br->next_in[1]) << 8);
    br->accumulator = (br->accumulator >> 16) | (le << 16);
    br->bit_pos -= 16;
    br->next_in += 2;
    br->avail_in -= 2;
  }
}

// Fast path read of 0..24 bits.
inline uint32_t BitReaderReadFast(BrotliBitReader* br, uint32_t n) {
  BitReaderFill16(br);
  if (n <= 16) {
    const uint32_t v = BitReaderPeek(*br) & kBitMask[n];
    br->bit_pos += n;
    return v;
  }
  const uint32_t low = BitReaderPeek(*br) & 0xFFFF;
  br->bit_pos += 16;
  BitReaderFill16(br);
  const uint32_t high = BitReaderPeek(*br) & kBitMask[n - 16];
  br->bit_pos += n - 16;
  return low | (high << 16);
}

// Safe read of 0..24 bits; false with nothing consumed when the input ends first.
inline bool BitReaderReadSafe(BrotliBitReader* br, uint32_t n, uint32_t* value) {
  if (!BitReaderPullTo(br, n)) return false;
  *value = BitReaderPeek(*br) & kBitMask[n];
  br->bit_pos += n;
  return true;
}

template <bool kSafe>
inline bool BitReaderRead(BrotliBitReader* br, uint32_t n, uint32_t* value) {
  if constexpr (kSafe) {
    return BitReaderReadSafe(br, n, value);
  } else {
    *value = BitReaderReadFast(br, n);
    return true;
  }
}

// Reads the padding up to the next byte boundary; false when any padding bit is 1.
inline bool BitReaderJumpToByteBoundary(BrotliBitReader* br) {
  const uint32_t pad = BitReaderAvailable(*br) & 7;
  const uint32_t bits = BitReaderPeek(*br) & kBitMask[pad];
  br->bit_pos += pad;
  return bits == 0;
}

// Gives the whole bytes still in the accumulator back to the input.
inline void BitReaderUnload(BrotliBitReader* br) {
  const uint32_t bytes = BitReaderAvailable(*br) >> 3;
  const uint32_t bits = bytes << 3;
  br->next_in -= bytes;
  br->avail_in += bytes;
  br->accumulator = bits == 32 ? 0 : br->accumulator << bits;
  br->bit_pos += bits;
}

// Byte-aligned reader only: the byte `offset` bytes after the current position, or -1 when the
// input ends before it.
inline int BitReaderPeekByte(const BrotliBitReader& br, size_t offset) {
  const size_t in_accumulator = BitReaderAvailable(br) >> 3;
  if (offset < in_accumulator) return static_cast<int>((BitReaderPeek(br) >> (offset * 8)) & 0xFF);
  offset -= in_accumulator;
  if (offset < br.avail_in) return br.next_in[offset];
  return -1;
}

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_BIT_READER_INTERNAL_H_
