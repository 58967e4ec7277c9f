/*
 * Unpacks key and index records into plain numbers and hands them to the functions that work on
 * coordinates, so the shifting and formatting rules stay in one place.
 */
#include "proto/routing/routing_store_keys.h"

namespace zud {

using lumo_zud_offline::routing::RCellIndex;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;

bool RoutileKeysEqual(const RoutilePrimaryKeyProto& a, const RoutilePrimaryKeyProto& b) {
  // Compares values and not presence, so an unset component equals one set to 0.
  return a.cell_id().x() == b.cell_id().x() && a.cell_id().y() == b.cell_id().y() &&
         a.level() == b.level() && a.dataset_version() == b.dataset_version() &&
         a.field_4() == b.field_4();
}

int32_t SuperblockLevel(const RCellIndex& index) {
  // Presence decides: a level explicitly set to 0 is used as 0.
  return index.has_superblock_level() ? index.superblock_level() : kDefaultSuperblockLevel;
}

SuperblockCoordinates SuperblockOfKey(const RoutilePrimaryKeyProto& key, const RCellIndex& index) {
  return SuperblockOfCell(key.cell_id().x(), key.cell_id().y(), key.level(),
                          SuperblockLevel(index));
}

std::string RoutileKeyText(const RoutilePrimaryKeyProto& key) {
  return RoutileKeyText(key.cell_id().x(), key.cell_id().y(), key.dataset_version(),
                        key.field_4());
}

}  // namespace zud
