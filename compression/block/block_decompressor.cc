// BlockCompressor::Uncompress: the decoder of the block format, over one flat buffer.
#include <array>
#include <cstdint>
#include <cstring>

#include "compression/block/block_compressor.h"
#include "compression/block/block_format_internal.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using block_format::Copy16;
using block_format::Copy8;
using block_format::kCopy1ByteOffset;
using block_format::kCopy2ByteOffset;
using block_format::kCopy4ByteOffset;
using block_format::kLiteral;

// The most output one input byte can produce: a 2-byte-offset copy makes 64 bytes from 3.
// A preamble announcing more than this per element byte cannot be met, so it is refused before
// the output is allocated.
constexpr uint64_t kMaxExpansion = 22;

// Per tag byte: bits 0-7 the length (1 for literals of 61 bytes and more, whose length follows
// in extra bytes), bits 8-10 the high offset bits of a 1-byte-offset copy already times 256,
// bits 11-13 the number of bytes that follow the tag.
constexpr std::array<uint16_t, 256> MakeTagTable() {
  std::array<uint16_t, 256> table{};
  for (int tag = 0; tag < 256; ++tag) {
    int length = 0;
    int high_offset = 0;
    int extra = 0;
    switch (tag & 3) {
      case kLiteral:
        if ((tag >> 2) < 60) {
          length = (tag >> 2) + 1;
        } else {
          length = 1;
          extra = (tag >> 2) - 59;
        }
        break;
      case kCopy1ByteOffset:
        length = ((tag >> 2) & 7) + 4;
        high_offset = (tag >> 5) << 8;
        extra = 1;
        break;
      case kCopy2ByteOffset:
        length = (tag >> 2) + 1;
        extra = 2;
        break;
      case kCopy4ByteOffset:
        length = (tag >> 2) + 1;
        extra = 4;
        break;
    }
    table[static_cast<size_t>(tag)] = static_cast<uint16_t>(length | high_offset | (extra << 11));
  }
  return table;
}

constexpr std::array<uint16_t, 256> kTagTable = MakeTagTable();

constexpr uint32_t kExtraMask[5] = {0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF};

// The `count` (0 to 4) bytes at p as a little-endian value; `available` bytes may be read.
inline uint32_t LoadLittleEndian(const uint8_t* p, size_t count, size_t available) {
  if (available >= 4) return block_format::Load32(p) & kExtraMask[count];
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
  return value;
}

// Copies `length` bytes from `offset` back (1 <= offset <= bytes produced) to op, which has
// `space` bytes left (length <= space). Returns the new output position.
inline char* CopyBack(char* op, size_t offset, size_t length, size_t space) {
  const char* src = op - offset;
  if (offset >= 8 && space >= 16 && length <= 16) {
    Copy8(op, src);
    Copy8(op + 8, src + 8);
    return op + length;
  }
  if (space >= length + 10) {
    char* const end = op + length;
    // Widen a short pattern until it is at least 8 bytes long; each step doubles it.
    while (op - src < 8 && op < end) {
      Copy8(op, src);
      op += op - src;
    }
    for (; op < end; op += 8, src += 8) Copy8(op, src);
    return end;
  }
  for (size_t i = 0; i < length; ++i) op[i] = src[i];
  return op + length;
}

}  // namespace

bool BlockCompressor::Uncompress(const char* compressed, size_t length, std::string* output) {
  uint32_t expected = 0;
  const char* body = Varint::Parse32WithLimit(compressed, compressed + length, &expected);
  if (body == nullptr) return false;
  const auto* ip = reinterpret_cast<const uint8_t*>(body);
  const auto* const ip_end = reinterpret_cast<const uint8_t*>(compressed + length);
  if (expected > kMaxExpansion * static_cast<uint64_t>(ip_end - ip)) return false;

  output->resize(expected);
  char* const op_base = output->data();
  char* const op_end = op_base + expected;
  char* op = op_base;

  while (ip < ip_end) {
    const uint8_t tag = *ip++;
    const uint16_t entry = kTagTable[tag];
    const size_t extra = entry >> 11;
    if (static_cast<size_t>(ip_end - ip) < extra) return false;
    const size_t space = static_cast<size_t>(op_end - op);

    if ((tag & 3) == kLiteral) {
      size_t literal_length = entry & 0xFF;
      if (extra == 0 && literal_length <= 16 && ip_end - ip >= 16 && space >= 16) {
        Copy16(op, reinterpret_cast<const char*>(ip));
        op += literal_length;
        ip += literal_length;
        continue;
      }
      if (extra > 0) {
        literal_length =
            static_cast<size_t>(LoadLittleEndian(ip, extra, static_cast<size_t>(ip_end - ip))) + 1;
        ip += extra;
      }
      if (literal_length > static_cast<size_t>(ip_end - ip) || literal_length > space) {
        return false;
      }
      std::memcpy(op, ip, literal_length);
      op += literal_length;
      ip += literal_length;
      continue;
    }

    const size_t copy_length = entry & 0xFF;
    const size_t offset =
        (entry & 0x700) + LoadLittleEndian(ip, extra, static_cast<size_t>(ip_end - ip));
    ip += extra;
    const size_t produced = static_cast<size_t>(op - op_base);
    if (produced <= offset - 1 || copy_length > space) return false;
    op = CopyBack(op, offset, copy_length, space);
  }
  return op == op_end;
}

}  // namespace zud
