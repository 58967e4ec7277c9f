// Zero-copy streams over arrays, strings and copy-based sources and sinks.
//
//   ArrayInputStream            reads a caller's array in chunks of at most a block size
//   ArrayOutputStream           fills a caller's array
//   StringOutputStream          appends to a string, using its spare capacity, then doubling it
//   LazyStringOutputStream      the same, on a string obtained from a callback at first write
//   CopyingInputStreamAdaptor   a zero-copy view of a copying source, through its own buffer
//   CopyingOutputStreamAdaptor  a zero-copy view of a copying sink, through its own buffer
//
// Misuse of BackUp (before Next, twice in a row, negative, more than the last chunk) and a
// missing target or callback are the runtime's fatal checks. Not thread-safe.
#ifndef ZUD_SERIALIZATION_ZERO_COPY_STREAM_IMPL_H_
#define ZUD_SERIALIZATION_ZERO_COPY_STREAM_IMPL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "serialization/runtime_support.h"
#include "serialization/zero_copy_stream.h"

namespace zud {

// Reads `size` bytes at `data` (not owned, must outlive the stream), at most `block_size`
// bytes per Next (the whole array when block_size is not positive).
class ArrayInputStream : public ZeroCopyInputStream {
 public:
  ArrayInputStream(const void* data, int size, int block_size = -1);

  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override { return position_; }

 private:
  const uint8_t* const data_;
  const int size_;
  const int block_size_;
  int position_ = 0;
  int last_returned_size_ = 0;
};

// Fills `size` bytes at `data` (not owned), at most `block_size` bytes per Next (the whole
// array when block_size is not positive).
class ArrayOutputStream : public ZeroCopyOutputStream {
 public:
  ArrayOutputStream(void* data, int size, int block_size = -1);

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64_t ByteCount() const override { return position_; }

 private:
  uint8_t* const data_;
  const int size_;
  const int block_size_;
  int position_ = 0;
  int last_returned_size_ = 0;
};

// Appends to `*target` (not owned). Next uses the string's spare capacity first, then grows it
// to max(2 * length, 16); a string past 1073741823 bytes cannot grow (an error record, and
// Next returns false).
class StringOutputStream : public ZeroCopyOutputStream {
 public:
  explicit StringOutputStream(std::string* target) : target_(target) {}

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64_t ByteCount() const override;

 protected:
  std::string* target_;
};

// A StringOutputStream whose target comes from `callback` (owned) at the first Next, so a
// stream that is never written to creates no string.
class LazyStringOutputStream : public StringOutputStream {
 public:
  explicit LazyStringOutputStream(ResultCallback<std::string*>* callback);
  ~LazyStringOutputStream() override;

  bool Next(void** data, int* size) override;
  int64_t ByteCount() const override;

 private:
  std::unique_ptr<ResultCallback<std::string*>> callback_;
  bool string_is_set_ = false;
};

// A source that copies into the caller's buffer.
class CopyingInputStream {
 public:
  virtual ~CopyingInputStream() = default;
  // Bytes read into `buffer` (at most `size`): 0 at the end of the stream, negative on error.
  virtual int Read(void* buffer, int size) = 0;
  // Bytes skipped. The default reads into a 4096-byte scratch buffer until `count` bytes are
  // consumed or a Read returns 0 or less.
  virtual int Skip(int count);
};

class CopyingInputStreamAdaptor : public ZeroCopyInputStream {
 public:
  // `block_size` above 0 sets the buffer size, else 8192. Owns the source only when told so
  // with SetOwnsCopyingStream.
  explicit CopyingInputStreamAdaptor(CopyingInputStream* copying_stream, int block_size = -1);
  ~CopyingInputStreamAdaptor() override;

  void SetOwnsCopyingStream(bool owns) { owns_copying_stream_ = owns; }

  // After a read error every Next and Skip fails.
  bool Next(const void** data, int* size) override;
  void BackUp(int count) override;
  bool Skip(int count) override;
  int64_t ByteCount() const override { return position_ - backup_bytes_; }

 private:
  void FreeBuffer();

  CopyingInputStream* copying_stream_;
  bool owns_copying_stream_ = false;
  bool failed_ = false;
  int64_t position_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int buffer_size_;
  int buffer_used_ = 0;
  int backup_bytes_ = 0;
};

// A sink that copies from the caller's buffer.
class CopyingOutputStream {
 public:
  virtual ~CopyingOutputStream() = default;
  // True when all `size` bytes were written.
  virtual bool Write(const void* buffer, int size) = 0;
};

class CopyingOutputStreamAdaptor : public ZeroCopyOutputStream {
 public:
  // `block_size` above 0 sets the buffer size, else 8192.
  explicit CopyingOutputStreamAdaptor(CopyingOutputStream* copying_stream, int block_size = -1);
  // Flushes (dropping the result; call Flush first to learn it), then deletes an owned sink.
  ~CopyingOutputStreamAdaptor() override;

  void SetOwnsCopyingStream(bool owns) { owns_copying_stream_ = owns; }

  // Writes the buffered bytes to the sink. False once a Write has failed; the buffered bytes
  // are then dropped and no longer counted.
  bool Flush() { return WriteBuffer(); }

  bool Next(void** data, int* size) override;
  void BackUp(int count) override;
  int64_t ByteCount() const override { return position_ + buffer_used_; }

 private:
  bool WriteBuffer();
  void FreeBuffer();

  CopyingOutputStream* copying_stream_;
  bool owns_copying_stream_ = false;
  bool failed_ = false;
  int64_t position_ = 0;
  std::unique_ptr<uint8_t[]> buffer_;
  int buffer_size_;
  int buffer_used_ = 0;
};

}  // namespace zud

#endif  // ZUD_SERIALIZATION_ZERO_COPY_STREAM_IMPL_H_
