#include "compression/brotli/prefix_code_internal.h"

#include <algorithm>

namespace zud {

const uint32_t kBitMask[33] = {
    0x00000000, 0x00000001, 0x00000003, 0x00000007, 0x0000000F, 0x0000001F, 0x0000003F,
    0x0000007F, 0x000000FF, 0x000001FF, 0x000003FF, 0x000007FF, 0x00000FFF, 0x00001FFF,
    0x00003FFF, 0x00007FFF, 0x0000FFFF, 0x0001FFFF, 0x0003FFFF, 0x0007FFFF, 0x000FFFFF,
    0x001FFFFF, 0x003FFFFF, 0x007FFFFF, 0x00FFFFFF, 0x01FFFFFF, 0x03FFFFFF, 0x07FFFFFF,
    0x0FFFFFFF, 0x1FFFFFFF, 0x3FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF};

namespace {

// Largest table per alphabet size rounded up to a multiple of 32, for codes of at most 15 bits
// over an 8-bit root.
constexpr int kMaxTableSizes[] = {256, 402, 436, 468, 500, 534, 566, 598, 630, 662, 694, 726,
                                  758, 790, 822, 854, 886, 920, 952, 984, 1016, 1048, 1080};

uint32_t ReverseBits(uint32_t code, int length) {
  uint32_t r = 0;
  for (int i = 0; i < length; ++i) {
    r = (r << 1) | (code & 1);
    code >>= 1;
  }
  return r;
}

}  // namespace

int MaxPrefixTableSize(int alphabet_size) {
  const int index = (alphabet_size + 31) / 32;
  constexpr int kCount = sizeof(kMaxTableSizes) / sizeof(kMaxTableSizes[0]);
  return kMaxTableSizes[std::min(std::max(index, 0), kCount - 1)];
}

int BuildPrefixTable(int root_bits, const uint8_t* lengths, int alphabet_size,
                     PrefixCodeEntry* table, int capacity) {
  const int root_size = 1 << root_bits;
  if (capacity < root_size) return 0;
  int count[kMaxCodeLength + 1] = {};
  for (int s = 0; s < alphabet_size; ++s) ++count[lengths[s]];
  count[0] = 0;
  // Canonical codes (RFC 7932 section 3.2): consecutive values per length, shorter first.
  uint32_t next_code[kMaxCodeLength + 2] = {};
  uint32_t code = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    code = (code + count[len - 1]) << 1;
    next_code[len] = code;
  }
  // Codes are read lowest bit first, so table indices are the bit-reversed codes.
  // First pass: codes that fit the root, and the widest code per root prefix.
  uint8_t sub_width[kPrefixRootSize] = {};
  for (int s = 0; s < alphabet_size; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    const uint32_t r = ReverseBits(next_code[len]++, len);
    if (len <= root_bits) {
      for (int i = static_cast<int>(r); i < root_size; i += 1 << len) {
        table[i] = PrefixCodeEntry{static_cast<uint8_t>(len), static_cast<uint16_t>(s)};
      }
    } else {
      if (root_bits != kPrefixRootBits) return 0;
      uint8_t& w = sub_width[r & 0xFF];
      w = std::max<uint8_t>(w, static_cast<uint8_t>(len - kPrefixRootBits));
    }
  }
  // Second-level tables, one per prefix that has longer codes, packed after the root.
  int size = root_size;
  int sub_start[kPrefixRootSize] = {};
  for (int p = 0; p < root_size && root_bits == kPrefixRootBits; ++p) {
    if (sub_width[p] == 0) continue;
    if (size + (1 << sub_width[p]) > capacity) return 0;
    sub_start[p] = size;
    table[p] = PrefixCodeEntry{static_cast<uint8_t>(kPrefixRootBits + sub_width[p]),
                               static_cast<uint16_t>(size - p)};
    size += 1 << sub_width[p];
  }
  if (size == root_size) return size;
  // Second pass for the long codes, with the canonical counters restarted.
  code = 0;
  for (int len = 1; len <= kMaxCodeLength; ++len) {
    code = (code + count[len - 1]) << 1;
    next_code[len] = code;
  }
  for (int s = 0; s < alphabet_size; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    const uint32_t r = ReverseBits(next_code[len]++, len);
    if (len <= root_bits) continue;
    const int p = static_cast<int>(r & 0xFF);
    const int rest = len - kPrefixRootBits;
    for (int i = static_cast<int>(r >> kPrefixRootBits); i < (1 << sub_width[p]); i += 1 << rest) {
      table[sub_start[p] + i] =
          PrefixCodeEntry{static_cast<uint8_t>(rest), static_cast<uint16_t>(s)};
    }
  }
  return size;
}

int BuildSimplePrefixTable(const uint16_t* symbols, int count, bool tree_select,
                           PrefixCodeEntry* table) {
  auto entry = [](int bits, uint16_t symbol) {
    return PrefixCodeEntry{static_cast<uint8_t>(bits), symbol};
  };
  uint16_t s[4] = {};
  std::copy(symbols, symbols + count, s);
  int base = 1;
  switch (count) {
    case 1:
      table[0] = entry(0, s[0]);
      break;
    case 2: {
      const uint16_t lo = std::min(s[0], s[1]), hi = std::max(s[0], s[1]);
      table[0] = entry(1, lo);
      table[1] = entry(1, hi);
      base = 2;
      break;
    }
    case 3: {
      const uint16_t lo = std::min(s[1], s[2]), hi = std::max(s[1], s[2]);
      table[0] = entry(1, s[0]);
      table[2] = entry(1, s[0]);
      table[1] = entry(2, lo);
      table[3] = entry(2, hi);
      base = 4;
      break;
    }
    default:
      if (!tree_select) {
        std::sort(s, s + 4);
        // Codes 00, 01, 10, 11 in symbol order, read lowest bit first.
        table[0] = entry(2, s[0]);
        table[2] = entry(2, s[1]);
        table[1] = entry(2, s[2]);
        table[3] = entry(2, s[3]);
        base = 4;
      } else {
        std::sort(s + 2, s + 4);
        // Codes 0, 10, 110, 111 read lowest bit first: indices x0, 01, 011, 111.
        for (int i = 0; i < 8; i += 2) table[i] = entry(1, s[0]);
        table[1] = entry(2, s[1]);
        table[5] = entry(2, s[1]);
        table[3] = entry(3, s[2]);
        table[7] = entry(3, s[3]);
        base = 8;
      }
      break;
  }
  for (int filled = base; filled < kPrefixRootSize; filled *= 2) {
    std::copy(table, table + filled, table + filled);
  }
  return kPrefixRootSize;
}

}  // namespace zud
