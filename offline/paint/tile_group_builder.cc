#include "offline/paint/tile_group_builder.h"

#include <algorithm>

#include "offline/paint/paint_detail_codes.h"

namespace zud {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::TileGroup;

TileGroupBuilder::TileGroupBuilder(const PaintIndexTable* index, int32_t max_tiles,
                                   int64_t max_bytes, EmitCallback emit, SizeRecord sizes)
    : index_(index),
      max_tiles_(std::max(max_tiles, 1)),
      max_bytes_(max_bytes),
      emit_(std::move(emit)),
      sizes_(sizes) {}

Status TileGroupBuilder::AddGroup(const std::string& bytes) {
  if (finished_) return Status(kCodeFailure, kPaintBuilderFinished);
  TileGroup group;
  if (!group.ParseFromString(bytes)) return Status(kCodeFailure, kPaintBuilderGroupUnparsable);
  const int64_t b = group.has_group_index() ? group.group_index() : int64_t{last_} + 1;
  if (b <= last_) return Status(kCodeFailure, kPaintBuilderGroupOutOfOrder);
  if (b >= index_->group_count()) return Status(kCodeFailure, kPaintBuilderGroupBeyondFrustum);
  const int g = static_cast<int>(b);
  ZUD_RETURN_IF_ERROR(AddEmptyGroups(last_ + 1, g));
  if (group.tiles_size() != index_->BlockItemCount(g)) {
    return Status(kCodeFailure, kPaintBuilderWrongTileCount);
  }
  for (int32_t j = 0; j < group.tiles_size(); ++j) {
    ZUD_RETURN_IF_ERROR(AddTile(g, j, group.tiles(j)));
  }
  last_ = g;
  if (!group.last_group()) return Status();
  finished_ = true;
  ZUD_RETURN_IF_ERROR(AddEmptyGroups(g + 1, index_->group_count()));
  ZUD_RETURN_IF_ERROR(FlushPendingTileGroup());
  if (!held_.has_value()) return Status(kCodeFailure, kPaintBuilderNoGroupLeft);
  held_->set_last_group(true);
  TileGroup last = std::move(*held_);
  held_.reset();
  return Emit(&last);
}

Status TileGroupBuilder::AddTile(int g, int32_t j, const std::string& bytes) {
  TileCoordinateProto tile;
  if (j < 0 || j >= index_->BlockItemCount(g) || !index_->GetItem(g, j, &tile)) {
    return Status(kCodeFailure, kPaintBuilderTileOutsideGroup);
  }
  return PlaceTile(tile.zoom(), bytes);
}

Status TileGroupBuilder::PlaceTile(int32_t zoom, const std::string& bytes) {
  if (pending_.tiles_size() > 0 &&
      (zoom != pending_zoom_ || pending_.tiles_size() >= max_tiles_ ||
       (max_bytes_ >= 1 && pending_bytes_ >= max_bytes_))) {
    ZUD_RETURN_IF_ERROR(FlushPendingTileGroup());
  }
  pending_.add_tiles(bytes);
  pending_bytes_ += static_cast<int64_t>(bytes.size());
  pending_zoom_ = zoom;
  ++tiles_placed_;
  return Status();
}

Status TileGroupBuilder::AddEmptyGroups(int first, int last) {
  if (first >= last) return Status();
  // The groups' tiles are the ordinals [start of first, start of last), every one a tile of
  // the frustum; they are placed by runs of one level block.
  int64_t ordinal = index_->GroupStart(first);
  const int64_t end = index_->GroupStart(last);
  while (ordinal < end) {
    const int k = index_->FindBlock(ordinal);
    if (k < 0) return Status(kCodeFailure, kPaintBuilderTileOutsideGroup);
    const int64_t run_end = std::min<int64_t>(end, index_->BlockStart(k + 1));
    ZUD_RETURN_IF_ERROR(AddEmptyTiles(index_->BlockLevel(k), run_end - ordinal));
    ordinal = run_end;
  }
  return Status();
}

Status TileGroupBuilder::AddEmptyTiles(int32_t zoom, int64_t count) {
  static const std::string kEmpty;
  // One at a time until a group is held and the pending group holds only empty tiles of this
  // zoom (at most max tiles + 1 of them): from there every group the run closes is all empty
  // and is dropped, so only the count of those groups and the final pending group matter.
  while (count > 0 && !(held_.has_value() && pending_.tiles_size() > 0 &&
                        pending_bytes_ == 0 && pending_zoom_ == zoom)) {
    ZUD_RETURN_IF_ERROR(PlaceTile(zoom, kEmpty));
    --count;
  }
  if (count == 0) return Status();
  // Tile by tile, a group closes before each tile that finds max tiles pending, and empty
  // tiles never reach max bytes: `closed` groups of max tiles each, then `left` pending.
  const int64_t tiles = pending_.tiles_size() + count;
  const int64_t closed = (tiles - 1) / max_tiles_;
  const int64_t left = tiles - closed * max_tiles_;
  if (sizes_ == SizeRecord::kKept) {
    group_sizes_.insert(group_sizes_.end(), static_cast<size_t>(closed), max_tiles_);
  }
  counter_ = static_cast<int32_t>(counter_ + closed);
  if (closed > 0) pending_.Clear();
  while (pending_.tiles_size() < left) pending_.add_tiles(kEmpty);
  return Status();
}

bool TileGroupBuilder::AllEmpty(const TileGroup& group) {
  for (const std::string& tile : group.tiles()) {
    if (!tile.empty()) return false;
  }
  return true;
}

Status TileGroupBuilder::FlushPendingTileGroup() {
  if (sizes_ == SizeRecord::kKept) group_sizes_.push_back(pending_.tiles_size());
  pending_.set_group_index(counter_);
  Status status;
  if (!held_.has_value()) {
    held_ = std::move(pending_);
  } else if (AllEmpty(pending_)) {
    // Dropped: nothing to store.
  } else if (AllEmpty(*held_)) {
    held_ = std::move(pending_);
  } else {
    status = Emit(&*held_);
    held_ = std::move(pending_);
  }
  ++counter_;
  pending_.Clear();
  pending_bytes_ = 0;
  return status;
}

Status TileGroupBuilder::Emit(TileGroup* group) {
  const int32_t number = group->group_index();
  if (number == last_emitted_ + 1) group->clear_group_index();
  last_emitted_ = number;
  return emit_(group->SerializeAsString(), number, group->last_group());
}

}  // namespace zud
