#include "offline/search/viewport/candidate_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/testing/vector_query_node.h"
#include "offline/search/viewport/testing/fake_feature.h"

namespace zud {
namespace {

struct Stream {
  std::vector<ScoredDoc> docs;          // ascending keys
  std::vector<std::set<uint64_t>> boosted;  // the documents of each restricted boost
};

// The candidates by their definition: per group, each bucket's best `capacity` eligible
// documents fill the key set in turn up to that capacity.
std::vector<uint64_t> BruteForce(const Stream& stream, const std::vector<int>& weights,
                                 bool per_group) {
  std::map<uint64_t, std::vector<ScoredDoc>> groups;
  for (const ScoredDoc& doc : stream.docs) groups[per_group ? doc.doc >> 32 : 0].push_back(doc);
  std::vector<uint64_t> out;
  for (const auto& [group, docs] : groups) {
    std::set<uint64_t> keys;
    int capacity = 0;
    for (size_t b = 0; b < weights.size(); ++b) {
      capacity += weights[b];
      std::vector<ScoredDoc> eligible;
      for (const ScoredDoc& doc : docs) {
        if (b + 1 == weights.size() || stream.boosted[b].count(doc.doc)) eligible.push_back(doc);
      }
      std::sort(eligible.begin(), eligible.end(), [](const ScoredDoc& x, const ScoredDoc& y) {
        return x.score != y.score ? x.score > y.score : x.doc < y.doc;
      });
      if (eligible.size() > static_cast<size_t>(capacity)) eligible.resize(capacity);
      for (const ScoredDoc& doc : eligible) {
        if (keys.size() >= static_cast<size_t>(capacity)) break;
        keys.insert(doc.doc);
      }
    }
    out.insert(out.end(), keys.begin(), keys.end());
  }
  return out;
}

std::vector<uint64_t> Select(QueryNode* root, const Stream& stream,
                             const std::vector<int>& weights, bool per_group) {
  std::vector<std::unique_ptr<VectorQueryNode>> restricts;
  std::vector<CandidateBoost> boosts;
  for (size_t b = 0; b + 1 < weights.size(); ++b) {
    std::vector<ScoredDoc> docs;
    for (uint64_t key : stream.boosted[b]) docs.push_back({key, 0});
    restricts.push_back(std::make_unique<VectorQueryNode>(docs));
    boosts.push_back({restricts.back().get(), weights[b]});
  }
  boosts.push_back({nullptr, weights.back()});
  return SelectCandidates(root, boosts, per_group);
}

std::vector<uint64_t> Select(const Stream& stream, const std::vector<int>& weights,
                             bool per_group) {
  VectorQueryNode root(stream.docs);
  return Select(&root, stream, weights, per_group);
}

TEST(SelectCandidatesTest, AgreesWithBruteForceOverRandomStreams) {
  std::mt19937 random(1);
  const std::vector<std::vector<int>> weight_sets = {{100}, {5, 95}, {50, 50}, {5, 50, 45}};
  for (int round = 0; round < 200; ++round) {
    Stream stream;
    const int n = std::uniform_int_distribution<int>(0, 700)(random);
    const int groups = std::uniform_int_distribution<int>(1, 3)(random);
    const int distinct_scores = std::uniform_int_distribution<int>(1, 50)(random);
    std::set<uint64_t> keys;
    while (static_cast<int>(keys.size()) < n) {
      uint64_t group = std::uniform_int_distribution<int>(0, groups - 1)(random);
      keys.insert((group << 32) | std::uniform_int_distribution<uint32_t>(0, 5000)(random));
    }
    for (uint64_t key : keys) {
      stream.docs.push_back({key, std::uniform_int_distribution<int>(0, distinct_scores)(random) /
                                      10.0});
    }
    const std::vector<int>& weights = weight_sets[round % weight_sets.size()];
    stream.boosted.resize(weights.size());
    for (size_t b = 0; b + 1 < weights.size(); ++b) {
      for (uint64_t key : keys) {
        if (random() % 4 == 0) stream.boosted[b].insert(key);
      }
    }
    // Score bounds: exact, above the score, unknown (+infinity) or NaN.
    std::vector<double> bounds;
    for (const ScoredDoc& doc : stream.docs) {
      switch (random() % 4) {
        case 0: bounds.push_back(doc.score); break;
        case 1: bounds.push_back(doc.score + (random() % 5) / 10.0); break;
        case 2: bounds.push_back(std::numeric_limits<double>::infinity()); break;
        default: bounds.push_back(std::nan("")); break;
      }
    }
    for (bool per_group : {false, true}) {
      const std::vector<uint64_t> want = BruteForce(stream, weights, per_group);
      std::vector<uint64_t> got = Select(stream, weights, per_group);
      EXPECT_EQ(got, want) << round << " " << per_group;
      if (!per_group) {
        EXPECT_LE(got.size(), 100u);
        EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
      }
      VectorQueryNode bounded(stream.docs);
      bounded.set_bounds(bounds);
      EXPECT_EQ(Select(&bounded, stream, weights, per_group), want) << round << " " << per_group;
    }
  }
}

// Once the buckets hold the best score a document could have, later documents are not scored.
TEST(SelectCandidatesTest, ScoresOnlyDocumentsThatCouldEnter) {
  Stream stream;
  stream.boosted.resize(2);
  for (uint64_t key = 1; key <= 1000; ++key) {
    stream.docs.push_back({key, 1.0});
    if (key % 10 == 0) stream.boosted[0].insert(key);
  }
  // All bounds at the score: a bucket refuses once it has overflowed, so the first 101
  // documents are scored and after them only map-view ones up to its 56th (keys 110..560).
  VectorQueryNode exact(stream.docs);
  exact.set_bounds(std::vector<double>(stream.docs.size(), 1.0));
  const std::vector<uint64_t> want = BruteForce(stream, {55, 45}, false);
  EXPECT_EQ(Select(&exact, stream, {55, 45}, false), want);
  EXPECT_EQ(exact.scored(), 101u + 46u);
  // Unknown bounds: every document is scored, with the same candidates.
  VectorQueryNode unknown(stream.docs);
  unknown.set_bounds(
      std::vector<double>(stream.docs.size(), std::numeric_limits<double>::infinity()));
  EXPECT_EQ(Select(&unknown, stream, {55, 45}, false), want);
  EXPECT_EQ(unknown.scored(), 1000u);
}

TEST(SelectCandidatesTest, QuotasAndEdges) {
  // 101 equal scores without boosts: the largest key is left out.
  Stream equal;
  for (uint64_t key = 1; key <= 101; ++key) equal.docs.push_back({key, 1.0});
  std::vector<uint64_t> got = Select(equal, {100}, false);
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(got.back(), 100u);

  // 300 documents, scores falling with the key; surroundings boost the last 10 and the map
  // view the last 80. The 5 best surroundings documents and 50 more of the map view win
  // places although every other document scores higher.
  Stream local;
  local.boosted.resize(3);
  for (uint64_t key = 1; key <= 300; ++key) {
    local.docs.push_back({key, 1000.0 - key});
    if (key > 290) local.boosted[0].insert(key);
    if (key > 220) local.boosted[1].insert(key);
  }
  got = Select(local, {5, 50, 45}, false);
  ASSERT_EQ(got.size(), 100u);
  std::vector<uint64_t> want;
  for (uint64_t key = 1; key <= 45; ++key) want.push_back(key);
  for (uint64_t key = 221; key <= 270; ++key) want.push_back(key);
  for (uint64_t key = 291; key <= 295; ++key) want.push_back(key);
  EXPECT_EQ(got, want);

  // A document in both boosts counts once: the map view still fills up to 55.
  Stream both;
  both.boosted.resize(3);
  for (uint64_t key = 1; key <= 100; ++key) {
    both.docs.push_back({key, 1.0 / key});
    both.boosted[0].insert(key);
    both.boosted[1].insert(key);
  }
  got = Select(both, {5, 50, 45}, false);
  EXPECT_EQ(got.size(), 100u);

  // Three tiles, three flushes in tile order.
  Stream tiles;
  for (uint64_t tile = 1; tile <= 3; ++tile) {
    for (uint64_t doc = 0; doc < 150; ++doc) tiles.docs.push_back({(tile << 32) | doc, 0.5});
  }
  got = Select(tiles, {100}, true);
  ASSERT_EQ(got.size(), 300u);
  EXPECT_EQ(got[0], uint64_t{1} << 32);
  EXPECT_EQ(got[100], uint64_t{2} << 32);
  EXPECT_EQ(got[299], (uint64_t{3} << 32) | 99);

  // A bucket of capacity 0 takes nothing.
  EXPECT_TRUE(Select(equal, {0}, false).empty());

  // Through an interpreter: its retrieval node is the stream.
  AddressInterpreter interpreter(nullptr, std::make_unique<VectorQueryNode>(equal.docs), nullptr);
  got = SelectCandidates(interpreter, {{nullptr, 100}}, false);
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(got.front(), 1u);
}

class ScriptedInterpreter final : public AddressInterpreter {
 public:
  ScriptedInterpreter() : AddressInterpreter(nullptr, MakeEmptyQueryNode(), nullptr) {}

  StatusOr<InterpretationSet> Interpret(uint64_t key) override {
    if (key == fail_key) return Status(kCodeFailure, 0, "interpreter");
    InterpretationSet set;
    set.doc_id = key;
    auto it = readings.find(key);
    if (it != readings.end()) set.interpretations = it->second;
    return set;
  }
  std::map<uint64_t, std::vector<QueryInterpretation>> readings;
  uint64_t fail_key = ~uint64_t{0};
};

// Drops the candidates whose head document is listed.
class DroppingFilter final : public DuplicateFeatureFilter {
 public:
  DroppingFilter() : DuplicateFeatureFilter(nullptr, nullptr, nullptr) {}

  Status Filter(bool, CandidateMap* candidates) const override {
    for (auto it = candidates->begin(); it != candidates->end();) {
      it = drop.count(it->first->HeadDocId()) ? candidates->erase(it) : ++it;
    }
    return fail ? Status(kCodeFailure, 0, "filter") : Status();
  }
  std::set<uint64_t> drop;
  bool fail = false;
};

QueryInterpretation DocReading(uint64_t head, const char* text) {
  QueryInterpretation reading;
  reading.kind = kPlain;
  reading.terms = {TermMatch::Doc(head, true, text, false)};
  return reading;
}

TEST(ExecuteInterpretationsTest, BestReadingPerCandidateBestFirst) {
  FakeFeatureStore features;
  for (uint64_t key = 1; key <= 5; ++key) {
    FakeFeatureData data;
    data.hits["a"] = {{0, 0.5f}};
    data.hits["b"] = {{0, 0.7f}};
    features.Add(key, data);
  }
  ViewportRanker ranker(&features, nullptr, nullptr, /*suggest=*/true);
  ScriptedInterpreter interpreter;
  // Key 1: two readings, the second better. Key 2: two equal readings, the first kept (its
  // head is 2, the second's 5). Key 3: none. Key 4: equal to key 2's best.
  interpreter.readings[1] = {DocReading(1, "a"), DocReading(1, "b")};
  interpreter.readings[2] = {DocReading(2, "a"), DocReading(5, "a")};
  interpreter.readings[4] = {DocReading(4, "a")};
  DroppingFilter filter;
  auto result = ExecuteInterpretations(interpreter, true, &ranker, &filter, {1, 2, 3, 4});
  ASSERT_TRUE(result.ok());
  std::vector<std::pair<uint64_t, double>> seen;
  for (auto& it = result.value(); !it->Done(); it->Next()) {
    seen.push_back({it->Value().interpretation.HeadDocId(), it->Value().score});
  }
  const std::vector<std::pair<uint64_t, double>> want = {
      {1, 0.699999988079071}, {2, 0.5}, {4, 0.5}};
  EXPECT_EQ(seen, want);

  filter.drop = {2};
  result = ExecuteInterpretations(interpreter, true, &ranker, &filter, {1, 2, 4});
  ASSERT_TRUE(result.ok());
  int count = 0;
  for (auto& it = result.value(); !it->Done(); it->Next()) ++count;
  EXPECT_EQ(count, 2);

  filter.fail = true;
  EXPECT_FALSE(ExecuteInterpretations(interpreter, true, &ranker, &filter, {1}).ok());
  filter.fail = false;
  interpreter.fail_key = 4;
  EXPECT_FALSE(ExecuteInterpretations(interpreter, true, &ranker, &filter, {1, 4}).ok());
  interpreter.readings[6] = {DocReading(9, "a")};  // no feature 9: the ranker fails
  interpreter.fail_key = ~uint64_t{0};
  EXPECT_FALSE(ExecuteInterpretations(interpreter, true, &ranker, &filter, {6}).ok());

  auto empty = ExecuteInterpretations(interpreter, true, &ranker, &filter, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty.value()->Done());
}

}  // namespace
}  // namespace zud
