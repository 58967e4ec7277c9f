// The converters between the two layouts of a string source file, each a ChunkedInputStream
// that reads one layout from a source stream and yields the other, one group per chunk:
//
//   StringSourceGrouper          ungrouped -> grouped (plain, transcoded or partitioned groups)
//   StringSourceUngrouper        grouped -> ungrouped (plain and transcoded groups)
//   PlainStringSourceUngrouper   grouped -> ungrouped for plain groups, read through a
//                                decrypting stream
//
// Ungrouping a grouped file gives back the ungrouped file byte for byte: the grouped file keeps
// the ungrouped header and descriptor verbatim. The layouts are drawn in
// doc/formats/search_string_sources.md. Every failure is Status(kCodeFailure, 0) unless a coder
// returns its own; through ChunkedInputStream it ends the stream with failed() set. One thread at
// a time; the source stream must outlive the converter.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_STRING_SOURCE_CONVERTERS_H_
#define ZUD_OFFLINE_SEARCH_INDEX_STRING_SOURCE_CONVERTERS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/common/io/transforming_input_stream.h"
#include "offline/search/index/chunked_input_stream.h"
#include "offline/search/index/string_coder.h"
#include "serialization/coded_input_stream.h"
#include "util/statusor.h"

namespace zud {

class StringSourceGrouper : public ChunkedInputStream {
 public:
  static constexpr int64_t kPartitionBytes = 2048;

  // Groups `source` (not owned) with `compression` (BLOCK_COMPRESSED or ZLIB; any other value
  // is refused here, since no group could be written with it).
  static StatusOr<std::unique_ptr<StringSourceGrouper>> Create(ZeroCopyInputStream* source,
                                                               uint32_t compression);
  ~StringSourceGrouper() override;

 protected:
  bool HasMore() override { return !finished_; }
  Status ReadChunk(std::string* chunk) override;

 private:
  StringSourceGrouper(ZeroCopyInputStream* source, uint32_t compression);

  Status ReadHeader(std::string* out);
  Status ReadGroup(std::string* out);
  Status ReadDescriptor(std::string* out);
  // Sets *has to false at the end marker; the string goes to *value.
  Status ReadString(bool* has, std::string* value);

  ZeroCopyInputStream* const source_;
  std::unique_ptr<CodedInputStream> coded_;
  const uint32_t compression_;
  int64_t group_size_ = 4096;
  bool header_done_ = false;
  bool strings_done_ = false;
  bool trailer_done_ = false;
  bool finished_ = false;
  uint32_t consumed_ = 0;
  std::vector<uint32_t> end_ordinals_;
  std::vector<uint32_t> group_offsets_;
  std::unique_ptr<StringEncoder> encoder_;
  bool partitioned_ = false;
};

class StringSourceUngrouper : public ChunkedInputStream {
 public:
  // Reads `source` (not owned).
  explicit StringSourceUngrouper(ZeroCopyInputStream* source);
  ~StringSourceUngrouper() override;

 protected:
  bool HasMore() override { return !finished_; }
  Status ReadChunk(std::string* chunk) override;

 private:
  ZeroCopyInputStream* const source_;
  std::unique_ptr<CodedInputStream> coded_;
  uint32_t compression_ = 0;
  bool header_done_ = false;
  bool body_done_ = false;
  bool finished_ = false;
  uint32_t group_count_ = 0;
  std::unique_ptr<StringDecoder> decoder_;
  bool partitioned_ = false;
};

// Every byte of the stored file (header, groups, trailer and descriptor) is read through the
// decrypting stream, which must end without failure.
class PlainStringSourceUngrouper : public ChunkedInputStream {
 public:
  // Owns `inner`, whose own source must outlive the converter.
  explicit PlainStringSourceUngrouper(std::unique_ptr<TransformingInputStream> inner);
  ~PlainStringSourceUngrouper() override;

 protected:
  bool HasMore() override { return !finished_; }
  Status ReadChunk(std::string* chunk) override;

 private:
  std::unique_ptr<TransformingInputStream> inner_;
  std::unique_ptr<CodedInputStream> coded_;
  uint32_t compression_ = 0;
  bool header_done_ = false;
  bool body_done_ = false;
  bool finished_ = false;
  uint32_t group_count_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_STRING_SOURCE_CONVERTERS_H_
