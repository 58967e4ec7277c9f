// LastSegmentByteSource: a ByteSource over a segmented deciphering source that keeps the plain
// bytes of the last segment it read. Feature records are read a string group at a time, and
// the groups of one query's candidates come in document order: a group that begins in the
// segment where the previous one ended is then served without deciphering that segment again.
//
// Reads are serialised with a Mutex, so one source may be read from several threads.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_LAST_SEGMENT_BYTE_SOURCE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_LAST_SEGMENT_BYTE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/byte_source.h"
#include "util/status.h"

namespace zud {

class LastSegmentByteSource : public ByteSource {
 public:
  // `inner` deciphers whole segments of `segment_size` (>= 1) plain bytes on every read.
  LastSegmentByteSource(std::unique_ptr<ByteSource> inner, int64_t segment_size);

  // The bytes `inner` holds there; its failures pass unchanged, and a range that is not inside
  // the source is left to `inner` to refuse.
  Status Read(int64_t offset, int64_t n, char* buf) override;
  int64_t Size() override { return inner_->Size(); }

 private:
  const std::unique_ptr<ByteSource> inner_;
  const int64_t segment_size_;
  Mutex mutex_;
  // Plain bytes [kept_begin_, kept_begin_ + kept_.size()): one whole segment (the last one of
  // the source may be shorter), or nothing.
  int64_t kept_begin_ ZUD_GUARDED_BY(mutex_) = 0;
  std::string kept_ ZUD_GUARDED_BY(mutex_);
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_LAST_SEGMENT_BYTE_SOURCE_H_
