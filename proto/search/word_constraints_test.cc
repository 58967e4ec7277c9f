// The stopword check and the special-word places over serialized constraint sets.
#include "proto/search/word_constraints.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/search/word_constraints.pb.h"
#include "util/status.h"

namespace {

using ::lumo_zud_offline::search::SpecialWordConstraintSetProto;
using ::lumo_zud_offline::search::StopwordConstraintSetProto;
using ::zud::SpecialWordPlace;
using ::zud::SpecialWordPlaces;
using ::zud::SpecialWordPlaceTerms;
using ::zud::SpecialWordPosition;
using ::zud::StopwordApplies;

// Rows are brace-initialized in this member order, so {"DE", "de"} is country first, while
// StopwordApplies takes the language before the region.
struct Stopword {
  std::string country;
  std::string language;
};

// Both fields are set even when empty, so an unrestricted constraint arrives as two empty strings
// rather than as absent fields.
std::string StopwordSet(const std::vector<Stopword>& constraints) {
  StopwordConstraintSetProto set;
  for (const Stopword& c : constraints) {
    auto* constraint = set.add_constraints();
    constraint->set_country(c.country);
    constraint->set_language(c.language);
  }
  return set.SerializeAsString();
}

// A constraint must pass on both values. {"DE", "de"} fails for de/AT although the language
// agrees, and adding {"AT", ""} makes the same request match through the second constraint. The
// "en" against "en-GB" and "us" against "US" rows pin exact comparison, with no prefix match and
// no case folding.
TEST(StopwordAppliesTest, MatchesTheFirstConstraintOfTheRequestsPlace) {
  const struct {
    const char* name;
    std::vector<Stopword> constraints;
    const char* language;
    const char* region;
    bool applies;
  } cases[] = {
      {"unrestricted constraint", {{"", ""}}, "de", "AT", true},
      {"unrestricted constraint, empty request", {{"", ""}}, "", "", true},
      {"no constraints", {}, "en", "US", false},
      {"region only, same region", {{"US", ""}}, "fr", "US", true},
      {"region only, other region", {{"US", ""}}, "en", "GB", false},
      {"language only, same language", {{"", "en"}}, "en", "NZ", true},
      {"language compared whole", {{"", "en"}}, "en-GB", "GB", false},
      {"region compared by bytes", {{"us", ""}}, "en", "US", false},
      {"both, region differs", {{"DE", "de"}}, "de", "AT", false},
      {"both match", {{"DE", "de"}}, "de", "DE", true},
      {"second constraint matches", {{"DE", "de"}, {"AT", ""}}, "de", "AT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto applies = StopwordApplies(StopwordSet(c.constraints), c.language, c.region);
    // ASSERT leaves the test here on an error status, so ValueOrDie is reached only with a value
    // present.
    ASSERT_TRUE(applies.ok());
    EXPECT_EQ(applies.ValueOrDie(), c.applies);
  }
}

struct SpecialWord {
  std::string country;
  std::string street_language;
  bool before_name;
  bool after_name;
};

// A flag is set only when its row says true. A false row leaves the field absent, so these cases
// also rely on an absent flag reading as false.
std::string SpecialWordSet(const std::vector<SpecialWord>& constraints) {
  SpecialWordConstraintSetProto set;
  for (const SpecialWord& c : constraints) {
    auto* constraint = set.add_constraints();
    constraint->set_country(c.country);
    constraint->set_street_language(c.street_language);
    if (c.before_name) constraint->set_before_name(true);
    if (c.after_name) constraint->set_after_name(true);
  }
  return set.SerializeAsString();
}

// The result carries no flags, so two FR/fr constraints that differ only in after_name collapse
// into one place. In the ordering case an empty string sorts before any other, which puts {"", ""}
// first and {"DE", ""} ahead of {"DE", "de"}.
TEST(SpecialWordPlacesTest, KeepsTheDistinctPairsOfOnePositionInByteOrder) {
  constexpr SpecialWordPosition kBefore = SpecialWordPosition::kBeforeName;
  constexpr SpecialWordPosition kAfter = SpecialWordPosition::kAfterName;
  const struct {
    const char* name;
    std::vector<SpecialWord> constraints;
    SpecialWordPosition position;
    std::vector<SpecialWordPlace> places;
  } cases[] = {
      {"no constraints", {}, kBefore, {}},
      {"neither position, before", {{"US", "en", false, false}}, kBefore, {}},
      {"neither position, after", {{"US", "en", false, false}}, kAfter, {}},
      {"both positions", {{"US", "en", true, true}}, kAfter, {{"US", "en"}}},
      {"two equal pairs give one",
       {{"FR", "fr", true, false}, {"FR", "fr", true, true}},
       kBefore,
       {{"FR", "fr"}}},
      {"only the position asked for",
       {{"DE", "de", false, true}, {"FR", "fr", true, false}},
       kAfter,
       {{"DE", "de"}}},
      {"ordered by country, then street language",
       {{"US", "en", true, false},
        {"DE", "de", true, false},
        {"DE", "", true, false},
        {"", "", true, false}},
       kBefore,
       {{"", ""}, {"DE", ""}, {"DE", "de"}, {"US", "en"}}},
      // Bytes compare unsigned: 'z' (0x7A) sorts before a leading 0xC3.
      {"unsigned byte order",
       {{"\xC3\x89", "", true, false}, {"z", "", true, false}},
       kBefore,
       {{"z", ""}, {"\xC3\x89", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto places = SpecialWordPlaces(SpecialWordSet(c.constraints), c.position);
    ASSERT_TRUE(places.ok());
    // Vector equality is sensitive to order and length, so a wrong sort and a surviving duplicate
    // both fail here.
    EXPECT_EQ(places.ValueOrDie(), c.places);
  }
}

// An empty value must drop its whole term: {"DE", ""} gives just "country:DE", not an extra
// "street_language:" with nothing after it. The country term comes first when both are present.
TEST(SpecialWordPlaceTermsTest, NamesTheNonEmptyValues) {
  const struct {
    SpecialWordPlace place;
    std::vector<std::string> terms;
  } cases[] = {
      {{"DE", "de"}, {"country:DE", "street_language:de"}},
      {{"DE", ""}, {"country:DE"}},
      {{"", "fr"}, {"street_language:fr"}},
      {{"", ""}, {}},
  };
  for (const auto& c : cases) {
    // These rows have no name, so the place itself is printed on failure.
    EXPECT_EQ(SpecialWordPlaceTerms(c.place), c.terms)
        << c.place.country << "/" << c.place.street_language;
  }
}

// Both functions must report malformed bytes as an error and not as an empty result, since an
// empty set is valid input with its own answer. In the second input the outer length of 2 is
// satisfied, so the failure has to come from inside the nested constraint.
TEST(WordConstraintsTest, BytesThatDoNotParseFailWithCodeTwo) {
  const std::string bad[] = {
      std::string("\x0A\x05", 2),          // a constraint cut short
      std::string("\x0A\x02\x0A\x05", 4),  // a country cut short inside a constraint
      std::string("\x0B", 1),              // a group start, never closed
      std::string("\x80", 1),              // a tag cut short
  };
  for (const std::string& bytes : bad) {
    SCOPED_TRACE(bytes.size());
    auto applies = StopwordApplies(bytes, "en", "US");
    ASSERT_FALSE(applies.ok());
    EXPECT_EQ(applies.canonical_code(), ::zud::kCodeFailure);
    EXPECT_EQ(applies.logged_code(), 0);
    auto places = SpecialWordPlaces(bytes, SpecialWordPosition::kBeforeName);
    ASSERT_FALSE(places.ok());
    EXPECT_EQ(places.canonical_code(), ::zud::kCodeFailure);
    EXPECT_EQ(places.logged_code(), 0);
  }
  // Empty bytes are the empty set: never a stopword, no places.
  auto applies = StopwordApplies("", "en", "US");
  ASSERT_TRUE(applies.ok());
  EXPECT_FALSE(applies.ValueOrDie());
  auto places = SpecialWordPlaces("", SpecialWordPosition::kAfterName);
  ASSERT_TRUE(places.ok());
  EXPECT_TRUE(places.ValueOrDie().empty());
}

}  // namespace
