// The section encoders of stored road-graph tiles: one function per section that turns the
// elements of a corvid.Routile into that section's compact records, and the fixed table of
// the two section groups in which the tile builder runs them:
//   group A (leading slots may go to payload file 1): 0 shared attribute words, 1 external
//           references, 2 packed arcs, 3 nodes;
//   group B: 4 note blobs, 6 note sets, 7 segments, 5 polylines, 8 shared-segment countries,
//           9 feature ids, 10 raw bytes (note blobs before note sets before segments: each
//           refers to indexes that the one before records).
// Each encoder appends only while the builder's current section is its own, and records its
// tile-wide indexes in any case. The table is built once and read-only afterwards.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROUTILE_SECTION_ENCODERS_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROUTILE_SECTION_ENCODERS_H_

#include <utility>
#include <vector>

#include "offline/routing/store/routile_block_builder.h"
#include "proto/routing/routile.pb.h"
#include "util/status.h"

namespace zud {

using RoutileSectionEncoder = Status (*)(RoutileBlockBuilder* builder,
                                         const corvid::Routile& routile);

struct RoutileSectionGroup {
  std::vector<std::pair<int, RoutileSectionEncoder>> sections;
  // Set for group A: its blocks of the leading slots (field_5 of the cell header) go to
  // payload file 1.
  bool leading_slots_to_file_1;
};

// The two groups, A then B.
const std::vector<RoutileSectionGroup>& BuildRoutileSectionEncoders();

// Node i of the routile; the empty node for i at or above the first cost model's node_count
// or beyond the node list.
const corvid::RoutileNode& RoutileNodeOrDefault(const corvid::Routile& routile, int i);

// kStoreEncodingFailed when the shared words would not start at element 0.
Status EncodeSharedAttributeWords(RoutileBlockBuilder* builder, const corvid::Routile& routile);
Status EncodeExternalRefs(RoutileBlockBuilder* builder, const corvid::Routile& routile);
// EncodePackedArc's errors.
Status EncodeArcs(RoutileBlockBuilder* builder, const corvid::Routile& routile);
Status EncodeNodes(RoutileBlockBuilder* builder, const corvid::Routile& routile);
// Detail 0 for a stored note whose kind is -1 or above 127; kStoreEncodingFailed without an
// element index.
Status EncodeNoteBlobs(RoutileBlockBuilder* builder, const corvid::Routile& routile);
Status EncodePolylines(RoutileBlockBuilder* builder, const corvid::Routile& routile);
// kStoreBadTileData for a note index outside the notes recorded so far.
Status EncodeNoteSets(RoutileBlockBuilder* builder, const corvid::Routile& routile);
// kStoreBadTileData for a note-set index outside the note sets recorded so far; detail 0 for
// a reference without twin or a reference with note_set_kind_22.
Status EncodeSegments(RoutileBlockBuilder* builder, const corvid::Routile& routile);
// kStoreBadTileData for a country index that does not fit 4 bits.
Status EncodeSharedSegmentCountries(RoutileBlockBuilder* builder, const corvid::Routile& routile);
Status EncodeFeatureIds(RoutileBlockBuilder* builder, const corvid::Routile& routile);
Status EncodeRawBytes(RoutileBlockBuilder* builder, const corvid::Routile& routile);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROUTILE_SECTION_ENCODERS_H_
