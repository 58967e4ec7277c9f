/*
 * Implements the chunk-lending streams on one bookkeeping idea: Next counts the whole chunk as
 * consumed or written at once, and BackUp takes the unused tail off that count. Array and string
 * streams lend the target memory itself, while the two adaptors lend a heap buffer that is filled
 * by Read or drained by Write. A failed Read or Write sets an adaptor's failed_ flag, after which
 * Next returns false without touching the source or sink. On the output side the unused tail has
 * to be backed up before a flush or destruction, or those bytes reach the sink too.
 */
#include "serialization/zero_copy_stream_impl.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zud {
namespace {

constexpr int kDefaultBlockSize = 8192;
constexpr int kSkipScratchSize = 4096;
// The largest length a string sink may double from: twice it still fits in an int.
constexpr size_t kMaxStringGrowFrom = INT_MAX / 2;

}  // namespace

ArrayInputStream::ArrayInputStream(const void* data, int size, int block_size)
    : data_(static_cast<const uint8_t*>(data)),
      size_(std::max(size, 0)),
      block_size_(block_size > 0 ? block_size : std::max(size, 1)) {}

bool ArrayInputStream::Next(const void** data, int* size) {
  if (position_ < size_) {
    last_returned_size_ = std::min(block_size_, size_ - position_);
    *data = data_ + position_;
    *size = last_returned_size_;
    position_ += last_returned_size_;
    return true;
  }
  // Zeroing the size makes a BackUp after a failed Next hit the check instead of rewinding into
  // the previous chunk.
  last_returned_size_ = 0;
  return false;
}

void ArrayInputStream::BackUp(int count) {
  ZUD_RUNTIME_CHECK_GT(last_returned_size_, 0)
      << "BackUp() can only be called after a successful Next().";
  ZUD_RUNTIME_CHECK_LE(count, last_returned_size_);
  ZUD_RUNTIME_CHECK_GE(count, 0);
  position_ -= count;
  last_returned_size_ = 0;
}

bool ArrayInputStream::Skip(int count) {
  ZUD_RUNTIME_CHECK_GE(count, 0);
  last_returned_size_ = 0;
  // Compares with what is left rather than testing position_ + count, which could overflow an int
  // for a large count.
  if (count > size_ - position_) {
    position_ = size_;
    return false;
  }
  position_ += count;
  return true;
}

ArrayOutputStream::ArrayOutputStream(void* data, int size, int block_size)
    : data_(static_cast<uint8_t*>(data)),
      size_(std::max(size, 0)),
      block_size_(block_size > 0 ? block_size : std::max(size, 1)) {}

bool ArrayOutputStream::Next(void** data, int* size) {
  if (position_ < size_) {
    last_returned_size_ = std::min(block_size_, size_ - position_);
    *data = data_ + position_;
    *size = last_returned_size_;
    position_ += last_returned_size_;
    return true;
  }
  last_returned_size_ = 0;
  return false;
}

void ArrayOutputStream::BackUp(int count) {
  ZUD_RUNTIME_CHECK_GT(last_returned_size_, 0)
      << "BackUp() can only be called after a successful Next().";
  ZUD_RUNTIME_CHECK_LE(count, last_returned_size_);
  ZUD_RUNTIME_CHECK_GE(count, 0);
  // A 10-byte chunk backed up by 3 leaves position_ at 7, so the following Next lends the last 3
  // bytes again.
  position_ -= count;
  last_returned_size_ = 0;
}

bool StringOutputStream::Next(void** data, int* size) {
  ZUD_RUNTIME_CHECK(target_ != NULL);
  size_t old_size = target_->size();
  size_t new_size;
  if (old_size < target_->capacity()) {
    // Spare capacity first: no allocation.
    new_size = target_->capacity();
  } else {
    // Reached only when the string is full. Doubling 1073741823 gives 2147483646, which fits in an
    // int; one byte more would not, so the string is left untouched.
    if (old_size > kMaxStringGrowFrom) {
      ZUD_RUNTIME_RECORD(ERROR) << "Cannot allocate buffer larger than kint32max for "
                                << "StringOutputStream.";
      return false;
    }
    // The floor matters for short strings: a full string of 5 bytes grows to 16, one of 20 grows
    // to 40.
    new_size = std::max<size_t>(old_size * 2, 16);
  }
  // A chunk's size is an int: never hand out more than that at once.
  new_size = std::min<size_t>(new_size, old_size + INT_MAX);
  // From here on the lent bytes are part of the string, zero-filled until the caller writes them.
  // Growing may reallocate, which invalidates pointers to earlier chunks.
  target_->resize(new_size);
  *data = &(*target_)[old_size];
  *size = static_cast<int>(new_size - old_size);
  return true;
}

void StringOutputStream::BackUp(int count) {
  ZUD_RUNTIME_CHECK_GE(count, 0);
  ZUD_RUNTIME_CHECK(target_ != NULL);
  ZUD_RUNTIME_CHECK_TEXT_AT(__FILE__, __LINE__, static_cast<size_t>(count) <= target_->size(),
                            "(count) <= (target_->size())");
  target_->resize(target_->size() - count);
}

int64_t StringOutputStream::ByteCount() const {
  ZUD_RUNTIME_CHECK(target_ != NULL);
  return static_cast<int64_t>(target_->size());
}

LazyStringOutputStream::LazyStringOutputStream(ResultCallback<std::string*>* callback)
    : StringOutputStream(nullptr), callback_(callback) {
  ZUD_RUNTIME_CHECK(callback != NULL) << "'callback' must not be NULL";
}

LazyStringOutputStream::~LazyStringOutputStream() = default;

bool LazyStringOutputStream::Next(void** data, int* size) {
  // The flag, not a null test on target_, limits Run to one call: a null result is not asked for
  // again but fails the check in the base Next.
  if (!string_is_set_) {
    target_ = callback_->Run();
    string_is_set_ = true;
  }
  return StringOutputStream::Next(data, size);
}

int64_t LazyStringOutputStream::ByteCount() const {
  // Before the first Next target_ is null and the base version would fail its check, so the answer
  // is given here.
  return string_is_set_ ? StringOutputStream::ByteCount() : 0;
}

// A result below `count` means either end or error; the caller cannot tell which, but bytes
// consumed before it are included.
int CopyingInputStream::Skip(int count) {
  char scratch[kSkipScratchSize];
  int skipped = 0;
  while (skipped < count) {
    int bytes = Read(scratch, std::min(count - skipped, kSkipScratchSize));
    if (bytes <= 0) break;
    skipped += bytes;
  }
  return skipped;
}

CopyingInputStreamAdaptor::CopyingInputStreamAdaptor(CopyingInputStream* copying_stream,
                                                     int block_size)
    : copying_stream_(copying_stream),
      buffer_size_(block_size > 0 ? block_size : kDefaultBlockSize) {}

CopyingInputStreamAdaptor::~CopyingInputStreamAdaptor() {
  if (owns_copying_stream_) delete copying_stream_;
}

bool CopyingInputStreamAdaptor::Next(const void** data, int* size) {
  if (failed_) return false;
  if (buffer_ == nullptr) buffer_.reset(new uint8_t[buffer_size_]);
  // Backed-up bytes are the end of the filled part and are served without a read: 8192 used and
  // 100 backed up start at offset 8092.
  if (backup_bytes_ > 0) {
    *data = buffer_.get() + buffer_used_ - backup_bytes_;
    *size = backup_bytes_;
    backup_bytes_ = 0;
    return true;
  }
  buffer_used_ = copying_stream_->Read(buffer_.get(), buffer_size_);
  if (buffer_used_ <= 0) {
    // Only a negative result is remembered. After a 0 a later Next asks the source again.
    if (buffer_used_ < 0) failed_ = true;
    // With the buffer gone, a BackUp after this failed Next fails its check.
    FreeBuffer();
    return false;
  }
  // A source reporting more than it was asked for would have overrun the buffer already;
  // never hand out bytes beyond it.
  buffer_used_ = std::min(buffer_used_, buffer_size_);
  position_ += buffer_used_;
  *data = buffer_.get();
  *size = buffer_used_;
  return true;
}

void CopyingInputStreamAdaptor::BackUp(int count) {
  ZUD_RUNTIME_CHECK(backup_bytes_ == 0 && buffer_.get() != NULL)
      << " BackUp() can only be called after Next().";
  ZUD_RUNTIME_CHECK_LE(count, buffer_used_)
      << " Can't back up over more bytes than were returned by the last call to Next().";
  ZUD_RUNTIME_CHECK_GE(count, 0) << " Parameter to BackUp() can't be negative.";
  backup_bytes_ = count;
}

bool CopyingInputStreamAdaptor::Skip(int count) {
  ZUD_RUNTIME_CHECK_GE(count, 0);
  if (failed_) return false;
  // The offset in Next is measured from the end of the data, so lowering the count is enough: with
  // 100 held, Skip(50) leaves the last 50.
  if (backup_bytes_ >= count) {
    backup_bytes_ -= count;
    return true;
  }
  // The held bytes are already in position_, so they are dropped first and the source skips only
  // the remainder.
  count -= backup_bytes_;
  backup_bytes_ = 0;
  int skipped = copying_stream_->Skip(count);
  if (skipped > 0) position_ += skipped;
  return skipped == count;
}

void CopyingInputStreamAdaptor::FreeBuffer() {
  ZUD_RUNTIME_CHECK_EQ(backup_bytes_, 0);
  buffer_used_ = 0;
  buffer_.reset();
}

CopyingOutputStreamAdaptor::CopyingOutputStreamAdaptor(CopyingOutputStream* copying_stream,
                                                       int block_size)
    : copying_stream_(copying_stream),
      buffer_size_(block_size > 0 ? block_size : kDefaultBlockSize) {}

CopyingOutputStreamAdaptor::~CopyingOutputStreamAdaptor() {
  WriteBuffer();
  if (owns_copying_stream_) delete copying_stream_;
}

bool CopyingOutputStreamAdaptor::WriteBuffer() {
  if (failed_) return false;
  if (buffer_used_ == 0) return true;
  if (copying_stream_->Write(buffer_.get(), buffer_used_)) {
    // ByteCount is position_ + buffer_used_, so moving the bytes from one to the other leaves it
    // unchanged.
    position_ += buffer_used_;
    buffer_used_ = 0;
    return true;
  }
  failed_ = true;
  FreeBuffer();
  return false;
}

bool CopyingOutputStreamAdaptor::Next(void** data, int* size) {
  if (buffer_used_ == buffer_size_) {
    if (!WriteBuffer()) return false;
  }
  // Catches an earlier failure: that one emptied the buffer, so the full-buffer branch above is
  // not entered.
  if (failed_) return false;
  if (buffer_ == nullptr) buffer_.reset(new uint8_t[buffer_size_]);
  *data = buffer_.get() + buffer_used_;
  *size = buffer_size_ - buffer_used_;
  // The buffer is marked full at once. BackUp relies on this to recognize an outstanding chunk,
  // and after it the next chunk continues in the same buffer.
  buffer_used_ = buffer_size_;
  return true;
}

void CopyingOutputStreamAdaptor::BackUp(int count) {
  ZUD_RUNTIME_CHECK_GE(count, 0);
  ZUD_RUNTIME_CHECK_EQ(buffer_used_, buffer_size_)
      << " BackUp() can only be called after Next().";
  ZUD_RUNTIME_CHECK_LE(count, buffer_used_)
      << " Can't back up over more bytes than were returned by the last call to Next().";
  buffer_used_ -= count;
}

void CopyingOutputStreamAdaptor::FreeBuffer() {
  buffer_used_ = 0;
  buffer_.reset();
}

}  // namespace zud
