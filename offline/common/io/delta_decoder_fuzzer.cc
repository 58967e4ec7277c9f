// Feeds arbitrary bytes to the delta decoder: the first two bytes give the length of the
// source taken from the rest of the input, the remainder is the delta. The decoder may fail,
// but never read out of bounds, and its byte count must match what it handed out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "offline/common/io/delta_decoder.h"
#include "serialization/zero_copy_stream_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t source_size = (size_t{data[0]} << 8) | data[1];
  data += 2;
  size -= 2;
  if (source_size > size) source_size = size;
  zud::ArrayInputStream source(data, static_cast<int>(source_size), 37);
  zud::ArrayInputStream delta(data + source_size, static_cast<int>(size - source_size), 11);
  zud::DeltaDecoder decoder(&source, &delta);
  int64_t handed_out = 0;
  const void* chunk;
  int length;
  for (int step = 0; decoder.Next(&chunk, &length); ++step) {
    volatile uint8_t sink = 0;
    for (int i = 0; i < length; ++i) sink = sink ^ static_cast<const uint8_t*>(chunk)[i];
    handed_out += length;
    if (step % 4 == 1 && length > 1) {
      decoder.BackUp(length / 2);
      handed_out -= length / 2;
    }
    if (decoder.ByteCount() != handed_out) std::abort();
    if (handed_out > (int64_t{1} << 26)) break;  // a long RUN is valid but slow to drain
  }
  return 0;
}
