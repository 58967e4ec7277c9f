/*
 * Builds the 256 entries at compile time from the regular runs of opcodes, so a lookup only
 * indexes constant data.
 */
#include "offline/common/io/delta_code_table.h"

namespace zud {
namespace {

constexpr std::array<DeltaCode, 256> BuildTable() {
  std::array<DeltaCode, 256> table{};
  auto half = [](DeltaOp op, int size, int mode) {
    return DeltaCodeHalf{op, static_cast<uint8_t>(size), static_cast<uint8_t>(mode)};
  };
  table[0].first = half(DeltaOp::kRun, 0, 0);
  for (int op = 1; op <= 18; ++op) table[op].first = half(DeltaOp::kAdd, op - 1, 0);
  // Nine modes of 16 opcodes each, with the sizes 0 and 4 to 18: opcode 36 is 17 past the start,
  // so size 4 in mode 1.
  for (int op = 19; op <= 162; ++op) {
    const int size_field = (op - 19) % 16;
    table[op].first = half(DeltaOp::kCopy, size_field == 0 ? 0 : size_field + 3, (op - 19) / 16);
  }
  // Opcode 172 gives i = 9: an ADD of 4, then a COPY of 4 in mode 0.
  for (int op = 163; op <= 234; ++op) {
    const int i = op - 163;
    table[op].first = half(DeltaOp::kAdd, (i % 12) / 3 + 1, 0);
    table[op].second = half(DeltaOp::kCopy, i % 3 + 4, i / 12);
  }
  for (int op = 235; op <= 246; ++op) {
    const int i = op - 235;
    table[op].first = half(DeltaOp::kAdd, i % 4 + 1, 0);
    table[op].second = half(DeltaOp::kCopy, 4, i / 4 + kDeltaFirstSameMode);
  }
  for (int op = 247; op <= 255; ++op) {
    table[op].first = half(DeltaOp::kCopy, 4, op - 247);
    table[op].second = half(DeltaOp::kAdd, 1, 0);
  }
  return table;
}

constexpr std::array<DeltaCode, 256> kTable = BuildTable();

}  // namespace

const std::array<DeltaCode, 256>& DeltaCodeTable() { return kTable; }

}  // namespace zud
