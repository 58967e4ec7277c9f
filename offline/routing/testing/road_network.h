// Test road networks: a network model (intersections, roads with costs and one-way flags,
// countries, turn costs and restrictions), generators of square grids, the tiling of a network
// into routiles at one level, its plain edge list for route_oracle.py, and a store written
// through the store's transactions. Deterministic for a seed. Test-only; not thread-safe.
//
// Directed segments: road r gives segment 2r (from -> to) and, unless one-way, 2r + 1
// (to -> from) on the same geometry. An arc leads from a segment to every segment leaving its
// end intersection, at the turn cost (the U-turn cost onto the segment's own reverse), except
// restricted turns.
#ifndef ZUD_OFFLINE_ROUTING_TESTING_ROAD_NETWORK_H_
#define ZUD_OFFLINE_ROUTING_TESTING_ROAD_NETWORK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline/common/io/resource_test_writer.h"
#include "offline/routing/store/routing_data_store.h"
#include "proto/routing/routile.pb.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"

namespace zud {
namespace roadnet {

struct Intersection {
  int32_t lat5;  // 1e-5 degree
  int32_t lng5;
};

struct Road {
  int from;
  int to;
  int32_t cost;
  bool one_way = false;
  int country = 0;
  // Shown on the road's segments through a name note and its note set; none when empty.
  std::string name = "";
  // A road on the same intersections as road `twin_of` (from and to equal): its segments are
  // twins of that road's segments, on the same shared segment and geometry.
  int twin_of = -1;
  // Further notes of the road's segments, in order (their kinds set): name notes (kind 1)
  // follow the name's note in a name set of the road's own; notes of other kinds (signs,
  // tolls, ...) form the road's set of other notes.
  std::vector<corvid::RoutileNote> notes = {};
  // Inner points of the road's geometry, from `from` towards `to` (none: a straight line).
  std::vector<Intersection> shape = {};
};

// A maneuver note (kind 22) of one segment: its pattern is the segment itself followed by
// `path` (segment ids, consecutive ones joined by arcs), written as the tile-wide indexes of
// the note's segment list; its records `attributes`. A segment's maneuver notes form its kind-22
// note set, in list order. The segment must not be a twin.
struct ManeuverNote {
  int segment;
  std::vector<int> path;
  std::vector<corvid::ManeuverAttributes> attributes;
};

// A shortcut arc from chain.front() to chain.back() (segment ids, consecutive ones joined by
// arcs) standing for the chain, open both ways; its cost is the chain's arc costs plus the costs
// of its inner segments. With `middle` it names the chain's middle segment (chain[chain.size() / 2]),
// otherwise a block of the source segment's tile: `block`, or the last slot when negative.
struct Shortcut {
  std::vector<int> chain;
  bool middle = true;
  int block = -1;
  // A shortcut of a hierarchy (road_hierarchy.h): `chain` holds only its two ends, it names
  // `middle_segment` and its arc costs `cost` (the costs of the arcs and inner segments it
  // stands for). -1 otherwise.
  int middle_segment = -1;
  int32_t cost = -1;
};

struct RoadNetwork {
  std::vector<Intersection> intersections;
  std::vector<Road> roads;
  std::vector<std::string> countries = {"CH"};
  // Indexes of `countries` where traffic keeps to the left (their country field 3 is false).
  std::set<int> left_hand_traffic;
  int32_t turn_cost = 1;
  int32_t u_turn_cost = 30;
  // (from segment, to segment) pairs: restricted turns. They have no arc unless
  // `closed_restrictions`, which tiles them as arcs with their access bits cleared and a closing
  // cost modifier (kind 15, value 0).
  std::set<std::pair<int, int>> restricted_turns;
  bool closed_restrictions = false;
  std::vector<Shortcut> shortcuts;
  std::vector<ManeuverNote> maneuvers;
  // A shortcut hierarchy (road_hierarchy.h), by segment id; empty without one. Ranks give the
  // contraction order (the core, at or above `core_rank`, is never contracted): an arc is open
  // to the forward search when its target ranks above its source, to the backward search when
  // its source ranks above its target, and both ways between core segments. Each segment's
  // block in its tile: the tiles hold one routile per block, in block order.
  std::vector<int32_t> segment_rank;
  int32_t core_rank = 0;
  std::vector<int8_t> segment_block;
};

struct Segment {
  int id;
  int road;
  bool reversed;
  int from;  // intersections
  int to;
  int32_t cost;
};

struct Arc {
  int from_segment;
  int to_segment;
  int32_t cost;
  // Tiled arcs only: a closed restricted turn, or the index of the shortcut in the network's list.
  bool closed = false;
  int shortcut = -1;
};

// The directed segments, by id.
std::vector<Segment> Segments(const RoadNetwork& network);
// Every arc once, ordered by source segment, then target segment.
std::vector<Arc> Arcs(const RoadNetwork& network);
// The arcs that the routiles hold: Arcs(), the closed restricted turns (when the network closes
// them) and the shortcut arcs, ordered by source segment, then plain arcs by target, then closed
// ones, then shortcuts in list order.
std::vector<Arc> TiledArcs(const RoadNetwork& network);
// The cost of a shortcut: its chain's arc costs and the costs of its inner segments (or the
// cost a hierarchy gave it); -1 when two consecutive chain segments are not joined by an arc.
int32_t ShortcutCost(const RoadNetwork& network, const Shortcut& shortcut);

// An n x n grid of intersections `spacing5` apart from (lat5, lng5), joined to their east and
// north neighbours; costs are drawn from `seed` (10 to 109), every seventh road is one-way,
// and roads east of the middle column lie in a second country.
RoadNetwork MakeGrid(int n, int32_t spacing5, uint32_t seed, int32_t lat5 = 4700000,
                     int32_t lng5 = 850000);
// MakeGrid(n, 2500, seed) with turns and U-turns of cost 0 and every third road of cost 0 (a
// short road at the dataset's cost scale): many steps cost 0, and so do loops of them.
RoadNetwork MakeZeroCostGrid(int n, uint32_t seed);

// The plain edge list that route_oracle.py reads: segment "s<id>" with its cost and polyline,
// arc lines with their costs, then "shortcut <from> <to> <cost> <chain>..." lines (the oracle
// checks them against the plain graph and does not route over them; a hierarchy's shortcuts
// are left out).
std::string EdgeList(const RoadNetwork& network);

// The tile (column, row) of a position at `level`: web-Mercator rows, row 0 at the north.
std::pair<int32_t, int32_t> TileOf(const Intersection& at, int level);

struct TiledCell {
  lumo_zud_offline::routing::RoutilePrimaryKeyProto key;
  corvid::RoutilesForCell cell;
  // The network's id of each local segment of the cell, by tile-wide segment index (the
  // segments of slot 0, then of slot 1, ...).
  std::vector<int> segment_ids;
};

// How a network is cut into routiles.
struct TileOptions {
  // Routile slots per cell (1 to 254): the cell's segments in order are split into this many
  // runs of nearly equal length, one routile each (empty routiles included).
  int slot_count = 1;
  // Writes each cell's spatial index of its segments into field 8 of its last routile.
  bool spatial_index = false;
  // The dataset's block threshold (tiling field 6): the route search counts labels reached
  // from segments in blocks below it as low-block labels (its stricter stop rule applies
  // while no other label is queued). Negative: left unset.
  int block_threshold = 1000;
  // The dataset's cost scale, cost units per second (field 1 of its first cost model);
  // durations are costs divided by it. Not positive: no cost model entry.
  int32_t cost_scale = 10;
  // A hierarchy's shortcuts name a block of a tile in place of their middle segment where the
  // path expander's local search finds exactly their path (block_shortcuts.h).
  bool block_shortcuts = false;
  // Leading slots per cell whose blocks are compressed with zlib rather than xz (cell header
  // field 6), for slots that are read often; 0 leaves every block to xz.
  int zlib_slots = 0;
};

// The network cut into routiles per tile at `level`: each road lies in the tile of its start;
// arcs into other tiles go through external references. Segment, shared-segment, note and
// note-set indexes are tile-wide (counted over the slots in order); an arc target at or above
// the cell's segment count names the tile-wide external reference (target − count).
std::vector<TiledCell> TileNetwork(const RoadNetwork& network, int level,
                                   int32_t dataset_version);
std::vector<TiledCell> TileNetwork(const RoadNetwork& network, int level, int32_t dataset_version,
                                   const TileOptions& options);
// The cells of TileNetwork handed one by one to `consume` with their place in key order, as
// each is built, so that they need not all be held at once. `threads` threads build cells (and
// call `consume`, several at once); with one, the calling thread does, in key order.
void ForEachTiledCell(const RoadNetwork& network, int level, int32_t dataset_version,
                      const TileOptions& options, int threads,
                      const std::function<void(size_t, TiledCell&&)>& consume);

// The dataset metadata of a tiled network: tiling field 3 = the slot count, the block
// threshold and the cost scale of `options`.
corvid::RoutileDatasetMetadata DatasetMetadata(int level, int32_t dataset_version,
                                               const TileOptions& options);
// The same with the default options and `slot_count` slots.
corvid::RoutileDatasetMetadata DatasetMetadata(int level, int32_t dataset_version,
                                               int slot_count = 1);

// The encoded spatial index of segments with these polylines (1e-5 degree points, indexed by
// tile-wide segment index), as the waypoint matcher reads it: a tree of rectangles split by
// latitude or longitude down to leaves of at most 8 segments; a segment crossing a split is
// listed in every leaf it crosses. Empty for no segments.
std::string EncodeSpatialIndex(const std::vector<std::vector<Intersection>>& polylines);

// The polyline (1e-5 degree) of a network segment, in its direction of travel.
std::vector<Intersection> SegmentPolyline(const RoadNetwork& network, const Segment& segment);

// Notes for Road::notes of the kinds the route describer reads: a toll road (toll value 0) or a
// toll zone (1); a ferry, a car transport, a restricted usage or private road; the border data
// of the area the road lies in (its country's and, when given, its region's English names).
corvid::RoutileNote TollNote(int32_t toll_value);
corvid::RoutileNote FerryNote();
corvid::RoutileNote CarTransportNote();
corvid::RoutileNote RestrictedNote();
corvid::RoutileNote BorderNote(const std::string& country, const std::string& region = "");
// Sets the roads of `roads` in country `country` (an index of RoadNetwork::countries) and gives
// them the border note of that country and region.
void PlaceRoads(RoadNetwork* network, const std::vector<int>& roads, int country,
                const std::string& country_name, const std::string& region = "");

// A network drawn as text rows: letters are intersections (`spacing5` apart per character,
// north up); runs of '-' (between letters of one row) and '|' (of one column) are roads. A
// '>' or '<' on a road across, 'v' or '^' on a road down, makes it one-way that way; digits on
// a road give its cost, otherwise 10 per character from letter to letter. *names (optional)
// receives each letter's intersection index.
RoadNetwork ParseAsciiMap(const std::vector<std::string>& rows, int32_t spacing5,
                          std::map<char, int>* names = nullptr, int32_t lat5 = 4700000,
                          int32_t lng5 = 850000);

// A random geometric network: `count` intersections drawn uniformly in a square of side
// `extent5` from (lat5, lng5), each joined to its `degree` nearest neighbours (roads once),
// costs proportional to their length.
RoadNetwork MakeRandomGeometric(int count, int degree, int32_t extent5, uint32_t seed,
                                int32_t lat5 = 4700000, int32_t lng5 = 850000);

// One downloaded routing resource of a tiled network: its serialized identifier, its message
// and the file (with its verification information) in the form `spec` asks for (compression,
// key and nonce; the content is set here).
struct GeneratedResource {
  std::string identifier;
  lumo_zud_offline::routing::RoutingResource resource;
  ResourceFile file;
};

// The group resources of the network's cells, `cells_per_group` cells each in key order, then
// the metadata resource of the dataset. With `columnar` the content is the columnar form of
// the message, flagged in the header's payload encoding.
std::vector<GeneratedResource> MakeResources(const RoadNetwork& network, int level,
                                             int32_t dataset_version, int cells_per_group,
                                             const ResourceFileSpec& spec, bool columnar = false,
                                             const TileOptions& options = TileOptions());

// A region of downloaded resources: its id and the serialized identifiers of its resources.
struct GeneratedRegion {
  std::string region_id;
  std::vector<std::string> identifiers;
};

// The group resources dealt round-robin into `count` regions "region-0", "region-1", ...; each
// region also lists the metadata resource (the last one).
std::vector<GeneratedRegion> MakeRegions(const std::vector<GeneratedResource>& resources,
                                         int count);

// Records `region` on the stored cell entry of every cell of its group resources (within an
// open transaction of `store`).
Status AddRegionToStore(const GeneratedRegion& region,
                        const std::vector<GeneratedResource>& resources, RoutingDataStore* store);

// How a downloaded reroute tile's payloads are encoded: compression 1 none, 2 xz, 3 zlib;
// optionally columnar; enciphered (encryption 2, AES-128-CTR from offset 0) under `key` with
// `nonce` (12 bytes) when the key is not empty.
struct RerouteTileForm {
  int32_t compression = 1;
  bool columnar = false;
  std::string key;
  std::string nonce = std::string(12, '\0');
};

// The serialized corvid.RoadGraphTileProto of kind 1 (routing) for one cell: its dataset
// metadata and its RoutilesForCell, each an encoded payload in `form`. Empty on failure.
std::string MakeRerouteTile(const TiledCell& cell, const corvid::RoutileDatasetMetadata& metadata,
                            const RerouteTileForm& form);

// The serialized corvid.RoadGraphTileProto of kind 2 (snap) for one cell: the snap dataset
// metadata (version and tile level) and the cell's corvid.Snaptile (SnapTileOf), each an
// encoded payload in `form`. Empty on failure.
std::string MakeSnapRerouteTile(const TiledCell& cell, int32_t dataset_version,
                                const RerouteTileForm& form);

// The snap tile of a tiled cell, its routiles' slots in order: its header (the cell's x and y,
// level and segment count), segments with their outgoing arcs' targets, shared segments with
// country indexes, external references, name sets (one per note set, its notes' names),
// polylines and countries.
corvid::Snaptile SnapTileOf(const TiledCell& cell);

// Builds every tile and the dataset in one transaction of `store` and commits it.
Status WriteStore(const RoadNetwork& network, int level, int32_t dataset_version,
                  RoutingDataStore* store, const TileOptions& options = TileOptions());

}  // namespace roadnet
}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TESTING_ROAD_NETWORK_H_
