/*
 * Serves reads from one kept segment where it can and fetches the rest from the inner source in
 * whole segments. Read copies the kept overlap first, then widens what remains to segment
 * boundaries, and finally keeps the last segment fetched. The kept bytes and their position change
 * together under the mutex.
 */
#include "offline/search/index/last_segment_byte_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zud {

// The lower bound of 1 keeps the divisions in Read from dividing by zero.
LastSegmentByteSource::LastSegmentByteSource(std::unique_ptr<ByteSource> inner,
                                             int64_t segment_size)
    : inner_(std::move(inner)), segment_size_(std::max<int64_t>(segment_size, 1)) {}

Status LastSegmentByteSource::Read(int64_t offset, int64_t n, char* buf) {
  const int64_t size = inner_->Size();
  if (offset < 0 || n <= 0 || buf == nullptr || size < 0 || offset > size ||
      n > size - offset) {
    return inner_->Read(offset, n, buf);
  }
  const int64_t end = offset + n;
  MutexLock lock(&mutex_);
  const int64_t kept_end = kept_begin_ + static_cast<int64_t>(kept_.size());
  int64_t from = offset;
  if (!kept_.empty() && kept_begin_ <= offset && offset < kept_end) {
    const int64_t to = std::min(end, kept_end);
    std::memcpy(buf, kept_.data() + (offset - kept_begin_), static_cast<size_t>(to - offset));
    if (to == end) return Status();
    from = to;  // the end of the kept segment: a segment boundary
  }
  // The whole segments under [from, end): the inner source deciphers them all in any case.
  const int64_t s = segment_size_;
  // With s = 100, size 250 and a read of [120, 220), this fetches [100, 250) and keeps [200, 250).
  const int64_t first = from / s * s;
  const int64_t last_end = std::min(size, (end + s - 1) / s * s);
  std::string plain(static_cast<size_t>(last_end - first), '\0');
  ZUD_RETURN_IF_ERROR(inner_->Read(first, last_end - first, plain.data()));
  std::memcpy(buf + (from - offset), plain.data() + (from - first),
              static_cast<size_t>(end - from));
  // Subtracting 1 makes an end exactly on a boundary select the segment before it, not an empty
  // one.
  const int64_t last = std::max(first, (last_end - 1) / s * s);
  kept_.assign(plain, static_cast<size_t>(last - first), std::string::npos);
  kept_begin_ = last;
  return Status();
}

}  // namespace zud
