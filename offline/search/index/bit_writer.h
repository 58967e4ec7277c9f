// BitWriter: writes the bit streams that BitReader reads (posting lists, attachment blocks,
// interpolative integer sets).
//
// Bits fill 32-bit words from the least significant end; each completed word goes to `out()`
// as 4 bytes, least significant first. The stream is out() followed by the pending bits, which
// Flush writes as whole bytes. Not thread-safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_BIT_WRITER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_BIT_WRITER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zud {

class BitWriter {
 public:
  BitWriter() = default;

  // Appends the low n bits of `value` (0 <= n <= 32), its bit 0 first. Bits of `value` at or
  // above n are ignored.
  void WriteBits(uint32_t value, uint32_t n);
  // Appends gamma(v), v >= 1: floor(log2 v) zero bits, a one bit, then v's low bits below the
  // leading one.
  void WriteGamma(uint32_t v);
  // Appends the whole stream of `other`: its completed words, then its pending bits.
  void Append(const BitWriter& other);
  // Pads with zero bits to a byte boundary, then writes the PrefixVarint of the size of `s`
  // and the bytes of `s`, 8 bits each.
  void WriteAlignedBytes(std::string_view s);

  // Appends the stream to `target` as bytes: out(), then one byte per started group of 8
  // pending bits. The writer is left unchanged.
  void Flush(std::string* target) const;

  // The completed words.
  const std::string& out() const { return out_; }
  // Pending bits and their number (0 to 31).
  uint32_t pending_bits() const { return bits_; }
  uint32_t pending_count() const { return count_; }
  // Length of the stream in bits.
  uint64_t size_in_bits() const { return uint64_t{out_.size()} * 8 + count_; }

 private:
  uint32_t bits_ = 0;
  uint32_t count_ = 0;
  std::string out_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_BIT_WRITER_H_
