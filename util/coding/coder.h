// Decoder and Encoder: bounded readers and writers of fixed-width little-endian integers and
// varints over a byte buffer.
//
// A Decoder reads between its current position and its limit; every read that would pass the
// limit fails and leaves the position where it was. An Encoder writes into either a caller's
// fixed buffer (which must be big enough: running out is a fatal check) or its own growable
// buffer, which at least doubles when it fills. Neither is thread-safe.
#ifndef ZUD_UTIL_CODING_CODER_H_
#define ZUD_UTIL_CODING_CODER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zud {

class Decoder {
 public:
  Decoder(const void* data, size_t size) { Reset(data, size); }

  void Reset(const void* data, size_t size);

  size_t pos() const { return static_cast<size_t>(buf_ - orig_); }
  size_t avail() const { return static_cast<size_t>(limit_ - buf_); }
  const char* ptr() const { return buf_; }

  bool GetVarint32(uint32_t* value);
  bool GetVarint64(uint64_t* value);
  bool Get8(uint8_t* value);
  bool Get32(uint32_t* value);  // little-endian
  bool Get64(uint64_t* value);  // little-endian
  // Copies `n` bytes out, or fails when fewer remain.
  bool GetN(void* dst, size_t n);
  // Advances by `n` bytes, or fails when fewer remain.
  bool Skip(size_t n);

 private:
  const char* orig_ = nullptr;
  const char* buf_ = nullptr;
  const char* limit_ = nullptr;
};

class Encoder {
 public:
  // A growable encoder with no bytes yet.
  Encoder();
  // Writes into the caller's `size` bytes at `buffer`, which it does not own.
  Encoder(void* buffer, size_t size);
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder();

  const char* base() const { return orig_; }
  size_t length() const { return static_cast<size_t>(buf_ - orig_); }
  size_t avail() const { return static_cast<size_t>(limit_ - buf_); }
  size_t capacity() const { return static_cast<size_t>(limit_ - orig_); }

  // Makes room for `n` more bytes: a growable buffer grows to max(2 * length, length + n).
  void Ensure(size_t n) {
    if (avail() < n) EnsureSlowPath(n);
  }

  // The writers below call Ensure themselves.
  void PutVarint32(uint32_t value);
  void PutVarint64(uint64_t value);
  void Put8(uint8_t value);
  void Put32(uint32_t value);  // little-endian
  void Put64(uint64_t value);  // little-endian
  void PutN(const void* src, size_t n);

 private:
  bool ensure_allowed() const { return growable_; }
  void EnsureSlowPath(size_t n);

  char* orig_ = nullptr;
  char* buf_ = nullptr;
  char* limit_ = nullptr;
  bool growable_ = false;
  std::unique_ptr<char[]> underlying_;
};

}  // namespace zud

#endif  // ZUD_UTIL_CODING_CODER_H_
