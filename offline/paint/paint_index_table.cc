#include "offline/paint/paint_index_table.h"

#include <algorithm>

#include "offline/paint/paint_detail_codes.h"
#include "util/geometry/s2cellid.h"

namespace zud {

namespace {

using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileFrustumId;

// 4^15 tiles is the largest block under kMaxTiles.
constexpr int32_t kMaxDepth = 15;

Status BadMetadata() { return Status(kCodeFailure, kPaintBadMetadata); }

}  // namespace

StatusOr<PaintIndexTable> PaintIndexTable::BuildBlocks(const TileFrustumId& id) {
  PaintIndexTable table;
  const int32_t root_zoom = id.root_tile().zoom();
  table.root_x_ = id.root_tile().x();
  table.root_y_ = id.root_tile().y();
  for (int32_t level : id.zoom_levels()) {
    if (level < root_zoom) break;
    const int64_t depth = int64_t{level} - root_zoom;
    if (depth > kMaxDepth) return BadMetadata();
    const int64_t count = TilesOfDepth(static_cast<int32_t>(depth));
    if (count > kMaxTiles - table.total_) return BadMetadata();
    table.blocks_.push_back({level, static_cast<int32_t>(depth), table.total_, 0});
    table.total_ += count;
  }
  return table;
}

StatusOr<PaintIndexTable> PaintIndexTable::BuildUniform(const TileFrustumId& id,
                                                        int32_t tiles_per_group) {
  if (tiles_per_group < 1) return BadMetadata();
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable table, BuildBlocks(id));
  table.tiles_per_group_ = tiles_per_group;
  int64_t groups = 0;
  for (Block& block : table.blocks_) {
    const int64_t tiles = TilesOfDepth(block.depth);
    block.first_group = groups;
    groups += (tiles + tiles_per_group - 1) / tiles_per_group;
  }
  table.group_count_ = static_cast<int>(groups);
  table.largest_group_ = table.LargestUniformGroup(tiles_per_group);
  return table;
}

StatusOr<PaintIndexTable> PaintIndexTable::BuildStream(const TileFrustumId& id,
                                                       int32_t tiles_per_group) {
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable table, BuildUniform(id, tiles_per_group));
  if (table.largest_group_ > kMaxStoredGroupTiles) return BadMetadata();
  return table;
}

int64_t PaintIndexTable::LargestUniformGroup(int32_t tiles_per_group) const {
  int64_t largest = 0;
  for (const Block& block : blocks_) {
    largest = std::max(largest, std::min<int64_t>(TilesOfDepth(block.depth), tiles_per_group));
  }
  return largest;
}

StatusOr<PaintIndexTable> PaintIndexTable::BuildListed(const OfflineTileFrustumMetadata& metadata) {
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable table, BuildBlocks(metadata.frustum_id()));
  int64_t sum = 0;
  table.group_starts_.push_back(0);
  for (int32_t size : metadata.group_sizes()) {
    if (size < 1) break;
    sum += size;
    // Sizes past the frustum would make the starts run beyond the total and out of order.
    if (sum > table.total_) return BadMetadata();
    table.group_starts_.push_back(sum);
    table.largest_group_ = std::max<int64_t>(table.largest_group_, size);
  }
  // The tiles after the listed groups form one more group.
  table.group_starts_.push_back(table.total_);
  table.largest_group_ = std::max(table.largest_group_, table.total_ - sum);
  table.group_count_ = static_cast<int>(table.group_starts_.size() - 1);
  return table;
}

StatusOr<PaintIndexTable> PaintIndexTable::Build(const OfflineTileFrustumMetadata& metadata) {
  const bool listed = metadata.group_sizes_size() > 0 && metadata.group_sizes(0) >= 1;
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable table,
                       listed ? BuildListed(metadata)
                              : BuildUniform(metadata.frustum_id(), metadata.tiles_per_group()));
  // A larger group is no group the store wrote, and reading it would list every one of its
  // tiles: a few bytes of metadata could declare millions.
  if (table.largest_group_ > kMaxStoredGroupTiles) return BadMetadata();
  // Nor does the store write a file whose payload re-creates in larger groups. Below 1 the
  // listed sizes still read; re-creating the payload refuses it (BuildStream).
  if (listed && table.LargestUniformGroup(metadata.tiles_per_group()) > kMaxStoredGroupTiles) {
    return BadMetadata();
  }
  return table;
}

int32_t PaintIndexTable::BlockStart(int k) const {
  return static_cast<int32_t>(k == block_count() ? total_ : blocks_[k].start);
}

int PaintIndexTable::FindBlock(int64_t ordinal) const {
  if (ordinal < 0 || ordinal >= total_) return -1;
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), ordinal,
                             [](int64_t value, const Block& b) { return value < b.start; });
  return static_cast<int>(it - blocks_.begin()) - 1;
}

int32_t PaintIndexTable::GroupStart(int g) const {
  if (!group_starts_.empty()) return static_cast<int32_t>(group_starts_[g]);
  if (g >= group_count_) return static_cast<int32_t>(total_);
  // The last block whose first group is at or before g.
  auto it = std::upper_bound(blocks_.begin(), blocks_.end(), int64_t{g},
                             [](int64_t value, const Block& b) { return value < b.first_group; });
  const Block& block = *(it - 1);
  return static_cast<int32_t>(block.start + (g - block.first_group) * tiles_per_group_);
}

int32_t PaintIndexTable::BlockItemCount(int g) const {
  if (g < 0 || g >= group_count_) return -1;
  return GroupStart(g + 1) - GroupStart(g);
}

int PaintIndexTable::FindGroup(int64_t ordinal) const {
  if (!group_starts_.empty()) {
    if (ordinal < 0 || ordinal >= group_starts_.back()) return -1;
    auto it = std::upper_bound(group_starts_.begin(), group_starts_.end(), ordinal);
    return static_cast<int>(it - group_starts_.begin()) - 1;
  }
  const int k = FindBlock(ordinal);
  if (k < 0) return -1;
  return static_cast<int>(blocks_[k].first_group + (ordinal - blocks_[k].start) / tiles_per_group_);
}

bool PaintIndexTable::Ordinal(int32_t zoom, int64_t x, int64_t y, int32_t* ordinal) const {
  for (const Block& block : blocks_) {
    if (block.level != zoom) continue;
    const int64_t side = int64_t{1} << block.depth;
    const int64_t dx = x - root_x_ * side;
    const int64_t dy = y - root_y_ * side;
    if (dx < 0 || dx >= side || dy < 0 || dy >= side) return false;
    const uint64_t leaf =
        S2CellId::FromFaceIJ(0, static_cast<int>(dx), static_cast<int>(dy)).id();
    // Face 0 has no face bits; the leaf's Hilbert position is the id without its final 1.
    *ordinal = static_cast<int32_t>(block.start + static_cast<int64_t>(leaf >> 1));
    return true;
  }
  return false;
}

bool PaintIndexTable::GetItem(int g, int32_t j, lumo_util::TileCoordinateProto* key) const {
  if (g < 0 || g >= group_count_ || j < 0) return false;
  const int64_t ordinal = int64_t{GroupStart(g)} + j;
  const int k = FindBlock(ordinal);
  if (k < 0) return false;
  const Block& block = blocks_[k];
  const int64_t offset = ordinal - block.start;
  if (offset >= TilesOfDepth(block.depth)) return false;
  int i = 0;
  int jj = 0;
  S2CellId(2 * static_cast<uint64_t>(offset) + 1).ToFaceIJOrientation(&i, &jj, nullptr);
  const int64_t side = int64_t{1} << block.depth;
  key->set_zoom(block.level);
  key->set_x(static_cast<int32_t>(i + root_x_ * side));
  key->set_y(static_cast<int32_t>(jj + root_y_ * side));
  return true;
}

}  // namespace zud
