#include "offline/search/index/bit_reader.h"

#include <cstdint>

namespace zud {

void BitReader::Init(const uint8_t* p, const uint8_t* end) {
  const uintptr_t start = reinterpret_cast<uintptr_t>(p);
  uintptr_t limit = reinterpret_cast<uintptr_t>(end);
  if (limit < start) limit = start;
  end_ = limit;
  overrun_ = false;
  const uint32_t head = (4 - (start & 3)) & 3;  // bytes up to the next word boundary
  bits_ = head == 0 ? 0 : LoadTail(start, start + head < limit ? start + head : limit);
  count_ = 8 * head;
  next_ = start + head;
}

uint32_t BitReader::LoadTail(uintptr_t p, uintptr_t end) {
  uint32_t w = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(p);
  for (uint32_t i = 0; i < 4 && p + i < end; ++i) w |= uint32_t{bytes[i]} << (8 * i);
  return w;
}

uint32_t BitReader::CountZeroPrefixSlow() {
  uint64_t z = count_;
  for (;;) {
    if (next_ >= end_) {
      // No one bit before the end: the code cannot be completed.
      overrun_ = true;
      bits_ = 0;
      count_ = 0;
      break;
    }
    const uint32_t w = LoadWord();
    if (w == 0) {
      z += 32;
      continue;
    }
    const uint32_t t = static_cast<uint32_t>(__builtin_ctz(w));
    z += t;
    if (t > 0) {
      bits_ = w >> t;
      count_ = 32 - t;
    } else {
      // The one bit is the word's first: load it again on the next read, since count_ never
      // holds 32 bits.
      bits_ = 0;
      count_ = 0;
      next_ -= 4;
    }
    break;
  }
  return z > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(z);
}

uint64_t BitReader::BitsLeft() const {
  if (overrun()) return 0;
  return static_cast<uint64_t>(end_) * 8 - (static_cast<uint64_t>(next_) * 8 - count_);
}

const uint8_t* BitReader::NextByte() const {
  // count_ / 8 held bytes are wholly unread; a partly read byte counts as consumed.
  uintptr_t byte = next_ - count_ / 8;
  if (byte > end_) byte = end_;
  return reinterpret_cast<const uint8_t*>(byte);
}

}  // namespace zud
