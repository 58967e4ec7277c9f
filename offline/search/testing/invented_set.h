// Test-only: the invented place set written by tools/search/invented_places.py, read back,
// turned into one whole shard per region (through the invented-places conventions of the
// address grammar's fields) and into the downloaded resource files the application would be
// handed, each with its search header.
//
// Tests find expected answers by scanning the records: every place carries its fingerprint,
// names are unique and share no word.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_INVENTED_SET_H_
#define ZUD_OFFLINE_SEARCH_TESTING_INVENTED_SET_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "offline/search/testing/shard_builder.h"
#include "proto/search/search_api_protos.pb.h"
#include "util/statusor.h"

namespace zud {

struct InventedSetRegion {
  std::string id;
  std::string country;
  std::string language;
  double lat = 0;
  double lng = 0;
  bool paged = false;    // the index's dictionary is the paged one, else the labelled trie
  bool grouped = false;  // feature sources are downloaded grouped, else ungrouped
  uint64_t priority = 0;
  uint16_t tiles = 1;
};

struct InventedSetPlace {
  std::string region;
  uint64_t fingerprint = 0;
  std::string kind;  // city, district, street, range, house, postal, poi
  uint32_t type = 0;
  std::string name;  // display name; a street's full name, a postal place's code
  double lat = 0;
  double lng = 0;
  uint16_t tile = 0;
  std::string stem;             // a street's name without its type and directional words
  uint64_t street = 0;          // a range's or house's street
  std::vector<uint64_t> within;  // the places it lies in
  int32_t low = 0;              // a range's numbers, one side of the street
  int32_t high = 0;
  std::string number;                                      // a house's number
  std::map<int32_t, std::pair<double, double>> known;      // a range's known numbers
  std::vector<std::pair<double, double>> line;             // a street's or range's polyline
  std::vector<std::string> categories;
  bool cached = false;  // the application also holds it as a cached place
  std::string plus4;    // a US postal place: the ZIP+4 extension queries add
};

struct InventedSet {
  std::vector<InventedSetRegion> regions;
  std::vector<InventedSetPlace> places;
  // Fingerprint -> index into `places`, as ParseInventedSet leaves it; Find scans the places
  // when it does not cover them all.
  std::unordered_map<uint64_t, size_t> by_fingerprint;

  // Null when no place has `fingerprint`.
  const InventedSetPlace* Find(uint64_t fingerprint) const;
  const InventedSetRegion* Region(const std::string& id) const;
};

// Fails (code 2) on a line that is no record or a field that does not read.
StatusOr<InventedSet> ParseInventedSet(std::string_view text);
StatusOr<InventedSet> ReadInventedSet(const std::string& path);

// The normalised words of `text`, as the query tokenizer gives them, joined by blanks.
std::string InventedIndexText(const std::string& text);

// One region's shard: what was built and the fingerprint of each feature in input order.
struct InventedRegionShard {
  std::string region;
  TestShardOptions options;
  TestShard shard;
  std::vector<uint64_t> fingerprints;
};

// One shard per region in region order: names and streets under the grammar's fields, every
// place under the cell names of levels 6 to 14 of its point ("s2") and its fingerprint bucket
// terms ("fprint"); the dictionary encoding and the download form as the region says.
StatusOr<std::vector<InventedRegionShard>> BuildInventedShards(const InventedSet& set);

// A downloaded resource file: the shard's payload with the search header of its kind.
struct InventedDownload {
  std::string region;
  std::string id;
  std::string bytes;
  std::string verification;  // serialized FileVerificationInfo
};

// Per shard its descriptor first, then its index and feature sources.
std::vector<InventedDownload> InventedDownloads(const std::vector<InventedRegionShard>& shards);

// The places marked cached, with their names, points and fingerprints as ids.
lumo_zud_offline::search::CachedPlacesProto InventedCachedPlaces(const InventedSet& set);

// Writes into `directory` (which must exist) each download as <id> and <id>.verification, the
// serialized cached places as "cached_places", and "manifest": one line per download
// "resource <region> <id>" and per region "region <region> <id> <id> ..." (its shard's ids,
// descriptor first).
Status WriteInventedDownloads(const InventedSet& set, const std::string& directory);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_INVENTED_SET_H_
