// Feeds arbitrary bytes to the gzip and xz input streams, in chunks whose size the first byte
// picks, mixing reads, back-ups and skips. A stream may fail, but never read out of bounds,
// and its byte count must match what it handed out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "offline/common/io/gzip_input_stream.h"
#include "offline/common/io/xz_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace {

void Drain(zud::ZeroCopyInputStream* stream, uint8_t mode) {
  int64_t handed_out = 0;
  const void* data;
  int size;
  for (int step = 0; stream->Next(&data, &size); ++step) {
    volatile uint8_t sink = 0;
    for (int i = 0; i < size; ++i) sink = sink ^ static_cast<const uint8_t*>(data)[i];
    handed_out += size;
    if ((mode & 1) && size > 1 && step % 3 == 0) {
      stream->BackUp(size / 2);
      handed_out -= size / 2;
    }
    if (stream->ByteCount() != handed_out) std::abort();
    if ((mode & 2) && step % 5 == 4) {
      const int64_t before = stream->ByteCount();
      if (stream->Skip(100) && stream->ByteCount() != before + 100) std::abort();
      handed_out = stream->ByteCount();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const int chunk = 1 + (mode >> 2);
  const int body = static_cast<int>(size - 1);
  {
    zud::ArrayInputStream input(data + 1, body, chunk);
    zud::GzipInputStream stream(&input, zud::GzipInputStream::AUTO, 256);
    Drain(&stream, mode);
  }
  {
    zud::ArrayInputStream input(data + 1, body, chunk);
    zud::XzInputStream stream(&input);
    Drain(&stream, mode);
  }
  return 0;
}
