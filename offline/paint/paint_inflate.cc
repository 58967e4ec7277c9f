#include "offline/paint/paint_inflate.h"

#include <zlib.h>

#include <cstring>

namespace zud {

namespace {
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kMaxInflateSlack = 1024;
}  // namespace

uint64_t MaxInflatedSize(uint64_t deflated_size) {
  return kMaxInflateRatio * deflated_size + kMaxInflateSlack;
}

bool InflateExactly(const uint8_t* input, size_t input_size, uint64_t size, std::string* output) {
  output->clear();
  if (size > MaxInflatedSize(input_size) || size > UINT32_MAX) return false;
  output->assign(static_cast<size_t>(size), '\0');
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  // 32 added to the window bits detects zlib or gzip framing.
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = static_cast<uInt>(input_size);
  // One spare byte shows a stream longer than `size`.
  uint8_t spare = 0;
  stream.next_out = size > 0 ? reinterpret_cast<Bytef*>(output->data()) : &spare;
  stream.avail_out = size > 0 ? static_cast<uInt>(size) : 1;
  int result = inflate(&stream, Z_FINISH);
  if (result != Z_STREAM_END && size > 0 && stream.avail_out == 0) {
    stream.next_out = &spare;
    stream.avail_out = 1;
    result = inflate(&stream, Z_FINISH);
  }
  const bool exact = result == Z_STREAM_END && stream.total_out == size;
  inflateEnd(&stream);
  if (!exact) output->clear();
  return exact;
}

}  // namespace zud
