/*
 * Turns a road-graph tile into the snap tile handed to clients, and later adds readable road names
 * to it. MakeSnaptile checks the tile's last segment block, fills a header, and then either parses
 * the stored run or has BuildSnaptile assemble the message from the decoded arrays. Building goes
 * countries, shared segments, segments, external references, polylines, because AddSegment looks
 * up shared segments that must already be there. Segments refer to names, shared segments and
 * countries by index into lists of the same message. LocalizeSnaptile works on a finished message,
 * follows those indexes and checks them again before use.
 */
#include "offline/routing/controller/snaptiles.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "offline/routing/describer/road_lists.h"
#include "offline/routing/describer/road_name.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::DatasetEntry;
using lumo_zud_offline::routing::MemoryRegionProto;

// Note kinds a snap tile reads.
constexpr int32_t kNameNoteKind = 1;
constexpr int32_t kSegmentDataNoteKind = 100;
constexpr int32_t kNoteValueKind = 101;

// Name flags: bits 0 and 1 mark a name the snap tile shows; 0x20 a route number.
constexpr uint32_t kShownNameFlags = 3;
constexpr uint32_t kRouteNumberFlag = 0x20;

Status Malformed() { return Status(kCodeFailure, 0); }

// The stored snap tile of a tile written by the reroute tile store: the bytes of its
// section-12 run.
Status ReadStoredSnaptile(RoadGraph* graph, RoadGraphTile* tile, corvid::Snaptile* out) {
  // The run is a byte range [start, end) inside one slice. A missing block start or end is an
  // error, while a missing slice number means slice 0.
  const MemoryRegionProto& region = tile->header().snaptile_region();
  if (region.block_start_size() == 0 || region.block_end_size() == 0) return Malformed();
  const int32_t slice = region.block_slice_size() == 0 ? 0 : region.block_slice(0);
  // A slice that cannot be loaded fails like one that does not parse; the slice reader's own
  // failure is not kept.
  const SliceEntry* entry = graph->LoadTile(tile, slice, 0);
  if (entry == nullptr || entry->bytes == nullptr) {
    static_cast<void>(graph->TakeDeferredStatus());
    return Malformed();
  }
  const uint64_t start = region.block_start(0);
  const uint64_t end = region.block_end(0);
  // Testing start against end first keeps the unsigned subtraction below from wrapping. With a
  // slice of 40 bytes, start 10 and end 50 fail here, while 10 and 40 give a run of 30 bytes.
  if (start > end || end > static_cast<uint64_t>(entry->size)) return Malformed();
  // Parsing clears the message first, so the header that MakeSnaptile filled in is replaced by the
  // one in the stored bytes.
  if (!out->ParseFromArray(entry->bytes.get() + start, static_cast<int>(end - start))) {
    return Malformed();
  }
  return Status();
}

// The names of one segment's name notes: the one shown name, or (when there are several or
// none) the names the describer gathers for the segment.
void FillNameSet(RoadSegmentHandle& handle, corvid::SnaptileNameSet* set) {
  // Tells a segment without name notes, whose set stays empty, from one whose notes gave no single
  // shown name, which goes on to the describer.
  bool had_notes = false;
  for (RoutileNoteIterator it(handle, kNameNoteKind); !it.done(); it.Advance()) {
    had_notes = true;
    const corvid::PDataName& name = it.note().name();
    if ((name.name_flags() & kShownNameFlags) == 0) continue;
    // A second shown name empties the set again, and the empty set is what sends the code on to
    // the describer below. Flags 1 and 2 both count as shown, so two notes with those flags end up
    // there; one note with flag 1 next to one with 0x20 keeps the first.
    if (set->name_size() > 0) {
      set->clear_name();
      break;
    }
    AddSnaptileName(set, name.text(), name.language(), name.name_flags());
  }
  if (!had_notes || set->name_size() > 0) return;
  // Declared before the names so that it outlives them.
  NameCache cache;
  const RoadNameSet names = RoadNameSet::FromSegment(handle, &cache);
  for (const RoadName* name : names.names()) {
    corvid::SnaptileName* added =
        AddSnaptileName(set, name->text(), name->language(), name->flags());
    // Further languages go onto the same name element, so one text can carry several languages;
    // LocalizeSnaptile later makes one RoadName for each of them.
    for (LangCode language : name->further_languages()) {
      added->add_language(language.ToString());
    }
  }
}

// Appends segment i to the snap tile. Optional fields are set only when they say something, so an
// unblocked segment has no blocked field at all. The caller has checked that detail.shared_segment
// exists in snap. name_sets maps a name note list of the tile to the index of the name set made
// from it, and must be the same map for the whole tile.
void AddSegment(RoadGraphTile* tile, uint32_t i, const SegmentDetail& detail,
                std::map<uint32_t, int32_t>* name_sets, corvid::Snaptile* snap) {
  corvid::SnaptileSegment* segment = snap->add_segment();
  segment->set_shared_segment_index(static_cast<int32_t>(detail.shared_segment));
  if (detail.direction != 0) segment->set_reversed(true);
  if (detail.has_twin != 0) segment->set_segment_flag_1(true);
  if (!SegmentCost(0, tile, i).first) segment->set_blocked(1);
  for (ArcIterator arcs(tile, i, 0); !arcs.done(); arcs.Next()) {
    // Arcs with a flag field are left out, so an arc's position in the snap tile can differ from
    // its position in the tile.
    if (PackedArcRecord::HasFlagField(arcs.arc())) continue;
    corvid::SnaptileArc* arc = segment->add_arc();
    arc->set_target_index(static_cast<int32_t>(PackedArcRecord::IndexField(arcs.arc())));
    int32_t cost = 0;
    // Only the success of decoding matters here; the cost itself is dropped.
    if (!RoadGraphArc::Decode(0, tile, arcs.arc(), arcs.owner(), &cost)) arc->set_blocked(1);
  }
  RoadSegmentHandle handle(tile, i);
  RoutileNoteIterator data(handle, kSegmentDataNoteKind);
  if (!data.done()) segment->mutable_data()->MergeFrom(data.note().segment_data());
  RoutileNoteIterator value(handle, kNoteValueKind);
  // The value is read from the segment but kept on its shared segment. When several segments share
  // one, the last segment with such a note decides.
  if (!value.done() && detail.shared_segment < static_cast<uint32_t>(snap->shared_segment_size())) {
    snap->mutable_shared_segment(static_cast<int>(detail.shared_segment))
        ->set_note_value(value.note().note_value());
  }
  const uint32_t list = handle.NoteList(kNameNoteKind, nullptr);
  if (list == kNoNoteList) return;
  // The current size is the index the next name set will get. With two sets present, a new list
  // maps to 2 and add_name_set then creates element 2; a list seen before keeps its old index and
  // adds nothing. The size must therefore be taken before the set is added.
  auto [at, added] = name_sets->emplace(list, snap->name_set_size());
  if (added) FillNameSet(handle, snap->add_name_set());
  segment->set_name_set_index(at->second);
}

// Appends to snap, whose lists must be empty at the start since the indexes written here count
// from 0. On failure the message is left partly filled.
Status BuildSnaptile(RoadGraphTile* tile, corvid::Snaptile* snap) {
  snap->add_cost_model()->set_kind(corvid::SNAPTILE_COST_MODEL_KIND_0);
  const auto& small_data = tile->GetSmallData();
  for (const corvid::RoutileCountry& from : small_data.country()) {
    corvid::SnaptileCountry* country = snap->add_country();
    if (from.has_country_code()) country->set_country_code(from.country_code());
    if (from.has_field_3()) country->set_field_3(from.field_3());
    if (from.has_field_4()) country->set_field_4(from.field_4());
  }
  LazyBlockArray& words = tile->array(kArrayCountries);
  for (uint32_t i = 0; i < words.size(); ++i) {
    const char* word = words.At4(i);
    if (word == nullptr) return Malformed();
    // The low four bits hold the country index, so it lies in 0 to 15: a word of 0x23 gives 3. It
    // is compared with the length of the country list in LocalizeSnaptile, not here.
    snap->add_shared_segment()->set_country_index(static_cast<int32_t>(LoadU32(word) & 0xF));
  }
  std::map<uint32_t, int32_t> name_sets;
  const uint32_t details = tile->array(kArrayDetails).size();
  for (uint32_t i = 0; i < details; ++i) {
    const SegmentDetail* detail = tile->DetailAt(i);
    if (detail == nullptr) return Malformed();
    // The shared segment names an entry of the snap tile: it must exist.
    if (detail->shared_segment >= static_cast<uint32_t>(snap->shared_segment_size())) {
      return Malformed();
    }
    AddSegment(tile, i, *detail, &name_sets, snap);
  }
  const uint32_t refs = tile->array(kArrayExternalRefs).size();
  for (uint32_t i = 0; i < refs; ++i) {
    RoadSegmentId id = 0;
    // External references are numbered after the tile's own segments: with 100 local segments,
    // reference 0 is resolved as segment 100. The resulting id is split into the other tile's x
    // and y and the index within that tile.
    if (!tile->ResolveSegment(tile->local_segment_count() + i, &id)) return Malformed();
    corvid::SnaptileExternalRef* ref = snap->add_external_ref();
    ref->mutable_id()->set_x(static_cast<int32_t>(TileKeyX(SegmentTileKey(id))));
    ref->mutable_id()->set_y(static_cast<int32_t>(TileKeyY(SegmentTileKey(id))));
    ref->set_index(SegmentIndexOf(id));
  }
  LazyBlockArray& polylines = tile->array(kArrayPolylines);
  for (uint32_t i = 0; i < polylines.size(); ++i) {
    const auto* group = reinterpret_cast<const PolylineGroup*>(polylines.At(i));
    if (group == nullptr) return Malformed();
    corvid::SnaptileMultiPolyline* polyline = snap->add_multi_polyline();
    polyline->set_encoded_polyline(
        std::string(group->coordinates_begin, group->coordinates_end - group->coordinates_begin));
    const char* p = group->counts_begin;
    // One value fewer than there are polylines is stored, so three polylines give two values.
    // Writing k + 1 < count rather than k < count - 1 keeps a count of 0 from wrapping to a huge
    // unsigned number.
    for (uint32_t k = 0; k + 1 < group->polyline_count; ++k) {
      uint32_t value = 0;
      p = DecodePrefixVarint32(p, group->counts_end, &value);
      if (p == nullptr) return Malformed();
      polyline->add_vertex_value(static_cast<int32_t>(value));
    }
  }
  return Status();
}

}  // namespace

// Clears *out before anything else, so a failure leaves it empty. Fields are copied only where
// present, which lets a caller tell an unset version or level from a zero one.
Status SnaptileMetadataOf(const DatasetEntry& entry, corvid::SnaptileDatasetMetadata* out) {
  out->Clear();
  if (entry.has_snaptile_metadata()) {
    out->CopyFrom(entry.snaptile_metadata());
    return Status();
  }
  if (!entry.has_routile_metadata()) return Status(kCodeNotFound, kSnaptileNoMetadata);
  const corvid::RoutileDatasetMetadata& routile = entry.routile_metadata();
  if (routile.has_dataset_version()) out->set_dataset_version(routile.dataset_version());
  if (routile.has_tiling()) {
    corvid::SnaptileTilingMetadata* tiling = out->mutable_tiling();
    if (routile.tiling().has_tile_level()) tiling->set_tile_level(routile.tiling().tile_level());
    if (routile.tiling().has_field_11()) tiling->set_field_11(routile.tiling().field_11());
  }
  return Status();
}

Status MakeSnaptile(RoadGraph* graph, RoadGraphTile* tile, corvid::Snaptile* out) {
  out->Clear();
  const uint32_t n = tile->GetHeaderField();
  // The tile must have at least n segment blocks. When the header lists slices, the last one,
  // block n - 1, must also load; this runs before the choice between stored and built tile, so it
  // applies to both.
  if (n > 0) {
    LazyBlockArray& segments = tile->array(kArraySegments);
    if (segments.block_count() < n) return Malformed();
    if (tile->header().slice_size() > 0 && segments.LoadBlock(n - 1) == nullptr) {
      return Malformed();
    }
  }
  corvid::SnaptileHeader* header = out->mutable_header();
  header->mutable_id()->set_x(static_cast<int32_t>(TileKeyX(tile->key())));
  header->mutable_id()->set_y(static_cast<int32_t>(TileKeyY(tile->key())));
  header->set_tile_level(static_cast<int32_t>(tile->tile_level()));
  if (tile->header().cell_header().has_covering_level()) {
    header->set_covering_level(tile->header().cell_header().covering_level());
  }
  header->set_cell_field_3(static_cast<int32_t>(tile->local_segment_count()));
  if (tile->header().has_snaptile_region()) return ReadStoredSnaptile(graph, tile, out);
  return BuildSnaptile(tile, out);
}

// The returned element belongs to the set; callers use it to add more languages. Of the flags only
// bit 0x20 is kept: 0x21 sets the name flag to 1, while 1 leaves it unset.
corvid::SnaptileName* AddSnaptileName(corvid::SnaptileNameSet* set, const std::string& text,
                                      const std::string& language, uint32_t flags) {
  corvid::SnaptileName* name = set->add_name();
  name->set_text(text);
  name->add_language(language);
  if ((flags & kRouteNumberFlag) != 0) name->set_name_flag(1);
  return name;
}

Status LocalizeSnaptile(const Localizer& localizer, corvid::Snaptile* snap) {
  // Maps a (name set, country) pair to the first segment that had it. That segment's formatted
  // names are complete before a later one copies them, because segments are handled in order and a
  // failure ends the loop.
  std::unordered_map<uint64_t, int> first_of_pair;
  NameListOptions options(&localizer);
  options.form = 1;
  for (int s = 0; s < snap->segment_size(); ++s) {
    corvid::SnaptileSegment* segment = snap->mutable_segment(s);
    const int32_t set_index = segment->name_set_index();
    // Must come before the range check, which would otherwise reject -1 as a negative index.
    if (set_index == -1) continue;
    const int32_t shared = segment->shared_segment_index();
    if (set_index < 0 || set_index >= snap->name_set_size() || shared < 0 ||
        shared >= snap->shared_segment_size()) {
      return Malformed();
    }
    const int32_t country_index = snap->shared_segment(shared).country_index();
    if (country_index < 0 || country_index >= snap->country_size()) return Malformed();
    // Both indexes are known to be non-negative here, so the casts lose nothing and different
    // pairs get different keys: set 2 with country 3 becomes 0x200000003.
    const uint64_t pair = (uint64_t{static_cast<uint32_t>(set_index)} << 32) |
                          static_cast<uint32_t>(country_index);
    auto [at, first] = first_of_pair.emplace(pair, s);
    if (!first) {
      if (at->second != s) segment->mutable_formatted_name()->CopyFrom(
          snap->segment(at->second).formatted_name());
      continue;
    }
    const std::string& country = snap->country(country_index).country_code();
    NameCache cache;
    std::vector<const RoadName*> list;
    for (const corvid::SnaptileName& name : snap->name_set(set_index).name()) {
      if ((name.usage_mask() & 1) == 0) continue;
      for (const std::string& language : name.language()) {
        corvid::PDataName data;
        data.set_text(name.text());
        data.set_language(language);
        // Rebuilds describer flags from the snap tile's single name flag: 0x21 for a route number,
        // else 1. Bit 0 marks the name as shown.
        data.set_name_flags((name.name_flag() & 1) != 0 ? 1 | kRouteNumberFlag : 1);
        // The list holds plain pointers to names handed to the cache, so the cache has to stay in
        // scope until formatting is done.
        list.push_back(cache.Keep(std::make_unique<RoadName>(data, country)));
      }
    }
    RoadNameSet set;
    set.Build(list, country, &cache);
    segment->clear_formatted_name();
    for (const NameRecord& record : FormatNameSet(options, set.names())) {
      segment->add_formatted_name()->set_text(record.text);
    }
  }
  return Status();
}

}  // namespace zud
