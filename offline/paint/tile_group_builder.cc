#include "offline/paint/tile_group_builder.h"

#include "offline/paint/paint_detail_codes.h"

namespace zud {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::TileGroup;

TileGroupBuilder::TileGroupBuilder(const PaintIndexTable* index, int32_t max_tiles,
                                   int64_t max_bytes, EmitCallback emit)
    : index_(index), max_tiles_(max_tiles), max_bytes_(max_bytes), emit_(std::move(emit)) {}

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
  if (pending_.tiles_size() > 0 &&
      (tile.zoom() != pending_zoom_ || pending_.tiles_size() >= max_tiles_ ||
       (max_bytes_ >= 1 && pending_bytes_ >= max_bytes_))) {
    ZUD_RETURN_IF_ERROR(FlushPendingTileGroup());
  }
  pending_.add_tiles(bytes);
  pending_bytes_ += static_cast<int64_t>(bytes.size());
  pending_zoom_ = tile.zoom();
  return Status();
}

Status TileGroupBuilder::AddEmptyGroups(int first, int last) {
  static const std::string kEmpty;
  for (int g = first; g < last; ++g) {
    const int32_t count = index_->BlockItemCount(g);
    for (int32_t j = 0; j < count; ++j) ZUD_RETURN_IF_ERROR(AddTile(g, j, kEmpty));
  }
  return Status();
}

bool TileGroupBuilder::AllEmpty(const TileGroup& group) {
  for (const std::string& tile : group.tiles()) {
    if (!tile.empty()) return false;
  }
  return true;
}

Status TileGroupBuilder::FlushPendingTileGroup() {
  group_sizes_.push_back(pending_.tiles_size());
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
