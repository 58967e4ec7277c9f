/*
 * Packs values of up to 32 bits into a growing string through one partly filled word. The gamma,
 * aligned-byte and unaligned Append paths all go through WriteBits; Append copies completed words
 * directly when nothing is pending. Between calls count_ stays below 32 and bits_ is zero from bit
 * count_ up, which the ORs and Flush rely on.
 */
#include "offline/search/index/bit_writer.h"

#include <cstdint>
#include <string>

#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

void AppendWord(std::string* out, uint32_t w) {
  const char bytes[4] = {static_cast<char>(w), static_cast<char>(w >> 8),
                         static_cast<char>(w >> 16), static_cast<char>(w >> 24)};
  out->append(bytes, 4);
}

}  // namespace

void BitWriter::WriteBits(uint32_t value, uint32_t n) {
  if (n == 0) return;
  // Stray high bits would be ORed into the bits written next.
  if (n < 32) value &= (uint32_t{1} << n) - 1;
  if (count_ + n >= 32) {
    // Kept apart because the shift by 32 - count_ below would be undefined.
    if (count_ == 0) {  // then n is 32
      AppendWord(&out_, value);
      return;
    }
    // With 30 bits pending, writing 22 (10110) in 5 bits puts 10 here and keeps 101, so count_
    // becomes 3.
    AppendWord(&out_, (value << count_) | bits_);
    bits_ = value >> (32 - count_);
    count_ = n - (32 - count_);
    return;
  }
  bits_ |= value << count_;
  count_ += n;
}

void BitWriter::WriteGamma(uint32_t v) {
  const uint32_t k = 31 - static_cast<uint32_t>(__builtin_clz(v | 1));
  WriteBits(0, k);
  WriteBits(1, 1);
  WriteBits(v, k);  // WriteBits keeps only the k bits below the leading one
}

void BitWriter::Append(const BitWriter& other) {
  const std::string& words = other.out_;
  if (count_ == 0) {
    out_.append(words);
  } else {
    for (size_t i = 0; i + 4 <= words.size(); i += 4) {
      const auto* p = reinterpret_cast<const uint8_t*>(words.data() + i);
      WriteBits(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                    uint32_t{p[3]} << 24,
                32);
    }
  }
  WriteBits(other.bits_, other.count_);
}

void BitWriter::WriteAlignedBytes(std::string_view s) {
  // Completed words are whole bytes, so count_ alone decides the padding: 13 pending bits get 19 %
  // 8 = 3.
  WriteBits(0, (32 - count_) % 8);
  char length[PrefixVarint::kMax32];
  const char* length_end = PrefixVarint::Encode32(length, static_cast<uint32_t>(s.size()));
  for (const char* p = length; p != length_end; ++p) WriteBits(static_cast<uint8_t>(*p), 8);
  for (char c : s) WriteBits(static_cast<uint8_t>(c), 8);
}

void BitWriter::Flush(std::string* target) const {
  target->append(out_);
  for (uint32_t shift = 0; shift < count_; shift += 8) {
    target->push_back(static_cast<char>(bits_ >> shift));
  }
}

}  // namespace zud
