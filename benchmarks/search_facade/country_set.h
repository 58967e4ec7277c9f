// A country-sized invented place set for the search benchmarks: made at first use under a data
// directory of the build tree (the places file by tools/search/invented_places.py --places N,
// the downloaded files by search_invented_set_writer) and kept there for later runs; then
// processed region by region into a search facade on fresh roots, as the application does
// with downloaded regions, and turned into the queries of each kind with their expected places.
#ifndef ZUD_BENCHMARKS_SEARCH_FACADE_COUNTRY_SET_H_
#define ZUD_BENCHMARKS_SEARCH_FACADE_COUNTRY_SET_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/offline_search_facade.h"
#include "testing/temp_directory.h"

namespace zud {

// Where the set's files come from: the generator, the writer program and the directory that
// keeps every size's files (<data>/<places>/places.tsv and <data>/<places>/downloads/).
struct CountrySetTools {
  std::string python;
  std::string generator;
  std::string writer;
  std::string data;
};

// One query and what answers it: the place whose fingerprint is `expected` (0 for coordinate
// queries, which answer with the point `lat`, `lng`), asked with a camera over `region`'s
// centre.
struct CountryQuery {
  std::string text;
  uint64_t expected = 0;
  double lat = 0;
  double lng = 0;
  double camera_lat = 0;
  double camera_lng = 0;
};

// A name typed letter by letter: each keystroke's text (UTF-8 characters 1..n of the name).
struct TypedName {
  std::vector<std::string> keystrokes;
  uint64_t expected = 0;
  double camera_lat = 0;
  double camera_lng = 0;
};

struct CountryQueries {
  std::vector<CountryQuery> names;        // exact names of places no other place shares
  std::vector<TypedName> typed;           // names typed for suggestions
  std::vector<CountryQuery> view_names;   // more such names, of places `names` does not ask
  std::vector<CountryQuery> addresses;    // "<number> <street>" of houses
  std::vector<CountryQuery> view_addresses;  // more addresses, of houses `addresses` skips
  std::vector<CountryQuery> postal_codes;  // a postal place's code
  std::vector<CountryQuery> coordinates;  // "lat, lng" of places
  std::vector<CountryQuery> location_codes;  // 10-character open location codes of places
};

// One FTS5 row: a named place's fields.
struct CountryRow {
  std::string name;
  std::string kind;
  std::string region;
  double lat = 0;
  double lng = 0;
};

struct ProcessedCountry {
  TempDirectory roots;  // "secure" and "bulk"
  std::unique_ptr<OfflineSearchFacade> facade;
  size_t places = 0;
  std::vector<double> region_seconds;  // each region's files processed, region marked, reloaded
  double finish_seconds = 0;           // OnProcessingFinished
  CountryQueries queries;
  std::vector<CountryRow> rows;
};

// Makes the files of the `places` set when absent (failing when a tool fails), then reads
// them, processes every region into a new facade and draws `per_kind` queries of each kind
// (seeded, across all regions; each search and each keystroke of a suggestion a text and
// camera drawn once). Null with a message on stderr on failure.
std::unique_ptr<ProcessedCountry> LoadCountry(const CountrySetTools& tools, size_t places,
                                              size_t per_kind);

// Search and suggest through the facade with a camera over (lat, lng); the place ids answered
// (FeatureIdText of their fingerprints) and, for a search, the first place's point.
struct Answer {
  std::vector<std::string> ids;
  double lat = 0;
  double lng = 0;
  bool ok = false;
};
Answer CountrySearch(OfflineSearchFacade* facade, const std::string& text, double camera_lat,
                     double camera_lng);
Answer CountrySuggest(OfflineSearchFacade* facade, const std::string& text, double camera_lat,
                      double camera_lng);

// The whole answer of one search or suggestion as bytes: the status text, a newline and the
// serialized response, for comparing the answers of two builds.
std::string CountryResponseBytes(OfflineSearchFacade* facade, const std::string& text,
                                 double camera_lat, double camera_lng, bool suggest);

}  // namespace zud

#endif  // ZUD_BENCHMARKS_SEARCH_FACADE_COUNTRY_SET_H_
