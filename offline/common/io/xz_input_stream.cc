#include "offline/common/io/xz_input_stream.h"

#include "offline/common/io/stream_skip.h"

namespace zud {

XzInputStream::XzInputStream(ZeroCopyInputStream* input)
    : input_(input), buffer_(new uint8_t[kOutputBufferSize]), read_position_(buffer_.get()) {
  stream_.next_out = buffer_.get();
  stream_.avail_out = kOutputBufferSize;
  const lzma_ret init = lzma_stream_decoder(&stream_, kMemoryLimit, LZMA_CONCATENATED);
  if (init == LZMA_OK) {
    initialized_ = true;
  } else {
    status_ = init;
  }
}

XzInputStream::~XzInputStream() {
  if (initialized_) lzma_end(&stream_);
}

bool XzInputStream::Next(const void** data, int* size) {
  // Decode until some output appears, so that callers never see empty chunks.
  while (status_ == LZMA_OK) {
    if (read_position_ < stream_.next_out) {
      *data = read_position_;
      *size = static_cast<int>(stream_.next_out - read_position_);
      read_position_ = stream_.next_out;
      return true;
    }
    // Fetch input only when the decoder has used all it had and had room left; a full output
    // buffer may mean more output is pending from the same input.
    if (stream_.avail_out != 0 && stream_.avail_in == 0 && action_ == LZMA_RUN) {
      const void* chunk = nullptr;
      int chunk_size = 0;
      bool got = false;
      while ((got = input_->Next(&chunk, &chunk_size)) && chunk_size == 0) {
      }
      if (got) {
        stream_.next_in = static_cast<const uint8_t*>(chunk);
        stream_.avail_in = static_cast<size_t>(chunk_size);
      } else {
        action_ = LZMA_FINISH;
      }
    }
    stream_.next_out = buffer_.get();
    stream_.avail_out = kOutputBufferSize;
    read_position_ = buffer_.get();
    status_ = lzma_code(&stream_, action_);
  }
  // The decoder's final call may still have produced output.
  if (status_ == LZMA_STREAM_END && read_position_ < stream_.next_out) {
    *data = read_position_;
    *size = static_cast<int>(stream_.next_out - read_position_);
    read_position_ = stream_.next_out;
    return true;
  }
  return false;
}

void XzInputStream::BackUp(int count) {
  if (count >= 0 && count <= read_position_ - buffer_.get()) {
    read_position_ -= count;
  } else {
    status_ = kBadBackUp;
  }
}

bool XzInputStream::Skip(int count) { return SkipByReading(this, count); }

int64_t XzInputStream::ByteCount() const {
  return static_cast<int64_t>(stream_.total_out) - (stream_.next_out - read_position_);
}

}  // namespace zud
