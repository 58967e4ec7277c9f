// GzipInputStream: a zero-copy input stream that inflates zlib- or gzip-framed data read from
// another zero-copy input stream, handing out its own output buffer chunk by chunk. Several
// gzip members in a row read as one stream.
//
// Next answers false at the end of the data and on an error alike; ok() tells them apart: a
// corrupt stream, or input that ends inside a member, is an error. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_GZIP_INPUT_STREAM_H_
#define ZUD_OFFLINE_COMMON_IO_GZIP_INPUT_STREAM_H_

#include <zlib.h>

#include <cstdint>
#include <memory>

#include "serialization/zero_copy_stream.h"

namespace zud {

class GzipInputStream : public ZeroCopyInputStream {
 public:
  enum Format {
    AUTO = 0,  // zlib or gzip framing, detected from the header
    GZIP = 1,
    ZLIB = 2,
  };
  static constexpr int kDefaultBufferSize = 0x10000;

  // `sub_stream` is not owned and must outlive this stream. A buffer size below 1 means the
  // default.
  explicit GzipInputStream(ZeroCopyInputStream* sub_stream, Format format = AUTO,
                           int buffer_size = kDefaultBufferSize);
  GzipInputStream(const GzipInputStream&) = delete;
  GzipInputStream& operator=(const GzipInputStream&) = delete;
  ~GzipInputStream() override;

  // May hand out an empty chunk (for example while only a header has been read).
  bool Next(const void** data, int* size) override;
  // Gives back up to the bytes of the last chunk.
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override;

  // False after a zlib error or input that ended inside a member.
  bool ok() const;
  // The last zlib result: Z_OK, Z_STREAM_END, Z_BUF_ERROR, or the error that stopped the stream
  // (Z_DATA_ERROR also for a member cut short).
  int zlib_error() const { return zerror_; }

 private:
  int WindowBits() const;
  // One inflate step over the current or the next input chunk.
  int Inflate();

  const Format format_;
  ZeroCopyInputStream* const sub_stream_;
  z_stream zcontext_;
  bool inflater_initialized_ = false;
  bool sub_stream_ended_ = false;
  int zerror_ = Z_OK;
  std::unique_ptr<uint8_t[]> output_buffer_;
  uint8_t* output_position_;
  const int output_buffer_length_;
  int64_t byte_count_ = 0;
  // Whether the current member has taken any input; a sub-stream that ends while it has is a
  // member cut short.
  bool member_started_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_GZIP_INPUT_STREAM_H_
