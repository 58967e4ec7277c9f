/*
 * Decodes a delta file window by window, checking framing and lengths on the way, and rebuilds
 * each window as a list of instructions. A window's header gives an optional segment and the sizes
 * of three sections (data, instructions and addresses), which are read through separate bounded
 * cursors. Decoded output is also input: a later window may take its segment from out->target, so
 * `out` must start empty.
 */
#include "offline/common/io/standard_delta_reader.h"

#include <cstdint>

#include "offline/common/io/delta_code_table.h"

namespace zud {
namespace {

// Cursor over the range [begin, end) of a string; reads fail instead of passing `end`. It keeps a
// reference, so the string must outlive it.
class Bytes {
 public:
  Bytes(const std::string& s, size_t begin, size_t end) : s_(s), pos_(begin), end_(end) {}

  bool Byte(uint8_t* b) {
    if (pos_ >= end_) return false;
    *b = static_cast<uint8_t>(s_[pos_++]);
    return true;
  }
  // The format's integers: base 128, most significant group first.
  bool Integer(uint64_t* v) {
    *v = 0;
    // Ten groups of 7 bits are enough for 64 bits, and a longer run is refused. The bytes 0x81
    // 0x00 give (1 << 7) | 0 = 128.
    for (int i = 0; i < 10; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      *v = (*v << 7) | (b & 0x7F);
      if (b < 0x80) return true;
    }
    return false;
  }
  bool Take(uint64_t n, size_t* begin) {
    // Compared with what is left rather than as pos_ + n, which could wrap for a huge n.
    if (n > end_ - pos_) return false;
    *begin = pos_;
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }
  bool at_end() const { return pos_ == end_; }

 private:
  const std::string& s_;
  size_t pos_;
  const size_t end_;
};

constexpr uint8_t kWindowSource = 1;
constexpr uint8_t kWindowTarget = 2;

}  // namespace

bool ReadStandardDelta(const std::string& file, const std::string& source, StandardDelta* out) {
  Bytes in(file, 0, file.size());
  uint8_t b;
  const uint8_t magic[4] = {0xD6, 0xC3, 0xC4, 0x00};
  for (uint8_t m : magic) {
    if (!in.Byte(&b) || b != m) return false;
  }
  if (!in.Byte(&b) || b != 0) return false;  // secondary compressor, code table, app data

  uint64_t reachable = 0;  // the sequential source position after the last window
  while (!in.at_end()) {
    uint8_t indicator;
    if (!in.Byte(&indicator) || (indicator & ~(kWindowSource | kWindowTarget)) != 0) return false;
    uint64_t segment_length = 0, segment_position = 0;
    if (indicator != 0) {
      if (!in.Integer(&segment_length) || !in.Integer(&segment_position)) return false;
    }
    uint64_t encoding_length, target_length, data_length, inst_length, addr_length;
    uint8_t delta_indicator;
    if (!in.Integer(&encoding_length)) return false;
    const size_t encoding_start = in.pos();
    if (!in.Integer(&target_length) ||
        !in.Byte(&delta_indicator) || delta_indicator != 0 || !in.Integer(&data_length) ||
        !in.Integer(&inst_length) || !in.Integer(&addr_length)) {
      return false;
    }
    size_t data_at, inst_at, addr_at;
    if (!in.Take(data_length, &data_at) || !in.Take(inst_length, &inst_at) ||
        !in.Take(addr_length, &addr_at) || in.pos() - encoding_start != encoding_length) {
      return false;
    }
    std::string segment;
    if (indicator == kWindowSource) {
      if (segment_position + segment_length > source.size()) return false;
      segment = source.substr(segment_position, segment_length);
    } else if (indicator == kWindowTarget) {
      if (segment_position + segment_length > out->target.size()) return false;
      segment = out->target.substr(segment_position, segment_length);
    }

    DeltaWindowSpec window;
    // Source copies survive only from a source segment the sequential framing can reach.
    const bool keep_copies = indicator == kWindowSource && segment_position >= reachable;
    // After a kept segment at 100 of length 50, reachable is 150: a next source segment at 180
    // gets source_skip 30, while one at 120 has its copies turned into adds and leaves reachable
    // at 150.
    if (keep_copies) {
      window.source_skip = static_cast<uint32_t>(segment_position - reachable);
      window.segment_length = static_cast<uint32_t>(segment_length);
      reachable = segment_position + segment_length;
    }

    Bytes data(file, data_at, data_at + data_length);
    Bytes inst(file, inst_at, inst_at + inst_length);
    Bytes addr(file, addr_at, addr_at + addr_length);
    // Both address caches start at zero for each window, so no address carries over from the one
    // before.
    uint64_t near[kDeltaNearCacheSize] = {};
    int next_near = 0;
    uint64_t same[kDeltaSameCacheSize] = {};
    std::string target;
    while (!inst.at_end()) {
      uint8_t opcode;
      if (!inst.Byte(&opcode)) return false;
      const DeltaCode& code = DeltaCodeTable()[opcode];
      for (const DeltaCodeHalf* half : {&code.first, &code.second}) {
        if (half->op == DeltaOp::kNone) continue;
        uint64_t size = half->size;
        // A size of 0 in the table means the real size follows in the instruction section.
        if (size == 0 && !inst.Integer(&size)) return false;
        if (half->op == DeltaOp::kAdd) {
          size_t at;
          if (!data.Take(size, &at)) return false;
          target += file.substr(at, size);
          window.instructions.push_back(DeltaInstruction::Add(file.substr(at, size)));
        } else if (half->op == DeltaOp::kRun) {
          uint8_t run;
          if (!data.Byte(&run)) return false;
          target.append(size, static_cast<char>(run));
          window.instructions.push_back(
              DeltaInstruction::Run(static_cast<char>(run), static_cast<uint32_t>(size)));
        } else {
          // Addresses count through the segment first and then the target made so far; `here` is
          // the first one without a byte yet.
          const uint64_t here = segment_length + target.size();
          uint64_t address;
          if (half->mode >= kDeltaFirstSameMode) {
            uint8_t byte;
            if (!addr.Byte(&byte)) return false;
            // Each same mode covers 256 slots and the address byte picks one: the second such mode
            // with byte 5 reads slot 261.
            address = same[(half->mode - kDeltaFirstSameMode) * 256 + byte];
          } else {
            uint64_t value;
            if (!addr.Integer(&value)) return false;
            if (half->mode == 0) {
              address = value;
            } else if (half->mode == 1) {
              if (value > here) return false;
              address = here - value;
            } else {
              address = near[half->mode - kDeltaFirstNearMode] + value;
            }
          }
          // A copy updates both caches whatever its mode, as later addresses are decoded against
          // them; near is overwritten in rotation.
          near[next_near] = address;
          next_near = (next_near + 1) % kDeltaNearCacheSize;
          same[address % kDeltaSameCacheSize] = address;
          if (address >= here) return false;
          // Byte by byte: a copy from the target may overlap the bytes it makes.
          const size_t start = target.size();
          for (uint64_t i = 0; i < size; ++i) {
            const uint64_t from = address + i;
            target.push_back(from < segment_length ? segment[from]
                                                   : target[from - segment_length]);
          }
          // A kept copy must lie wholly in the segment: with segment_length 100 and address 90,
          // size 10 can stay a copy, while size 11 becomes an add.
          if (keep_copies && address + size <= segment_length) {
            window.instructions.push_back(DeltaInstruction::Copy(
                static_cast<uint32_t>(address), static_cast<uint32_t>(size)));
            ++out->source_copies;
          } else {
            window.instructions.push_back(DeltaInstruction::Add(target.substr(start)));
          }
        }
      }
    }
    if (target.size() != target_length) return false;
    // Reached only when the length matches, so a bad window adds nothing to target or windows,
    // though source_copies may already have counted its copies. Earlier windows stay in `out`
    // after a failure.
    out->target += target;
    out->windows.push_back(std::move(window));
  }
  return true;
}

}  // namespace zud
