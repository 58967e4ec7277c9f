// Drives CodedInputStream with arbitrary bytes: the first byte picks a chunk size, the rest is
// read as a script of primitive reads and limit changes over the same bytes. The same script
// runs over the flat array and over a chunked source; both must agree read for read (the
// ExpectTag and ExpectAtEnd shortcuts may differ at chunk edges by design, so they are left out).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "serialization/coded_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

// Results of one run up to the first failed read, compared between the two sources.
std::vector<uint64_t> RunScript(CodedInputStream* in) {
  std::vector<uint64_t> trace;
  std::vector<CodedInputStream::Limit> limits;
  for (int step = 0; step < 256; ++step) {
    uint32_t op;
    if (!in->ReadVarint32(&op)) break;
    uint64_t value64 = 0;
    uint32_t value32 = 0;
    bool ok = true;
    switch (op % 9) {
      case 0: ok = in->ReadVarint64(&value64); break;
      case 1: ok = in->ReadLittleEndian32(&value32); break;
      case 2: ok = in->ReadLittleEndian64(&value64); break;
      case 3: {
        std::string s;
        ok = in->ReadString(&s, static_cast<int>(op >> 4) - 8);
        value64 = s.size();
        break;
      }
      case 4: ok = in->Skip(static_cast<int>(op >> 4) - 8); break;
      case 5: limits.push_back(in->PushLimit(static_cast<int>(op >> 4) - 8)); break;
      case 6:
        if (!limits.empty()) {
          in->PopLimit(limits.back());
          limits.pop_back();
        }
        break;
      case 7: {
        auto [tag, in_range] = in->ReadTagWithCutoff(op >> 4);
        value32 = tag;
        value64 = in_range;
        break;
      }
      default: value32 = in->ReadTag(); break;
    }
    if (op % 9 >= 7 && value32 == 0) {
      // Tag 0 ends the parse: only whether it was a legitimate end matters.
      trace.push_back(in->ConsumedEntireMessage());
      break;
    }
    trace.push_back(op);
    trace.push_back(ok);
    // A failed read fails the whole parse; how far it got into the bytes is not specified.
    if (!ok) break;
    trace.push_back(value32);
    trace.push_back(value64);
    trace.push_back(static_cast<uint64_t>(in->CurrentPosition()));
  }
  return trace;
}

}  // namespace
}  // namespace zud

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  int block = data[0] % 17 + 1;
  const uint8_t* script = data + 1;
  int length = static_cast<int>(size - 1);
  std::vector<uint64_t> flat_trace;
  {
    zud::CodedInputStream flat(script, length);
    flat_trace = zud::RunScript(&flat);
  }
  zud::ArrayInputStream source(script, length, block);
  zud::CodedInputStream chunked(&source);
  if (zud::RunScript(&chunked) != flat_trace) abort();
  return 0;
}
