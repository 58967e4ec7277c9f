// FrustumDeltaBaseStream: re-creates the download payload of a stored frustum, the base that a
// frustum delta applies to: the stored header chunk, then the frustum's tiles in the uniform
// grouping of the stored tiles_per_group, each group a varint32-length TileGroup chunk (groups
// whose tiles are all empty left out, as TileGroupBuilder leaves them out).
//
// The stored file is read from its start through a ByteSource (plain or decrypting), at most
// 2^31 - 1 bytes. A chunk or record length past the rest of the file and an inflated length
// above what the record's bytes can inflate to end the stream before anything is allocated.
// Any failure ends the stream (Read answers -1), which the resource reader reports. One thread
// at a time.
#ifndef ZUD_OFFLINE_PAINT_FRUSTUM_DELTA_BASE_STREAM_H_
#define ZUD_OFFLINE_PAINT_FRUSTUM_DELTA_BASE_STREAM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "offline/common/io/byte_source.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/tile_group_builder.h"
#include "proto/paint/paint_protos.pb.h"
#include "serialization/zero_copy_stream_impl.h"
#include "util/statusor.h"

namespace zud {

class FrustumDeltaBaseStream : public CopyingInputStream {
 public:
  static constexpr int64_t kTotalBytesLimit = (int64_t{1} << 31) - 1;
  static constexpr int kSkipPiece = 4096;

  // Over the stored file `file`, whose trailer is `metadata`. Status(kCodeFailure, 1020) when
  // the metadata's grouping is refused, by PaintIndexTable::Build or, for the re-created
  // stream's tiles_per_group, by PaintIndexTable::BuildStream. Memory then stays within a
  // group of at most 400 tiles, whatever the frustum declares, and runs of empty groups cost
  // no work per tile.
  static StatusOr<std::unique_ptr<FrustumDeltaBaseStream>> Create(
      std::unique_ptr<ByteSource> file,
      const lumo_zud_offline::paint::OfflineTileFrustumMetadata& metadata);

  FrustumDeltaBaseStream(const FrustumDeltaBaseStream&) = delete;
  FrustumDeltaBaseStream& operator=(const FrustumDeltaBaseStream&) = delete;

  // Bytes given (at most `size`), 0 at the end, -1 on failure or for a null buffer.
  int Read(void* buffer, int size) override;
  // Reads into a scratch buffer in pieces of at most 4,096 bytes.
  int Skip(int count) override;

 private:
  FrustumDeltaBaseStream(std::unique_ptr<ByteSource> file, PaintIndexTable index,
                         int32_t tiles_per_group);
  bool Produce();
  bool ReadVarint32(uint32_t* value);
  bool ReadBytes(uint32_t n, std::string* out);

  std::unique_ptr<ByteSource> file_;
  int64_t file_size_;
  int64_t position_ = 0;
  PaintIndexTable index_;
  std::unique_ptr<TileGroupBuilder> builder_;
  std::string output_;
  size_t read_position_ = 0;
  bool header_done_ = false;
  bool end_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_FRUSTUM_DELTA_BASE_STREAM_H_
