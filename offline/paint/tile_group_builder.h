// TileGroupBuilder: re-cuts the tiles of a frustum stream, given group by group in the
// stream's grouping, into outgoing groups of at most `max tiles` tiles, closed once their
// bytes reach `max bytes` (0: no byte limit) and never mixing zoom levels.
//
// One outgoing group is held back so that the last one can carry last_group; groups whose
// tiles are all empty are dropped unless nothing else is left to carry it. An emitted group
// leaves group_index out exactly when it follows the group emitted before it. The group sizes
// of every flushed group (dropped ones included) are the record sink's answer, when kept.
//
// Work follows the groups given and emitted, not the tiles the frustum declares: a run of
// empty groups is skipped in bulk once the pending group holds only empty tiles, counting the
// all-empty groups it closes without building them. Memory is the held and pending groups
// (at most `max tiles` tiles each) and, when kept, one size per outgoing group.
//
// Errors are Status(kCodeFailure, 1060..1066) of paint_detail_codes.h, or the emit
// callback's. One thread at a time.
#ifndef ZUD_OFFLINE_PAINT_TILE_GROUP_BUILDER_H_
#define ZUD_OFFLINE_PAINT_TILE_GROUP_BUILDER_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "offline/common/io/paint_record_sink.h"
#include "offline/paint/paint_index_table.h"
#include "proto/paint/paint_protos.pb.h"
#include "util/status.h"

namespace zud {

class TileGroupBuilder : public PaintRecordSink {
 public:
  // Receives (serialized group, group number, last_group).
  using EmitCallback = std::function<Status(const std::string&, int32_t, bool)>;

  // Whether the sizes of the outgoing groups are kept: a file's metadata lists them; a
  // re-created stream has no use for them.
  enum class SizeRecord { kKept, kNotKept };

  // `index` is the incoming grouping and must outlive the builder. A `max_tiles` below 1
  // closes a group after every tile.
  TileGroupBuilder(const PaintIndexTable* index, int32_t max_tiles, int64_t max_bytes,
                   EmitCallback emit, SizeRecord sizes = SizeRecord::kKept);

  // One incoming group, serialized. 1062 after the last group; 1061 when it does not parse;
  // 1063 for a number not above the previous one; 1064 for a number past the frustum's
  // groups; 1065 when its tile count is not its group's. With last_group, every later group
  // is filled with empty tiles and the held group is emitted (1060 when there is none).
  Status AddGroup(const std::string& bytes);
  // Tile j of incoming group g; 1066 when there is no such tile.
  Status AddTile(int g, int32_t j, const std::string& bytes);
  // Every tile of groups [first, last) with empty bytes, in time proportional to the level
  // blocks the run crosses and the max tiles, not to its tiles.
  Status AddEmptyGroups(int first, int last);
  // Closes the pending group.
  Status FlushPendingTileGroup();

  // Empty when the sizes are not kept.
  const std::vector<int32_t>& group_sizes() const { return group_sizes_; }
  std::vector<int32_t> GroupSizes() const override { return group_sizes_; }
  bool finished() const { return finished_; }
  // Tiles placed one at a time so far (a skipped run of empty groups counts none): the
  // builder's work.
  int64_t tiles_placed() const { return tiles_placed_; }

 private:
  static bool AllEmpty(const lumo_zud_offline::paint::TileGroup& group);
  // Appends one tile of `zoom`, closing the pending group first when it is full, of another
  // zoom, or has reached max bytes.
  Status PlaceTile(int32_t zoom, const std::string& bytes);
  // `count` empty tiles of `zoom`.
  Status AddEmptyTiles(int32_t zoom, int64_t count);
  Status Emit(lumo_zud_offline::paint::TileGroup* group);

  const PaintIndexTable* const index_;
  const int32_t max_tiles_;  // at least 1
  const int64_t max_bytes_;
  const EmitCallback emit_;
  const SizeRecord sizes_;
  std::optional<lumo_zud_offline::paint::TileGroup> held_;
  int32_t last_emitted_ = -1;
  int last_ = -1;
  bool finished_ = false;
  lumo_zud_offline::paint::TileGroup pending_;
  int32_t pending_zoom_ = 0;
  int64_t pending_bytes_ = 0;
  int32_t counter_ = 0;
  std::vector<int32_t> group_sizes_;
  int64_t tiles_placed_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_TILE_GROUP_BUILDER_H_
