// Decodes arbitrary bytes as gamma-headed integer sets and as nested pair lists: decoding
// stays inside the bytes, ends, and what a decoder yields is strictly increasing. Where the
// bytes are what the encoder writes for the values decoded, a skip over the set lands where a
// full iteration ends (other bytes may carry large-range lengths that the skip trusts).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_set.h"

namespace {

// Iterations stop here: a dense set of billions of values costs a few bytes.
constexpr size_t kMaxValues = 1 << 16;

// Whether the stream at `at` begins with the bits of `writer`.
bool StartsWith(const zud::BitReader& at, const zud::BitWriter& writer) {
  std::string bytes;
  writer.Flush(&bytes);
  zud::BitReader reader = at;
  uint64_t left = writer.size_in_bits();
  for (unsigned char byte : bytes) {
    const uint32_t n = left < 8 ? static_cast<uint32_t>(left) : 8;
    if (reader.ReadBits(n) != (byte & ((1u << n) - 1))) return false;
    left -= n;
  }
  return !reader.overrun();
}

void CheckSet(const zud::BitReader& at, uint32_t step_seed) {
  zud::InterpolativeSetDecoder next = zud::OpenGammaIntegerSet(at);
  zud::InterpolativeSetDecoder runs = next;
  zud::InterpolativeSetDecoder jumps = next;
  uint64_t previous = 0;
  size_t count = 0;
  std::vector<uint32_t> values;
  for (; !next.done() && count < kMaxValues; next.Next(), ++count) {
    if (next.value() <= previous) std::abort();
    previous = next.value();
    values.push_back(next.value() - 1);
  }
  if (next.done() && !next.failed() && values.back() < UINT32_MAX - 1) {
    zud::BitWriter writer;
    zud::EncodeGammaIntegerSet(values.data(), values.size(), &writer);
    if (StartsWith(at, writer)) {
      const zud::BitReader skipped = zud::SkipGammaIntegerSet(at);
      if (skipped.overrun() || skipped.NextByte() != next.reader().NextByte()) std::abort();
    }
  }
  for (count = 0; !runs.done() && count < kMaxValues; ++count) {
    if (runs.NextRun().length == 0 && !runs.failed()) std::abort();
  }
  uint32_t target = 0;
  for (count = 0; !jumps.done() && count < kMaxValues; ++count) {
    target += 1 + (step_seed >> (count % 24)) % 1000;
    jumps.AdvanceTo(target);
    if (!jumps.done() && jumps.value() < target) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a load past the end is seen.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
  for (size_t i = 0; i < size; ++i) bytes[i] = data[i];
  const uint8_t* end = bytes.get() + size;
  const uint32_t seed = size >= 4 ? uint32_t{data[0]} | uint32_t{data[size - 1]} << 8 : 7;

  CheckSet(zud::BitReader(bytes.get(), end), seed);
  if (size > 1) CheckSet(zud::BitReader(bytes.get() + 1, end), seed);

  std::vector<std::pair<uint16_t, uint32_t>> pairs;
  zud::StatusOr<const uint8_t*> header = zud::DecodeInterpolativePairLists(bytes.get(), end, &pairs);
  if (header.ok()) {
    if (header.value() < bytes.get() || header.value() > end) std::abort();
    if (pairs.size() > 8 * size) std::abort();
  }
  return 0;
}
