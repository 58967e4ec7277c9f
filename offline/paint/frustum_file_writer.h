// FrustumFileWriter: the copying-output side of the chain that stores a frustum download. It
// takes the download's payload (varint32-length chunks: the OfflineTileFrustumHeader, then
// TileGroups in the stream's grouping) in pieces of any size, copies the header chunk to the
// file unchanged, re-cuts the tiles with a TileGroupBuilder (400 tiles, 262,144 bytes) and
// writes each outgoing group as a record through PaintRecordWriter, which ends the file with
// its metadata once the group with last_group has arrived.
//
// Memory follows the bytes that arrived: a chunk's length reserves nothing before its bytes
// are there. One thread at a time.
#ifndef ZUD_OFFLINE_PAINT_FRUSTUM_FILE_WRITER_H_
#define ZUD_OFFLINE_PAINT_FRUSTUM_FILE_WRITER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "offline/common/io/paint_record_writer.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/tile_group_builder.h"
#include "serialization/zero_copy_stream.h"
#include "serialization/zero_copy_stream_impl.h"
#include "util/status.h"

namespace zud {

class FrustumFileWriter : public CopyingOutputStream, public PaintRecordSink {
 public:
  // The reading side refuses a stored group of more tiles.
  static constexpr int32_t kMaxGroupTiles = PaintIndexTable::kMaxStoredGroupTiles;
  static constexpr int64_t kMaxGroupBytes = 262144;

  // Writes to `file`, which must outlive the writer.
  explicit FrustumFileWriter(ZeroCopyOutputStream* file);
  FrustumFileWriter(const FrustumFileWriter&) = delete;
  FrustumFileWriter& operator=(const FrustumFileWriter&) = delete;

  // False once anything was refused: a chunk after the last group, a header that does not
  // parse or lacks frustum_id, a grouping PaintIndexTable::BuildStream refuses (groups of more
  // than 400 tiles among its refusals), a builder failure, or an output error. status() tells
  // which.
  bool Write(const void* buffer, int size) override;

  // The group with last_group has been written, and the file ends with its metadata.
  bool finished() const { return finished_; }
  // The coded output stream of the file failed.
  bool output_failed() { return records_.failed() || records_.output()->HadError(); }
  // The first failure; OK while none.
  const Status& status() const { return status_; }
  const lumo_zud_offline::paint::OfflineTileFrustumMetadata& metadata() const {
    return records_.index();
  }
  // The builder's group sizes, stored in the metadata when the file is finished.
  std::vector<int32_t> GroupSizes() const override;

 private:
  Status StartFrustum(const char* chunk, size_t body, uint32_t length);
  Status WriteGroupRecord(const std::string& bytes, int32_t number, bool last);

  std::string pending_;
  bool header_seen_ = false;
  bool finished_ = false;
  Status status_;
  std::unique_ptr<TileGroupBuilder> builder_;
  PaintRecordWriter records_;
  std::optional<PaintIndexTable> index_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_FRUSTUM_FILE_WRITER_H_
