/*
 * Runs the filter over real shards written to a temporary directory. Both shards hold the same
 * five features, so a feature has two document keys but one fingerprint, which is what the merging
 * rules work on. A case lists records and the positions expected to survive; RunFilter builds the
 * interpretations in one array, so that address order equals list order, and turns the remaining
 * pointers back into positions. A damaged record in the first shard makes fetches fail on purpose.
 */
#include "offline/search/duplicate_feature_filter.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/local_directory.h"
#include "offline/search/testing/shard_builder.h"
#include "offline/search/testing/shard_reader.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::IndexDescriptorProto;

// Features present in both shards, by position: their fingerprints and types.
constexpr uint64_t kFingerprints[] = {100, 200, 300, 400, 500};
// Postal lies in the 0xB1 family and street in 0x11. Shop and cafe are in neither, so plain
// readings of them form flag-false groups.
constexpr uint32_t kTypes[] = {0xB12, 0x21, 0x112, 0x9, 0x21};
// The names index the two arrays above, and the keys are derived from them, so all three must keep
// the same order.
enum { kPostal, kShop, kStreet, kAnchor, kCafe };

// Shard 0 has priority 7, shard 1 priority 9; shard 0 also has a tile whose one record is
// damaged.
uint64_t KeyA(int feature) { return static_cast<uint64_t>(feature + 1); }
// The shard number sits in the top 16 bits and the position plus one in the low bits: KeyB(kShop)
// is (1 << 48) | 2, and KeyA(kShop) is 2 for the same feature in shard 0.
uint64_t KeyB(int feature) { return (uint64_t{1} << 48) | static_cast<uint64_t>(feature + 1); }
// The tile number starts at bit 32, so this is the first record of tile 1 in shard 0.
constexpr uint64_t kDamaged = (uint64_t{1} << 32) | 1;

// A step that fails in the constructor leaves the store null instead of reporting an error, so
// each test has to check store() before using it.
class TwoShards {
 public:
  TwoShards() {
    if (dir_.path().empty()) return;
    path_ = dir_.path();
    LocalDirectory bulk(path_, SystemCalls::Default());
    IndexDescriptorProto descriptor;
    for (int shard = 0; shard < 2; ++shard) {
      std::vector<TestFeature> features;
      for (int i = 0; i < 5; ++i) {
        TestFeature f;
        f.fingerprint = kFingerprints[i];
        f.type = kTypes[i];
        features.push_back(f);
      }
      if (shard == 0) {
        TestFeature damaged;
        damaged.tile = 1;
        // The length is given explicitly, so exactly these two bytes become the record. Building
        // the shard still succeeds; the error appears when the feature is fetched.
        damaged.raw_record = std::string("\xff\xff", 2);
        features.push_back(damaged);
      }
      TestShardOptions options;
      options.name = shard == 0 ? "seven" : "nine";
      options.priority = shard == 0 ? 7 : 9;
      options.key_seed = 10 + shard;
      auto built = BuildTestShard(features, options);
      if (!built.ok() || !WriteTestShard(built.value(), &bulk).ok()) return;
      AddTestShard(built.value(), &descriptor);
    }
    auto store = OpenTestFeatureStore(path_, descriptor);
    if (store.ok()) store_ = store.ValueOrDie();
  }
  FeatureStore* store() { return store_.get(); }

 private:
  // Members are destroyed in reverse order, so the store is gone before the directory holding its
  // files.
  TempDirectory dir_;
  std::string path_;
  std::unique_ptr<FeatureStore> store_;
};

TermMatch Doc(uint64_t key, bool direct = true) { return TermMatch::Doc(key, direct, "", false); }
TermMatch Postal() { return TermMatch::Bare(kHighPrecisionPostalCodeTerm); }

// Cases fill this by position and may stop after the score. The zeros left over matter for kind 5:
// without a street document it is grouped by its head.
struct Record {
  InterpretationKind kind;
  TermMatchList terms;
  double score;
  uint32_t anchor_term = 0;      // kind 5: the postal term
  uint64_t street_doc_id = 0;    // kind 5: the postal document
  uint64_t parse_document = 0;   // kind 3: the parse's document
  int32_t parse_score = 0;       // kind 3: decides the parse order
};

struct Case {
  const char* what;
  std::vector<Record> records;
  bool suggest;
  std::set<size_t> survivors;  // indexes into records
};

// The better parse is the one of higher score (a stand-in for the interpreter's order).
bool ParseBetter(const ParseCandidate& a, const ParseCandidate& b) { return a.score > b.score; }

// Runs the filter over `records` (one array, map order is array order); the survivors' indexes.
Status RunFilter(FeatureStore* store, const std::vector<Record>& records, bool suggest,
                 std::set<size_t>* survivors) {
  // Sized once before the loop, because the map keeps pointers to the elements and a growing
  // vector would move them.
  std::vector<QueryInterpretation> array(records.size());
  CandidateMap candidates;
  for (size_t i = 0; i < records.size(); ++i) {
    QueryInterpretation& q = array[i];
    q.kind = records[i].kind;
    q.terms = records[i].terms;
    // The focus is the first direct term, as the interpreter sets it.
    for (uint32_t t = 0; t < q.terms.size(); ++t) {
      if (q.terms[t].IsDirect()) {
        q.focus_term = t;
        break;
      }
    }
    q.anchor_term = records[i].anchor_term;
    q.street_doc_id = records[i].street_doc_id;
    q.candidate.street_doc_id = records[i].parse_document;
    q.candidate.score = records[i].parse_score;
    candidates.emplace(&q, records[i].score);
  }
  // Repeats the priorities given to the two shards. The filter reads this map, so the two places
  // must agree for the cases to mean what they say.
  const ShardPriorityMap priorities = {{0, 7}, {1, 9}};
  const DuplicateFeatureFilter filter(store, &priorities, &ParseBetter);
  Status status = filter.Filter(suggest, &candidates);
  for (const auto& [record, score] : candidates) {
    // The key points into the array, so subtracting its start gives the record's position.
    survivors->insert(static_cast<size_t>(record - array.data()));
    // Entries are erased and put back by the filter, so this checks that each one returns with its
    // own score.
    EXPECT_EQ(score, records[static_cast<size_t>(record - array.data())].score);
  }
  // Survivors are collected before the status is returned, even on failure, which lets the tests
  // look at a partly filtered map.
  return status;
}

TEST(DuplicateFeatureFilterTest, Cases) {
  TwoShards shards;
  ASSERT_NE(shards.store(), nullptr);
  // The search and suggest cases use the same four records, all grouped under the street with
  // fingerprint 300. In search mode kind 5 beats the plain reading with score 1.0, and 0.9 beats
  // 0.8 and 0.5, leaving record 2. In suggest mode the order is 0.9 for the anchor, 0.8 for the
  // cafe and 0.5 for the anchor again, so records 2 and 1 stay.
  const Case cases[] = {
      {"postal-code term at position 0 left alone",
       {{kPlain, {Postal(), Doc(KeyA(kShop))}, 0.5}}, false, {0}},
      {"postal code on a feature outside 0xB1 dropped, inside kept, other kinds untouched",
       {{kPlain, {Doc(KeyA(kShop)), Postal()}, 0.5},
        {kPlain, {Doc(KeyA(kPostal)), Postal()}, 0.5},
        {kNoInterpretation, {Doc(KeyA(kShop)), Postal()}, 0.5},
        {static_cast<InterpretationKind>(6), {Doc(KeyA(kShop))}, 0.5}},
       false, {1, 2, 3}},
      {"only the first postal pair counts",
       {{kPlain, {Doc(KeyA(kPostal)), Postal(), Doc(KeyA(kShop)), Postal()}, 0.5}}, false, {0}},
      {"priority wins over score",
       {{kPlain, {Doc(KeyA(kShop))}, 0.9}, {kPlain, {Doc(KeyB(kShop))}, 0.1}}, false, {1}},
      {"the lower priority loses from either side",
       {{kPlain, {Doc(KeyB(kShop))}, 0.1}, {kPlain, {Doc(KeyA(kShop))}, 0.9}}, false, {0}},
      {"equal priority, higher score",
       {{kPlain, {Doc(KeyA(kShop))}, 0.2}, {kPlain, {Doc(KeyA(kShop))}, 0.3}}, false, {1}},
      {"equal candidates: the first in the callers' array survives",
       {{kPlain, {Doc(KeyA(kShop))}, 0.5}, {kPlain, {Doc(KeyA(kShop))}, 0.5}}, false, {0}},
      // Signatures order {100, 200} < {200} < {200, 500}: the first 0.9 in signature order is
      // record 2, though record 1 comes first in the array.
      {"flag-false group 0.4, 0.9, 0.9 keeps the first 0.9 in signature order",
       {{kPlain, {Doc(KeyA(kShop))}, 0.4},
        {kPlain, {Doc(KeyA(kShop)), Doc(KeyA(kCafe))}, 0.9},
        {kPlain, {Doc(KeyA(kShop)), Doc(KeyA(kPostal))}, 0.9}},
       false, {2}},
      {"different features stay apart",
       {{kPlain, {Doc(KeyA(kShop))}, 0.4}, {kPlain, {Doc(KeyA(kCafe))}, 0.9}}, false, {0, 1}},
      {"kind 5 beats kind 1 whatever the scores",
       {{kPlain, {Doc(KeyA(kStreet))}, 0.9}, {kOnStreet, {Doc(KeyA(kStreet))}, 0.1}}, false,
       {1}},
      {"kind-3 parses decide before scores",
       {{kHouseNumberRange, {Doc(KeyA(kCafe))}, 0.1, 0, 0, KeyA(kStreet), 3},
        {kHouseNumberRange, {Doc(KeyA(kShop))}, 0.9, 0, 0, KeyA(kStreet), 2}},
       false, {0}},
      {"kind-3 parses of equal rank: the score",
       {{kHouseNumberRange, {Doc(KeyA(kCafe))}, 0.1, 0, 0, KeyA(kStreet), 2},
        {kHouseNumberRange, {Doc(KeyA(kShop))}, 0.9, 0, 0, KeyA(kStreet), 2}},
       false, {1}},
      {"search mode: one survivor per group",
       {{kOnStreet, {Doc(KeyA(kAnchor)), Doc(KeyA(kStreet))}, 0.5, 1, KeyA(kStreet)},
        {kOnStreet, {Doc(KeyA(kCafe)), Doc(KeyA(kStreet))}, 0.8, 1, KeyA(kStreet)},
        {kOnStreet, {Doc(KeyA(kAnchor)), Doc(KeyA(kStreet)), Doc(KeyA(kPostal))}, 0.9, 1,
         KeyA(kStreet)},
        {kPlain, {Doc(KeyA(kStreet))}, 1.0}},
       false, {2}},
      {"suggest mode: one kind-5 survivor per head feature, best score first",
       {{kOnStreet, {Doc(KeyA(kAnchor)), Doc(KeyA(kStreet))}, 0.5, 1, KeyA(kStreet)},
        {kOnStreet, {Doc(KeyA(kCafe)), Doc(KeyA(kStreet))}, 0.8, 1, KeyA(kStreet)},
        {kOnStreet, {Doc(KeyA(kAnchor)), Doc(KeyA(kStreet)), Doc(KeyA(kPostal))}, 0.9, 1,
         KeyA(kStreet)},
        {kPlain, {Doc(KeyA(kStreet))}, 1.0}},
       true, {1, 2}},
      {"suggest mode without kind 5 keeps the best",
       {{kPlain, {Doc(KeyA(kStreet))}, 0.2}, {kPlain, {Doc(KeyA(kStreet)), Doc(KeyA(kCafe))}, 0.3}},
       true, {1}},
      {"kind 5 groups under its postal document only when that term is direct",
       {{kOnStreet, {Doc(KeyA(kAnchor)), Doc(KeyA(kStreet), false)}, 0.5, 1, KeyA(kStreet)},
        {kOnStreet, {Doc(KeyA(kCafe)), Doc(KeyA(kStreet), false)}, 0.8, 1, KeyA(kStreet)}},
       false, {0, 1}},
  };
  for (const Case& c : cases) {
    // A new set for each case, since RunFilter only inserts into it.
    std::set<size_t> survivors;
    Status status = RunFilter(shards.store(), c.records, c.suggest, &survivors);
    // Expectations instead of assertions let the remaining cases run after one fails; the text
    // names the case.
    EXPECT_TRUE(status.ok()) << c.what;
    EXPECT_EQ(survivors, c.survivors) << c.what;
  }
}

TEST(DuplicateFeatureFilterTest, FailedFetchesReturnTheirStatus) {
  TwoShards shards;
  ASSERT_NE(shards.store(), nullptr);
  // Step 3 reads the damaged document; the group before it (fingerprint 100) is finished.
  std::set<size_t> survivors;
  // Both plain records have flag false, so the group with fingerprint 100 comes before 200
  // although its record is second in the list.
  Status status = RunFilter(shards.store(),
                            {{kPlain, {Doc(KeyA(kShop)), Doc(kDamaged)}, 0.5},
                             {kPlain, {Doc(KeyA(kPostal))}, 0.5},
                             {kNoInterpretation, {Doc(kDamaged)}, 0.5}},
                            false, &survivors);
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  // Record 1 was put back before the failure. Record 0 had been taken out for its group and is
  // lost with it, while record 2 stays because the filter passes its kind through without fetching
  // its damaged document.
  EXPECT_EQ(survivors, (std::set<size_t>{1, 2}));

  // Step 1 fails before anything but earlier drops.
  survivors.clear();
  // Record 0 is dropped because a shop is outside the postal family. The fetch for record 1 then
  // fails before it can be erased, and record 2 is not reached, so both remain.
  status = RunFilter(shards.store(),
                     {{kPlain, {Doc(KeyA(kShop)), Postal()}, 0.5},
                      {kPlain, {Doc(kDamaged), Postal()}, 0.5},
                      {kPlain, {Doc(KeyA(kCafe))}, 0.5}},
                     false, &survivors);
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(survivors, (std::set<size_t>{1, 2}));

  // An empty map stays empty.
  survivors.clear();
  // With no candidates there are no groups, so the choice step, which reads the first survivor, is
  // not entered.
  EXPECT_TRUE(RunFilter(shards.store(), {}, true, &survivors).ok());
  EXPECT_TRUE(survivors.empty());
}

}  // namespace
}  // namespace zud
