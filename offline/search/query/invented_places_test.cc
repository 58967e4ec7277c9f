/*
 * Pins down the index terms derived from invented places: first the written forms of a house
 * number range, then the full set of section entries for four linked places. Places refer to each
 * other by document number, so a street's name also appears as a related entry on the ranges and
 * houses that belong to it.
 */
#include "offline/search/query/testing/invented_places.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(InventedPlacesTest, RangeForms) {
  EXPECT_EQ(RangeForms(8, 12, false),
            (std::vector<std::string>{"10", "11", "12", "1?", "8", "9", "?", "??"}));
  // With the parity kept, only 8, 10 and 12 remain, so "9" and "11" disappear while the "?" forms
  // stay.
  EXPECT_EQ(RangeForms(8, 12, true),
            (std::vector<std::string>{"10", "12", "1?", "8", "?", "??"}));
}

TEST(InventedPlacesTest, EntriesOfTheConventions) {
  std::vector<InventedPlace> places(4);
  places[0].doc = 1;
  places[0].name = "old town";
  places[0].country = "GB";
  places[0].cells = {"89c25"};
  places[0].fingerprint = 0xab12;
  places[1].doc = 2;
  places[1].street = "high street";
  places[1].street_stem = "high";
  places[1].street_language = "en";
  places[1].within = {1};
  places[2].doc = 3;
  // This is a document number and not a position in the vector: 2 means places[1].
  places[2].street_doc = 2;
  places[2].range_low = 2;
  places[2].range_high = 4;
  places[2].same_parity = true;
  places[3].doc = 4;
  places[3].street_doc = 2;
  places[3].number = "7";
  places[3].sub_premise = "before";
  places[3].categories = {"bakery"};
  places[3].related_names = {"sw1a"};
  // A set makes the comparison independent of the order of the entries, but it would also hide an
  // entry produced twice.
  std::set<std::tuple<uint32_t, std::string, std::string, std::vector<uint32_t>>> got;
  for (const InventedEntry& e : InventedIndexEntries(places)) {
    got.emplace(e.doc, e.section, e.term, e.related);
  }
  using Entry = std::tuple<uint32_t, std::string, std::string, std::vector<uint32_t>>;
  const std::set<Entry> expected = {
      {1, "geo", "old", {}},
      {1, "geo", "town", {}},
      {1, "full_name_geo", "old town", {}},
      {1, "tag", "country:GB", {}},
      {1, "s2", "89c25", {}},
      {1, "fprint", "ab12", {}},
      {2, "street", "high street", {}},
      {2, "street_stem", "high", {}},
      {2, "rel_geo", "old", {1}},
      {2, "rel_geo", "town", {1}},
      {2, "tag", "street_language:en", {}},
      {3, "rel_street", "high street", {2}},
      {3, "rel_street_stem", "high", {2}},
      {3, "range", "2", {}},
      {3, "range", "4", {}},
      {3, "range", "?", {}},
      {4, "rel_street", "high street", {2}},
      {4, "rel_street_stem", "high", {2}},
      {4, "num", "7", {}},
      {4, "rel_num", "7", {}},
      {4, "tag", "sub_premise:before", {}},
      {4, "cat", "bakery", {}},
      {4, "rel_geo", "sw1a", {4}},
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zud
