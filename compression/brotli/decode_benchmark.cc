// Decoding speed of BrotliDecodeBuffer beside zlib's inflate of the same data, on text and on
// binary data. Throughput is counted in decoded bytes.
#include <zlib.h>

#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "compression/brotli/decode.h"
#include "compression/brotli/test_encoder.h"

namespace zud {
namespace {

constexpr size_t kDataSize = 4 << 20;

std::string TextData() {
  static const char* kWords[] = {"the ",    "road ",   "turn ",  "left ",   "right ", "onto ",
                                 "street ", "avenue ", "north ", "Ávila ",  "exit ",  "in ",
                                 "meters ", "then ",   "keep ",  "straße ", "\n",     ", "};
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < kDataSize) s += kWords[rng() % 18];
  s.resize(kDataSize);
  return s;
}

// Records of little-endian integers with small deltas and repeated fields, like tile data.
std::string BinaryData() {
  std::mt19937 rng(2);
  std::string s;
  uint32_t value = 0;
  while (s.size() < kDataSize) {
    value += rng() % 300;
    for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>(value >> (8 * k)));
    const uint32_t tag = rng() % 8;
    s.push_back(static_cast<char>(tag));
    if (tag == 0 && s.size() >= 64) s += s.substr(s.size() - 64, 16);
  }
  s.resize(kDataSize);
  return s;
}

const std::string& Data(int kind) {
  static const std::string* text = new std::string(TextData());
  static const std::string* binary = new std::string(BinaryData());
  return kind == 0 ? *text : *binary;
}

void BM_BrotliDecode(benchmark::State& state) {
  const std::string& data = Data(static_cast<int>(state.range(0)));
  brotli_test::CompressOptions options;
  options.literal_types = 2;
  options.literal_trees = 4;
  options.context_mode = state.range(0) == 0 ? 2 : 3;
  const std::string stream = brotli_test::CompressForTest(data, options);
  std::string out(data.size(), '\0');
  for (auto _ : state) {
    size_t size = out.size();
    const bool ok = BrotliDecodeBuffer(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()),
                                       &size, reinterpret_cast<uint8_t*>(out.data()));
    if (!ok || size != data.size()) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(stream.size()) / data.size();
}
BENCHMARK(BM_BrotliDecode)->Arg(0)->Arg(1)->ArgNames({"binary"});

void BM_ZlibInflate(benchmark::State& state) {
  const std::string& data = Data(static_cast<int>(state.range(0)));
  uLongf bound = compressBound(data.size());
  std::string stream(bound, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &bound,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
  stream.resize(bound);
  std::string out(data.size(), '\0');
  for (auto _ : state) {
    uLongf size = out.size();
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(stream.data()), stream.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["ratio"] = static_cast<double>(stream.size()) / data.size();
}
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1)->ArgNames({"binary"});

}  // namespace
}  // namespace zud
