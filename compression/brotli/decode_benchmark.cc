// Decoding speed of BrotliDecodeBuffer beside zlib's inflate of the same data, on text and on
// binary data; and on streams zlib has no counterpart for: copies from far back in a 4 MiB
// window, and static-dictionary words with transforms. Throughput is counted in decoded bytes.
#include <zlib.h>

#include <algorithm>

#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "compression/brotli/decode.h"
#include "compression/brotli/dictionary.h"
#include "compression/brotli/test_encoder.h"
#include "compression/brotli/transform.h"

namespace zud {
namespace {

// Size of each generated input, 4 MiB, and the point at which EncodeCommands stops adding
// commands.
constexpr size_t kDataSize = 4 << 20;

std::string TextData() {
  static const char* kWords[] = {"the ",    "road ",   "turn ",  "left ",   "right ", "onto ",
                                 "street ", "avenue ", "north ", "Ávila ",  "exit ",  "in ",
                                 "meters ", "then ",   "keep ",  "straße ", "\n",     ", "};
  // A fixed seed makes mt19937 yield the same sequence everywhere, so runs work on identical data.
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < kDataSize) s += kWords[rng() % 18];
  // The last word may overshoot, so the text is cut to the exact size, possibly in the middle of a
  // word.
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
    // About one record in eight also repeats 16 bytes from 64 back, which gives the compressors
    // matches to find. The size check keeps the subtraction from wrapping at the start.
    if (tag == 0 && s.size() >= 64) s += s.substr(s.size() - 64, 16);
  }
  s.resize(kDataSize);
  return s;
}

// Both strings are built on the first call and never freed, so all benchmarks share them and
// generation stays out of the timed loops.
const std::string& Data(int kind) {
  static const std::string* text = new std::string(TextData());
  static const std::string* binary = new std::string(BinaryData());
  return kind == 0 ? *text : *binary;
}

// The output buffer is allocated once, outside the timed loop. The size is set again in each round
// because the decoder replaces the capacity with the number of bytes written.
void DecodeLoop(benchmark::State& state, const std::string& stream, size_t decoded_size) {
  std::string out(decoded_size, '\0');
  for (auto _ : state) {
    size_t size = out.size();
    const bool ok = BrotliDecodeBuffer(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()),
                                       &size, reinterpret_cast<uint8_t*>(out.data()));
    if (!ok || size != decoded_size) state.SkipWithError("decode failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * decoded_size));
  // Compressed size over decoded size, so smaller means tighter: 1 MiB for 4 MiB of data shows as
  // 0.25.
  state.counters["ratio"] = static_cast<double>(stream.size()) / decoded_size;
}

void BM_BrotliDecode(benchmark::State& state) {
  const std::string& data = Data(static_cast<int>(state.range(0)));
  brotli_test::CompressOptions options;
  options.literal_types = 2;
  options.literal_trees = 4;
  options.context_mode = state.range(0) == 0 ? 2 : 3;
  // Compression happens while the argument is evaluated, before timing starts.
  DecodeLoop(state, brotli_test::CompressForTest(data, options), data.size());
}
BENCHMARK(BM_BrotliDecode)->Arg(0)->Arg(1)->ArgNames({"binary"});

constexpr int kWindowBits = 22;
// Has to equal the decoder's own limit for this window, 4194304 - 16 = 4194288, because the
// dictionary benchmark places its distances just above it.
constexpr int kMaxBackwardDistance = (1 << kWindowBits) - 16;

// Meta-blocks of about 256 KiB, all but the last, then the empty last one.
template <typename NextCommand>
std::string EncodeCommands(NextCommand next_command, size_t* decoded_size) {
  // next_command receives the number of bytes produced so far, which it needs to choose valid
  // distances. The total may pass kDataSize by part of the last command, so the decoded size is
  // taken from the encoder.
  brotli_test::StreamEncoder encoder(kWindowBits);
  size_t out = 0;
  while (out < kDataSize) {
    brotli_test::CompressedMetaBlock block;
    for (size_t in_block = 0; in_block < (256 << 10) && out < kDataSize;) {
      brotli_test::Command c = next_command(out);
      // A transform may change a word's length, so a dictionary command counts the bytes it really
      // yields and not its copy length.
      const size_t produced = c.literals.size() + (c.dictionary_bytes.empty()
                                                       ? static_cast<size_t>(c.copy_length)
                                                       : c.dictionary_bytes.size());
      in_block += produced;
      out += produced;
      block.commands.push_back(std::move(c));
    }
    encoder.AddCompressed(block, false);
  }
  encoder.AddEmptyLast();
  *decoded_size = encoder.expected_output().size();
  return encoder.Finish();
}

// Text up to 512 KiB, then copies of 16 to 200 bytes from anywhere in the window behind, with
// a few literals between them: most sources lie megabytes back, outside the cache levels near
// the core.
void BM_BrotliDecodeLongDistances(benchmark::State& state) {
  std::mt19937 rng(3);
  const std::string& text = Data(0);
  size_t decoded_size = 0;
  const std::string stream = EncodeCommands(
      [&](size_t out) {
        brotli_test::Command c;
        if (out < (512 << 10)) {
          c.literals = text.substr(out, 4096);
          c.copy_length = 16;
          // Reaches back to the start of the literals just written: the first command writes 4096
          // bytes and copies 16 from position 0. Each such command therefore adds 4112 bytes.
          c.distance = 4096;
          return c;
        }
        c.literals = text.substr(rng() % (64 << 10), rng() % 4);
        // Counts this command's literals too, as they are written before the copy. Distances from
        // 1 to this bound stay within data already decoded and never turn into dictionary
        // references.
        const size_t behind = std::min<size_t>(out + c.literals.size(), kMaxBackwardDistance);
        c.copy_length = 16 + static_cast<int>(rng() % 185);
        c.distance = 1 + static_cast<int>(rng() % behind);
        return c;
      },
      &decoded_size);
  DecodeLoop(state, stream, decoded_size);
}
BENCHMARK(BM_BrotliDecodeLongDistances);

// A space, then a static-dictionary word of 4 to 24 letters, as itself, capitalised or in
// upper case, over and over.
void BM_BrotliDecodeDictionaryWords(benchmark::State& state) {
  static constexpr int kTransforms[] = {0, 9, 44};
  std::mt19937 rng(4);
  size_t decoded_size = 0;
  const std::string stream = EncodeCommands(
      [&](size_t out) {
        brotli_test::Command c;
        c.literals = " ";
        const int length = kMinDictionaryWordLength +
                           static_cast<int>(rng() % (kMaxDictionaryWordLength -
                                                     kMinDictionaryWordLength + 1));
        const int bits = kDictionarySizeBits[length];
        const int index = static_cast<int>(rng() & ((1u << bits) - 1));
        const int transform = kTransforms[rng() % 3];
        // The limit the decoder will have at the copy: all output so far plus the one space,
        // capped by the window.
        const size_t max_distance = std::min<size_t>(out + 1, kMaxBackwardDistance);
        c.copy_length = length;
        // What exceeds the limit, less one, is the word id, with the index in the low bits and the
        // transform above. With 10 index bits, transform 9 and index 5 give 9 * 1024 + 5 = 9221;
        // at a limit of 100 the distance is 9322.
        c.distance = static_cast<int>(max_distance) + 1 + ((transform << bits) | index);
        uint8_t word[kMaxTransformedWordLength];
        // Builds the expected bytes with the same transform function, since the encoder is given
        // them explicitly. Words of one length lie back to back, hence index * length.
        const int n = TransformDictionaryWord(
            word, kBrotliDictionary + kDictionaryOffsets[length] + index * length, length,
            transform);
        c.dictionary_bytes.assign(reinterpret_cast<const char*>(word), n);
        return c;
      },
      &decoded_size);
  DecodeLoop(state, stream, decoded_size);
}
BENCHMARK(BM_BrotliDecodeDictionaryWords);

void BM_ZlibInflate(benchmark::State& state) {
  const std::string& data = Data(static_cast<int>(state.range(0)));
  // compress2 needs the worst-case room and then stores the actual size in bound, to which the
  // stream is trimmed.
  uLongf bound = compressBound(data.size());
  std::string stream(bound, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &bound,
            reinterpret_cast<const Bytef*>(data.data()), data.size(), 6);
  stream.resize(bound);
  std::string out(data.size(), '\0');
  for (auto _ : state) {
    // Reset in each round, as uncompress takes the capacity here and overwrites it with the
    // decoded size.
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
