// Feeds arbitrary bytes to both entry points. The first byte picks the output capacity, so
// that too small outputs are explored too; the output buffer is exactly that large, so any
// write past it is caught.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compression/brotli/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t capacity = static_cast<size_t>(data[0]) << (data[0] & 7);
  std::vector<uint8_t> input(data + 1, data + size);
  std::vector<uint8_t> output(capacity);
  size_t decoded = capacity;
  zud::BrotliDecodeBuffer(input.size(), input.data(), &decoded, output.data());
  if (decoded > capacity) __builtin_trap();
  size_t total = 0;
  zud::BrotliDecodedSize(input.size(), input.data(), &total);
  return 0;
}
