/*
 * Checks query nodes against a plain model of documents and scores, then pins down single
 * behaviours with small hand-made lists. The random test builds each tree together with a map of
 * what it should match, and compares the two by stepping, cloning, resetting, advancing and asking
 * through a cursor. The later tests cover debug texts, costs, score bounds, the largest id,
 * repeated and backward questions, and posting iterators used as leaves. Walks start where a node
 * stands, so a node that has been walked must be reset before it is used again.
 */
#include "offline/search/query/query_node.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/posting_iterator.h"
#include "offline/search/query/posting_query_node.h"
#include "offline/search/query/testing/vector_query_node.h"

namespace zud {
namespace {

// What a node should match: a finite map from document to score, or every document with one
// score.
struct Model {
  // When set, all_score applies to every document and docs is left empty.
  bool all = false;
  double all_score = 0.0;
  std::map<uint64_t, double> docs;
};

// Both halves describe the same matches, so whatever changes the node must change the model alike.
struct Built {
  std::unique_ptr<QueryNode> node;
  Model model;
};

// Leaves draw their documents from 1 to this id, so a finite model holds at most 300 entries.
constexpr uint64_t kUniverse = 300;

// Gives -2.0 to 2.0 in steps of 0.25: a remainder of 3 becomes -5 / 4 = -1.25. The cast to int
// comes before the subtraction, which would wrap in unsigned arithmetic. Quarters are exact in
// binary, so sums of these scores alone do not round.
double RandomScore(std::mt19937_64& rng) {
  return static_cast<double>(static_cast<int>(rng() % 17) - 8) / 4.0;
}

Built RandomLeaf(std::mt19937_64& rng) {
  // One document in `density` is kept on average: 1 keeps all 300, 20 about 15. The loop adds them
  // in ascending order, as a node must walk them.
  const uint64_t density = 1 + rng() % 20;
  std::vector<ScoredDoc> docs;
  Model model;
  for (uint64_t d = 1; d <= kUniverse; ++d) {
    if (rng() % density != 0) continue;
    const double score = RandomScore(rng);
    docs.push_back({d, score});
    model.docs[d] = score;
  }
  return {std::make_unique<VectorQueryNode>(std::move(docs)), std::move(model)};
}

// Depth 0 forces a leaf, which ends the recursion. Otherwise the four picks are a leaf, an OR, an
// AND and a fixed-prescore wrapper, and the model is worked out by set operations independent of
// the node code.
Built RandomTree(std::mt19937_64& rng, int depth) {
  const uint64_t pick = depth == 0 ? 0 : rng() % 4;
  if (pick == 0) return RandomLeaf(rng);
  if (pick == 3) {
    Built child = RandomTree(rng, depth - 1);
    if (child.model.all) return child;
    // The wrapper keeps the child's documents and replaces their scores, so the model's keys stay
    // untouched.
    for (auto& [doc, score] : child.model.docs) score = kFixedPrescore;
    return {WrapWithFixedPrescore(std::move(child.node)), std::move(child.model)};
  }
  // One to four children, so the builders' collapsing of a single child is tried too.
  const size_t n = 1 + rng() % 4;
  std::vector<Built> children;
  for (size_t i = 0; i < n; ++i) children.push_back(RandomTree(rng, depth - 1));
  QueryNodeList nodes;
  Model model;
  if (pick == 1) {  // OR: union, greatest score; no all-documents child (it never ends)
    for (Built& child : children) {
      if (child.model.all) continue;
      for (const auto& [doc, score] : child.model.docs) {
        // emplace leaves an existing entry alone, so a document found in an earlier child has its
        // score raised by hand when the new one is greater.
        auto [it, inserted] = model.docs.emplace(doc, score);
        if (!inserted && score > it->second) it->second = score;
      }
      nodes.push_back(std::move(child.node));
    }
    return {MakeOrQueryNode(std::move(nodes)), std::move(model)};
  }
  // AND: intersection, summed scores, sometimes with an all-documents child.
  if (rng() % 2 == 0) {
    const double score = RandomScore(rng);
    Built all{MakeAllDocsQueryNode(score), Model{true, score, {}}};
    children.push_back(std::move(all));
  }
  // Marks that no finite child has been seen yet. The first one seeds the intersection; starting
  // from an empty map instead would make every intersection empty.
  bool first_finite = true;
  double all_sum = 0.0;
  for (Built& child : children) {
    if (child.model.all) {
      // A child matching everything removes no document, so only its score counts, kept apart
      // until the intersection is complete.
      all_sum += child.model.all_score;
    } else if (first_finite) {
      model.docs = child.model.docs;
      first_finite = false;
    } else {
      std::map<uint64_t, double> both;
      for (const auto& [doc, score] : model.docs) {
        auto it = child.model.docs.find(doc);
        // Documents missing from either side drop out. For {1, 4} and {4, 6} only 4 remains, with
        // both scores added.
        if (it != child.model.docs.end()) both[doc] = score + it->second;
      }
      model.docs = std::move(both);
    }
    nodes.push_back(std::move(child.node));
  }
  if (first_finite) return {MakeAllDocsQueryNode(all_sum), Model{true, all_sum, {}}};
  // Adding the all-documents score last may differ from the order in which the node sums its
  // children, which is why scores are compared with a tolerance.
  for (auto& [doc, score] : model.docs) score += all_sum;
  return {MakeAndQueryNode(std::move(nodes)), std::move(model)};
}

// Walks from the current position without a reset and normally leaves the node done. Since
// previous starts at 0, the check demands strictly ascending ids from 1 upward.
std::map<uint64_t, double> WalkByNext(QueryNode* node) {
  std::map<uint64_t, double> seen;
  uint64_t previous = 0;
  for (; !node->done(); node->Next()) {
    EXPECT_GT(node->doc(), previous);
    previous = node->doc();
    seen[node->doc()] = node->Score();
    // A walk giving too many documents is cut off at 301 entries, so the size comparison fails
    // instead of the loop running on.
    if (seen.size() > kUniverse) break;
  }
  return seen;
}

// Same documents; scores equal up to rounding (the fixed prescore -0.9 is no exact binary
// fraction, so sums in another order may differ in the last bit).
void ExpectSameDocs(const std::map<uint64_t, double>& seen,
                    const std::map<uint64_t, double>& expected) {
  // Leaves the helper on a size mismatch, which keeps the paired iterators below from running past
  // the end of the shorter map.
  ASSERT_EQ(seen.size(), expected.size());
  for (auto a = seen.begin(), b = expected.begin(); a != seen.end(); ++a, ++b) {
    EXPECT_EQ(a->first, b->first);
    EXPECT_NEAR(a->second, b->second, 1e-9) << a->first;
  }
}

TEST(QueryNodeTest, RandomTreesMatchSetModel) {
  // A fixed seed repeats the same trees on each run, and the trace below prints the tree in which
  // a check failed.
  std::mt19937_64 rng(20261227);
  for (int round = 0; round < 400; ++round) {
    Built built = RandomTree(rng, 3);
    if (built.model.all) continue;
    SCOPED_TRACE(built.node->DebugString());
    QueryNode* node = built.node.get();
    ExpectSameDocs(WalkByNext(node), built.model.docs);

    // Taken while the source is done, so this also shows that a clone does not inherit the
    // position.
    std::unique_ptr<QueryNode> clone = node->Clone();
    ExpectSameDocs(WalkByNext(clone.get()), built.model.docs);
    node->Reset();
    ExpectSameDocs(WalkByNext(node), built.model.docs);

    // Advance to random, mostly rising targets; a target at or behind the document stays.
    node->Reset();
    uint64_t target = 0;
    while (!node->done()) {
      const uint64_t current = node->doc();
      // One time in four the old target is repeated; otherwise it grows by 0 to 39. Growth in the
      // long run carries it past the last document, which ends the loop.
      target = rng() % 4 == 0 ? target : target + rng() % 40;
      node->Advance(target);
      // The larger of the two is used because a node does not go back: on document 50 with target
      // 30 it must stay on 50.
      auto expected = built.model.docs.lower_bound(std::max(target, current));
      if (expected == built.model.docs.end()) {
        EXPECT_TRUE(node->done());
      } else {
        // Checked first because doc() and Score() mean nothing on a finished node; a failure here
        // leaves the test.
        ASSERT_FALSE(node->done());
        EXPECT_EQ(node->doc(), expected->first);
        EXPECT_NEAR(node->Score(), expected->second, 1e-9);
      }
    }

    // A cursor asked in random order answers membership.
    node->Reset();
    DocCursor cursor(node);
    for (int q = 0; q < 60; ++q) {
      // Asks for ids 0 to 304, so ids below and above those the leaves can hold are tried too.
      const uint64_t doc = rng() % (kUniverse + 5);
      EXPECT_EQ(cursor.Contains(doc), built.model.docs.count(doc) == 1) << doc;
    }
  }
}

// Gives all documents the same score. The cost is set freely instead of following the list's
// length, which lets a test choose the order of children in an AND.
std::unique_ptr<QueryNode> Leaf(std::string name, std::vector<uint64_t> docs, uint64_t cost,
                                double score = 0.0) {
  std::vector<ScoredDoc> scored;
  for (uint64_t d : docs) scored.push_back({d, score});
  return std::make_unique<VectorQueryNode>(std::move(scored), std::move(name), cost);
}

// A braced list of unique_ptr cannot fill a vector, because initializer lists only allow copying.
// The loop goes over the parameters' addresses and moves out those that are not null.
QueryNodeList List(std::unique_ptr<QueryNode> a, std::unique_ptr<QueryNode> b = nullptr,
                   std::unique_ptr<QueryNode> c = nullptr) {
  QueryNodeList list;
  for (auto* n : {&a, &b, &c}) {
    if (*n) list.push_back(std::move(*n));
  }
  return list;
}

TEST(QueryNodeTest, DebugTextsAndCosts) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  struct Case {
    const char* name;
    std::unique_ptr<QueryNode> node;
    const char* text;
    uint64_t cost;
  };
  // OR adds costs and AND multiplies the least by the number of children: 1 + 2 = 3, 2 * 3 = 6 and
  // 7 * 2 = 14. Both wrap modulo 2^64, so kMax + 2 gives 1 and kMax * 2 gives kMax - 1.
  Case cases[] = {
      {"empty or", MakeOrQueryNode({}), "EMPTY", 0},
      {"empty and", MakeAndQueryNode({}), "EMPTY", 0},
      {"single child unwrapped", MakeOrQueryNode(List(Leaf("A", {1}, 4))), "A", 4},
      {"single and child unwrapped", MakeAndQueryNode(List(Leaf("A", {1}, 4))), "A", 4},
      {"or of done children", MakeOrQueryNode(List(Leaf("A", {}, 1), Leaf("B", {}, 2))),
       "OR(A, B)", 3},
      {"and in cost order, equal costs stable",
       MakeAndQueryNode(List(Leaf("A", {1}, 5), Leaf("B", {1}, 2), Leaf("C", {1}, 2))),
       "AND(B, C, A)", 6},
      {"all docs behind a list",
       MakeAndQueryNode(List(MakeAllDocsQueryNode(1.0), Leaf("A", {1}, 7))), "AND(A, ALL_DOCS)",
       14},
      {"fixed prescore", WrapWithFixedPrescore(Leaf("A", {1}, 9)), "FIXED_PRESCORE:-0.9:(A)", 9},
      {"17 digits", MakeFixedPrescoreQueryNode(Leaf("A", {1}, 1), 0.1 + 0.2),
       "FIXED_PRESCORE:0.30000000000000004:(A)", 1},
      {"infinite score",
       MakeFixedPrescoreQueryNode(Leaf("A", {1}, 1), std::numeric_limits<double>::infinity()),
       "FIXED_PRESCORE:inf:(A)", 1},
      {"or cost wraps", MakeOrQueryNode(List(Leaf("A", {1}, kMax), Leaf("B", {1}, 2))),
       "OR(A, B)", 1},
      {"and cost wraps", MakeAndQueryNode(List(Leaf("A", {1}, kMax), Leaf("B", {1}, kMax))),
       "AND(A, B)", kMax - 1},
      {"all docs", MakeAllDocsQueryNode(0.5), "ALL_DOCS", kAllDocsCost},
  };
  // By reference, as a case owns its node and cannot be copied.
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.node->DebugString(), c.text);
    EXPECT_EQ(c.node->Cost(), c.cost);
    EXPECT_EQ(c.node->Clone()->DebugString(), c.text);
  }
  // These two indexes name the empty OR and the OR of finished children; they must follow any
  // reordering of the table.
  EXPECT_TRUE(cases[0].node->done());
  EXPECT_TRUE(cases[4].node->done());
}

TEST(QueryNodeTest, AllDocsInsideAndWalksTheOtherChild) {
  // The leaf's cost of 3 sorts it ahead of the all-documents node, so the walk ends with the leaf.
  // Each score is 0.25 + 1.0 = 1.25.
  auto node = MakeAndQueryNode(List(MakeAllDocsQueryNode(0.25), Leaf("A", {1, 5, 9}, 3, 1.0)));
  EXPECT_TRUE(node->MatchesAll() == false);
  std::vector<std::pair<uint64_t, double>> seen;
  for (; !node->done(); node->Next()) seen.emplace_back(node->doc(), node->Score());
  EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, double>>{{1, 1.25}, {5, 1.25}, {9, 1.25}}));

  auto all = MakeAllDocsQueryNode(0.0);
  EXPECT_TRUE(all->MatchesAll());
  EXPECT_EQ(all->doc(), 1u);
  all->Advance(1000);
  all->Next();
  EXPECT_EQ(all->doc(), 1001u);
  EXPECT_FALSE(all->done());
  // One child that matches everything is enough for an OR, while the AND above needs all of its
  // children to do so.
  EXPECT_TRUE(MakeOrQueryNode(List(MakeAllDocsQueryNode(0.0), Leaf("A", {1}, 1)))->MatchesAll());
}

TEST(QueryNodeTest, OrMovesEveryChildOnTheDocumentAndTakesTheBestScore) {
  auto node = MakeOrQueryNode(List(Leaf("A", {2, 4}, 2, 1.0), Leaf("B", {2, 3}, 2, 3.0)));
  EXPECT_EQ(node->doc(), 2u);
  EXPECT_EQ(node->Score(), 3.0);
  // Both children leave 2, to 4 and 3. If only one of them moved, 2 would come up again.
  node->Next();
  EXPECT_EQ(node->doc(), 3u);
  node->Advance(3);  // not past the document: stays
  EXPECT_EQ(node->doc(), 3u);
  // B runs out here and is dropped, leaving A alone on 4 with its own score.
  node->Next();
  EXPECT_EQ(node->doc(), 4u);
  EXPECT_EQ(node->Score(), 1.0);
  node->Next();
  EXPECT_TRUE(node->done());
}

// A leaf over another node that answers a fixed score bound.
class BoundedLeaf final : public QueryNode {
 public:
  BoundedLeaf(std::unique_ptr<QueryNode> inner, double bound)
      : inner_(std::move(inner)), bound_(bound) {
    Take();
  }
  uint64_t Cost() const override { return inner_->Cost(); }
  void Reset() override {
    inner_->Reset();
    Take();
  }
  void Next() override {
    inner_->Next();
    Take();
  }
  void Advance(uint64_t target) override {
    inner_->Advance(target);
    Take();
  }
  double Score() override { return inner_->Score(); }
  // The same value on every document, unrelated to the leaf's score, so a test can tell whose
  // bound a composite used.
  double ScoreBound() override { return bound_; }
  std::string DebugString() const override { return inner_->DebugString(); }
  bool MatchesAll() const override { return false; }
  std::unique_ptr<QueryNode> Clone() const override {
    return std::make_unique<BoundedLeaf>(inner_->Clone(), bound_);
  }

 private:
  // Copies the inner node's position after each move, since callers read this node's own document
  // and flag.
  void Take() {
    set_doc(inner_->doc());
    set_done(inner_->done());
  }
  std::unique_ptr<QueryNode> inner_;
  double bound_;
};

// An OR node bounds its score by the greatest bound among the children on its document, an
// AND node by the sum of its children's, fixed-score nodes by their score.
TEST(QueryNodeTest, CompositeScoreBounds) {
  // On document 1 only A and B count, giving max(1.5, 2.5); C's 3.5 must stay out because C stands
  // on 80.
  auto any = MakeOrQueryNode(List(std::make_unique<BoundedLeaf>(Leaf("A", {1, 100}, 2, 1.0), 1.5),
                                  std::make_unique<BoundedLeaf>(Leaf("B", {1, 60}, 2, 2.0), 2.5),
                                  std::make_unique<BoundedLeaf>(Leaf("C", {80}, 1, 3.0), 3.5)));
  EXPECT_EQ(any->doc(), 1u);
  EXPECT_EQ(any->ScoreBound(), 2.5);
  // A moves to 100, B ends because 60 is its last document, and C stays on 80, so C's bound alone
  // is left.
  any->Advance(70);
  EXPECT_EQ(any->doc(), 80u);
  EXPECT_EQ(any->ScoreBound(), 3.5);
  any->Next();
  EXPECT_EQ(any->doc(), 100u);
  EXPECT_EQ(any->ScoreBound(), 1.5);

  // The children meet on 7, where the bounds add up to 1.25 + 2.5 = 3.75.
  auto both = MakeAndQueryNode(List(std::make_unique<BoundedLeaf>(Leaf("D", {4, 7}, 2, 1.0), 1.25),
                                    std::make_unique<BoundedLeaf>(Leaf("E", {7}, 1, 2.0), 2.5)));
  EXPECT_EQ(both->doc(), 7u);
  EXPECT_EQ(both->ScoreBound(), 3.75);
  EXPECT_EQ(WrapWithFixedPrescore(Leaf("F", {3}, 1))->ScoreBound(), kFixedPrescore);
  EXPECT_EQ(MakeAllDocsQueryNode(0.5)->ScoreBound(), 0.5);
  // A node that cannot tell bounds nothing.
  EXPECT_EQ(Leaf("G", {3}, 1)->ScoreBound(), std::numeric_limits<double>::infinity());
}

TEST(QueryNodeTest, AndEndsAfterTheLargestId) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  auto node = MakeAndQueryNode(List(Leaf("A", {kMax}, 1), Leaf("B", {kMax}, 1)));
  EXPECT_EQ(node->doc(), kMax);
  // Neither leaf is done at this point, so the node has to end by itself rather than through a
  // child.
  node->Next();
  EXPECT_TRUE(node->done());
}

TEST(QueryNodeTest, FixedPrescoreForwardsAdvanceWithoutGuard) {
  auto node = WrapWithFixedPrescore(Leaf("A", {3, 8}, 2, 5.0));
  EXPECT_EQ(node->Score(), kFixedPrescore);
  node->Advance(8);
  EXPECT_EQ(node->doc(), 8u);
  // The wrapper passes the backward target on; it is the leaf that stays on 8.
  node->Advance(2);
  EXPECT_EQ(node->doc(), 8u);
  node->Reset();
  EXPECT_EQ(node->doc(), 3u);
}

TEST(DocCursorTest, AnswersBackwardAndRepeatedQuestions) {
  auto node = Leaf("A", {3, 7, 9}, 3);
  DocCursor cursor(node.get());
  EXPECT_TRUE(cursor.Contains(7));
  EXPECT_TRUE(cursor.Contains(3));  // behind the last question: reset, then advance
  EXPECT_TRUE(cursor.Contains(3));
  // Moves the leaf on to 9, so the next question is answered from where it stands.
  EXPECT_FALSE(cursor.Contains(8));
  EXPECT_TRUE(cursor.Contains(9));
  // Runs the leaf to its end. 11 is then false without a move, and 3 needs a reset to be found
  // again.
  EXPECT_FALSE(cursor.Contains(10));
  EXPECT_FALSE(cursor.Contains(11));
  EXPECT_TRUE(cursor.Contains(3));

  auto fresh = Leaf("B", {4}, 1);
  DocCursor twice(fresh.get());
  EXPECT_TRUE(twice.Contains(4));
  // The leaf already stands on 4, and the first question did not move it past.
  EXPECT_TRUE(twice.Contains(4));

  auto empty = MakeEmptyQueryNode();
  DocCursor none(empty.get());
  EXPECT_FALSE(none.Contains(0));
  EXPECT_FALSE(none.Contains(5));
}

// A posting iterator over a list of keys, scoring each posting by its key.
class FakePostingIterator final : public PostingIterator {
 public:
  // Keys must ascend, since SkipTo scans forward from the current position and stops at the first
  // key not below the target.
  explicit FakePostingIterator(std::vector<uint64_t> keys) : keys_(std::move(keys)) { Take(); }
  uint64_t EstimatedSize() override { return keys_.size(); }
  void Reset() override {
    position_ = 0;
    Take();
  }
  void Next() override {
    ++position_;
    Take();
  }
  void SkipTo(uint64_t target) override {
    while (position_ < keys_.size() && keys_[position_] < target) ++position_;
    Take();
  }
  double Score() override { return static_cast<double>(key()); }
  std::string DebugString() const override { return "FAKE"; }
  void FillAttachments(PostingToken*) override {}
  // Copies the keys but not the position, so the clone starts at the first key.
  std::unique_ptr<PostingIterator> Clone() const override {
    return std::make_unique<FakePostingIterator>(keys_);
  }

 private:
  // The end is tested before the list is read, so keys_ is not indexed past its last entry; the
  // old key then stays in place.
  void Take() {
    set_done(position_ >= keys_.size());
    if (!done()) set_key(keys_[position_]);
  }
  std::vector<uint64_t> keys_;
  size_t position_ = 0;
};

TEST(PostingQueryNodeTest, PostingIteratorsAreLeaves) {
  // The lowest id of shard 1. Keys 2 and shard1 + 2 share their low 32 bits, so comparing only
  // that half would confuse them.
  const uint64_t shard1 = uint64_t{1} << 32;
  QueryNodeList children;
  children.push_back(std::make_unique<PostingQueryNode>(
      std::make_unique<FakePostingIterator>(std::vector<uint64_t>{2, 5, shard1 + 2, shard1 + 9})));
  children.push_back(std::make_unique<PostingQueryNode>(
      std::make_unique<FakePostingIterator>(std::vector<uint64_t>{5, shard1 + 9})));
  auto node = MakeAndQueryNode(std::move(children));
  EXPECT_EQ(node->DebugString(), "AND(FAKE, FAKE)");
  // The shorter list has 2 keys, and 2 times 2 children gives 4.
  EXPECT_EQ(node->Cost(), 4u);
  std::vector<uint64_t> seen;
  for (; !node->done(); node->Next()) {
    // Each leaf scores a posting by its key, and the AND adds two equal keys.
    EXPECT_EQ(node->Score(), 2.0 * static_cast<double>(node->doc()));
    seen.push_back(node->doc());
  }
  EXPECT_EQ(seen, (std::vector<uint64_t>{5, shard1 + 9}));
  auto clone = node->Clone();
  EXPECT_EQ(clone->doc(), 5u);
  // Passes over shard1 + 2, which only the first list holds, and lands on the next common id. The
  // later target 3 lies behind it and moves nothing.
  clone->Advance(6);
  EXPECT_EQ(clone->doc(), shard1 + 9);
  clone->Advance(3);
  EXPECT_EQ(clone->doc(), shard1 + 9);
}

}  // namespace
}  // namespace zud
