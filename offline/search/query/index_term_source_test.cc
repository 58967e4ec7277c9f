/*
 * Looks terms up through a TermLookupCache over an IndexTermSource, against a two-shard index that
 * is written to strings and reopened from memory. The first test follows the nodes from lookup to
 * documents, payloads, scores and copies. The second swaps in an index whose lookups fail, to show
 * that the failure reaches the caller of the cache.
 */
#include "offline/search/query/index_term_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/index/shard_inverted_index.h"
#include "offline/search/testing/inverted_index_writer.h"

namespace zud {
namespace {

using lumo_zud_offline::search::NAME_ATTACHMENT;
using lumo_zud_offline::search::NO_ATTACHMENT;
using lumo_zud_offline::search::REL_ATTACHMENT;

// The shard takes the top 16 bits and the document the low 32, so keys sort by shard first: Key(1,
// 2) comes after Key(0, 3). The cast comes before the shift because a 16-bit value is promoted to
// int, which is too narrow to shift by 48.
uint64_t Key(uint16_t shard, uint32_t document) { return (uint64_t{shard} << 48) | document; }

// Sections "geo" (scores, completed), "rel_geo" (related ids), "tag", "geo" completions.
IndexWriterInput Input() {
  IndexWriterInput input;
  // Terms refer to a section by its position in this list, as the second number of their key: {0,
  // 1} is rel_geo and {0, 2} is tag. Reordering the sections would move the postings to other
  // fields.
  input.sections = {{"geo", std::nullopt, NAME_ATTACHMENT},
                    {"rel_geo", std::nullopt, REL_ATTACHMENT},
                    {"tag", std::nullopt, NO_ATTACHMENT},
                    {"geo_completion", std::string("geo"), NAME_ATTACHMENT}};
  MinFixedHitRankCoder::MinFixed rank;
  rank.set_min(0.0f);
  // The postings use only the scores 0 and 1, the two ends of this range, and the test expects
  // them back exactly.
  rank.set_max(1.0f);
  rank.set_bits(4);
  input.tiles.push_back({{false, 12}, rank});
  return input;
}

// Shard 0: "elm" under geo {1, 3} and rel_geo {4 -> 7, 8}. Shard 1: "elm" under geo {2},
// "elmwood" under geo {5}, "x" under tag {6}.
std::unique_ptr<InvertedIndex> Index() {
  std::vector<std::unique_ptr<InvertedIndex>> shards;
  for (uint16_t s = 0; s < 2; ++s) {
    IndexWriterInput input = Input();
    if (s == 0) {
      input.terms["elm"] = {{{0, 0}, {{1, 0.0f, {}}, {3, 1.0f, {}}}},
                            {{0, 1}, {{4, 0.0f, {7, 8}}}}};
    } else {
      input.terms["elm"] = {{{0, 0}, {{2, 1.0f, {}}}}};
      input.terms["elmwood"] = {{{0, 0}, {{5, 1.0f, {}}}}};
      input.terms["x"] = {{{0, 2}, {{6, 0.0f, {}}}}};
    }
    AddCompletions(&input, 3);
    std::string file;
    EXPECT_TRUE(WriteInvertedIndex(input, &file).ok());
    auto shard = OpenShardInvertedIndex(MemoryByteSource::FromString(file), s);
    EXPECT_TRUE(shard.ok());
    // EXPECT_TRUE records the failure but does not stop, and ASSERT cannot be used in a function
    // that returns a value. The null returned here is caught by the ASSERT_NE in the test.
    if (!shard.ok()) return nullptr;
    shards.push_back(std::move(shard.value()));
  }
  return std::make_unique<MultiShardIndex>(std::move(shards));
}

// A null node, which is how a lookup without matches answers, gives an empty list. The walk starts
// at the node's current place and leaves it at its end, so a node can be walked only once without
// a reset.
std::vector<uint64_t> Walk(QueryNode* node) {
  std::vector<uint64_t> docs;
  for (; node != nullptr && !node->done(); node->Next()) docs.push_back(node->doc());
  return docs;
}

TEST(IndexTermSourceTest, CacheOverTheShardsOfAnIndex) {
  std::unique_ptr<InvertedIndex> index = Index();
  ASSERT_NE(index, nullptr);
  IndexTermSource source(index.get());
  TermLookupCache cache(&source);
  // No section is called "num". It is defined all the same, to show that a field without postings
  // gives a successful lookup with a null node, and not an error.
  for (const char* name : {"geo", "rel_geo", "tag", "num"}) cache.Define(name);

  auto geo = cache.Lookup("geo", "elm", false);
  ASSERT_TRUE(geo.ok());
  // The two shards form one sequence in key order, so document 2 of shard 1 follows document 3 of
  // shard 0.
  EXPECT_EQ(Walk(geo.value().get()), (std::vector<uint64_t>{Key(0, 1), Key(0, 3), Key(1, 2)}));
  auto num = cache.Lookup("num", "elm", false);
  ASSERT_TRUE(num.ok());
  EXPECT_EQ(num.value(), nullptr);
  auto tag = cache.Lookup("tag", "x", false);
  ASSERT_TRUE(tag.ok());
  EXPECT_EQ(Walk(tag.value().get()), (std::vector<uint64_t>{Key(1, 6)}));

  // The prefix form reads only the longer words.
  auto both = cache.LookupBoth("geo", "elm", "elm");
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(Walk(both.value().first.get()).size(), 3u);
  // Only "elmwood" in shard 1 extends "elm", so the three documents of the exact word do not
  // appear again on this side.
  EXPECT_EQ(Walk(both.value().second.get()), (std::vector<uint64_t>{Key(1, 5)}));

  // Payloads: related ids, and the name score through the payload-scored wrapper.
  auto rel = cache.Lookup("rel_geo", "elm", false);
  ASSERT_TRUE(rel.ok() && rel.value() != nullptr);
  ASSERT_EQ(rel.value()->doc(), Key(0, 4));
  PostingToken token;
  rel.value()->Payload(&token);
  EXPECT_EQ(std::vector<uint32_t>(token.rel_attachment().doc_numbers().begin(),
                                  token.rel_attachment().doc_numbers().end()),
            (std::vector<uint32_t>{7, 8}));
  // The earlier geo node has been walked to its end, so a new lookup supplies one that stands at
  // its start. The wrapper then takes ownership of it.
  auto scored_inner = cache.Lookup("geo", "elm", false);
  ASSERT_TRUE(scored_inner.ok());
  std::unique_ptr<RestrictNode> scored = MakePayloadScoredNode(std::move(scored_inner.value()));
  std::vector<double> scores;
  for (; !scored->done(); scored->Next()) scores.push_back(scored->Score());
  // The scores follow key order: document 1 has 0, then document 3 and shard 1's document 2 have 1
  // each.
  EXPECT_EQ(scores, (std::vector<double>{0.0, 1.0, 1.0}));
  // The original is at its end by now, yet the copy still yields all three documents: copying
  // starts afresh and does not keep the position.
  std::unique_ptr<RestrictNode> copy = scored->Copy();
  EXPECT_EQ(Walk(copy.get()).size(), 3u);
}

// Its lookups return false and leave their outputs untouched, which stands for an index that finds
// its data damaged.
class BrokenIndex final : public InvertedIndex {
 public:
  bool LookupExact(const std::string&, const std::vector<std::string>&,
                   IndexLookupOutput*) const override {
    return false;
  }
  bool LookupPrefix(const std::string&, const std::vector<std::string>&,
                    IndexLookupOutput*) const override {
    return false;
  }
  bool LookupExactAndPrefix(const std::string&, const std::string&,
                            const std::vector<std::string>&, IndexLookupOutput*,
                            IndexLookupOutput*) const override {
    return false;
  }
  lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t) const override {
    return {};
  }
  void ComputeStats(IndexStatsAccumulator*) const override {}
};

TEST(IndexTermSourceTest, DamagedIndexFailsTheLookup) {
  BrokenIndex broken;
  IndexTermSource source(&broken);
  TermLookupCache cache(&source);
  cache.Define("geo");
  EXPECT_FALSE(cache.Lookup("geo", "elm", false).ok());
  EXPECT_FALSE(cache.LookupBoth("geo", "elm", "el").ok());
  // No name defined: nothing is asked, every field answers with nothing.
  TermAnswer answer;
  // This index would answer false, so a true result shows that the source returned before calling
  // it.
  EXPECT_TRUE(source.LookupExact("elm", {}, &answer));
  EXPECT_TRUE(answer.empty());
}

}  // namespace
}  // namespace zud
