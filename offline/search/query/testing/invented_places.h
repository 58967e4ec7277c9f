// Test-side layer that turns invented places into the index entries of the address grammar's
// fields, whatever then holds them (a TableTermSource here, a whole built shard elsewhere):
//
//   geo / full_name_geo   the words / the whole name of a named place        (name score)
//   rel_geo               the words of each place it lies in, related to it  (related ids)
//   street / street_stem  a street's full name / its name stem
//   rel_street(_stem)     on the street's ranges and houses, related to the street
//   num / rel_num         a house's number: its own, and as a number on its street
//   range                 every number form of a house-number range, "?" forms included
//   cat                   category words                                     (name score)
//   tag                   "country:", "street_language:", "sub_premise:after|before"
//   s2 / fprint           cell tokens, the fingerprint in lower-case hexadecimal
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_INVENTED_PLACES_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_INVENTED_PLACES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/search/query/testing/table_term_source.h"

namespace zud {

struct InventedPlace {
  uint32_t doc = 0;             // document number, at least 1
  std::string name;             // a named place: its words under "geo", the whole name too
  std::string street;           // a street: its full name
  std::string street_stem;      // and its stem
  uint32_t street_doc = 0;      // a range or house: the street it lies on
  int32_t range_low = 0;        // a range: its numbers (range_high >= range_low > 0)
  int32_t range_high = 0;
  bool same_parity = false;
  std::string number;           // a house: its number
  std::string sub_premise;      // "after" or "before": the house has units on that side
  std::vector<uint32_t> within; // places it lies in (their names become its "rel_geo")
  std::vector<std::string> related_names;  // further "rel_geo" words (postcode districts)
  std::vector<std::string> categories;
  float score = 1.0f;           // name and category score
  std::string country;          // "US", "GB", ...
  std::string street_language;  // "en", ...
  std::vector<std::string> cells;
  uint64_t fingerprint = 0;     // 0: none
};

struct InventedEntry {
  uint32_t doc;
  std::string section;
  std::string term;
  float score;                   // name-attachment fields
  std::vector<uint32_t> related; // related-document fields
};

// The entries of `places` (places named by `within`, `street_doc` must be in the list).
std::vector<InventedEntry> InventedIndexEntries(const std::vector<InventedPlace>& places);

// The number forms a range lists under "range": each of its numbers and the forms with its
// last digits replaced by "?", as a query number is looked up.
std::vector<std::string> RangeForms(int32_t low, int32_t high, bool same_parity);

// Adds the entries to `source`, document numbers as ids.
void AddInventedPlaces(const std::vector<InventedPlace>& places, TableTermSource* source);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_INVENTED_PLACES_H_
