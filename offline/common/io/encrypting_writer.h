// EncryptingWriter: cuts a written byte stream into segments of the encryptor's segment size
// (4096 when it sets none), seals each and passes it to a sink writer. The stream's last
// segment may be short; a stream whose length is a multiple of the segment size ends with a
// full segment and no empty one. WriteAdapter turns a Status-returning writer into the
// yes/no writer some callers want. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_ENCRYPTING_WRITER_H_
#define ZUD_OFFLINE_COMMON_IO_ENCRYPTING_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "offline/common/io/block_transformer.h"
#include "util/status.h"

namespace zud {

// A destination of bytes.
class SinkWriter {
 public:
  virtual ~SinkWriter() = default;
  virtual Status Write(const char* data, size_t n) = 0;
  // After the last Write.
  virtual Status Finish() = 0;
};

class EncryptingWriter : public SinkWriter {
 public:
  static constexpr int32_t kDefaultSegmentSize = 4096;

  // Owns both.
  EncryptingWriter(std::unique_ptr<BlockEncryptor> encryptor, std::unique_ptr<SinkWriter> sink);
  EncryptingWriter(const EncryptingWriter&) = delete;
  EncryptingWriter& operator=(const EncryptingWriter&) = delete;
  // Finishes when Finish has not run, dropping its result.
  ~EncryptingWriter() override;

  // Status(kCodeFailure, 0) after Finish or for null data with n > 0; the encryptor's or the
  // sink's error otherwise, or Status(kCodeFailure, 0) when a sealed segment has the wrong
  // length.
  Status Write(const char* data, size_t n) override;
  // Seals a partial last segment and finishes the sink. A second call fails.
  Status Finish() override;

 private:
  Status Flush();

  const std::unique_ptr<BlockEncryptor> encryptor_;
  const int overhead_;
  const std::unique_ptr<SinkWriter> sink_;
  std::unique_ptr<char[]> segment_;
  size_t fill_ = 0;
  const size_t segment_size_;
  bool finished_ = false;
};

// Write answers true when the writer's Write returned OK. Does not own the writer.
class WriteAdapter {
 public:
  explicit WriteAdapter(SinkWriter* writer) : writer_(writer) {}
  bool Write(const char* data, size_t n) { return writer_->Write(data, n).ok(); }

 private:
  SinkWriter* const writer_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_ENCRYPTING_WRITER_H_
