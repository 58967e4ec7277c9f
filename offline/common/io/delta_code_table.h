// The instruction code table of the delta format: RFC 3284's default table (section 5.6),
// mapping each opcode byte to one instruction or a pair. A size of 0 means the size follows
// the opcode as a varint. COPY modes: 0 absolute, 1 relative to the target position, 2 to 5
// the near cache, 6 to 8 the same cache. Constant data; safe from any thread.
#ifndef ZUD_OFFLINE_COMMON_IO_DELTA_CODE_TABLE_H_
#define ZUD_OFFLINE_COMMON_IO_DELTA_CODE_TABLE_H_

#include <array>
#include <cstdint>

namespace zud {

enum class DeltaOp : uint8_t { kNone, kAdd, kRun, kCopy };

struct DeltaCodeHalf {
  DeltaOp op = DeltaOp::kNone;
  uint8_t size = 0;
  uint8_t mode = 0;
};

struct DeltaCode {
  DeltaCodeHalf first;
  DeltaCodeHalf second;
};

constexpr int kDeltaNearCacheSize = 4;
constexpr int kDeltaSameCacheSize = 3 * 256;
constexpr int kDeltaFirstNearMode = 2;
constexpr int kDeltaFirstSameMode = kDeltaFirstNearMode + kDeltaNearCacheSize;
constexpr int kDeltaLastMode = kDeltaFirstSameMode + kDeltaSameCacheSize / 256 - 1;

// The 256 entries, indexed by opcode.
const std::array<DeltaCode, 256>& DeltaCodeTable();

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_DELTA_CODE_TABLE_H_
