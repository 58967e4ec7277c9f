// Test helper: writes deltas in DeltaDecoder's framing from a list of windows of explicit
// instructions, so that tests choose every instruction kind, opcode form (sizes in the table
// or after the opcode, single or paired instructions) and address mode. The encoder also runs
// the instructions itself and returns the target they make, which is the decoder's expected
// output. Bad instructions (a COPY outside its segment, a same-cache mode whose entry does not
// hold the address) are fatal checks: they are mistakes in the test, not inputs.
#ifndef ZUD_OFFLINE_COMMON_IO_DELTA_TEST_ENCODER_H_
#define ZUD_OFFLINE_COMMON_IO_DELTA_TEST_ENCODER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "offline/common/io/delta_code_table.h"

namespace zud {

struct DeltaInstruction {
  DeltaOp op = DeltaOp::kNone;
  std::string bytes;     // ADD: the bytes; RUN: the repeated byte
  uint32_t size = 0;     // RUN and COPY
  uint32_t address = 0;  // COPY: offset within the window's source segment
  int mode = -1;         // COPY: the address mode to use; -1 picks the shortest
  bool explicit_size = false;  // write the size after the opcode even when the table has it

  static DeltaInstruction Add(std::string bytes, bool explicit_size = false);
  static DeltaInstruction Run(char byte, uint32_t size);
  static DeltaInstruction Copy(uint32_t address, uint32_t size, int mode = -1,
                               bool explicit_size = false);
};

struct DeltaWindowSpec {
  DeltaWindowSpec() = default;
  DeltaWindowSpec(uint32_t skip, uint32_t length, std::vector<DeltaInstruction> list,
                  std::string unused = "", bool corrupt = false)
      : source_skip(skip),
        segment_length(length),
        instructions(std::move(list)),
        unused_data(std::move(unused)),
        corrupt_checksum(corrupt) {}

  uint32_t source_skip = 0;     // source bytes passed over before the segment
  uint32_t segment_length = 0;  // the segment follows at the source's running position
  std::vector<DeltaInstruction> instructions;
  std::string unused_data;      // extra additional data that no instruction consumes
  bool corrupt_checksum = false;
};

struct DeltaEncoderOptions {
  bool combine = true;  // use the paired opcodes where two instructions fit one
};

struct EncodedDelta {
  std::string delta;
  std::string target;
  std::vector<uint8_t> opcodes;  // every opcode written, in order
};

EncodedDelta EncodeDelta(const std::string& source, const std::vector<DeltaWindowSpec>& windows,
                         const DeltaEncoderOptions& options = DeltaEncoderOptions());

// Appends a base-128 varint.
void AppendDeltaVarint(uint32_t value, std::string* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_DELTA_TEST_ENCODER_H_
