/*
 * Parses a tab-separated text of regions and places into a set, and turns each region into an
 * index shard and the downloads that carry it. RegionFeatures does the central work: it numbers
 * the places within their tiles, resolves the links between them to those numbers, and gathers
 * names, addresses and index entries for the shard builder. The building steps hold pointers into
 * the set's places, so the set must stay alive and unchanged until they are done. A region that
 * fails ends the whole build.
 */
#include "offline/search/testing/invented_set.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "offline/common/io/resource_test_writer.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/query/testing/invented_places.h"
#include "offline/search/query/testing/invented_shard.h"
#include "offline/search/searcher_request_helpers.h"
#include "offline/search/viewport/viewport_covering.h"
#include "proto/client/offline_api_protos.pb.h"
#include "util/geometry/s2cellid.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::CachedPlacesProto;
using ::lumo_zud_offline::search::SearchResourceKind;

Status Failure() { return Status(kCodeFailure, 0); }

// Empty pieces are kept: "a||b" gives three parts and "a|" two. Empty text gives none at all, so a
// list field that is absent is simply an empty list to the callers.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool ReadPoint(const std::string& text, std::pair<double, double>* point) {
  const std::vector<std::string> parts = Split(text, ',');
  if (parts.size() != 2) return false;
  char* end = nullptr;
  point->first = std::strtod(parts[0].c_str(), &end);
  if (*end != '\0') return false;
  point->second = std::strtod(parts[1].c_str(), &end);
  return *end == '\0';
}

bool ReadUnsigned(const std::string& text, int base, uint64_t* value) {
  // For empty text strtoull leaves end on the terminator, which the last line would take for a
  // full read, so a missing field has to be refused here.
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtoull(text.c_str(), &end, base);
  return *end == '\0';
}

bool ReadDouble(const std::string& text, double* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return *end == '\0';
}

bool ReadRegion(const std::map<std::string, std::string>& f, InventedSetRegion* r) {
  uint64_t paged = 0, grouped = 0, tiles = 0;
  r->id = f.count("id") ? f.at("id") : "";
  r->country = f.count("country") ? f.at("country") : "";
  r->language = f.count("lang") ? f.at("lang") : "";
  // Absent numeric fields arrive as empty text and are refused, so all of them are required, while
  // country and language may be missing. The comma expression at the end stores the narrowed
  // values and yields true; it runs only once tiles is known to lie in 1 to 16.
  return !r->id.empty() && ReadDouble(f.count("lat") ? f.at("lat") : "", &r->lat) &&
         ReadDouble(f.count("lng") ? f.at("lng") : "", &r->lng) &&
         ReadUnsigned(f.count("paged") ? f.at("paged") : "", 10, &paged) &&
         ReadUnsigned(f.count("grouped") ? f.at("grouped") : "", 10, &grouped) &&
         ReadUnsigned(f.count("priority") ? f.at("priority") : "", 10, &r->priority) &&
         ReadUnsigned(f.count("tiles") ? f.at("tiles") : "", 10, &tiles) && tiles >= 1 &&
         tiles <= 16 && (r->paged = paged != 0, r->grouped = grouped != 0,
                         r->tiles = static_cast<uint16_t>(tiles), true);
}

bool ReadPlace(const std::map<std::string, std::string>& f, InventedSetPlace* p) {
  auto get = [&](const char* key) { return f.count(key) ? f.at(key) : std::string(); };
  uint64_t value = 0;
  p->region = get("region");
  p->kind = get("kind");
  p->name = get("name");
  p->stem = get("stem");
  p->number = get("number");
  p->plus4 = get("plus4");
  p->cached = get("cached") == "1";
  // The fingerprint is hexadecimal and must be there and not zero. It identifies the place: links
  // from other places are resolved through it.
  if (!ReadUnsigned(get("fp"), 16, &p->fingerprint) || p->fingerprint == 0) return false;
  if (!ReadUnsigned(get("type"), 16, &value)) return false;
  p->type = static_cast<uint32_t>(value);
  if (!ReadDouble(get("lat"), &p->lat) || !ReadDouble(get("lng"), &p->lng)) return false;
  // Checked before the cast to 16 bits, where 65536 would turn into tile 0.
  if (!ReadUnsigned(get("tile"), 10, &value) || value > 0xFFFF) return false;
  p->tile = static_cast<uint16_t>(value);
  if (!get("street_fp").empty() && !ReadUnsigned(get("street_fp"), 16, &p->street)) return false;
  for (const std::string& w : Split(get("within"), '|')) {
    if (!ReadUnsigned(w, 16, &value)) return false;
    p->within.push_back(value);
  }
  // A low end calls for a high one, and a high end alone is ignored. Both are read as doubles and
  // cut toward zero, so 12.7 becomes 12.
  if (!get("low").empty()) {
    double low = 0, high = 0;
    if (!ReadDouble(get("low"), &low) || !ReadDouble(get("high"), &high)) return false;
    p->low = static_cast<int32_t>(low);
    p->high = static_cast<int32_t>(high);
  }
  // Each item is number:latitude,longitude. "12:47.5,8.25" gives key 12 and the point (47.5,
  // 8.25); a number that comes twice keeps its last point.
  for (const std::string& k : Split(get("known"), '|')) {
    const size_t colon = k.find(':');
    std::pair<double, double> point;
    if (colon == std::string::npos || !ReadUnsigned(k.substr(0, colon), 10, &value) ||
        !ReadPoint(k.substr(colon + 1), &point)) {
      return false;
    }
    p->known[static_cast<int32_t>(value)] = point;
  }
  for (const std::string& q : Split(get("line"), ';')) {
    std::pair<double, double> point;
    if (!ReadPoint(q, &point)) return false;
    p->line.push_back(point);
  }
  p->categories = Split(get("cats"), '|');
  // The kind is not checked against a list; RegionFeatures treats one it does not know as a plain
  // named place.
  return !p->region.empty() && !p->kind.empty();
}

S2LatLng Degrees(const std::pair<double, double>& p) {
  return S2LatLng::FromDegrees(p.first, p.second);
}

// Metres along the line on the 6,371,010 m sphere.
int32_t LineLength(const std::vector<std::pair<double, double>>& line) {
  double radians = 0;
  // Starting at 1 makes a line of no point or one point 0 long. One degree of arc comes to 111195
  // metres.
  for (size_t i = 1; i < line.size(); ++i) {
    radians += Degrees(line[i - 1]).GetDistance(Degrees(line[i])).radians();
  }
  return static_cast<int32_t>(std::lround(radians * 6371010.0));
}

std::vector<std::string> CellNames(double lat, double lng) {
  std::vector<std::string> names;
  const S2CellId leaf = S2CellId::FromLatLng(S2LatLng::FromDegrees(lat, lng));
  // Both end levels are included, so the place is named once per level, by the cell that holds it.
  for (int level = ViewportCovering::kMinLevel; level <= ViewportCovering::kMaxLevel; ++level) {
    names.push_back(CellIdDigits(leaf.parent(level)));
  }
  return names;
}

// Relies on single spaces, since Split would return an empty word for a double one;
// InventedIndexText joins its tokens that way.
std::vector<std::string> Words(const std::string& text) { return Split(text, ' '); }

// The features of one region; every relation stays inside its tile (related values are
// document numbers of the same tile).
StatusOr<std::vector<TestFeature>> RegionFeatures(const InventedSet& set,
                                                  const InventedSetRegion& region,
                                                  const std::vector<const InventedSetPlace*>& places) {
  std::map<uint64_t, std::pair<uint16_t, uint32_t>> document;  // fingerprint -> tile, number
  std::map<uint16_t, uint32_t> next;
  // All numbers are given before the main loop, as a place may point to one that comes later in
  // the set. They start at 1 in each tile, which leaves 0 for "not in this tile": places in tiles
  // 3, 3, 5, 3 become 1, 2, 1, 3.
  for (const InventedSetPlace* p : places) document[p->fingerprint] = {p->tile, ++next[p->tile]};

  std::string city_name = region.id;
  // The region id stands in when there is no city, and the last city wins when there are several.
  for (const InventedSetPlace* p : places) {
    if (p->kind == "city") city_name = p->name;
  }
  std::vector<TestFeature> features(places.size());
  std::map<uint16_t, std::vector<InventedPlace>> by_tile;
  std::map<std::pair<uint16_t, uint32_t>, size_t> feature_of;
  for (size_t i = 0; i < places.size(); ++i) {
    const InventedSetPlace& p = *places[i];
    const uint16_t tile = document.at(p.fingerprint).first;
    const uint32_t number = document.at(p.fingerprint).second;
    feature_of[{tile, number}] = i;
    InventedPlace q;
    q.doc = number;
    q.country = region.country;
    q.cells = CellNames(p.lat, p.lng);
    q.categories = p.categories;
    const std::string indexed = InventedIndexText(p.name);
    TestFeature& f = features[i];
    f.tile = tile;
    f.fingerprint = p.fingerprint;
    f.lat_degrees = p.lat;
    f.lng_degrees = p.lng;
    f.type = p.type;
    std::vector<std::string> name_terms;
    auto same_tile = [&](uint64_t fingerprint) -> uint32_t {
      auto it = document.find(fingerprint);
      return it != document.end() && it->second.first == tile ? it->second.second : 0;
    };
    // A container outside the tile is left out without failing the region, unlike the street of a
    // range or house below.
    for (uint64_t container : p.within) {
      if (const uint32_t doc = same_tile(container); doc != 0) q.within.push_back(doc);
    }
    std::string title = p.name;
    if (p.kind == "street") {
      q.street = indexed;
      q.street_stem = InventedIndexText(p.stem);
      q.street_language = region.language;
      name_terms = {q.street, q.street_stem};
      for (const std::string& w : Words(q.street)) name_terms.push_back(w);
    } else if (p.kind == "range" || p.kind == "house") {
      q.street_doc = same_tile(p.street);
      const InventedSetPlace* street = set.Find(p.street);
      // A street that is absent, of another region or in another tile fails the region, because
      // ranges and houses refer to it by its document number in their own tile.
      if (q.street_doc == 0 || street == nullptr) return Failure();
      q.street_language = region.language;
      if (p.kind == "range") {
        q.range_low = p.low;
        q.range_high = p.high;
        q.same_parity = true;
        // The range runs over the whole line, from 0 to its length in metres; without a line the
        // end is 0 as well. Its name_terms stay empty, so the title below comes without terms.
        TestNumberRange range{{p.low, p.high}, true, q.street_doc, {0, LineLength(p.line)}};
        f.number_ranges.push_back(range);
        if (!p.known.empty()) {
          TestConflatedAddresses conflated;
          for (const auto& [n, where] : p.known) conflated.located.push_back({n, Degrees(where)});
          f.conflated = conflated;
        }
        title = std::to_string(p.low) + "-" + std::to_string(p.high) + " " + street->name;
      } else {
        q.number = p.number;
        name_terms = {p.number};
        title = p.number + " " + street->name;
      }
    } else {
      q.name = indexed;
      // The text "old mill" gives old, mill and old mill; a name of one word is listed twice.
      name_terms = Words(indexed);
      name_terms.push_back(indexed);
    }
    if (!p.line.empty()) {
      std::vector<S2LatLng> line;
      for (const auto& point : p.line) line.push_back(Degrees(point));
      f.polyline = line;
    }
    f.names.push_back({title, "", name_terms});
    // The place itself on the first line, its region's city on the next.
    lumo_zud_offline::search::AddressSetProto::Term self = MakeReferenceTermProto(number);
    self.mutable_reference()->set_flag4(true);
    lumo_zud_offline::search::AddressSetProto::Term city = MakeLiteralTermProto(city_name);
    city.mutable_literal()->set_flag6(true);
    f.address_sets.push_back(MakeTestAddressSet({{self, MakeNewLineTermProto(5), city}}));
    for (const std::string& term : FingerprintBucketTerms(p.fingerprint)) {
      f.index.push_back({"fprint", term, 1.0f, {}});
    }
    by_tile[tile].push_back(std::move(q));
  }
  // The index entries are built per tile once all its places are collected, as they use the tile's
  // own document numbers. Those repeat between tiles, so the tile is part of the key that leads
  // back to the feature; a number with no feature would make at throw.
  for (const auto& [tile, tile_places] : by_tile) {
    for (const InventedEntry& e : InventedIndexEntries(tile_places)) {
      features[feature_of.at({tile, e.doc})].index.push_back(
          {e.section, e.term, e.score, e.related});
    }
  }
  return features;
}

SearchResourceKind DownloadKind(const InventedRegionShard& s, const std::string& id) {
  if (id == s.shard.descriptor_id) return lumo_zud_offline::search::SHARD_RESOURCE;
  // Feature sources that are downloaded grouped go out as plain data, like the index; the last
  // kind is left for those downloaded ungrouped.
  if (id == s.shard.index_id || s.options.download_grouped) {
    return lumo_zud_offline::search::DATA_RESOURCE;
  }
  return lumo_zud_offline::search::UNGROUPED_STRING_SOURCE;
}

std::vector<std::string> ShardIds(const InventedRegionShard& s) {
  // This order, descriptor, index, then feature sources, is also the order of the ids on a
  // region's manifest line.
  std::vector<std::string> ids = {s.shard.descriptor_id, s.shard.index_id};
  ids.insert(ids.end(), s.shard.feature_source_ids.begin(), s.shard.feature_source_ids.end());
  return ids;
}

// The places of each region, in region order and the set's order within a region.
std::vector<std::vector<const InventedSetPlace*>> PlacesByRegion(const InventedSet& set) {
  std::map<std::string, size_t> index;
  for (size_t r = 0; r < set.regions.size(); ++r) index[set.regions[r].id] = r;
  std::vector<std::vector<const InventedSetPlace*>> places(set.regions.size());
  for (const InventedSetPlace& p : set.places) {
    auto it = index.find(p.region);
    if (it != index.end()) places[it->second].push_back(&p);
  }
  return places;
}

StatusOr<InventedRegionShard> BuildRegionShard(
    const InventedSet& set, const InventedSetRegion& region,
    const std::vector<const InventedSetPlace*>& places) {
  InventedRegionShard s;
  s.region = region.id;
  s.options = InventedShardOptions();
  s.options.name = region.id;
  s.options.paged_dictionary = region.paged;
  // Blocks of 32 and as many levels as a region of any size needs, as downloaded indexes are
  // laid out: the root is no longer than the other blocks.
  s.options.dictionary_block_entries = 32;
  s.options.dictionary_levels = 0;
  s.options.download_grouped = region.grouped;
  s.options.priority = region.priority;
  s.options.tile_count = region.tiles;
  s.options.region_ids = {region.id};
  ZUD_ASSIGN_OR_RETURN(std::vector<TestFeature> features, RegionFeatures(set, region, places));
  ZUD_ASSIGN_OR_RETURN(s.shard, BuildTestShard(features, s.options));
  for (const InventedSetPlace* p : places) s.fingerprints.push_back(p->fingerprint);
  return s;
}

}  // namespace

const InventedSetPlace* InventedSet::Find(uint64_t fingerprint) const {
  // The index is used only when it has as many entries as there are places. A set whose places
  // were added without it is searched in full, so whoever adds places must fill the index for all
  // or for none.
  if (by_fingerprint.size() == places.size()) {
    auto it = by_fingerprint.find(fingerprint);
    return it == by_fingerprint.end() ? nullptr : &places[it->second];
  }
  for (const InventedSetPlace& p : places) {
    if (p.fingerprint == fingerprint) return &p;
  }
  return nullptr;
}

const InventedSetRegion* InventedSet::Region(const std::string& id) const {
  for (const InventedSetRegion& r : regions) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

StatusOr<InventedSet> ParseInventedSet(std::string_view text) {
  InventedSet set;
  for (const std::string& line : Split(text, '\n')) {
    if (line.empty()) continue;
    const std::vector<std::string> fields = Split(line, '\t');
    std::map<std::string, std::string> values;
    for (size_t i = 1; i < fields.size(); ++i) {
      // The first = splits the field, so "name=a=b" gives the value a=b. A repeated key keeps its
      // last value.
      const size_t eq = fields[i].find('=');
      if (eq == std::string::npos) return Failure();
      values[fields[i].substr(0, eq)] = fields[i].substr(eq + 1);
    }
    if (fields[0] == "region") {
      InventedSetRegion region;
      if (!ReadRegion(values, &region)) return Failure();
      set.regions.push_back(region);
    } else if (fields[0] == "place") {
      InventedSetPlace place;
      // The region must already have been read, so region lines come before their places. The
      // index is taken before the push below, when size() is the position the place is about to
      // get; a second place with the same fingerprint fails the whole text.
      if (!ReadPlace(values, &place) || set.Region(place.region) == nullptr ||
          !set.by_fingerprint.emplace(place.fingerprint, set.places.size()).second) {
        return Failure();
      }
      set.places.push_back(std::move(place));
    } else {
      return Failure();
    }
  }
  return set;
}

StatusOr<InventedSet> ReadInventedSet(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure();
  std::stringstream text;
  // For an empty file this sets the fail state of text, but str() still gives empty text, and the
  // result is an empty set.
  text << in.rdbuf();
  return ParseInventedSet(text.str());
}

std::string InventedIndexText(const std::string& text) {
  static const QueryTokenizer tokenizer;
  std::string out;
  for (const QueryToken& token : tokenizer.Tokenize(text, false, 0).tokens) {
    // Without this an empty token would leave a double space, and Words would then give an empty
    // word.
    if (token.text.empty()) continue;
    if (!out.empty()) out += " ";
    out += token.text;
  }
  return out;
}

StatusOr<std::vector<InventedRegionShard>> BuildInventedShards(const InventedSet& set) {
  std::vector<InventedRegionShard> shards;
  const std::vector<std::vector<const InventedSetPlace*>> by_region = PlacesByRegion(set);
  for (size_t r = 0; r < set.regions.size(); ++r) {
    ZUD_ASSIGN_OR_RETURN(InventedRegionShard s,
                         BuildRegionShard(set, set.regions[r], by_region[r]));
    shards.push_back(std::move(s));
  }
  return shards;
}

std::vector<InventedDownload> InventedDownloads(const std::vector<InventedRegionShard>& shards) {
  std::vector<InventedDownload> downloads;
  for (const InventedRegionShard& s : shards) {
    for (const std::string& id : ShardIds(s)) {
      lumo_zud_offline::ResourceResponseHeader extra;
      auto* header = extra.mutable_search_resource_file_header();
      header->set_resource_kind(DownloadKind(s, id));
      header->set_shard_priority(s.options.priority);
      header->mutable_format()->set_format(5);
      ResourceFileSpec spec;
      spec.content = s.shard.downloaded.at(id);
      spec.continuation = extra.SerializeAsString();
      const ResourceFile file = BuildResourceFile(spec);
      downloads.push_back({s.region, id, file.bytes, file.verification});
    }
  }
  return downloads;
}

CachedPlacesProto InventedCachedPlaces(const InventedSet& set) {
  CachedPlacesProto places;
  for (const InventedSetPlace& p : set.places) {
    if (!p.cached) continue;
    auto* place = places.add_places();
    place->set_id(p.fingerprint);
    place->set_name(p.name);
    place->set_latitude(p.lat);
    place->set_longitude(p.lng);
  }
  return places;
}

Status WriteInventedDownloads(const InventedSet& set, const std::string& directory) {
  auto write = [&](const std::string& name, const std::string& bytes) {
    // The directory must exist, since ofstream does not create it; a failed open is reported
    // through the stream state just like a failed write.
    std::ofstream out(directory + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
  };
  // One region at a time, so that only one region's shard is held at once.
  std::string resources;
  // Collected apart because the manifest lists the resources of all regions first and the region
  // lines after them.
  std::string regions;
  const std::vector<std::vector<const InventedSetPlace*>> by_region = PlacesByRegion(set);
  for (size_t r = 0; r < set.regions.size(); ++r) {
    ZUD_ASSIGN_OR_RETURN(InventedRegionShard shard,
                         BuildRegionShard(set, set.regions[r], by_region[r]));
    std::vector<InventedRegionShard> shards;
    shards.push_back(std::move(shard));
    for (const InventedDownload& d : InventedDownloads(shards)) {
      if (!write(d.id, d.bytes) || !write(d.id + ".verification", d.verification)) {
        return Failure();
      }
      resources += "resource " + d.region + " " + d.id + "\n";
    }
    regions += "region " + shards[0].region;
    for (const std::string& id : ShardIds(shards[0])) regions += " " + id;
    regions += "\n";
  }
  const std::string manifest = resources + regions;
  // The manifest goes last, so when an earlier write fails, no new manifest names the files; those
  // already written stay.
  if (!write("cached_places", InventedCachedPlaces(set).SerializeAsString()) ||
      !write("manifest", manifest)) {
    return Failure();
  }
  return Status();
}

}  // namespace zud
