// Snap tiles: the client-side copy of one stored road-graph tile (corvid.Snaptile) that the
// Java side snaps positions with. A tile stored by the reroute tile store carries its snap
// tile as one run of section 12; any other tile is turned into one from its decoded arrays.
// Localizing fills each segment's formatted names from its name set and country.
//
// Functions run on the request's thread over one road graph; nothing is locked here (the
// controllers call them under their lock).
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_SNAPTILES_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_SNAPTILES_H_

#include <cstdint>
#include <string>

#include "offline/routing/describer/localizer.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "proto/routing/routile.pb.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"

namespace zud {

// A dataset without routing or snap-tile metadata.
constexpr int kSnaptileNoMetadata = 2061;

// The snap-tile metadata of a dataset entry: its own when it has one, else one made from its
// routing metadata (version, the tiling's level and its carried field);
// (kCodeNotFound, kSnaptileNoMetadata) when it has neither.
Status SnaptileMetadataOf(const lumo_zud_offline::routing::DatasetEntry& entry,
                          corvid::SnaptileDatasetMetadata* out);

// Fills *out with the snap tile of `tile` (replacing its content): the stored one when the
// tile's header records a section-12 run, else one built from the decoded tile. Every index
// read from the tile is checked: a missing or unloadable last segment block, a stored run
// without block start, in a slice that cannot be loaded or that does not parse, and an
// out-of-range shared-segment, country or name-set index all give (kCodeFailure, 0).
Status MakeSnaptile(RoadGraph* graph, RoadGraphTile* tile, corvid::Snaptile* out);

// Appends a name (reusing a cleared element) with `text` and one language; bit 0x20 of
// `flags` sets its name flag.
corvid::SnaptileName* AddSnaptileName(corvid::SnaptileNameSet* set, const std::string& text,
                                      const std::string& language, uint32_t flags);

// Replaces every segment's formatted names by the formatted names of its name set in its
// country, formatting each (name set, country) pair once. An out-of-range name-set,
// shared-segment or country index: (kCodeFailure, 0), the tile partly localized. A segment
// without name set (index -1) gets no formatted names.
Status LocalizeSnaptile(const Localizer& localizer, corvid::Snaptile* snap);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_SNAPTILES_H_
