// The tile-level passes of the stored road-graph tile writer: over the routiles of one cell,
// the pre-passes (node bound, the tile's shared attribute words per arc class, countries,
// twin table) and then the section loop that runs every encoder of group A and then of group
// B for every routile slot and hands each slot's block to the slice writer. Not thread-safe:
// one builder per call.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROUTILE_TILE_ENCODER_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROUTILE_TILE_ENCODER_H_

#include <cstdint>

#include "offline/routing/store/routile_block_builder.h"
#include "proto/routing/routile.pb.h"
#include "util/status.h"

namespace zud {

// The most routile slots one tile may have; a key asking for more is refused rather than
// looping over empty slots.
constexpr int32_t kMaxRoutileSlots = 4096;

// Encodes every routile of `cell` (each in the slot its header names, slots strictly
// increasing) into `builder`, which Init prepared with the tile header and payload writers.
// kStoreBadTileData for a node list longer than the segment list, a duplicate twin key, arcs
// with conflicting limit fields, routiles that do not fit the slots, feature ids missing on
// some shared segments or a slot count outside 0 to kMaxRoutileSlots; kStoreSectionProtocol
// when a region does not end up with one run per slot; the encoders' and the slice writer's
// errors. The first error ends the build; slices written before it stay in the payload files.
Status EncodeRoutileTile(const corvid::RoutilesForCell& cell, RoutileBlockBuilder* builder);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROUTILE_TILE_ENCODER_H_
