// RoadGraphTile: one stored road-graph tile as the engine reads it. Its data stays in the
// road graph's slice cache and is decoded block by block on first access through ten lazily
// decoded arrays:
//
//   array  header field  element  content
//   0      10            4 B raw  shared arc attribute words
//   1      3             4 B raw  packed arc records (one contiguous area per block)
//   2      4             32 B     SegmentTableEntry (arc runs and costs), DecodeSegmentBlock
//   3      9             1 B raw  small data at offset 0, notes at their offsets
//   4      8             4 B raw  note references (bit 31: the list continues)
//   5      5             24 B     SegmentDetail, DecodeSegmentDetailBlock
//   6      6             4 B raw  per shared segment: country index in the low 4 bits
//   7      7             12 B     ExternalRef, DecodeExternalRefBlock
//   8      11            16 B raw feature ids of the shared segments
//   9      17            88 B     PolylineGroup, DecodePolylineGroupBlock
//
// Decoders read inside their block only, with the bounded prefix-varint decode: a block whose
// runs, counts or lengths pass its end (or its record count) yields null and records
// (kCodeFailure, 0) in the road graph's deferred status. A tile whose header declares, for
// some block, more elements than the block's bytes can hold, or a block reaching past the
// bytes its slice can hold, is refused when it is built: it records (kCodeFailure, 0) and
// keeps no block of any array. The tile belongs to its road graph;
// the header is owned by the road-graph index. Not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_TILE_ROAD_GRAPH_TILE_H_
#define ZUD_OFFLINE_ROUTING_TILE_ROAD_GRAPH_TILE_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "offline/routing/tile/lazy_block_array.h"
#include "offline/routing/tile/packed_arc_record.h"
#include "offline/routing/tile/tile_block_source.h"
#include "offline/routing/tile/tile_key.h"
#include "proto/routing/routing.pb.h"

namespace zud {

// Array numbers.
enum TileArray : int {
  kArraySharedWords = 0,
  kArrayArcs = 1,
  kArraySegments = 2,
  kArrayNoteBytes = 3,
  kArrayNoteRefs = 4,
  kArrayDetails = 5,
  kArrayCountries = 6,
  kArrayExternalRefs = 7,
  kArrayFeatureIds = 8,
  kArrayPolylines = 9,
  kTileArrayCount = 10,
};

// Cost of an arc or segment that cannot be used.
constexpr uint32_t kUnreachedCost = 0xFFFFF;

// The routing node of one segment (array 2).
struct SegmentTableEntry {
  const char* arcs_begin = nullptr;  // direction 0: outgoing arcs
  const char* arcs_mid = nullptr;    // end of direction 0, start of direction 1 (incoming)
  const char* arcs_end = nullptr;
  uint32_t base_cost = 0;  // 0: not traversable; else the stored value minus 1
  int32_t cost_delta = 0;  // added to base_cost in cost mode 0
};

// One segment's details (array 5).
struct SegmentDetail {
  uint8_t direction = 0;  // runs against its shared segment's polyline
  uint8_t has_twin = 0;   // another segment holds this segment's data
  uint8_t flag2 = 0;      // a weak match for the waypoint matcher
  uint8_t reserved = 0;
  uint32_t shared_segment = 0;
  uint32_t twin = 0xFFFFFFFF;
  uint32_t notes_1 = 0;
  uint32_t notes_22 = 0xFFFFFFFF;
  uint32_t notes_other = 0;
};
static_assert(sizeof(SegmentDetail) == 24);

// A segment of a neighbouring tile (array 7): the tile displaced by (dx, dy).
struct ExternalRef {
  uint32_t segment = 0xFFFFFFFF;
  int32_t dx = 0;
  int32_t dy = 0;
};
static_assert(sizeof(ExternalRef) == 12);

// The polylines of consecutive shared segments (array 9), decoded on first use.
struct PolylineGroup {
  std::vector<std::pair<int32_t, int32_t>> points;  // (latitude, longitude), 1e-5 degree
  std::vector<int32_t> offsets;
  uint8_t decoded = 0;
  uint32_t polyline_count = 0;
  const char* counts_begin = nullptr;
  const char* counts_end = nullptr;
  const char* coordinates_begin = nullptr;
  const char* coordinates_end = nullptr;
};

// A level-15 rectangle: [x0, x1) x [y0, y1).
struct TileRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const TileRect&) const = default;
};

// The reverse-arc index (built by ArcIterator, packed_arc.h).
struct ReverseArcRecord {
  int32_t next = -1;
  int32_t owner = 0;
  const char* arc = nullptr;
  bool in_direction_1 = false;
};
// One reverse arc as the arc visit reads it: the record and the segment that owns it.
struct GroupedReverseArc {
  const char* arc = nullptr;
  int32_t owner = 0;
};
// Where a segment's reverse arcs lie in ReverseArcIndex::grouped: [start, mid) those of the
// owners' direction-0 runs, [mid, start of the next segment) those of their direction-1 runs.
struct ReverseArcGroup {
  uint32_t start = 0;
  uint32_t mid = 0;
};
// The index covers the segments of the blocks of array 2 it has indexed and that decoded: a
// block that could not be had when it was indexed holds no place, so the index is sized by
// decoded blocks, never by what the region declares. A segment's place is the number of
// indexed segments of the decoded blocks before its own plus its offset in its block; on a
// tile whose blocks all decode that is its index.
struct ReverseArcIndex {
  static constexpr uint32_t kNoPlace = 0xFFFFFFFF;
  // The place of the segment at `offset` in block `block` of array 2, or kNoPlace when that
  // block is not indexed or did not decode.
  uint32_t PlaceOf(uint32_t block, uint32_t offset) const {
    if (block >= block_places.size() || block_places[block] == kNoPlace) return kNoPlace;
    const uint32_t place = block_places[block] + offset;
    return place < lists.size() ? place : kNoPlace;
  }

  uint32_t blocks_indexed = 0;
  // Per indexed block: the place of its first segment, kNoPlace for a block that did not
  // decode (tried once, when it was indexed, and left out from then on).
  std::vector<uint32_t> block_places;
  std::vector<ReverseArcRecord> records;
  std::vector<std::pair<int32_t, int32_t>> lists;  // per place: (head, tail), -1 empty
  // The same arcs laid out by target place and direction, each group in list order, so
  // that visiting a segment's reverse arcs reads one contiguous run instead of following
  // `next` across the records. One entry per place of `lists` and a final one that ends
  // the last group.
  std::vector<GroupedReverseArc> grouped;
  std::vector<ReverseArcGroup> groups = {ReverseArcGroup()};
};

class RoadGraphTile {
 public:
  // `header` (borrowed from the index) must outlive the tile. `tile_level` is the layer's
  // dataset tile level and `block_threshold` field 6 of its tiling metadata.
  RoadGraphTile(const lumo_zud_offline::routing::RCellHeader* header, TileBlockSource* source,
                uint32_t layer, uint32_t tile_level, uint32_t block_threshold);
  RoadGraphTile(const RoadGraphTile&) = delete;
  RoadGraphTile& operator=(const RoadGraphTile&) = delete;

  const lumo_zud_offline::routing::RCellHeader& header() const { return *header_; }
  TileBlockSource* source() const { return source_; }
  TileKey key() const { return key_; }
  uint32_t tile_level() const { return tile_level_; }
  uint32_t local_segment_count() const { return local_segment_count_; }
  uint32_t block_threshold() const { return block_threshold_; }
  uint32_t layer() const { return layer_; }
  uint32_t loaded_block_count() const { return block_marks_[0]; }
  uint32_t retained_block_count() const { return block_marks_[1]; }
  // Mark 0: loaded block count; mark 1: retained block count.
  uint32_t block_mark(int m) const { return block_marks_[m]; }
  void set_block_mark(int m, uint32_t value) { block_marks_[m] = value; }

  LazyBlockArray& array(int a) { return arrays_[a]; }

  // The number of blocks of header field 3 (the arc region); sizes the per-block storage.
  uint32_t GetHeaderField() const;

  // Element accessors of the decoded arrays; null when out of range or unreadable.
  const SegmentTableEntry* SegmentAt(uint32_t i) {
    return SegmentAtPair(arrays_[kArraySegments].Locate(i));
  }
  const SegmentTableEntry* SegmentAtPair(std::pair<uint32_t, uint32_t> located) {
    return reinterpret_cast<const SegmentTableEntry*>(arrays_[kArraySegments].AtPair(located));
  }
  const SegmentDetail* DetailAt(uint32_t i);
  const ExternalRef* ExternalRefAt(uint32_t i);
  // The index of a SegmentDetail of this tile, or 0xFFFFFFFF.
  uint32_t DetailIndexOf(const SegmentDetail* detail) const;

  // The resolved id of segment index i of this tile: local below the local segment count,
  // else through external reference i - local count (displaced key, x wrapping at the tile
  // level, y outside the grid giving x = y = 0). False when the reference cannot be read.
  bool ResolveSegment(uint32_t i, RoadSegmentId* id) {
    if (i < local_segment_count_) {
      *id = MakeRoadSegmentId(key_, i);
      return true;
    }
    return ResolveExternalSegment(i, id);
  }

  // The tile's small data (country table), parsed once from array 3.
  const lumo_zud_offline::routing::RCellSmallData& GetSmallData();

  // Level-15 rectangle of the tile's extent (computed once: the key, the level and the
  // header do not change).
  TileRect BoundsAtLevel() const { return bounds_; }
  // Whether (x, y) on the grid of the header's level lies in the tile.
  bool ContainsTileXY(int32_t x, int32_t y) const;

  // Clears, for every block at or beyond the retained count, the pointers of arrays 2, 1, 7
  // and 0, and sets the loaded count back to the retained count (the decoded records stay
  // in storage).
  void DropBlocksBeyondRetained();

  ReverseArcIndex& reverse_index() { return reverse_index_; }

  // Per-block storage of the decoded arrays; each has GetHeaderField() entries once used.
  std::vector<std::unique_ptr<SegmentTableEntry[]>>& segment_storage() { return segments_; }
  std::vector<std::unique_ptr<SegmentDetail[]>>& detail_storage() { return details_; }
  std::vector<std::unique_ptr<ExternalRef[]>>& external_ref_storage() { return external_refs_; }
  std::vector<std::unique_ptr<std::vector<PolylineGroup>>>& polyline_storage() {
    return polylines_;
  }

 private:
  bool ResolveExternalSegment(uint32_t i, RoadSegmentId* id);
  TileRect ComputeBoundsAtLevel() const;

  const lumo_zud_offline::routing::RCellHeader* header_;
  TileBlockSource* source_;
  TileKey key_;
  uint32_t tile_level_;
  uint32_t local_segment_count_;
  uint32_t block_threshold_;
  uint32_t layer_;
  std::array<uint32_t, 2> block_marks_{};
  TileRect bounds_;
  std::array<LazyBlockArray, kTileArrayCount> arrays_;
  std::unique_ptr<lumo_zud_offline::routing::RCellSmallData> small_data_;
  ReverseArcIndex reverse_index_;
  std::vector<std::unique_ptr<SegmentTableEntry[]>> segments_;
  std::vector<std::unique_ptr<SegmentDetail[]>> details_;
  std::vector<std::unique_ptr<ExternalRef[]>> external_refs_;
  std::vector<std::unique_ptr<std::vector<PolylineGroup>>> polylines_;
};

// (traversable, cost): base_cost 0 gives (false, kUnreachedCost); else base_cost in mode 1
// and base_cost + cost_delta in mode 0. An unreadable segment counts as not traversable.
std::pair<bool, uint32_t> SegmentCost(int mode, RoadGraphTile* tile, uint32_t segment);
// The same for an element already read (null: not traversable).
inline std::pair<bool, uint32_t> SegmentEntryCost(int mode, const SegmentTableEntry* entry) {
  if (entry == nullptr || entry->base_cost == 0) return {false, kUnreachedCost};
  if (mode == 1) return {true, entry->base_cost};
  return {true, entry->base_cost + static_cast<uint32_t>(entry->cost_delta)};
}

// Appends the polyline of `detail`'s shared segment (1e-5 degree pairs) to *out, reversed in
// place when `reverse`. False when the polyline cannot be read.
bool GetPolylineE5(RoadGraphTile* tile, const SegmentDetail& detail,
                   std::vector<std::pair<int32_t, int32_t>>* out, bool reverse);

// The block decoders (exposed for tests and fuzzing).
const char* DecodeSegmentBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                               uint32_t count, uint32_t block);
const char* DecodeSegmentDetailBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                     uint32_t count, uint32_t block);
const char* DecodeExternalRefBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                   uint32_t count, uint32_t block);
const char* DecodePolylineGroupBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                     uint32_t count, uint32_t block);

// One prefix varint read inside [p, limit); null when it does not end there.
const char* DecodePrefixVarint32(const char* p, const char* limit, uint32_t* value);
inline int32_t ZigZagDecode32(uint32_t v) {
  return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

// For each of `count` details that starts a run (first, or shared_segment differs from the
// previous one): one varint into `column`. Null when the stream ends early.
const char* DecodeVarintColumn(const char* p, const char* limit, uint32_t count,
                               uint32_t SegmentDetail::*column, SegmentDetail* records);
// For each other detail: the previous detail's column plus a zig-zag varint.
const char* DecodeZigZagDeltaColumn(const char* p, const char* limit, uint32_t count,
                                    uint32_t SegmentDetail::*column, SegmentDetail* records);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_ROAD_GRAPH_TILE_H_
