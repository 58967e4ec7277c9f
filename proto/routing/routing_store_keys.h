// Cell keys of the road-graph store read from their records: key equality, the superblock of a
// key under an index and the key's text. Thread-safe: pure functions over the records passed in.
#ifndef ZUD_PROTO_ROUTING_ROUTING_STORE_KEYS_H_
#define ZUD_PROTO_ROUTING_ROUTING_STORE_KEYS_H_

#include <string>

#include "proto/routing/routing.pb.h"
#include "proto/routing/routing_store_names.h"

namespace zud {

// Two keys are equal when cell x, cell y, level, dataset version and field 4 are equal; an
// absent component counts as 0.
bool RoutileKeysEqual(const lumo_zud_offline::routing::RoutilePrimaryKeyProto& a,
                      const lumo_zud_offline::routing::RoutilePrimaryKeyProto& b);

// The superblock level of `index`: its superblock_level, or kDefaultSuperblockLevel (9) when
// absent.
int32_t SuperblockLevel(const lumo_zud_offline::routing::RCellIndex& index);

// The superblock that holds `key` under `index`'s superblock level.
SuperblockCoordinates SuperblockOfKey(const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key,
                                      const lumo_zud_offline::routing::RCellIndex& index);

// RoutileKeyText of the key's components, for example "3:5 v7 l1".
std::string RoutileKeyText(const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key);

}  // namespace zud

#endif  // ZUD_PROTO_ROUTING_ROUTING_STORE_KEYS_H_
