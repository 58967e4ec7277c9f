// ChunkedInputStream: a ZeroCopyInputStream over a producer that makes its output one chunk at
// a time (the string-source converters); and RecordRangeSpan, the byte range of a run of
// consecutive records.
//
// A failure to produce a chunk, or a BackUp that breaks its contract, leaves the stream failed
// for good: Next answers false and failed() tells that apart from the end. One thread at a time.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_CHUNKED_INPUT_STREAM_H_
#define ZUD_OFFLINE_SEARCH_INDEX_CHUNKED_INPUT_STREAM_H_

#include <cstdint>
#include <string>
#include <utility>

#include "serialization/zero_copy_stream.h"
#include "util/status.h"

namespace zud {

class ChunkedInputStream : public ZeroCopyInputStream {
 public:
  ChunkedInputStream() = default;
  ChunkedInputStream(const ChunkedInputStream&) = delete;
  ChunkedInputStream& operator=(const ChunkedInputStream&) = delete;
  ~ChunkedInputStream() override = default;

  // Hands out the bytes backed up last, else the next chunk (possibly empty). False at the end
  // or once failed.
  bool Next(const void** data, int* size) override;
  // Once after each Next, for 0 <= count <= the bytes that Next handed out; otherwise the
  // stream fails.
  void BackUp(int count) override;
  // Consumes chunks until `count` bytes are passed, then backs up the excess; Skip(0) still
  // takes one chunk and gives it back. A negative count fails.
  bool Skip(int count) override;
  // Bytes handed out and not backed up.
  int64_t ByteCount() const override { return byte_count_ - backed_up_; }

  bool failed() const { return failed_; }

 protected:
  // False once the producer has made its last chunk.
  virtual bool HasMore() = 0;
  // Appends the next piece of output to the emptied `chunk`; an error ends the stream.
  virtual Status ReadChunk(std::string* chunk) = 0;

 private:
  bool failed_ = false;
  std::string chunk_;
  int64_t byte_count_ = 0;
  int32_t backed_up_ = 0;
  int32_t last_size_ = 0;  // bytes handed out by the last Next
};

// The range of records [first, last) of `table` (a random-access container of records whose
// `start` and `end` members are 32-bit byte offsets relative to `base`): (base + start of
// `first`, end of last - 1 minus start of `first`); (0, 0) when first == last. The caller keeps
// first <= last <= table size.
template <typename Table>
std::pair<int64_t, int64_t> RecordRangeSpan(const Table& table, int64_t base, size_t first,
                                            size_t last) {
  if (first >= last) return {0, 0};
  const int64_t start = static_cast<int64_t>(table[first].start);
  return {base + start, static_cast<int64_t>(table[last - 1].end) - start};
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_CHUNKED_INPUT_STREAM_H_
