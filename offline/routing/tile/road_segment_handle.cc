/*
 * Looks up the segment's SegmentDetail through the tile on demand and follows the indexes in it
 * into the tile's arrays for notes, countries and feature ids. A note list is a run of 32-bit
 * words: the low 31 bits are a byte offset into the note array, and bit 31 says that another word
 * follows. NoteList finds the first word, NextNotePosition steps on, NoteKindAt filters by one
 * byte, and ParseNoteAt decodes the body. Failed lookups come back as null, false or kNoNoteList,
 * which ends such walks early.
 */
#include "offline/routing/tile/road_segment_handle.h"

#include <cstring>

#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/routile_note_cursor.h"
#include "util/geometry/s2latlng.h"

namespace zud {

// Numbers outside 0..10, negative ones included, pass through, so a kind the table lacks can be
// asked for by its own value: 23 stays 23. Inside the range number and kind differ: 7 gives 8, and
// kind 7 is reached by number 6.
int32_t NoteKindCode(int32_t number) {
  static constexpr int32_t kKinds[11] = {-1, 1, 2, 3, 4, 6, 7, 8, 12, 16, 22};
  return number >= 0 && number <= 10 ? kKinds[number] : number;
}

bool NoteWordAt(RoadGraphTile* tile, uint32_t position, uint32_t* word) {
  if (position == kNoNoteList) return false;
  const char* p = tile->array(kArrayNoteRefs).At4(position);
  if (p == nullptr) return false;
  *word = LoadU32(p);
  return true;
}

// An unreadable word ends the list just as a clear bit 31 does, so a walk cannot run on past bad
// data.
uint32_t NextNotePosition(RoadGraphTile* tile, uint32_t position) {
  uint32_t word;
  if (!NoteWordAt(tile, position, &word) || (word & 0x80000000u) == 0) return kNoNoteList;
  return position + 1;
}

int32_t NoteKindAt(RoadGraphTile* tile, uint32_t word) {
  const uint8_t* kind = tile->array(kArrayNoteBytes).At1(word & 0x7FFFFFFF);
  return kind == nullptr ? -1 : *kind;
}

bool ParseNoteAt(RoadGraphTile* tile, uint32_t word, corvid::RoutileNote* note) {
  LazyBlockArray& bytes = tile->array(kArrayNoteBytes);
  const uint32_t offset = word & 0x7FFFFFFF;
  const auto located = bytes.Locate(offset);
  const char* p = reinterpret_cast<const char*>(bytes.At1(offset));
  if (p == nullptr) return false;
  // The record must fit inside the note's block.
  const char* limit = p + (bytes.block_size(located.first) - located.second);
  uint32_t length = 0;
  const char* body = DecodePrefixVarint32(p + 1, limit, &length);
  // The length is compared with the bytes left rather than added to the pointer, so a huge value
  // cannot wrap. With 60 bytes left after the varint, 60 passes and 61 fails.
  if (body == nullptr || length > static_cast<uint32_t>(limit - body)) return false;
  return note->ParseFromArray(body, static_cast<int>(length));
}

const SegmentDetail* RoadSegmentHandle::GetRecord() const {
  return tile_ == nullptr ? nullptr : tile_->DetailAt(index_);
}

// Follows one twin link and does not check the result, so callers must still test the returned
// handle's record.
RoadSegmentHandle RoadSegmentHandle::Canonical() const {
  const SegmentDetail* detail = GetRecord();
  if (detail == nullptr) return RoadSegmentHandle(tile_, index_);
  return RoadSegmentHandle(tile_, detail->has_twin ? detail->twin : index_);
}

uint32_t RoadSegmentHandle::NoteList(int32_t kind, RoadSegmentHandle* out_handle) const {
  const SegmentDetail* detail = GetRecord();
  if (detail == nullptr) return kNoNoteList;
  uint32_t position;
  if (kind == 1) {
    position = detail->notes_1;
  } else if (kind == 22) {
    const RoadSegmentHandle canonical = Canonical();
    // Written for kind 22 alone. Other kinds use this handle's own detail, so a caller that wants
    // the owner presets *out_handle, as RoutileNoteIterator does.
    if (out_handle != nullptr) *out_handle = canonical;
    const SegmentDetail* shared = canonical.GetRecord();
    if (shared == nullptr || shared->has_twin) return kNoNoteList;
    position = shared->notes_22;
  } else {
    position = detail->notes_other;
  }
  uint32_t word;
  if (!NoteWordAt(tile_, position, &word)) return kNoNoteList;
  // A first word of 0x7FFFFFFF means an empty list: all offset bits set and no follower.
  // 0xFFFFFFFF has a follower, so that list is kept and the walk goes on to its next word.
  if ((word & 0x7FFFFFFF) == 0x7FFFFFFF && (word & 0x80000000u) == 0) return kNoNoteList;
  return position;
}

bool RoadSegmentHandle::GetPolylineE5(std::vector<std::pair<int32_t, int32_t>>* out) const {
  const SegmentDetail* detail = GetRecord();
  return detail != nullptr && zud::GetPolylineE5(tile_, *detail, out, detail->direction != 0);
}

void RoadSegmentHandle::GetPolyline(std::vector<std::pair<double, double>>* out) {
  std::vector<std::pair<int32_t, int32_t>> points;
  GetPolylineE5(&points);
  // Reserves for an empty vector alone; exact reserves on repeated appends could force a
  // reallocation per call.
  if (out->empty()) out->reserve(points.size());
  constexpr double kE5ToRadians = 1e-5 * 0.017453292519943295;
  for (auto [lat, lng] : points) out->emplace_back(lat * kE5ToRadians, lng * kE5ToRadians);
}

bool RoadSegmentHandle::GetFeatureId(std::pair<uint64_t, uint64_t>* out) {
  if (tile_ == nullptr) return false;
  const auto& region = tile_->header().region_9();
  bool stored = false;
  for (int k = 0; k < region.block_start_size() && k < region.block_end_size(); ++k) {
    // One block with different start and end is enough to show that the tile stores feature ids.
    stored |= region.block_start(k) != region.block_end(k);
  }
  const SegmentDetail* detail = GetRecord();
  if (!stored || detail == nullptr) return false;
  const char* record = tile_->array(kArrayFeatureIds).At(detail->shared_segment);
  if (record == nullptr) return false;
  std::memcpy(&out->first, record, 8);
  std::memcpy(&out->second, record + 8, 8);
  return true;
}

uint32_t RoadSegmentHandle::CountryIndex() const {
  const SegmentDetail* detail = GetRecord();
  if (detail == nullptr) return 0;
  const char* word = tile_->array(kArrayCountries).At4(detail->shared_segment);
  // The mask keeps the result in 0..15, which lets the id formulas multiply by 16 and add it
  // without a carry into the tile key.
  return word == nullptr ? 0 : LoadU32(word) & 15;
}

const corvid::RoutileCountry& RoadSegmentHandle::GetCountry() const {
  const SegmentDetail* detail = GetRecord();
  if (detail == nullptr) return corvid::RoutileCountry::default_instance();
  const char* word = tile_->array(kArrayCountries).At4(detail->shared_segment);
  if (word == nullptr) return corvid::RoutileCountry::default_instance();
  const auto& countries = tile_->GetSmallData();
  const int i = static_cast<int>(LoadU32(word) & 15);
  return i < countries.country_size() ? countries.country(i)
                                      : corvid::RoutileCountry::default_instance();
}

std::string RoadSegmentHandle::GetCountryCode() { return GetCountry().country_code(); }

// The cursor copies the handle, so it may outlive this object but not the tile.
std::unique_ptr<NoteCursor> RoadSegmentHandle::NewNoteCursor(int32_t number) {
  return std::make_unique<RoutileNoteCursor>(*this, NoteKindCode(number));
}

bool RoadSegmentHandle::HasNoteOfKind(int32_t number) {
  const int32_t kind = NoteKindCode(number);
  for (uint32_t p = NoteList(kind, nullptr); p != kNoNoteList; p = NextNotePosition(tile_, p)) {
    uint32_t word;
    // Kind bytes alone decide here. A cursor also needs the body to parse, so it may find nothing
    // where this returns true.
    if (NoteWordAt(tile_, p, &word) && NoteKindAt(tile_, word) == kind) return true;
  }
  return false;
}

float RoadSegmentHandle::GetLengthMeters() {
  // Negative means not computed yet. A length of 0, as for fewer than two points, is cached too,
  // and copies of the handle carry the cached value.
  if (length_ >= 0) return length_;
  std::vector<std::pair<double, double>> points;
  GetPolyline(&points);
  double sum = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const S2LatLng a = S2LatLng::FromRadians(points[i - 1].first, points[i - 1].second);
    const S2LatLng b = S2LatLng::FromRadians(points[i].first, points[i].second);
    sum += a.GetDistance(b).radians() * kEarthRadiusMeters;
  }
  length_ = static_cast<float>(sum);
  return length_;
}

uint64_t RoadSegmentHandle::GetRoadKey() {
  const SegmentDetail* detail = GetRecord();
  const uint64_t notes_1 = detail == nullptr ? 0 : detail->notes_1;
  const uint64_t key = tile_ == nullptr ? kNoTileKey : tile_->key();
  // With notes_1 = 2, tile key 3 and country 1 this gives 0x2000000031. The segment index takes no
  // part, so segments of a tile with equal notes_1 and country share a key.
  return ((notes_1 << 32) | key) * 16 + CountryIndex();
}

bool RoadSegmentHandle::HasNoteCodePrefix(int32_t code) {
  // Looks at the first readable kind-23 note and ignores later ones. Each shift drops one hex
  // digit: 0x123 matches code 0x12 after one step and 0x1 after two.
  RoutileNoteIterator it(*this, 23);
  if (it.done()) return false;
  int32_t v = it.note().field_12();
  // Shifting a negative code ends at -1, never below the prefix: stop once it stops
  // changing so that the loop always ends.
  while (v > code) {
    const int32_t next = v >> 4;
    if (next == v) return false;
    v = next;
  }
  return v == code;
}

std::vector<std::unique_ptr<RoadSegmentHandle>> RoadSegmentHandle::GetSuccessors() {
  std::vector<std::unique_ptr<RoadSegmentHandle>> out;
  const SegmentDetail* own = GetRecord();
  if (own == nullptr) return out;
  for (ArcIterator it(tile_, index_, 0); !it.done(); it.Next()) {
    if (PackedArcRecord::HasFlagField(it.arc())) continue;
    const uint32_t target = it.owner() >= 0 ? static_cast<uint32_t>(it.owner())
                                            : PackedArcRecord::IndexField(it.arc());
    RoadSegmentId id;
    if (!tile_->ResolveSegment(target, &id)) continue;
    RoadGraphTile* tile = SegmentTileKey(id) == tile_->key()
                              ? tile_
                              : tile_->source()->GetTile(SegmentTileKey(id));
    // A tile that could not be had gives a handle without a record, which the next check drops.
    auto handle = std::make_unique<RoadSegmentHandle>(
        tile, tile == nullptr ? 0xFFFFFFFF : static_cast<uint32_t>(SegmentIndexOf(id)));
    const SegmentDetail* detail = handle->GetRecord();
    if (detail == nullptr || detail->has_twin) continue;
    // Shared segment indexes are comparable within one tile only, hence the tile test first. This
    // drops the arc that turns back along the same road.
    if (tile == tile_ && detail->shared_segment == own->shared_segment &&
        detail->direction != own->direction) {
      continue;
    }
    out.push_back(std::move(handle));
  }
  return out;
}

}  // namespace zud
