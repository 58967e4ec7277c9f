#include "offline/common/io/delta_test_encoder.h"

#include <zlib.h>

#include "base/logging.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

struct AddressCache {
  uint32_t near[kDeltaNearCacheSize] = {};
  int next = 0;
  uint32_t same[kDeltaSameCacheSize] = {};

  void Update(uint32_t address) {
    near[next] = address;
    next = (next + 1) % kDeltaNearCacheSize;
    same[address % kDeltaSameCacheSize] = address;
  }
};

struct Choice {
  int mode;
  uint32_t value;  // the varint, or for a same-cache mode the byte
  int cost;
};

// Every mode that can express `address` at target position `here`, cheapest first in ties of
// mode order.
std::vector<Choice> AddressChoices(uint32_t address, int64_t here, const AddressCache& cache) {
  std::vector<Choice> choices;
  choices.push_back({0, address, Varint::Length32(address)});
  const int64_t back = here - address;
  const uint64_t zigzag =
      (static_cast<uint64_t>(back) << 1) ^ static_cast<uint64_t>(back >> 63);
  if (zigzag <= UINT32_MAX) {
    choices.push_back({1, static_cast<uint32_t>(zigzag),
                       Varint::Length32(static_cast<uint32_t>(zigzag))});
  }
  for (int i = 0; i < kDeltaNearCacheSize; ++i) {
    if (address >= cache.near[i]) {
      const uint32_t value = address - cache.near[i];
      choices.push_back({kDeltaFirstNearMode + i, value, Varint::Length32(value)});
    }
  }
  const uint32_t slot = address % kDeltaSameCacheSize;
  if (cache.same[slot] == address) {
    choices.push_back({kDeltaFirstSameMode + static_cast<int>(slot / 256), slot % 256, 1});
  }
  return choices;
}

struct Resolved {
  const DeltaInstruction* in;
  uint32_t size;
  int mode = 0;
  uint32_t value = 0;
};

bool SameHalf(const DeltaCodeHalf& a, DeltaOp op, uint32_t size, int mode) {
  return a.op == op && a.size == size && a.mode == mode;
}

int FindOpcode(DeltaOp op1, uint32_t size1, int mode1, DeltaOp op2, uint32_t size2, int mode2) {
  const auto& table = DeltaCodeTable();
  for (int op = 0; op < 256; ++op) {
    if (SameHalf(table[op].first, op1, size1, mode1) &&
        SameHalf(table[op].second, op2, size2, mode2)) {
      return op;
    }
  }
  return -1;
}

int SingleOpcode(const Resolved& r) {
  const DeltaOp op = r.in->op;
  if (!r.in->explicit_size && r.size <= 255) {
    const int exact = FindOpcode(op, r.size, r.mode, DeltaOp::kNone, 0, 0);
    if (exact >= 0) return exact;
  }
  const int opcode = FindOpcode(op, 0, r.mode, DeltaOp::kNone, 0, 0);
  CHECK_GE(opcode, 0);
  return opcode;
}

void AppendOperands(const DeltaCodeHalf& half, const Resolved& r, std::string* out) {
  if (half.size == 0) AppendDeltaVarint(r.size, out);
  if (half.op != DeltaOp::kCopy) return;
  if (r.mode >= kDeltaFirstSameMode) {
    out->push_back(static_cast<char>(r.value));
  } else {
    AppendDeltaVarint(r.value, out);
  }
}

}  // namespace

DeltaInstruction DeltaInstruction::Add(std::string bytes, bool explicit_size) {
  DeltaInstruction in;
  in.op = DeltaOp::kAdd;
  in.size = static_cast<uint32_t>(bytes.size());
  in.bytes = std::move(bytes);
  in.explicit_size = explicit_size;
  return in;
}

DeltaInstruction DeltaInstruction::Run(char byte, uint32_t size) {
  DeltaInstruction in;
  in.op = DeltaOp::kRun;
  in.bytes = std::string(1, byte);
  in.size = size;
  return in;
}

DeltaInstruction DeltaInstruction::Copy(uint32_t address, uint32_t size, int mode,
                                        bool explicit_size) {
  DeltaInstruction in;
  in.op = DeltaOp::kCopy;
  in.address = address;
  in.size = size;
  in.mode = mode;
  in.explicit_size = explicit_size;
  return in;
}

void AppendDeltaVarint(uint32_t value, std::string* out) {
  char buffer[Varint::kMax32];
  const char* end = Varint::Encode32(buffer, value);
  out->append(buffer, static_cast<size_t>(end - buffer));
}

EncodedDelta EncodeDelta(const std::string& source, const std::vector<DeltaWindowSpec>& windows,
                         const DeltaEncoderOptions& options) {
  EncodedDelta result;
  AppendDeltaVarint(1, &result.delta);
  size_t source_position = 0;
  for (const DeltaWindowSpec& window : windows) {
    CHECK_LE(source_position + window.source_skip + window.segment_length, source.size());
    const std::string segment =
        source.substr(source_position + window.source_skip, window.segment_length);
    source_position += window.source_skip + window.segment_length;

    // Run the instructions, fixing each COPY's address mode in order.
    std::string target;
    std::string data;
    std::vector<Resolved> resolved;
    AddressCache cache;
    for (const DeltaInstruction& in : window.instructions) {
      Resolved r{&in, in.size};
      switch (in.op) {
        case DeltaOp::kAdd:
          target += in.bytes;
          data += in.bytes;
          break;
        case DeltaOp::kRun:
          target.append(in.size, in.bytes[0]);
          data += in.bytes[0];
          break;
        case DeltaOp::kCopy: {
          CHECK_LE(uint64_t{in.address} + in.size, segment.size());
          const std::vector<Choice> choices =
              AddressChoices(in.address, static_cast<int64_t>(target.size()), cache);
          const Choice* pick = nullptr;
          for (const Choice& c : choices) {
            if (in.mode >= 0 ? c.mode == in.mode : (pick == nullptr || c.cost < pick->cost)) {
              pick = &c;
            }
          }
          CHECK(pick != nullptr);
          r.mode = pick->mode;
          r.value = pick->value;
          cache.Update(in.address);
          target += segment.substr(in.address, in.size);
          break;
        }
        case DeltaOp::kNone:
          LOG(FATAL) << "instruction without a kind";
      }
      resolved.push_back(r);
    }
    data += window.unused_data;

    std::string code;
    uint32_t opcode_count = 0;
    for (size_t i = 0; i < resolved.size(); ++i) {
      const Resolved& a = resolved[i];
      int opcode = -1;
      if (options.combine && i + 1 < resolved.size() && !a.in->explicit_size &&
          !resolved[i + 1].in->explicit_size) {
        const Resolved& b = resolved[i + 1];
        opcode = FindOpcode(a.in->op, a.size, a.mode, b.in->op, b.size, b.mode);
      }
      if (opcode < 0) opcode = SingleOpcode(a);
      const DeltaCode& entry = DeltaCodeTable()[opcode];
      code.push_back(static_cast<char>(opcode));
      result.opcodes.push_back(static_cast<uint8_t>(opcode));
      ++opcode_count;
      AppendOperands(entry.first, a, &code);
      if (entry.second.op != DeltaOp::kNone) {
        AppendOperands(entry.second, resolved[i + 1], &code);
        ++i;
      }
    }

    uint32_t adler = static_cast<uint32_t>(
        adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(target.data()),
                static_cast<uInt>(target.size())));
    if (window.corrupt_checksum) adler ^= 1;
    AppendDeltaVarint(window.source_skip, &result.delta);
    AppendDeltaVarint(window.segment_length, &result.delta);
    for (int shift = 0; shift < 32; shift += 8) {
      result.delta.push_back(static_cast<char>((adler >> shift) & 0xFF));
    }
    AppendDeltaVarint(static_cast<uint32_t>(data.size()), &result.delta);
    AppendDeltaVarint(opcode_count, &result.delta);
    result.delta += data;
    result.delta += code;
    result.target += target;
  }
  return result;
}

}  // namespace zud
