/*
 * Builds a record file in one forward pass. Each append compresses the data in memory, works out
 * where the record will end, extends the index, and only then writes; the finishing append adds
 * the index and the trailer. A refusal before writing leaves the writer usable, whereas a write
 * error sets failed_, which blocks every later append.
 */
#include "offline/common/io/paint_record_writer.h"

#include <cstdint>
#include <limits>
#include <string>

#include "offline/common/io/detail_codes.h"
#include "offline/common/io/zlib_util.h"

namespace zud {
namespace {

constexpr int64_t kMaxFileBytes = std::numeric_limits<int32_t>::max();
constexpr int kTrailerBytes = 4;

Status Refused() { return Status(kCodeFailure, kPaintRecordRefused); }

}  // namespace

PaintRecordWriter::PaintRecordWriter(ZeroCopyOutputStream* file, const PaintRecordSink* sink,
                                     DeflateFunction deflate)
    : output_(file), sink_(sink), deflate_(deflate != nullptr ? deflate : &DeflateBuffer) {}

// Truncating is enough because an append only adds entries at the end of both lists.
void PaintRecordWriter::RestoreIndex(int offsets, int sizes) {
  index_.mutable_group_offsets()->Truncate(offsets);
  index_.mutable_group_sizes()->Truncate(sizes);
}

Status PaintRecordWriter::AppendPaintRecord(const std::string& data, int32_t index, bool finish) {
  if (finished_ || failed_) return Refused();
  const int offsets = index_.group_offsets_size();
  const int sizes = index_.group_sizes_size();
  if (index < offsets || index >= kMaxRecords) return Refused();
  if (data.size() > std::numeric_limits<uint32_t>::max()) return Refused();

  // The record is compressed and every size checked before anything reaches the file, so a
  // refused record leaves no bytes behind.
  std::string compressed;
  // The false asks for no size prefix, as both sizes are written as varints below.
  if (!deflate_(reinterpret_cast<const uint8_t*>(data.data()), data.size(), false, &compressed)) {
    return Refused();
  }
  const uint32_t compressed_size = static_cast<uint32_t>(compressed.size());
  const uint32_t data_size = static_cast<uint32_t>(data.size());
  const int64_t start = output_.ByteCount();
  const int64_t end = start + CodedOutputStream::VarintSize32(compressed_size) +
                      CodedOutputStream::VarintSize32(data_size) +
                      static_cast<int64_t>(compressed.size());
  if (end > kMaxFileBytes) return Refused();

  // With one offset recorded, record 3 starting at byte 50 adds 50 three times: records 1 and 2
  // become empty ranges.
  for (int i = offsets; i <= index; ++i) index_.add_group_offsets(static_cast<int32_t>(start));
  int64_t index_size = 0;
  if (finish) {
    // Added before the index is measured, since this entry counts towards its size.
    index_.add_group_offsets(static_cast<int32_t>(end));
    if (sink_ != nullptr) {
      for (int32_t size : sink_->GroupSizes()) index_.add_group_sizes(size);
    }
    const size_t size = index_.ByteSizeLong();
    if (size > static_cast<size_t>(kMaxFileBytes - end - kTrailerBytes)) {
      RestoreIndex(offsets, sizes);
      return Refused();
    }
    index_size = static_cast<int64_t>(size);
  }

  output_.WriteVarint32(compressed_size);
  output_.WriteVarint32(data_size);
  output_.WriteString(compressed);
  // One check covers the three writes above.
  if (output_.HadError()) {
    failed_ = true;
    RestoreIndex(offsets, sizes);
    return Refused();
  }
  if (!finish) return Status();

  // The trailer follows only an index that was written whole.
  if (!index_.SerializePartialToCodedStream(&output_)) {
    failed_ = true;
    return Refused();
  }
  output_.WriteLittleEndian32(static_cast<uint32_t>(index_size));
  if (output_.HadError()) {
    failed_ = true;
    return Refused();
  }
  // Set last, so every earlier return leaves the file unfinished.
  finished_ = true;
  return Status();
}

}  // namespace zud
