/*
 * Builds frustum files in memory: a spec is expanded into serialized groups through
 * PaintIndexTable, and PaintRecordWriter then lays them out behind a header chunk. SealFrustumFile
 * passes such bytes through the encrypting writer and returns them with the key material needed to
 * open them. StringByteSource serves a string through the reading interface.
 */
#include "offline/paint/testing/frustum_test_files.h"

#include <memory>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encrypting_writer.h"
#include "offline/common/io/paint_record_writer.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/paint_tile_store.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {

namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflineTileFrustumHeader;
using ::lumo_zud_offline::paint::TileFrustumId;
using ::lumo_zud_offline::paint::TileGroup;

// Answers the record writer with a fixed list of group sizes, decided before any record is
// written.
class SizesSink : public PaintRecordSink {
 public:
  explicit SizesSink(std::vector<int32_t> sizes) : sizes_(std::move(sizes)) {}
  std::vector<int32_t> GroupSizes() const override { return sizes_; }

 private:
  std::vector<int32_t> sizes_;
};

// Appends to a string it does not own, which must outlive the sink.
class StringSink : public SinkWriter {
 public:
  explicit StringSink(std::string* out) : out_(out) {}
  Status Write(const char* data, size_t n) override {
    out_->append(data, n);
    return Status();
  }
  Status Finish() override { return Status(); }

 private:
  std::string* out_;
};

}  // namespace

TileFrustumId MakeFrustumId(int32_t zoom, int32_t x, int32_t y,
                            const std::vector<int32_t>& levels) {
  TileFrustumId id;
  id.mutable_root_tile()->set_zoom(zoom);
  id.mutable_root_tile()->set_x(x);
  id.mutable_root_tile()->set_y(y);
  // Levels keep the given order; they are neither sorted nor deduplicated.
  for (int32_t level : levels) id.add_zoom_levels(level);
  return id;
}

TileCoordinateProto MakeTile(int32_t zoom, int32_t x, int32_t y) {
  TileCoordinateProto tile;
  tile.set_zoom(zoom);
  tile.set_x(x);
  tile.set_y(y);
  return tile;
}

std::string TileName(const TileCoordinateProto& tile) {
  return std::to_string(tile.zoom()) + "/" + std::to_string(tile.x()) + "/" +
         std::to_string(tile.y());
}

std::string BuildFrustumFile(const FrustumFileSpec& spec) {
  StatusOr<PaintIndexTable> table = PaintIndexTable::BuildUniform(spec.id, spec.tiles_per_group);
  // An empty string is the only sign of failure, here for an id or group size that gives no table
  // and below for a record that cannot be appended.
  if (!table.ok()) return "";
  std::vector<int32_t> sizes;
  // Covers the groups without a record too, so that the position in sizes stays the group number.
  for (int g = 0; spec.group_sizes && g < table.value().group_count(); ++g) {
    sizes.push_back(table.value().BlockItemCount(g));
  }
  std::vector<int> written(spec.written_groups.begin(), spec.written_groups.end());
  // Runs only when written_groups is empty; otherwise that set alone decides and omitted_groups is
  // ignored.
  for (int g = 0; spec.written_groups.empty() && g < table.value().group_count(); ++g) {
    if (spec.omitted_groups.count(g) == 0) written.push_back(g);
  }
  // Changes only the stored number; the tiles are still grouped by spec.tiles_per_group, so the
  // two can be made to disagree.
  const int32_t stored_tiles_per_group =
      spec.stored_tiles_per_group != 0 ? spec.stored_tiles_per_group : spec.tiles_per_group;
  std::vector<std::pair<int, std::string>> records;
  int previous = -1;
  for (int g : written) {
    TileGroup group;
    for (int32_t j = 0; j < table.value().BlockItemCount(g); ++j) {
      TileCoordinateProto tile;
      table.value().GetItem(g, j, &tile);
      group.add_tiles(spec.tile_bytes ? spec.tile_bytes(tile) : TileName(tile));
    }
    // With groups 0, 2 and 3 written, only 2 gets an index, since 0 and 3 each follow the expected
    // number.
    if (spec.marked && g != previous + 1) group.set_group_index(g);
    if (spec.marked && g == written.back()) group.set_last_group(true);
    previous = g;
    records.emplace_back(g, group.SerializeAsString());
  }
  OfflineTileFrustumHeader header;
  *header.mutable_frustum_id() = spec.id;
  header.set_tiles_per_group(stored_tiles_per_group);
  const std::string header_bytes = header.SerializeAsString();

  std::string file;
  {
    // The scope destroys the writer before the sink and stream it points to, and all three before
    // file is returned.
    StringOutputStream stream(&file);
    SizesSink sink(spec.group_sizes ? sizes : std::vector<int32_t>());
    PaintRecordWriter writer(&stream, &sink);
    writer.output()->WriteVarint32(static_cast<uint32_t>(header_bytes.size()));
    writer.output()->WriteString(header_bytes);
    writer.mutable_index()->set_tiles_per_group(stored_tiles_per_group);
    *writer.mutable_index()->mutable_frustum_id() = spec.id;
    for (size_t r = 0; r < records.size(); ++r) {
      // Passes the group number, not the position r, so omitted groups leave gaps in the
      // numbering. The last argument is true for the final record only.
      if (!writer.AppendPaintRecord(records[r].second, records[r].first,
                                    r + 1 == records.size())
               .ok()) {
        return "";
      }
    }
  }
  return file;
}

std::string BuildFrustumFile(const TileFrustumId& id, int32_t tiles_per_group) {
  FrustumFileSpec spec;
  spec.id = id;
  spec.tiles_per_group = tiles_per_group;
  return BuildFrustumFile(spec);
}

Status StringByteSource::Read(int64_t offset, int64_t n, char* buf) {
  // Comparing n with the bytes left avoids the overflow that offset + n could have. For 10 bytes,
  // offset 8 with n 3 fails because only 2 remain, while offset 10 with n 0 succeeds. A read is
  // never cut short: it copies all n bytes or fails.
  if (offset < 0 || n < 0 || offset > Size() || n > Size() - offset) {
    return Status(kCodeFailure, 0);
  }
  bytes_.copy(buf, static_cast<size_t>(n), static_cast<size_t>(offset));
  return Status();
}

StatusOr<SealedFrustumFile> SealFrustumFile(const std::string& plain,
                                            SystemCalls::Holder* holder) {
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ResourceEncryptor> encryptor,
                       CreateSegmentedEncryptor(std::string(8, '\x5a'),
                                                PaintTileStore::kSegmentSize, holder));
  SealedFrustumFile sealed;
  // Must be read before the next line moves the encryptor away.
  sealed.key_material = FrustumKeyMaterial(encryptor->params().key, encryptor->params().nonce);
  EncryptingWriter writer(std::move(encryptor), std::make_unique<StringSink>(&sealed.bytes));
  ZUD_RETURN_IF_ERROR(writer.Write(plain.data(), plain.size()));
  // Has to come before the return, which hands over sealed and its bytes while the sink still
  // points at the local string.
  ZUD_RETURN_IF_ERROR(writer.Finish());
  return sealed;
}

}  // namespace zud
