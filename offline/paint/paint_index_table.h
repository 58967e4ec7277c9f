// PaintIndexTable: the tile numbering and the grouping of one stored frustum, built from the
// file's metadata.
//
// A frustum with root tile (z0, x0, y0) holds one level block per listed zoom level, in list
// order, up to the first level below z0. Block k of level z = z0 + d holds the 4^d tiles under
// the root; a tile's position inside its block is the Hilbert position of the leaf cell
// (i = x - x0 * 2^d, j = y - y0 * 2^d) on face 0 of the cell-id scheme, and its ordinal is the
// block's start plus that position. Groups cut the ordinals: from the metadata's group_sizes
// (running sums, read to the first value below 1, then the total), or else uniformly, every
// tiles_per_group tiles from the start of each block, never across a block end.
//
// Uniform groups are computed, not listed, so a small metadata cannot make a large table.
// Immutable after Build; safe to share between threads.
#ifndef ZUD_OFFLINE_PAINT_PAINT_INDEX_TABLE_H_
#define ZUD_OFFLINE_PAINT_PAINT_INDEX_TABLE_H_

#include <cstdint>
#include <vector>

#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/tile_coordinate.pb.h"
#include "proto/paint/paint_protos.pb.h"
#include "util/statusor.h"

namespace zud {

class PaintIndexTable {
 public:
  // The most tiles a frustum may hold: ordinals are 32-bit.
  static constexpr int64_t kMaxTiles = (int64_t{1} << 31) - 1;
  // The most tiles a group of a stored file holds: the store writes no larger group, so a
  // read of one group lists at most this many tiles.
  static constexpr int32_t kMaxStoredGroupTiles = 400;

  // The table of a stored file. Status(kCodeFailure, kPaintBadMetadata) when the frustum holds
  // more than kMaxTiles tiles, when tiles_per_group is below 1 and group_sizes is empty, when
  // the group sizes add up to more tiles than the frustum holds, or when a group would hold
  // more than kMaxStoredGroupTiles tiles: a listed size, the tiles of the level blocks that
  // the listed sizes leave over, or tiles_per_group where a level block is larger. The last
  // holds with listed sizes too: tiles_per_group is the grouping in which the file's payload
  // is re-created as a delta base, and no file the store writes has a larger one.
  static StatusOr<PaintIndexTable> Build(
      const lumo_zud_offline::paint::OfflineTileFrustumMetadata& metadata);
  // The table of a frustum under uniform grouping, whose groups may be of any size; the
  // refusals of Build but the last.
  static StatusOr<PaintIndexTable> BuildUniform(const lumo_zud_offline::paint::TileFrustumId& id,
                                                int32_t tiles_per_group);
  // The grouping of a frustum stream that the store takes in or re-creates: BuildUniform's
  // refusals, and a group of more than kMaxStoredGroupTiles tiles (re-creating the stream
  // holds one group whole, so a larger one could make a few bytes of metadata cost the
  // process). Status(kCodeFailure, kPaintBadMetadata).
  static StatusOr<PaintIndexTable> BuildStream(const lumo_zud_offline::paint::TileFrustumId& id,
                                               int32_t tiles_per_group);

  // The level blocks: their count, the start of block k (k == block_count() gives the total).
  int block_count() const { return static_cast<int>(blocks_.size()); }
  int32_t BlockStart(int k) const;
  int32_t BlockLevel(int k) const { return blocks_[k].level; }
  int32_t total() const { return static_cast<int32_t>(total_); }
  // The groups: their count, and the start of group g for 0 <= g <= group_count() (the last
  // one is the total).
  int group_count() const { return group_count_; }
  int32_t GroupStart(int g) const;

  // The block k with start k <= ordinal < start k+1; -1 outside [0, total).
  int FindBlock(int64_t ordinal) const;
  // Tiles of group g; -1 when g is negative or not below group_count().
  int32_t BlockItemCount(int g) const;
  // Tile j of group g into *key (zoom, x and y set); false when start g + j is no tile of the
  // frustum.
  bool GetItem(int g, int32_t j, lumo_util::TileCoordinateProto* key) const;

  // The ordinal of tile (zoom, x, y): the first block of that level, the tile under the root
  // tile; false when there is none.
  bool Ordinal(int32_t zoom, int64_t x, int64_t y, int32_t* ordinal) const;
  // The group holding `ordinal`; -1 outside the groups.
  int FindGroup(int64_t ordinal) const;

 private:
  struct Block {
    int32_t level;
    int32_t depth;        // level - root zoom, at most 15
    int64_t start;
    int64_t first_group;  // uniform grouping: number of the block's first group
  };

  static StatusOr<PaintIndexTable> BuildBlocks(const lumo_zud_offline::paint::TileFrustumId& id);
  // The grouping of group_sizes; the refusals of Build.
  static StatusOr<PaintIndexTable> BuildListed(
      const lumo_zud_offline::paint::OfflineTileFrustumMetadata& metadata);
  static int64_t TilesOfDepth(int32_t depth) { return int64_t{1} << (2 * depth); }
  // The tiles of the largest group of the uniform grouping by `tiles_per_group` (at least 1).
  int64_t LargestUniformGroup(int32_t tiles_per_group) const;

  int64_t root_x_ = 0;
  int64_t root_y_ = 0;
  std::vector<Block> blocks_;
  int64_t total_ = 0;
  // Uniform grouping when group_starts_ is empty.
  int32_t tiles_per_group_ = 0;
  std::vector<int64_t> group_starts_;
  int group_count_ = 0;
  int64_t largest_group_ = 0;  // tiles of the largest group
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_INDEX_TABLE_H_
