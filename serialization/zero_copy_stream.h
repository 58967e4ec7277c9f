// The byte-stream interfaces under the coded streams: an input stream hands out chunks it
// owns, an output stream lends chunks for the caller to fill, so bytes are read and written in
// place.
//
// Not thread-safe: a stream is used by one thread at a time.
#ifndef ZUD_SERIALIZATION_ZERO_COPY_STREAM_H_
#define ZUD_SERIALIZATION_ZERO_COPY_STREAM_H_

#include <cstdint>

namespace zud {

class ZeroCopyInputStream {
 public:
  virtual ~ZeroCopyInputStream() = default;

  // Yields the next chunk, valid until the next call of any operation. False at the end of
  // the stream or on error.
  virtual bool Next(const void** data, int* size) = 0;
  // Returns the last `count` bytes of the chunk just obtained; the next Next yields them again.
  virtual void BackUp(int count) = 0;
  // Skips `count` bytes; false when the stream ended first.
  virtual bool Skip(int count) = 0;
  // Bytes delivered so far, backed-up bytes not counted.
  virtual int64_t ByteCount() const = 0;
};

class ZeroCopyOutputStream {
 public:
  virtual ~ZeroCopyOutputStream() = default;

  // Lends the next chunk; all of it counts as written unless given back with BackUp.
  virtual bool Next(void** data, int* size) = 0;
  // Gives back the unused tail of the last chunk.
  virtual void BackUp(int count) = 0;
  // Bytes written so far.
  virtual int64_t ByteCount() const = 0;
  // Writes bytes the stream may keep referring to. The default is a fatal check: no stream of
  // the library supports aliasing.
  virtual bool WriteAliasedRaw(const void* data, int size);
  virtual bool AllowsAliasing() const { return false; }
};

}  // namespace zud

#endif  // ZUD_SERIALIZATION_ZERO_COPY_STREAM_H_
