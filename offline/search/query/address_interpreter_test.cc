/*
 * Checks how house-number candidates are built and ranked, and how a query's readings become
 * interpretations. The candidate tests compare the builder with a brute-force model that walks
 * through the numbers of a range, over fixed and seeded random cases. The interpreter tests need
 * no parser or index: a term tree returns fixed readings, and a map-backed source answers for the
 * documents they name. Positions of streets, places and known numbers are chosen to differ, so a
 * wrong coordinate shows which source it was taken from.
 */
#include "offline/search/query/address_interpreter.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/house_number_interpolation.h"
#include "offline/search/query/testing/fake_feature.h"

namespace zud {
namespace {

// A straight street of about 2.2 km, so that interpolated numbers move.
std::shared_ptr<FakeFeature> MakeStreet(uint64_t key, std::vector<NumberRangeRecord> ranges) {
  // The feature's own location lies far from its polyline, so a candidate left at the feature
  // cannot be confused with one interpolated along the street.
  auto street = std::make_shared<FakeFeature>();
  street->key = key;
  street->type = 0x112;
  street->location = S2LatLng::FromRadians(0.1, 0.2);
  street->polyline = {S2LatLng::FromDegrees(0, 0), S2LatLng::FromDegrees(0, 0.02)};
  street->ranges = std::move(ranges);
  return street;
}

// The document is the street that the range belongs to. It becomes the candidate's street when the
// reading gives no hint, and is compared with the hint when there is one.
NumberRangeRecord Range(int32_t lo, int32_t hi, bool same_parity, uint64_t street = 0) {
  NumberRangeRecord range;
  range.house_numbers = {lo, hi};
  range.distances = {0, 2000};
  range.same_parity = same_parity;
  range.document = street;
  return range;
}

// The candidate by the ranking rules, found by trying every number of the range: the number
// itself when it lies in the range on the range's side; else, for typed digits, the numbers
// of the range that begin with them, the shortest first, a known one before the smallest.
struct Expected {
  int32_t score;
  int64_t number;
  bool expanded;
};

Expected Model(const NumberRangeRecord& range, const std::map<int32_t, S2LatLng>& known,
               int32_t n, bool is_prefix) {
  // The ends are accepted in either order. Working in 64 bits keeps the differences and the loop's
  // last increment from overflowing near the int32_t limits.
  const int64_t lo = std::min(range.house_numbers[0], range.house_numbers[1]);
  const int64_t hi = std::max(range.house_numbers[0], range.house_numbers[1]);
  // The side is taken from the parity of the upper end. A negative remainder also works because it
  // is compared with 0: in 2..40, 15 - 40 = -25 leaves -1, so 15 is on the other side.
  auto side = [&](int64_t x) { return !range.same_parity || (x - hi) % 2 == 0; };
  Expected fallback{0, n, false};
  if (lo <= n && n <= hi) {
    // A number that fits as typed is never completed. For 1..99 on one side with 51 and 55 known,
    // the typed 5 stays 5 with score 2, although 51 would score 3.
    if (side(n)) return {known.count(n) ? 3 : 2, n, false};
    // Inside the range but on the wrong side scores 1. This result stands only if no completion is
    // found below: 15 in the even range 2..40 has none and keeps score 1.
    fallback = {1, n, false};
  }
  // Zero and negative numbers are not treated as leading digits, so they keep the fallback even
  // when marked as a prefix.
  if (!is_prefix || n <= 0) return fallback;
  const std::string typed = std::to_string(n);
  size_t best_length = 0;
  std::vector<int64_t> group;
  for (int64_t x = lo; x <= hi; ++x) {
    const std::string text = std::to_string(x);
    // A completion must be strictly longer than the typed text, lie on the range's side and begin
    // with the typed digits. For 19 in 100..180 the first would be 190, beyond the end, so the
    // fallback remains.
    if (!side(x) || text.size() <= typed.size() || text.compare(0, typed.size(), typed) != 0) {
      continue;
    }
    // Only the shortest completions stay in the group. For 1 in 5..150 these are 10 to 19; 100 and
    // above are longer and are left out.
    if (group.empty() || text.size() < best_length) {
      group.clear();
      best_length = text.size();
    }
    if (text.size() == best_length) group.push_back(x);
  }
  if (group.empty()) return fallback;
  // The group is in ascending order, so the smallest known number wins, otherwise the smallest
  // number. Typed 12 in 100..180 gives 125 with score 3 when 125 and 127 are known, and 120 with
  // score 2 when none is.
  for (int64_t x : group) {
    if (known.count(static_cast<int32_t>(x))) return {3, x, true};
  }
  return {2, group.front(), true};
}

TEST(BuildHouseNumberCandidateTest, AgainstTheModel) {
  struct Case {
    int32_t lo, hi;
    bool same_parity;
    std::vector<int32_t> known;
    int32_t n;
    bool is_prefix;
  };
  std::vector<Case> cases = {
      {100, 180, false, {}, 12, true},      {100, 180, false, {125, 127}, 12, true},
      {100, 180, false, {}, 1, true},       {100, 180, false, {150}, 1, true},
      {2, 40, true, {}, 15, false},         {2, 40, true, {}, 15, true},
      {2, 40, true, {16}, 16, false},       {2, 40, true, {}, 0, true},
      {2, 40, true, {}, -3, true},          {100, 180, false, {}, 19, true},
      {100, 180, false, {}, 190, false},    {1, 99, true, {51, 55}, 5, true},
  };
  // The fixed seed makes a failing case repeat on the next run; the trace below names its range
  // and number.
  std::mt19937 rng(5);
  for (int i = 0; i < 400; ++i) {
    Case c;
    c.lo = static_cast<int32_t>(rng() % 300);
    c.hi = c.lo + static_cast<int32_t>(rng() % 400);
    c.same_parity = rng() % 2 == 0;
    // A one-sided range needs both ends on the same side, so an odd span is widened by one.
    if (c.same_parity && (c.hi - c.lo) % 2 != 0) ++c.hi;
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      // Known numbers may repeat or fall on the wrong side of a one-sided range; neither may
      // change what the model expects.
      c.known.push_back(c.lo + static_cast<int32_t>(rng() % (c.hi - c.lo + 1)));
    }
    // Values run from -10 to 789 while ranges end at 699 at most, so negative, zero and too large
    // numbers all can occur.
    c.n = static_cast<int32_t>(rng() % 800) - 10;
    c.is_prefix = rng() % 2 == 0;
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " n=" +
                 std::to_string(c.n) + (c.is_prefix ? "..." : "") +
                 (c.same_parity ? " one side" : ""));
    const NumberRangeRecord range = Range(c.lo, c.hi, c.same_parity, 7);
    auto street = MakeStreet(7, {range});
    std::map<int32_t, S2LatLng> known;
    // Each known number gets its own latitude, so the coordinates reveal which known number was
    // used.
    for (int32_t x : c.known) known[x] = S2LatLng::FromRadians(0.001 * x, 0.0);
    const HouseNumberCandidate got =
        BuildHouseNumberCandidate(*street, range, known, c.n, c.is_prefix, 0, 2, 1);
    const Expected want = Model(range, known, c.n, c.is_prefix);
    EXPECT_EQ(got.score, want.score);
    EXPECT_EQ(got.number_text, std::to_string(want.number));
    EXPECT_EQ(got.expanded, want.expanded);
    EXPECT_EQ(got.range_term, 2);
    EXPECT_EQ(got.street_term, 1);
    EXPECT_EQ(got.street_doc_id, 7u);
    EXPECT_FALSE(got.street_mismatch);
    // The expected position follows from the score: the feature's location for 0, the known
    // position for 3, and interpolation of the chosen number for 1 and 2. The comparison is exact.
    S2LatLng where = street->location;
    if (want.score == 3) {
      where = known.at(static_cast<int32_t>(want.number));
    } else if (want.score > 0) {
      where = InterpolateHouseNumber(*street, range, static_cast<int32_t>(want.number));
    }
    EXPECT_EQ(got.latitude, where.lat().radians());
    EXPECT_EQ(got.longitude, where.lng().radians());
  }
}

// A latitude of 2.0 radians is beyond the pole (about 1.57). The number still counts as known and
// keeps score 3, but it is placed by interpolation. The hint cases then show that a differing hint
// sets the mismatch flag and also replaces the range's street in the result.
TEST(BuildHouseNumberCandidateTest, UnusableKnownPositionStreetHintAndEmptyRange) {
  const NumberRangeRecord range = Range(2, 40, true, 7);
  auto street = MakeStreet(7, {range});
  const std::map<int32_t, S2LatLng> known = {{16, S2LatLng::FromRadians(2.0, 0.0)}};
  HouseNumberCandidate c = BuildHouseNumberCandidate(*street, range, known, 16, false, 0, 0, -1);
  EXPECT_EQ(c.score, 3);
  const S2LatLng placed = InterpolateHouseNumber(*street, range, 16);
  EXPECT_EQ(c.latitude, placed.lat().radians());
  c = BuildHouseNumberCandidate(*street, range, known, 16, false, 9, 0, -1);
  EXPECT_TRUE(c.street_mismatch);
  EXPECT_EQ(c.street_doc_id, 9u);
  c = BuildHouseNumberCandidate(*street, range, known, 16, false, 7, 0, -1);
  EXPECT_FALSE(c.street_mismatch);
  // A range without numbers leaves the number at the feature.
  NumberRangeRecord empty;
  c = BuildHouseNumberCandidate(*street, empty, known, 16, true, 0, 0, -1);
  EXPECT_EQ(c.score, 0);
  EXPECT_EQ(c.number_text, "16");
  EXPECT_EQ(c.latitude, 0.1);
}

// Each step lets a stronger rule overrule a weaker one: an expanded "1" loses to "12" despite its
// shorter text, a score of 3 then outweighs the expansion, and a street mismatch finally outweighs
// the score.
TEST(ParseCandidateLessTest, Order) {
  HouseNumberCandidate a, b;
  a.number_text = b.number_text = "12";
  EXPECT_FALSE(ParseCandidateLess(a, b));
  EXPECT_FALSE(ParseCandidateLess(b, a));
  b.number_text = "120";
  EXPECT_TRUE(ParseCandidateLess(a, b));
  b.expanded = true;
  b.number_text = "1";
  EXPECT_TRUE(ParseCandidateLess(a, b));
  b.score = 3;
  EXPECT_TRUE(ParseCandidateLess(b, a));
  b.street_mismatch = true;
  EXPECT_TRUE(ParseCandidateLess(a, b));
}

// The category must match the leading hexadecimal digits: 0x1101 falls under 0x11 after dropping
// two digits, while 0x19 merely ends in 9 and is not in category 9.
TEST(IsFeatureTypeInTest, Table) {
  const std::tuple<uint32_t, uint32_t, bool> cases[] = {
      {0x11, 0x11, true}, {0x112, 0x11, true}, {0x1101, 0x11, true}, {0x12, 0x11, false},
      {0x10, 0x11, false}, {9, 9, true},       {0x95, 9, true},       {0x9A3, 9, true},
      {0x19, 9, false},
  };
  for (const auto& [type, category, in] : cases) {
    EXPECT_EQ(IsFeatureTypeIn(type, category), in) << std::hex << type << " " << category;
  }
}

// Features by document, counting the linked-street questions.
class FakeSource final : public AddressFeatureSource {
 public:
  StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t doc) override {
    auto it = features.find(doc);
    if (it == features.end()) return Status(kCodeFailure, 0);
    return std::shared_ptr<const Feature>(it->second);
  }
  // The fixed offset makes a linked street recognisable: anchor 3 leads to 1003. The counter shows
  // whether the question was asked at all.
  StatusOr<uint64_t> GetLinkedDocId(uint64_t doc) override {
    ++linked_calls;
    return doc + 1000;
  }
  std::map<int32_t, S2LatLng> KnownHouseNumbers(const Feature& feature) override {
    auto it = known.find(feature.DocumentKey());
    return it == known.end() ? std::map<int32_t, S2LatLng>() : it->second;
  }

  std::map<uint64_t, std::shared_ptr<FakeFeature>> features;
  std::map<uint64_t, std::map<int32_t, S2LatLng>> known;
  int linked_calls = 0;
};

// A term tree that reads every document with fixed readings.
class ReadingsTerm final : public QueryTerm {
 public:
  // The readings are returned as given for any document, so term indexes in the expectations are
  // simply positions in the lists a test writes.
  explicit ReadingsTerm(std::vector<TermMatchList> readings) : readings_(std::move(readings)) {}
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return MakeEmptyQueryNode(); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override { return readings_; }
  std::string DebugString() const override { return "readings"; }

 private:
  std::vector<TermMatchList> readings_;
};

std::shared_ptr<FakeFeature> Place(uint64_t key, uint32_t type) {
  auto f = std::make_shared<FakeFeature>();
  f->key = key;
  f->type = type;
  f->location = S2LatLng::FromRadians(0.3, 0.4);
  return f;
}

// The interpreter is gone when this returns, so the source stays with the caller and the result
// must stand on its own. Document 5 has no feature in either test; the readings name the documents
// to resolve.
StatusOr<InterpretationSet> Interpret(FakeSource* source, std::vector<TermMatchList> readings) {
  AddressInterpreter interpreter(std::make_unique<ReadingsTerm>(std::move(readings)),
                                 MakeEmptyQueryNode(), source);
  return interpreter.Interpret(5);
}

TEST(AddressInterpreterTest, Readings) {
  FakeSource source;
  source.features[1] = MakeStreet(1, {Range(100, 180, false, 1)});
  source.features[2] = Place(2, 0x21);   // a city
  source.features[3] = Place(3, 0x95);   // an anchor
  // Range 4: first on another street, then two equal ranges on street 1.
  source.features[4] = MakeStreet(4, {Range(100, 200, false, 8), Range(100, 180, false, 1),
                                      Range(100, 180, false, 1)});
  source.features[4]->ranges[1].same_parity = true;
  source.features[4]->ranges[2].same_parity = true;
  // The two ranges on street 1 rank equal, so only their different distances can reveal by
  // position which one was chosen.
  source.features[4]->ranges[2].distances = {500, 1500};

  const TermMatch street = TermMatch::Doc(1, true, "main", false);
  const TermMatch city = TermMatch::Doc(2, false, "springfield", false);
  const TermMatch anchor = TermMatch::Doc(3, true, "mall", false);
  const TermMatch range = TermMatch::Range(4, 151, false);
  const TermMatch rel_num = TermMatch::Bare(kRelNumTerm);
  const TermMatch regexp = TermMatch::Bare(kRegexpTerm);

  // The order of these readings fixes the indexes below. The first is dropped, so got[0] comes
  // from the second list. The fourth mixes a related number with a range and an anchor, and the
  // related number decides its kind.
  auto set = Interpret(&source, {{city, city},
                                 {street, city},
                                 {city, regexp, street},
                                 {rel_num, range, anchor},
                                 {range, street},
                                 {anchor}});
  ASSERT_TRUE(set.ok());
  // This copy is needed because the set is assigned again further down, while got is still read
  // for the location checks.
  const std::vector<QueryInterpretation> got = set.value().interpretations;
  ASSERT_EQ(got.size(), 5u);  // the reading of the city twice is skipped
  EXPECT_EQ(set.value().doc_id, 5u);
  EXPECT_EQ(got[0].kind, kPlain);
  EXPECT_EQ(got[0].focus_term, 0u);
  EXPECT_EQ(got[1].kind, kNumberOnStreet);
  EXPECT_EQ(got[1].regexp_street_term, 2u);
  EXPECT_EQ(got[1].focus_term, 2u);
  EXPECT_EQ(got[2].kind, kRelatedNumber);
  EXPECT_EQ(got[2].rel_num_term, 0u);
  EXPECT_EQ(got[3].kind, kHouseNumberRange);
  // The other street's range loses though it holds 151 (score 2, against 1 on the even side
  // of the reading's street); of the two equal ranges the first.
  EXPECT_FALSE(got[3].candidate.street_mismatch);
  EXPECT_EQ(got[3].candidate.score, 1);
  EXPECT_EQ(got[3].candidate.street_doc_id, 1u);
  EXPECT_EQ(got[3].candidate.street_term, 1);
  const S2LatLng first =
      InterpolateHouseNumber(*source.features[4], source.features[4]->ranges[1], 151);
  EXPECT_EQ(got[3].candidate.latitude, first.lat().radians());
  EXPECT_EQ(got[3].candidate.longitude, first.lng().radians());
  EXPECT_EQ(got[4].kind, kOnStreet);
  // No term names the street, so it comes from the link (3 + 1000) and its term index is -1. The
  // count of 1 also shows that the related-number reading, which holds the same anchor, asked for
  // no link.
  EXPECT_EQ(got[4].street_doc_id, 1003u);
  EXPECT_EQ(got[4].anchor_street_term, -1);
  EXPECT_EQ(source.linked_calls, 1);
  EXPECT_EQ(got[4].terms.size(), 1u);

  // With the street in the reading no linked street is asked.
  set = Interpret(&source, {{street, anchor}});
  ASSERT_TRUE(set.ok());
  EXPECT_EQ(source.linked_calls, 1);
  EXPECT_EQ(set.value().interpretations[0].street_doc_id, 1u);
  EXPECT_EQ(set.value().interpretations[0].anchor_term, 1u);
  EXPECT_EQ(set.value().interpretations[0].anchor_street_term, 0);

  // Locations by the focus term.
  const QueryInterpretation& at_range = got[3];
  // With the range in focus, the location is the candidate's position and not that of the feature.
  // A plain reading, or no interpretation at all, gives the feature's own location.
  EXPECT_EQ(QueryInterpretation::Location(*source.features[4], &at_range).value().lat().radians(),
            first.lat().radians());
  EXPECT_EQ(QueryInterpretation::Location(*source.features[2], &got[0]).value().lat().radians(),
            0.3);
  EXPECT_EQ(QueryInterpretation::Location(*source.features[2], nullptr).value().lat().radians(),
            0.3);
  // A focus term that names no document has no location to give, and a focus index past the end of
  // the terms must fail too.
  QueryInterpretation regexp_focus;
  regexp_focus.terms = {regexp};
  EXPECT_FALSE(QueryInterpretation::Location(*source.features[2], &regexp_focus).ok());
  QueryInterpretation past_end;
  past_end.focus_term = 3;
  past_end.terms = {city};
  EXPECT_FALSE(QueryInterpretation::Location(*source.features[2], &past_end).ok());
}

TEST(AddressInterpreterTest, FailureRules) {
  FakeSource source;
  source.features[2] = Place(2, 0x21);
  source.features[6] = Place(6, 0x112);  // a street without ranges
  const TermMatch city = TermMatch::Doc(2, true, "springfield", false);
  // The first reading succeeds alone, as checked below, so one failing reading fails the whole
  // set. That differs from a reading with a repeated document, which is just skipped.
  EXPECT_FALSE(Interpret(&source, {{city}, {city, TermMatch::Bare(kRegexpTerm)}}).ok());
  EXPECT_FALSE(Interpret(&source, {{TermMatch::Range(6, 12, false)}}).ok());
  EXPECT_FALSE(Interpret(&source, {{TermMatch::Doc(99, true, "x", false)}}).ok());
  EXPECT_TRUE(Interpret(&source, {{city}}).ok());
  // This interpreter has neither tree nor source, so its node must be exhausted from the start and
  // Interpret must fail without touching either.
  EmptyAddressInterpreter empty;
  EXPECT_TRUE(empty.GetQueryNode()->done());
  EXPECT_FALSE(empty.Interpret(1).ok());
}

}  // namespace
}  // namespace zud
