#include "offline/search/index/chunked_input_stream.h"

#include <climits>

namespace zud {

bool ChunkedInputStream::Next(const void** data, int* size) {
  if (failed_) return false;
  if (backed_up_ > 0) {
    *data = chunk_.data() + (chunk_.size() - backed_up_);
    *size = backed_up_;
    last_size_ = backed_up_;
    backed_up_ = 0;
    return true;
  }
  if (!HasMore()) return false;
  chunk_.clear();
  // A chunk must be describable by the stream interface's int sizes.
  if (ReadChunk(&chunk_).IsError() || chunk_.size() > static_cast<size_t>(INT_MAX)) {
    failed_ = true;
    return false;
  }
  *data = chunk_.data();
  *size = static_cast<int>(chunk_.size());
  last_size_ = *size;
  byte_count_ += static_cast<int64_t>(chunk_.size());
  return true;
}

void ChunkedInputStream::BackUp(int count) {
  // Bounded by what the last Next handed out, so that a BackUp after re-reading a backed-up
  // tail cannot expose bytes before it.
  if (count >= 0 && backed_up_ == 0 && count <= last_size_) {
    backed_up_ = count;
  } else {
    failed_ = true;
  }
}

bool ChunkedInputStream::Skip(int count) {
  if (count < 0) return false;
  int64_t remaining = count;
  while (remaining >= 0) {
    const void* data;
    int size;
    if (!Next(&data, &size)) return false;
    remaining -= size;
  }
  BackUp(static_cast<int>(-remaining));
  return !failed_;
}

}  // namespace zud
