// One-shot zlib helpers of the stores: inflate into a buffer of known size, and deflate at
// level 9 into a string, optionally behind the uncompressed size as a varint32:
//
//   +--------------------------+---------------------------+
//   | uncompressed size        | zlib stream (level 9)     |
//   | varint32, 1..5 bytes     |                           |
//   +--------------------------+---------------------------+
//
// Failures are reported only by the result. The functions are stateless and safe from any
// thread; a ZlibInflater belongs to one thread.
#ifndef ZUD_OFFLINE_COMMON_IO_ZLIB_UTIL_H_
#define ZUD_OFFLINE_COMMON_IO_ZLIB_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>

struct z_stream_s;

namespace zud {

// Inflates one complete zlib or gzip stream (detected from its header) into
// output[0, output_size). True exactly when the stream ends within the buffer; output that
// does not fit, a truncated or corrupt stream, or raw deflate data give false (the buffer may
// then hold partial data).
bool InflateBuffer(const uint8_t* input, size_t input_size, size_t output_size, uint8_t* output);

// InflateBuffer for many streams in turn: the inflate state is allocated by the first stream
// and reset (not freed and allocated again) for each next one, a reset that leaves it as a new
// state would be, also after a failed stream.
class ZlibInflater {
 public:
  ZlibInflater() = default;
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;
  ~ZlibInflater();

  // InflateBuffer's contract; on success *produced receives the bytes written (at most
  // output_size: a stream may end before the buffer is full).
  bool Inflate(const uint8_t* input, size_t input_size, size_t output_size, uint8_t* output,
               size_t* produced);

 private:
  z_stream_s* stream_ = nullptr;  // null until the first stream, or after a failed reset
};

// Decodes size-prefixed data into *output. True only when the stream inflates to exactly the
// prefixed size. A missing or bad prefix, or a prefix larger than the stream could possibly
// inflate to, gives false before anything is allocated.
bool InflateWithSizePrefix(const uint8_t* input, size_t size, std::string* output);

// Deflates input[0, size) at level 9 into *output (replaced), behind the size prefix when
// `with_size_prefix`. False (and *output empty) on failure.
bool DeflateBuffer(const uint8_t* input, size_t size, bool with_size_prefix, std::string* output);

// The zlib stream of input[0, size) without prefix, or the empty string on failure.
std::string DeflateToString(const uint8_t* input, size_t size);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_ZLIB_UTIL_H_
