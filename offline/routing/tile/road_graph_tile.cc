/*
 * Turns the packed blocks of one road-graph tile into segment, detail, external-reference and
 * polyline records on demand. The constructor binds ten lazy arrays to regions of the tile header
 * and gives four of them a block decoder; the element accessors read through those arrays. A
 * decoder checks its count against the block's bytes, fills a local buffer and moves it into the
 * tile's per-block storage only after the block has parsed, so a failed block leaves its slot
 * empty. Segment blocks also need the arc block of the same number, and polyline points wait until
 * GetPolylineE5 asks for them.
 */
#include "offline/routing/tile/road_graph_tile.h"

#include <algorithm>

#include "offline/routing/tile/packed_arc_record.h"
#include "util/coding/prefix_varint.h"
#include "util/status.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::MemoryRegionProto;
using lumo_zud_offline::routing::RCellHeader;

// Bytes per element when a region gives no count, by array.
constexpr uint32_t kCountSizes[kTileArrayCount] = {4, 4, 32, 1, 4, 24, 4, 12, 16, 88};
// The fewest bytes one element takes in its block, by array: a raw element its size; a
// segment two arc counts and a cost (three varints); a detail a flag byte and a
// shared-segment varint; an external reference one entry varint; a polyline group its three
// header varints. The block decoders check their counts against the same figures.
constexpr uint32_t kMinRecordBytes[kTileArrayCount] = {4, 4, 3, 1, 4, 2, 4, 1, 16, 3};

// Region numbers do not follow array numbers: array 1 reads region_2 while array 7 reads region_1.
// The default case serves kArrayPolylines, so a new array number needs a case of its own.
const MemoryRegionProto& RegionOf(const RCellHeader& header, int array) {
  switch (array) {
    case kArraySharedWords: return header.region_0();
    case kArrayArcs: return header.region_2();
    case kArraySegments: return header.region_3();
    case kArrayNoteBytes: return header.region_4();
    case kArrayNoteRefs: return header.region_6();
    case kArrayDetails: return header.region_7();
    case kArrayCountries: return header.region_8();
    case kArrayExternalRefs: return header.region_1();
    case kArrayFeatureIds: return header.region_9();
    default: return header.region_5();
  }
}

// Returns null so that a decoder can record the failure and leave in one statement.
const char* Malformed(RoadGraphTile* tile) {
  tile->source()->RecordFailure(Status(kCodeFailure, 0));
  return nullptr;
}

// The slot of `block` in a per-block storage, sized on first use; null when the block is
// beyond the storage the arc region sizes.
template <typename T>
std::unique_ptr<T>* StorageSlot(RoadGraphTile* tile, std::vector<std::unique_ptr<T>>* storage,
                                uint32_t block) {
  // Sizing happens only while the vector is empty, so later calls do not move the slots. If the
  // arc region has no blocks it stays empty and every block is refused.
  if (storage->empty()) storage->resize(tile->GetHeaderField());
  if (block >= storage->size()) return nullptr;
  return &(*storage)[block];
}

// A reader of prefix varints inside one block that remembers the first overrun.
class VarintReader {
 public:
  // After an overrun p_ is null and Next keeps returning 0, so a caller may read a batch of values
  // and test ok() once at the end.
  VarintReader(const char* p, const char* limit) : p_(p), limit_(limit) {}
  uint32_t Next() {
    // Most values of a block take one byte (below 0x80).
    if (p_ != nullptr && p_ < limit_ && static_cast<uint8_t>(*p_) < 0x80) {
      return static_cast<uint8_t>(*p_++);
    }
    uint32_t value = 0;
    if (p_ == nullptr) return 0;
    p_ = DecodePrefixVarint32(p_, limit_, &value);
    return p_ == nullptr ? 0 : value;
  }
  int32_t NextZigZag() { return ZigZagDecode32(Next()); }
  bool ok() const { return p_ != nullptr; }
  const char* position() const { return p_; }
  const char* limit() const { return limit_; }
  // A null p carries a failed column decode into the reader, where ok() reports it.
  void set_position(const char* p) { p_ = p; }

 private:
  const char* p_;
  const char* limit_;
};

// Meaningful only once shared_segment is filled in: the values 7, 7, 9 start runs at indexes 0 and
// 2.
bool StartsRun(const SegmentDetail* records, uint32_t i) {
  return i == 0 || records[i].shared_segment != records[i - 1].shared_segment;
}

}  // namespace

const char* DecodePrefixVarint32(const char* p, const char* limit, uint32_t* value) {
  return PrefixVarint::Decode32WithLimit(p, limit, value);
}

const char* DecodeVarintColumn(const char* p, const char* limit, uint32_t count,
                               uint32_t SegmentDetail::*column, SegmentDetail* records) {
  for (uint32_t i = 0; i < count && p != nullptr; ++i) {
    // Records inside a run take no bytes here; DecodeZigZagDeltaColumn fills them later.
    if (StartsRun(records, i)) p = DecodePrefixVarint32(p, limit, &(records[i].*column));
  }
  return p;
}

const char* DecodeZigZagDeltaColumn(const char* p, const char* limit, uint32_t count,
                                    uint32_t SegmentDetail::*column, SegmentDetail* records) {
  for (uint32_t i = 0; i < count && p != nullptr; ++i) {
    if (StartsRun(records, i)) continue;
    uint32_t v = 0;
    p = DecodePrefixVarint32(p, limit, &v);
    // The run's first value must already be decoded. Unsigned addition lets negative steps wrap
    // correctly: after 10, the varint 3 decodes to -2 and gives 8.
    records[i].*column = records[i - 1].*column + static_cast<uint32_t>(ZigZagDecode32(v));
  }
  return p;
}

RoadGraphTile::RoadGraphTile(const RCellHeader* header, TileBlockSource* source, uint32_t layer,
                             uint32_t tile_level, uint32_t block_threshold)
    : header_(header),
      source_(source),
      key_(PackTileKey(static_cast<uint32_t>(header->cell_header().cell_id().x()),
                       static_cast<uint32_t>(header->cell_header().cell_id().y()), layer)),
      tile_level_(tile_level),
      local_segment_count_(static_cast<uint32_t>(header->cell_header().field_3())),
      block_threshold_(block_threshold),
      layer_(layer) {
  // Indexed by array number; a null entry marks an array whose elements are read raw.
  static constexpr LazyBlockArray::Decoder kDecoders[kTileArrayCount] = {
      nullptr, nullptr, DecodeSegmentBlock, nullptr, nullptr, DecodeSegmentDetailBlock,
      nullptr, DecodeExternalRefBlock, nullptr, DecodePolylineGroupBlock};
  bool whole = true;
  for (int a = 0; a < kTileArrayCount && whole; ++a) {
    uint32_t stride = kCountSizes[a];
    // Decoded records of these two arrays hold pointers, so their stride in memory depends on the
    // platform, while kCountSizes still serves for the element count.
    if (a == kArraySegments) stride = sizeof(SegmentTableEntry);
    if (a == kArrayPolylines) stride = sizeof(PolylineGroup);
    whole = arrays_[a].Init(this, &RegionOf(*header, a), kCountSizes[a], stride,
                            kMinRecordBytes[a], kDecoders[a]);
  }
  if (!whole) {
    // A region declares more elements than its bytes hold, or bytes past its slice: the tile
    // is refused. It keeps no block of any array, so every read of it finds nothing.
    source_->RecordFailure(Status(kCodeFailure, 0));
    // Starts again from array 0, because arrays before the failing one are already bound to real
    // regions.
    for (int a = 0; a < kTileArrayCount; ++a) {
      arrays_[a].Init(this, &MemoryRegionProto::default_instance(), kCountSizes[a],
                      kCountSizes[a], kMinRecordBytes[a], kDecoders[a]);
    }
  }
  bounds_ = ComputeBoundsAtLevel();
}

uint32_t RoadGraphTile::GetHeaderField() const {
  // Storage for details, external references and polylines is sized by this arc-region figure too,
  // so StorageSlot refuses any of their blocks numbered beyond it.
  return static_cast<uint32_t>(header_->region_2().block_start_size());
}

const SegmentDetail* RoadGraphTile::DetailAt(uint32_t i) {
  return reinterpret_cast<const SegmentDetail*>(arrays_[kArrayDetails].At24(i));
}
const ExternalRef* RoadGraphTile::ExternalRefAt(uint32_t i) {
  return reinterpret_cast<const ExternalRef*>(arrays_[kArrayExternalRefs].At(i));
}
uint32_t RoadGraphTile::DetailIndexOf(const SegmentDetail* detail) const {
  return arrays_[kArrayDetails].IndexOf(detail);
}

bool RoadGraphTile::ResolveExternalSegment(uint32_t i, RoadSegmentId* id) {
  // Requires i >= local_segment_count_, which ResolveSegment ensures; a smaller i would wrap to a
  // huge reference index.
  const ExternalRef* ref = ExternalRefAt(i - local_segment_count_);
  if (ref == nullptr) return false;
  const uint32_t level = std::min<uint32_t>(tile_level_, 15);
  const int64_t side = int64_t{1} << level;
  const int64_t y = int64_t{TileKeyY(key_)} + ref->dy;
  // Stays in force when y falls off the grid: the id then names tile (0, 0) of the layer with the
  // segment number unchanged, and the call still returns true.
  TileKey key = PackTileKey(0, 0, layer_);
  if (y >= 0 && y < side) {
    // x modulo the power of two `side`, non-negative: its low bits.
    const int64_t x = (int64_t{TileKeyX(key_)} + ref->dx) & (side - 1);
    // At level 3 the side is 8: x 7 with dx 1 gives 8 & 7 = 0, and x 0 with dx -1 gives 7.
    key = PackTileKey(static_cast<uint32_t>(x), static_cast<uint32_t>(y), layer_);
  }
  *id = MakeRoadSegmentId(key, ref->segment);
  return true;
}

const lumo_zud_offline::routing::RCellSmallData& RoadGraphTile::GetSmallData() {
  if (small_data_ != nullptr) return *small_data_;
  // Created before parsing, so a failed read is remembered as an empty message and not tried
  // again.
  small_data_ = std::make_unique<lumo_zud_offline::routing::RCellSmallData>();
  LazyBlockArray& bytes = arrays_[kArrayNoteBytes];
  if (arrays_[kArrayDetails].size() == 0 || bytes.At1(0) == nullptr) return *small_data_;
  // The message must lie inside block 0 of the byte area.
  const char* begin = reinterpret_cast<const char*>(bytes.At1(0));
  const char* limit = begin + bytes.block_size(0);
  uint32_t length = 0;
  const char* p = DecodePrefixVarint32(begin, limit, &length);
  if (p == nullptr || length > static_cast<uint32_t>(limit - p) ||
      !small_data_->ParseFromArray(p, static_cast<int>(length))) {
    // Drops fields that a failed parse may already have set.
    small_data_->Clear();
  }
  return *small_data_;
}

TileRect RoadGraphTile::ComputeBoundsAtLevel() const {
  // Levels outside the grid are clamped rather than used as shift counts.
  const int32_t l = std::clamp<int32_t>(static_cast<int32_t>(tile_level_), 0, 15);
  const int32_t e = std::clamp<int32_t>(header_->cell_header().covering_level(), 0, 15);
  // The corner is scaled from the tile level, the extent from the covering level. With tile level
  // 10, covering level 8 and x = 4, x0 is 4 << 5 = 128 and the side 1 << 7 = 128, giving [128,
  // 256).
  const int32_t x0 = static_cast<int32_t>(TileKeyX(key_) << (15 - l));
  const int32_t y0 = static_cast<int32_t>(TileKeyY(key_) << (15 - l));
  const int32_t side = 1 << (15 - e);
  return {x0, y0, x0 + side, y0 + side};
}

bool RoadGraphTile::ContainsTileXY(int32_t x, int32_t y) const {
  int64_t side = 1;
  const auto& cell = header_->cell_header();
  if (cell.has_covering_level()) {
    const int32_t d = cell.level() - cell.covering_level();
    // Level 10 with covering level 8 gives a side of 4 tiles. A covering level finer than the
    // level gives 0, so the tile then contains nothing.
    side = d >= 0 && d < 32 ? int64_t{1} << d : (d >= 32 ? int64_t{1} << 31 : 0);
  }
  const int64_t kx = TileKeyX(key_);
  const int64_t ky = TileKeyY(key_);
  return kx <= x && x < kx + side && ky <= y && y < ky + side;
}

void RoadGraphTile::DropBlocksBeyondRetained() {
  for (int a : {kArraySegments, kArrayArcs, kArrayExternalRefs, kArraySharedWords}) {
    LazyBlockArray& array = arrays_[a];
    // Blocks below the retained count keep their pointers. A dropped block that is decoded again
    // finds its storage slot filled and gets the same records back.
    for (uint32_t k = retained_block_count(); k < array.block_count(); ++k) array.ClearBlock(k);
  }
  block_marks_[0] = block_marks_[1];
}

std::pair<bool, uint32_t> SegmentCost(int mode, RoadGraphTile* tile, uint32_t segment) {
  return SegmentEntryCost(mode, tile->SegmentAt(segment));
}

// The block holds the arc counts of all its segments first, then the costs, hence two passes. A
// run is given as a number of arcs, not bytes, so its end is found by stepping through the arc
// block.
const char* DecodeSegmentBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                               uint32_t count, uint32_t block) {
  auto* slot = StorageSlot(tile, &tile->segment_storage(), block);
  if (slot == nullptr) return Malformed(tile);
  if (*slot != nullptr) return reinterpret_cast<const char*>(slot->get());
  // Comes before the allocation so that count cannot demand more memory than the input justifies:
  // 9 bytes hold at most 3 segments, so a count of 4 is refused.
  if (count > length / kMinRecordBytes[kArraySegments]) return Malformed(tile);
  // The arc area: the same block of array 1.
  LazyBlockArray& arcs = tile->array(kArrayArcs);
  // If there is no arc block of this number both stay null, and the block is accepted only when
  // its arc counts are all 0.
  const char* area = nullptr;
  const char* area_end = nullptr;
  if (block < arcs.block_count()) {
    area = arcs.LoadBlock(block);
    if (area == nullptr) return nullptr;
    area_end = area + size_t{arcs.block_size(block)} * 4;
  }
  auto entries = std::make_unique<SegmentTableEntry[]>(count);
  VarintReader in(bytes, bytes + length);
  const char* cursor = area;
  for (uint32_t i = 0; i < count; ++i) {
    SegmentTableEntry& e = entries[i];
    // Braced initialisers are evaluated left to right, so the direction-0 count is the first
    // varint.
    const uint32_t runs[2] = {in.Next(), in.Next()};
    if (!in.ok()) return Malformed(tile);
    // The cursor is never reset: a segment's arcs start where the previous segment's end.
    e.arcs_begin = cursor;
    for (int d = 0; d < 2; ++d) {
      for (uint32_t n = 0; n < runs[d]; ++n) {
        cursor = cursor == nullptr ? nullptr : PackedArcRecord::NextWithin(cursor, area_end);
        if (cursor == nullptr) return Malformed(tile);
      }
      (d == 0 ? e.arcs_mid : e.arcs_end) = cursor;
    }
  }
  uint32_t base = 0;
  int32_t delta = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t c = in.Next();
    // A stored 0 repeats the previous pair. The varints 6, 3, 0 give the first segment base 5 and
    // delta -2, and the second the same. A stored 1 gives base 0, not traversable, as do zeros at
    // the start of the block.
    if (c > 0) {
      base = c - 1;
      delta = in.NextZigZag();
    }
    if (!in.ok()) return Malformed(tile);
    entries[i].base_cost = base;
    entries[i].cost_delta = delta;
  }
  *slot = std::move(entries);
  return reinterpret_cast<const char*>(slot->get());
}

// The stream is stored by column, so the loops must keep this order: flags, shared segments,
// twins, run starts of notes_1 and notes_other, notes_22, then the steps within runs for the same
// two columns.
const char* DecodeSegmentDetailBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                     uint32_t count, uint32_t block) {
  auto* slot = StorageSlot(tile, &tile->detail_storage(), block);
  if (slot == nullptr) return Malformed(tile);
  if (*slot != nullptr) return reinterpret_cast<const char*>(slot->get());
  if (count > length / kMinRecordBytes[kArrayDetails]) return Malformed(tile);
  auto records = std::make_unique<SegmentDetail[]>(count);
  SegmentDetail* r = records.get();
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t flags = static_cast<uint8_t>(bytes[i]);
    r[i].direction = flags & 1;
    r[i].has_twin = (flags >> 1) & 1;
    r[i].flag2 = (flags >> 2) & 1;
  }
  VarintReader in(bytes + count, bytes + length);
  uint32_t shared = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The varints 10, 0, 2 give shared segments 5, 5, 6. StartsRun compares these sums, so they
    // must be complete before a column is read.
    shared += static_cast<uint32_t>(in.NextZigZag());
    r[i].shared_segment = shared;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // A record has either a twin or a notes_22 value in the stream; the field that is absent keeps
    // 0xFFFFFFFF.
    if (r[i].has_twin) r[i].twin = in.Next();
  }
  if (!in.ok()) return Malformed(tile);
  const char* p = DecodeVarintColumn(in.position(), in.limit(), count, &SegmentDetail::notes_1, r);
  p = DecodeVarintColumn(p, in.limit(), count, &SegmentDetail::notes_other, r);
  in.set_position(p);
  for (uint32_t i = 0; i < count; ++i) {
    if (!r[i].has_twin) r[i].notes_22 = in.Next();
  }
  if (!in.ok()) return Malformed(tile);
  p = DecodeZigZagDeltaColumn(in.position(), in.limit(), count, &SegmentDetail::notes_1, r);
  p = DecodeZigZagDeltaColumn(p, in.limit(), count, &SegmentDetail::notes_other, r);
  if (p == nullptr) return Malformed(tile);
  *slot = std::move(records);
  return reinterpret_cast<const char*>(slot->get());
}

// References are grouped by neighbouring tile. With a count of 2, the varints 2, 0, 1, 8, 4 mean
// dx 1, dy 0, two records, and segments 4 and 4 + 2 = 6.
const char* DecodeExternalRefBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                   uint32_t count, uint32_t block) {
  auto* slot = StorageSlot(tile, &tile->external_ref_storage(), block);
  if (slot == nullptr) return Malformed(tile);
  if (*slot != nullptr) return reinterpret_cast<const char*>(slot->get());
  if (count > length / kMinRecordBytes[kArrayExternalRefs]) return Malformed(tile);
  auto refs = std::make_unique<ExternalRef[]>(count);
  VarintReader in(bytes, bytes + length);
  uint32_t filled = 0;
  while (filled < count) {
    const int32_t dx = in.NextZigZag();
    const int32_t dy = in.NextZigZag();
    // Holds the group size minus one, so a group has at least one record and the loop advances.
    // Comparing n itself, not n + 1, keeps the largest value from wrapping to 0.
    const uint32_t n = in.Next();
    // A group that would pass the record count is malformed.
    if (!in.ok() || n >= count - filled) return Malformed(tile);
    uint32_t index = 0;
    for (uint32_t j = 0; j <= n; ++j) {
      index += static_cast<uint32_t>(in.NextZigZag());
      refs[filled++] = {index, dx, dy};
    }
    if (!in.ok()) return Malformed(tile);
  }
  *slot = std::move(refs);
  return reinterpret_cast<const char*>(slot->get());
}

const char* DecodePolylineGroupBlock(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                     uint32_t count, uint32_t block) {
  // An empty block yields null without recording a failure.
  if (length == 0) return nullptr;
  auto* slot = StorageSlot(tile, &tile->polyline_storage(), block);
  if (slot == nullptr) return Malformed(tile);
  if (*slot != nullptr) return reinterpret_cast<const char*>((*slot)->data());
  if (count > length / kMinRecordBytes[kArrayPolylines]) return Malformed(tile);
  auto groups = std::make_unique<std::vector<PolylineGroup>>(count);
  // Kept aside because a group's streams can be placed only after all headers have been read.
  std::vector<std::pair<uint32_t, uint32_t>> lengths(count);
  VarintReader in(bytes, bytes + length);
  // 64-bit totals keep a sum of 32-bit lengths from wrapping past the size check.
  uint64_t counts_total = 0;
  uint64_t coordinates_total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t more = in.Next();
    lengths[i].second = in.Next();  // coordinate stream
    lengths[i].first = in.Next();   // count stream
    // Each count takes a byte at least.
    if (more > lengths[i].first) return Malformed(tile);
    (*groups)[i].polyline_count = more + 1;
    counts_total += lengths[i].first;
    coordinates_total += lengths[i].second;
  }
  if (!in.ok() ||
      counts_total + coordinates_total > static_cast<uint64_t>(in.limit() - in.position())) {
    return Malformed(tile);
  }
  const char* p = in.position();
  // All count streams precede all coordinate streams, hence two loops. The groups point into the
  // block's bytes, which must stay in place until DecodeGroupPoints has read them.
  for (uint32_t i = 0; i < count; ++i) {
    (*groups)[i].counts_begin = p;
    p += lengths[i].first;
    (*groups)[i].counts_end = p;
  }
  for (uint32_t i = 0; i < count; ++i) {
    (*groups)[i].coordinates_begin = p;
    p += lengths[i].second;
    (*groups)[i].coordinates_end = p;
  }
  *slot = std::move(groups);
  return reinterpret_cast<const char*>((*slot)->data());
}

namespace {

void DecodeGroupPoints(PolylineGroup* group) {
  // Set first, so the points are appended only once even if the stream ends early.
  group->decoded = 1;
  const char* p = group->coordinates_begin;
  const char* end = group->coordinates_end;
  // Both sums run on across the whole group, so a later polyline cannot be decoded without those
  // before it.
  uint32_t latitude = 0;
  int32_t longitude = 0;
  while (p != nullptr && p < end) {
    uint32_t a = 0, b = 0;
    const char* q = DecodePrefixVarint32(p, end, &a);
    // A latitude with no longitude after it is dropped.
    if (q == nullptr || q >= end) break;
    q = DecodePrefixVarint32(q, end, &b);
    if (q == nullptr) break;
    p = q;
    latitude += static_cast<uint32_t>(ZigZagDecode32(a));
    int64_t lng = int64_t{longitude} + ZigZagDecode32(b);
    // Keeps longitude within -17999999 to 18000000 across the antimeridian: 17999990 plus 20 is
    // 18000010, which becomes -17999990.
    if (lng < -17999999) {
      lng += 36000000;
    } else if (lng >= 18000001) {
      lng -= 36000000;
    }
    longitude = static_cast<int32_t>(lng);
    group->points.emplace_back(static_cast<int32_t>(latitude), longitude);
  }
  // Offsets end up with one entry more than there are polylines. Three polylines with stored
  // counts 2 and 4 and 9 points in all give 0, 2, 6, 9; the last one takes what remains.
  group->offsets.push_back(0);
  const char* c = group->counts_begin;
  int64_t sum = 0;
  for (uint32_t i = 0; i + 1 < group->polyline_count; ++i) {
    uint32_t n = 0;
    c = c == nullptr ? nullptr : DecodePrefixVarint32(c, group->counts_end, &n);
    // A missing count leaves the polyline empty.
    if (c != nullptr) sum += n;
    // Clamped so that a short coordinate stream cannot leave an offset past the points.
    group->offsets.push_back(static_cast<int32_t>(
        std::min<int64_t>(sum, static_cast<int64_t>(group->points.size()))));
  }
  group->offsets.push_back(static_cast<int32_t>(group->points.size()));
}

}  // namespace

bool GetPolylineE5(RoadGraphTile* tile, const SegmentDetail& detail,
                   std::vector<std::pair<int32_t, int32_t>>* out, bool reverse) {
  // The country array has one element per shared segment, so it supplies the block number and the
  // polyline's position in that block; array 9 counts groups instead.
  auto [block, offset] = tile->array(kArrayCountries).Locate(detail.shared_segment);
  LazyBlockArray& polylines = tile->array(kArrayPolylines);
  if (block >= polylines.block_count()) return false;
  // The cast drops const because DecodeGroupPoints fills the group in place, in the tile's own
  // storage.
  auto* groups =
      reinterpret_cast<PolylineGroup*>(const_cast<char*>(polylines.LoadBlock(block)));
  if (groups == nullptr) return false;
  const uint32_t group_count = polylines.block_size(block);
  for (uint32_t g = 0; g < group_count; ++g) {
    PolylineGroup& group = groups[g];
    // With groups of 3 and 4 polylines, offset 5 skips the first and becomes offset 2 in the
    // second.
    if (offset >= group.polyline_count) {
      offset -= group.polyline_count;
      continue;
    }
    if (!group.decoded) DecodeGroupPoints(&group);
    if (offset + 1 >= group.offsets.size()) return false;
    const int32_t begin = group.offsets[offset];
    const int32_t end = std::max(begin, group.offsets[offset + 1]);
    // An index rather than an iterator, since the insert may reallocate; the reversal then leaves
    // points already in *out untouched.
    const size_t first = out->size();
    out->insert(out->end(), group.points.begin() + begin, group.points.begin() + end);
    if (reverse) std::reverse(out->begin() + first, out->end());
    return true;
  }
  return false;
}

}  // namespace zud
