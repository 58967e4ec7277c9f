/*
 * Checks two iterators over results: one that chains child iterators and one that orders scored
 * interpretations. The input is a vector-backed child iterator or a set of hand-made scored
 * records, and the output is read in a Done, Value, Next loop whose collected order is compared
 * with the expected one.
 */
#include "offline/search/query/result_iterator.h"

#include <memory>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

class VectorIterator final : public ResultIterator<int> {
 public:
  explicit VectorIterator(std::vector<int> values) : values_(std::move(values)) {}
  void Next() override { ++position_; }
  bool Done() const override { return position_ >= values_.size(); }
  // May be called only while Done() is false; the index is not checked.
  const int& Value() const override { return values_[position_]; }

 private:
  std::vector<int> values_;
  size_t position_ = 0;
};

std::vector<int> Drain(ResultIterator<int>* it) {
  std::vector<int> values;
  for (; !it->Done(); it->Next()) values.push_back(it->Value());
  return values;
}

TEST(ConcatResultIteratorTest, PassesOverNullAndDoneChildren) {
  std::vector<std::unique_ptr<ResultIterator<int>>> children;
  // An empty child stands first and a null one between values, so the chain has to skip at its
  // start as well as in the middle.
  children.push_back(std::make_unique<VectorIterator>(std::vector<int>{}));
  children.push_back(std::make_unique<VectorIterator>(std::vector<int>{1, 2}));
  children.push_back(nullptr);
  children.push_back(std::make_unique<VectorIterator>(std::vector<int>{3}));
  ConcatResultIterator<int> concat(std::move(children));
  EXPECT_EQ(Drain(&concat), (std::vector<int>{1, 2, 3}));

  ConcatResultIterator<int> empty({});
  EXPECT_TRUE(empty.Done());
  std::vector<std::unique_ptr<ResultIterator<int>>> hollow;
  // With only a null and an exhausted child, Done() must hold before any Next().
  hollow.push_back(nullptr);
  hollow.push_back(std::make_unique<VectorIterator>(std::vector<int>{}));
  ConcatResultIterator<int> none(std::move(hollow));
  EXPECT_TRUE(none.Done());
}

ScoredInterpretation Scored(double score, uint64_t head) {
  ScoredInterpretation scored;
  scored.interpretation.kind = kPlain;
  scored.interpretation.terms.push_back(TermMatch::Doc(head, true, "x", false));
  scored.score = score;
  return scored;
}

TEST(ScoredInterpretationIteratorTest, BestScoreFirstThenSmallerHeadDocument) {
  std::vector<ScoredInterpretation> records;
  records.push_back(Scored(0.5, 1));
  // Two records tie at 0.9, so head documents 3 and 7 decide; input order would put 7 first.
  records.push_back(Scored(0.9, 7));
  records.push_back(Scored(0.9, 3));
  auto it = MakeScoredInterpretationIterator(std::move(records));
  std::vector<std::pair<double, uint64_t>> seen;
  for (; !it->Done(); it->Next()) {
    seen.emplace_back(it->Value().score, it->Value().interpretation.HeadDocId());
  }
  EXPECT_EQ(seen, (std::vector<std::pair<double, uint64_t>>{{0.9, 3}, {0.9, 7}, {0.5, 1}}));
  EXPECT_TRUE(MakeScoredInterpretationIterator({})->Done());
}

}  // namespace
}  // namespace zud
