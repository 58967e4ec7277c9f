/*
 * Checks ViewportRanker against a fake feature store with two features that differ only in term
 * penalty. The scoring tests build interpretations with Reading and compare the resulting
 * RankScore or status. The Adjust tests skip scoring and fill RankScore values by hand, so totals
 * and categories can be combined freely. The factory test looks only at which scorers exist and at
 * the suggest flag.
 */
#include "offline/search/viewport/viewport_ranker.h"

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/viewport/testing/fake_feature.h"
#include "offline/search/viewport/viewport_boost_model.h"

namespace zud {
namespace {

// The inverse of the ranker's bit copy, since a category term carries its score as the bits of a
// float.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// `head` goes into focus_term; the REL_NUM case passes 1, the position of its DOC term, since its
// bare term is built without a document id.
QueryInterpretation Reading(TermMatchList terms, InterpretationKind kind = kPlain,
                            uint32_t head = 0) {
  QueryInterpretation interpretation;
  interpretation.kind = kind;
  interpretation.focus_term = head;
  interpretation.terms = std::move(terms);
  return interpretation;
}

class ViewportRankerTest : public ::testing::Test {
 protected:
  ViewportRankerTest() {
    FakeFeatureData main;
    main.type = 0xD4;
    main.location = S2LatLng::FromDegrees(48.2, 16.37);
    // The highest rank is not the first hit and occurs twice, so a score of 0.8 shows that the
    // maximum is taken, not the first hit or the sum.
    main.hits["main"] = {{0, 0.3f}, {1, 0.8f}, {2, 0.8f}};
    main.hits["empty"] = {};
    features_.Add(1, main);
    FakeFeatureData other = main;
    // Without a penalty, the expected text of a multi-term reading headed by document 2 is the
    // plain sum.
    other.term_penalty = 0;
    features_.Add(2, other);
  }

  // Null scorers make the viewport part 0. The ranker can be neither copied nor moved, so
  // returning it by value relies on the guaranteed elision of C++17.
  ViewportRanker Plain(bool suggest = false) {
    return ViewportRanker(&features_, nullptr, nullptr, suggest);
  }

  FakeFeatureStore features_;
};

TEST_F(ViewportRankerTest, ScoresOfTermKinds) {
  ViewportRanker ranker = Plain();
  struct Case {
    const char* name;
    QueryInterpretation reading;
    double text;
    uint32_t category;
  };
  HouseNumberCandidate interpolated;
  interpolated.score = 2;
  QueryInterpretation range = Reading({TermMatch::Range(2, 12, false)}, kHouseNumberRange);
  range.candidate = interpolated;
  QueryInterpretation other_street = range;
  other_street.candidate.street_mismatch = true;
  other_street.candidate.score = 0;
  // 0.800000011920929 is the float 0.8f widened to double. In the REL_NUM case two terms pay one
  // penalty of 0.71. In the fixed kinds a category term of score 0 supplies document 2 as head
  // without adding to the sum.
  const Case cases[] = {
      {"one DOC", Reading({TermMatch::Doc(1, true, "main", false)}), 0.800000011920929, 0},
      {"REL_NUM and DOC", Reading({TermMatch::Bare(kRelNumTerm),
                                   TermMatch::Doc(1, true, "main", false)},
                                  kRelatedNumber, 1),
       0.51 + 0.800000011920929 - 0.71, 0},
      {"CAT alone", Reading({TermMatch::Category(2, Bits(0.25f))}), 0.25, 1},
      {"CAT and DOC", Reading({TermMatch::Category(2, Bits(0.25f)),
                               TermMatch::Doc(2, true, "main", false)}),
       0.25 + 0.800000011920929, 2},
      {"interpolated range", range, 0.51 - 0.15, 0},
      {"range of another street", other_street, 0.010000000000000009 - 0.4, 0},
      {"fixed kinds", Reading({TermMatch::Category(2, Bits(0)), TermMatch::Bare(kRegexpTerm),
                               TermMatch::Bare(kStopwordTerm),
                               TermMatch::Bare(kHighPrecisionPostalCodeTerm),
                               TermMatch::Bare(kRegexpPostalCodeTerm),
                               TermMatch::Bare(kRegexpPremiseTerm),
                               TermMatch::Bare(kRegexpSubPremiseTerm)}),
       0.010000000000000009 * 2 + 0.41000000000000003 + 0.10999999999999999 - 0.09 - 0.39, 1},
  };
  for (const Case& c : cases) {
    StatusOr<RankScore> score = ranker.Score(c.reading);
    ASSERT_TRUE(score.ok()) << c.name;
    // The expected sums may round in another order than the ranker's, hence a tolerance here;
    // total is compared exactly because only 0 is added to text.
    EXPECT_NEAR(score.value().text, c.text, 1e-15) << c.name;
    EXPECT_EQ(score.value().viewport, 0) << c.name;
    EXPECT_EQ(score.value().total, score.value().text) << c.name;
    EXPECT_EQ(score.value().category, c.category) << c.name;
  }
}

TEST_F(ViewportRankerTest, ScoreFailures) {
  ViewportRanker ranker = Plain();
  // A RANGE term outside a house-number range reading.
  StatusOr<RankScore> range = ranker.Score(
      Reading({TermMatch::Range(1, 12, false)}, kNumberOnStreet));
  ASSERT_FALSE(range.ok());
  EXPECT_EQ(std::move(range).status().canonical_code(), kCodeFailure);
  // A DOC term whose feature has no name hit for it.
  StatusOr<RankScore> no_hits = ranker.Score(Reading({TermMatch::Doc(1, true, "empty", false)}));
  ASSERT_FALSE(no_hits.ok());
  EXPECT_EQ(std::move(no_hits).status().canonical_code(), kCodeFailure);
  // The head feature cannot be read: the store's status comes back.
  StatusOr<RankScore> missing = ranker.Score(Reading({TermMatch::Doc(9, true, "main", false)}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(std::move(missing).status().canonical_code(), kCodeNotFound);
}

// Both scorers get the same rectangle, so the expected viewport is 1.6 times one boost. That boost
// comes from a separate scorer given feature 1's type and location.
TEST_F(ViewportRankerTest, ViewportWeights) {
  const ViewportBoostFunctionTable table(ParseViewportBoostModel());
  const S2LatLngRect around(S2LatLng::FromDegrees(48.1, 16.2), S2LatLng::FromDegrees(48.3, 16.5));
  ViewportRanker ranker(&features_, CameraViewport::FromRect(&table, around),
                        CameraViewport::FromRect(&table, around), false);
  const double boost =
      CameraViewport(&table, around).ScoreAt(0xD4, S2LatLng::FromDegrees(48.2, 16.37));
  StatusOr<RankScore> score = ranker.Score(Reading({TermMatch::Doc(1, true, "main", false)}));
  ASSERT_TRUE(score.ok());
  EXPECT_DOUBLE_EQ(score.value().viewport, 1.15 * boost + 0.45 * boost);
  EXPECT_DOUBLE_EQ(score.value().total, score.value().text + score.value().viewport);
}

struct AdjustCase {
  const char* name;
  bool suggest;
  std::vector<double> totals;
  std::vector<uint32_t> categories;
  std::vector<double> want;  // the totals left, in set order
};

// Rescoring needs four category members among the best five, with more 1s than 2s. So 1 2 2 2 0
// changes nothing, while 1 1 2 0 0 has only three and prunes 0.5, since 0.55 is below 0.6. In the
// six-member case 0.9 becomes 0.25 * 0.8 + 0.1 = 0.3; the sixth has text 0 and keeps 0.1 without
// being pruned.
TEST_F(ViewportRankerTest, AdjustPrunesOrRescores) {
  const AdjustCase cases[] = {
      {"prune by margin", false, {1.0, 0.96, 0.94}, {0, 0, 0}, {1.0, 0.96}},
      {"suggest untouched", true, {1.0, 0.96, 0.94}, {0, 0, 0}, {1.0, 0.96, 0.94}},
      // text 0.5 + viewport 0.1 each: rescored to 0.25 * 0.5 + 0.1.
      {"categories 1 1 1 2 0", false, {0.6, 0.6, 0.6, 0.6, 0.6}, {1, 1, 1, 2, 0},
       {0.225, 0.225, 0.225, 0.225, 0.225}},
      {"categories 1 2 2 2 0", false, {0.6, 0.6, 0.6, 0.6, 0.6}, {1, 2, 2, 2, 0},
       {0.6, 0.6, 0.6, 0.6, 0.6}},
      {"categories 1 1 2 0 0 prune", false, {0.6, 0.59, 0.58, 0.5, 0.4}, {1, 1, 2, 0, 0},
       {0.6, 0.59, 0.58}},
      {"a sixth member below the five", false, {0.9, 0.9, 0.9, 0.9, 0.9, 0.1},
       {1, 1, 1, 1, 0, 2}, {0.3, 0.3, 0.3, 0.3, 0.3, 0.1}},
  };
  for (const AdjustCase& c : cases) {
    // Sized once, since the set holds addresses into it. Later elements have higher addresses, so
    // set order is index order.
    std::vector<RankScore> scores(c.totals.size());
    std::set<RankScore*> set;
    for (size_t i = 0; i < scores.size(); ++i) {
      scores[i].total = c.totals[i];
      scores[i].text = c.totals[i] - 0.1;
      scores[i].viewport = 0.1;
      scores[i].category = c.categories[i];
      set.insert(&scores[i]);
    }
    ViewportRanker ranker = Plain(c.suggest);
    ASSERT_TRUE(ranker.Adjust(&set).ok()) << c.name;
    std::vector<double> left;
    for (size_t i = 0; i < scores.size(); ++i) {
      // A pruned score still exists in the vector, so membership in the set is what tells.
      if (set.count(&scores[i])) left.push_back(scores[i].total);
    }
    ASSERT_EQ(left.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < left.size(); ++i) EXPECT_NEAR(left[i], c.want[i], 1e-12) << c.name;
  }
}

TEST_F(ViewportRankerTest, EqualTotalsAmongTheFiveBestTakeSetOrder) {
  // Seven equal totals: the first five in set order are inspected. Their categories (1, 1,
  // 1, 1, 0) rescore; had the last two (2, 2) been taken instead, nothing would change.
  std::vector<RankScore> scores(7);
  // Four 1s against no 2 rescore all seven members, including the two that were not inspected:
  // 0.25 * 0.5 + 0.1 = 0.225.
  const uint32_t categories[] = {1, 1, 1, 1, 0, 2, 2};
  std::set<RankScore*> set;
  for (size_t i = 0; i < scores.size(); ++i) {
    scores[i] = {0.6, 0.5, 0.1, categories[i]};
    set.insert(&scores[i]);
  }
  ASSERT_TRUE(Plain().Adjust(&set).ok());
  for (const RankScore& score : scores) EXPECT_NEAR(score.total, 0.225, 1e-12);
}

TEST(RankerFactoryTest, ScorersFromRequestsAndContext) {
  FakeFeatureStore features;
  const ViewportBoostFunctionTable table(ParseViewportBoostModel());
  RankerFactory factory(&features, &table);
  zud::VelkinSearchRequestProto search;
  EXPECT_EQ(factory.ForSearch(search, S2LatLngRect::Empty())->camera_scorer(), nullptr);
  EXPECT_EQ(factory.ForSearch(search, S2LatLngRect::Empty())->context_scorer(), nullptr);
  // Setting one field makes the camera present. It has no location, yet a scorer is expected: the
  // factory tests presence, not usability.
  search.mutable_camera()->set_field_of_view(30);
  const S2LatLngRect context(S2LatLng::FromDegrees(1, 2), S2LatLng::FromDegrees(3, 4));
  std::unique_ptr<ViewportRanker> ranker = factory.ForSearch(search, context);
  EXPECT_NE(ranker->camera_scorer(), nullptr);
  EXPECT_NE(ranker->context_scorer(), nullptr);
  EXPECT_FALSE(ranker->suggest());
  zud::VelkinSuggestRequestProto suggest;
  suggest.mutable_camera();
  EXPECT_TRUE(factory.ForSuggest(suggest, context)->suggest());
  EXPECT_NE(factory.ForSuggest(suggest, context)->camera_scorer(), nullptr);
  zud::VelkinPlaceDetailsRequestProto details;
  EXPECT_EQ(factory.ForPlaceDetails(details, context)->camera_scorer(), nullptr);
  EXPECT_FALSE(factory.ForPlaceDetails(details, context)->suggest());
  // Without a boost table neither scorer exists.
  RankerFactory no_table(&features, nullptr);
  // The same camera and context gave both scorers above, so the null table alone accounts for the
  // nulls.
  EXPECT_EQ(no_table.ForSearch(search, context)->camera_scorer(), nullptr);
  EXPECT_EQ(no_table.ForSearch(search, context)->context_scorer(), nullptr);
}

}  // namespace
}  // namespace zud
