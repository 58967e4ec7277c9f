// OffsetViewInputStream: a view of another zero-copy input stream from its current position
// on. Next, BackUp and Skip go to the inner stream unchanged; ByteCount counts from where the
// view began, so a reader that starts inside a file (after a header) sees offsets from 0.
// Does not own the inner stream. One thread at a time.
#ifndef ZUD_OFFLINE_COMMON_IO_OFFSET_VIEW_INPUT_STREAM_H_
#define ZUD_OFFLINE_COMMON_IO_OFFSET_VIEW_INPUT_STREAM_H_

#include <cstdint>

#include "serialization/zero_copy_stream.h"

namespace zud {

class OffsetViewInputStream : public ZeroCopyInputStream {
 public:
  explicit OffsetViewInputStream(ZeroCopyInputStream* inner)
      : inner_(inner), start_(inner->ByteCount()) {}

  bool Next(const void** data, int* size) override { return inner_->Next(data, size); }
  void BackUp(int count) override { inner_->BackUp(count); }
  bool Skip(int count) override { return inner_->Skip(count); }
  int64_t ByteCount() const override { return inner_->ByteCount() - start_; }

 private:
  ZeroCopyInputStream* const inner_;
  const int64_t start_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_OFFSET_VIEW_INPUT_STREAM_H_
