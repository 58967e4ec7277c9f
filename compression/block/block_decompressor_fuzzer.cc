// Feeds arbitrary bytes to the block decompressor; a successful decode must compress and
// decode back to the same output.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "compression/block/block_compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string output;
  if (!zud::BlockCompressor::Uncompress(reinterpret_cast<const char*>(data), size, &output)) {
    return 0;
  }
  std::string packed;
  zud::BlockCompressor::Compress(output.data(), output.size(), &packed);
  std::string again;
  if (!zud::BlockCompressor::Uncompress(packed.data(), packed.size(), &again) ||
      again != output) {
    std::abort();
  }
  return 0;
}
