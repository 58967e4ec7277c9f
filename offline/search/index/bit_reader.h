// BitReader: the reader of the index's bit streams (posting lists, hit ranks, integer sets,
// tries and term dictionaries).
//
// A stream starting at byte address p is the bits of the bytes p, p + 1, ..., each byte least
// significant bit first. The reader takes the bytes up to the next 4-byte boundary at once and
// then loads 32-bit little-endian words, which yields the same sequence.
//
// Gamma code of v >= 1, with z = floor(log2 v): z zero bits, a one bit, then the low z bits of
// v, least significant first (1 is "1", 2 is "010", 3 is "011", 4 is "00100").
//
// The reader knows where its bytes end and never loads a byte at or past the end: a word that
// reaches past it takes only the bytes that remain, and bits beyond the end read as 0. Consuming
// such a bit sets the overrun flag, which every decoder built on the reader checks; a buffer
// needs no padding. The reader is a small value: a copy is a saved position. Not thread-safe;
// copies are independent.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_BIT_READER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_BIT_READER_H_

#include <cstdint>
#include <cstring>

namespace zud {

class BitReader {
 public:
  // An empty stream: every read overruns.
  BitReader() = default;
  BitReader(const uint8_t* p, const uint8_t* end) { Init(p, end); }

  // Positions the reader at the start of the bytes [p, end). By p mod 4 it holds 0, 24, 16 or
  // 8 bits of the first bytes, so that later loads are of aligned words. An `end` below `p`
  // is taken as `p`.
  void Init(const uint8_t* p, const uint8_t* end);

  // The next n bits (0 <= n <= 32), the first bit read as bit 0 of the result.
  uint32_t ReadBits(uint32_t n);

  // One gamma-coded value. A zero prefix longer than 31 bits is no code of a 32-bit value: it
  // sets the overrun flag and yields 1.
  uint32_t ReadGamma();
  // Consumes one gamma code without forming its value (same failure as ReadGamma).
  void SkipGamma();

  // Consumes zero bits up to the next one bit (which stays unread) and returns their number,
  // counted across all-zero words (saturating at 2^32 - 1). When the end comes first, the
  // scan stops there and sets the overrun flag.
  uint32_t CountZeroPrefix();

  // Consumes the next n bits; long skips step over whole words without loading them. A skip
  // past the end leaves the reader at the end with the overrun flag set.
  void SkipTo(uint64_t n);

  // Whether a bit past the end was consumed, or a decoder marked the stream malformed.
  bool overrun() const {
    return overrun_ || static_cast<uint64_t>(next_) * 8 - count_ > static_cast<uint64_t>(end_) * 8;
  }
  // Marks the stream malformed: decoders that meet bits no writer makes mark their reader, so
  // that whoever holds it sees one failure flag.
  void SetOverrun() { overrun_ = true; }

  // Bits between the current position and the end; 0 after an overrun.
  uint64_t BitsLeft() const;
  // The first byte none of whose bits has been consumed (the position rounded up to a byte):
  // where the bytes behind a stream that ends here begin. At most `end`.
  const uint8_t* NextByte() const;

  // One past the last byte of the stream.
  const uint8_t* end() const { return reinterpret_cast<const uint8_t*>(end_); }

  // The current position in bits counted from `start` (an address at or before it).
  uint64_t BitOffsetFrom(const uint8_t* start) const {
    return static_cast<uint64_t>(next_ - reinterpret_cast<uintptr_t>(start)) * 8 - count_;
  }

 private:
  static uint32_t LowMask(uint32_t n) { return (uint32_t{1} << n) - 1; }  // n < 32

  // The word at next_ (only its bytes before end_), advancing next_ by 4.
  uint32_t LoadWord() {
    uint32_t w;
    if (next_ + 4 <= end_) [[likely]] {
      std::memcpy(&w, reinterpret_cast<const void*>(next_), 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      w = __builtin_bswap32(w);
#endif
    } else {
      w = LoadTail(next_, end_);
    }
    next_ += 4;
    return w;
  }
  // The little-endian value of the bytes of [p, min(p + 4, end)), zero-filled.
  static uint32_t LoadTail(uintptr_t p, uintptr_t end);
  uint32_t CountZeroPrefixSlow();

  // Addresses are kept as integers so that a position past the end (after an overrun) is
  // plain arithmetic, never an out-of-range pointer.
  uint32_t bits_ = 0;   // unconsumed bits of the current word, next bit in bit 0
  uint32_t count_ = 0;  // valid bits in bits_, 0 to 31
  uintptr_t next_ = 0;  // address of the next word to load
  uintptr_t end_ = 0;   // address one past the last byte of the stream
  bool overrun_ = false;
};

inline uint32_t BitReader::ReadBits(uint32_t n) {
  if (count_ >= n) {
    const uint32_t result = bits_ & LowMask(n);
    bits_ >>= n;
    count_ -= n;
    return result;
  }
  const uint32_t need = n - count_;
  const uint32_t w = LoadWord();
  if (need == 32) return w;  // count_ was 0: the word itself, bits_ and count_ stay 0
  const uint32_t result = bits_ | ((w & LowMask(need)) << count_);
  bits_ = w >> need;
  count_ = count_ + 32 - n;
  return result;
}

inline uint32_t BitReader::CountZeroPrefix() {
  if (bits_ != 0) [[likely]] {
    const uint32_t z = static_cast<uint32_t>(__builtin_ctz(bits_));
    bits_ >>= z;
    count_ -= z;
    return z;
  }
  return CountZeroPrefixSlow();
}

inline uint32_t BitReader::ReadGamma() {
  const uint32_t z = CountZeroPrefix();
  if (z > 31) [[unlikely]] {
    overrun_ = true;
    return 1;
  }
  const uint32_t r = ReadBits(z + 1);
  return (uint32_t{1} << z) | (r >> 1);
}

inline void BitReader::SkipGamma() {
  const uint32_t z = CountZeroPrefix();
  if (z > 31) [[unlikely]] {
    overrun_ = true;
    return;
  }
  SkipTo(z + 1);
}

inline void BitReader::SkipTo(uint64_t n) {
  if (n <= count_) {
    bits_ >>= n;  // n <= 31 here
    count_ -= static_cast<uint32_t>(n);
    return;
  }
  const uint64_t rem = n - count_;
  const uint64_t words = rem / 32;
  const uint32_t r = static_cast<uint32_t>(rem % 32);
  const uint64_t available = next_ < end_ ? end_ - next_ : 0;
  if (words * 4 > available) [[unlikely]] {
    overrun_ = true;
    if (next_ < end_) next_ = end_;
    bits_ = 0;
    count_ = 0;
    return;
  }
  next_ += static_cast<uintptr_t>(words * 4);
  if (r > 0) {
    bits_ = LoadWord() >> r;
    count_ = 32 - r;
  } else {
    bits_ = 0;
    count_ = 0;
  }
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_BIT_READER_H_
