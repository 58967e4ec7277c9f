/*
 * Inflates one step at a time into a single output buffer and hands out pointers into it. Next
 * first gives out what lies between output_position_ and next_out (bytes returned by BackUp), then
 * resets the inflater if a member has ended, and only then calls Inflate, which fetches input when
 * needed and refills the buffer from its start. A chunk is therefore valid only until a Next call
 * that refills the buffer. zerror_ carries the state between calls: once it holds an error, later
 * Next calls fail.
 */
#include "offline/common/io/gzip_input_stream.h"

#include <cstring>

#include "offline/common/io/stream_skip.h"

namespace zud {
namespace {

// Z_BUF_ERROR only means that inflate could make no progress, as with an empty input chunk; a
// later call can go on with more input.
bool Healthy(int zerror) { return zerror == Z_OK || zerror == Z_STREAM_END || zerror == Z_BUF_ERROR; }

}  // namespace

GzipInputStream::GzipInputStream(ZeroCopyInputStream* sub_stream, Format format,
                                 int buffer_size)
    : format_(format),
      sub_stream_(sub_stream),
      output_buffer_length_(buffer_size > 0 ? buffer_size : kDefaultBufferSize) {
  std::memset(&zcontext_, 0, sizeof(zcontext_));
  output_buffer_.reset(new uint8_t[static_cast<size_t>(output_buffer_length_)]);
  zcontext_.next_out = output_buffer_.get();
  zcontext_.avail_out = static_cast<uInt>(output_buffer_length_);
  output_position_ = output_buffer_.get();
}

GzipInputStream::~GzipInputStream() {
  if (inflater_initialized_) inflateEnd(&zcontext_);
}

int GzipInputStream::WindowBits() const {
  switch (format_) {
    case AUTO:
      // Adding 32 to the 15-bit window size makes zlib detect zlib or gzip framing; adding 16
      // accepts gzip only.
      return 15 + 32;
    case GZIP:
      return 15 + 16;
    default:
      return 15;
  }
}

bool GzipInputStream::ok() const { return Healthy(zerror_); }

int GzipInputStream::Inflate() {
  // A buffer filled by the last call may leave output pending from the same input.
  const bool output_pending = zerror_ == Z_OK && zcontext_.avail_out == 0;
  if (!output_pending && zcontext_.avail_in == 0) {
    const void* chunk = nullptr;
    int size = 0;
    if (!sub_stream_->Next(&chunk, &size)) {
      sub_stream_ended_ = true;
      return member_started_ ? Z_DATA_ERROR : Z_STREAM_END;
    }
    zcontext_.next_in = static_cast<Bytef*>(const_cast<void*>(chunk));
    zcontext_.avail_in = static_cast<uInt>(size);
    if (!inflater_initialized_) {
      const int init = inflateInit2(&zcontext_, WindowBits());
      if (init != Z_OK) return init;
      inflater_initialized_ = true;
    }
  }
  zcontext_.next_out = output_buffer_.get();
  zcontext_.avail_out = static_cast<uInt>(output_buffer_length_);
  output_position_ = output_buffer_.get();
  const int result = inflate(&zcontext_, Z_NO_FLUSH);
  if (zcontext_.total_in > 0) member_started_ = true;
  return result;
}

bool GzipInputStream::Next(const void** data, int* size) {
  if (!Healthy(zerror_)) return false;
  if (output_position_ < zcontext_.next_out) {
    *data = output_position_;
    *size = static_cast<int>(zcontext_.next_out - output_position_);
    output_position_ = zcontext_.next_out;
    return true;
  }
  // Must come before the reset below: after empty input the inflater was never initialised, and
  // inflateReset would turn a normal end into an error.
  if (sub_stream_ended_) return false;
  if (zerror_ == Z_STREAM_END) {
    // A member has ended and all of it was handed out; another one may follow.
    byte_count_ += static_cast<int64_t>(zcontext_.total_out);
    // The reset zeroes total_out, which is why the finished member's count is added to byte_count_
    // first; unread input stays in place for the next member.
    zerror_ = inflateReset(&zcontext_);
    member_started_ = false;
    if (zerror_ != Z_OK) return false;
  }
  zerror_ = Inflate();
  if (!Healthy(zerror_) || sub_stream_ended_) return false;
  *data = output_position_;
  *size = static_cast<int>(zcontext_.next_out - output_position_);
  output_position_ = zcontext_.next_out;
  return true;
}

void GzipInputStream::BackUp(int count) {
  if (count < 0 || count > output_position_ - output_buffer_.get()) {
    zerror_ = Z_STREAM_ERROR;
    return;
  }
  output_position_ -= count;
}

bool GzipInputStream::Skip(int count) { return SkipByReading(this, count); }

// Finished members, plus the current one, less what is inflated but not handed out: 1000 bytes
// inflated and 10 given back make 0 + 1000 - 10 = 990.
int64_t GzipInputStream::ByteCount() const {
  return byte_count_ + static_cast<int64_t>(zcontext_.total_out) -
         (zcontext_.next_out - output_position_);
}

}  // namespace zud
