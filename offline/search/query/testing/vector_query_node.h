// VectorQueryNode: a test-only query-tree leaf over a sorted list of (document, score) pairs,
// with a chosen cost (by default the list's length) and name, optionally a score bound per
// document, and a count of the scores it was asked for.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_QUERY_NODE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_QUERY_NODE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/query/query_node.h"

namespace zud {

struct ScoredDoc {
  uint64_t doc;
  double score;
};

class VectorQueryNode final : public QueryNode {
 public:
  // `docs` ascending without repeats.
  explicit VectorQueryNode(std::vector<ScoredDoc> docs, std::string name = "VEC");
  VectorQueryNode(std::vector<ScoredDoc> docs, std::string name, uint64_t cost);

  uint64_t Cost() const override { return cost_; }
  void Reset() override;
  void Next() override;
  void Advance(uint64_t target) override;
  double Score() override {
    ++scored_;
    return docs_[position_].score;
  }
  // The bound set for the current document, or no bound (infinity) when none was set.
  double ScoreBound() override;
  std::string DebugString() const override { return name_; }
  bool MatchesAll() const override { return false; }
  std::unique_ptr<QueryNode> Clone() const override;

  // One bound per document of the list, in its order.
  void set_bounds(std::vector<double> bounds) { bounds_ = std::move(bounds); }
  // The scores asked for since the node was made.
  size_t scored() const { return scored_; }

 private:
  void Take();

  std::vector<ScoredDoc> docs_;
  std::string name_;
  uint64_t cost_;
  std::vector<double> bounds_;
  size_t position_ = 0;
  size_t scored_ = 0;
};

// A leaf over `docs`, each scored `score`.
std::unique_ptr<QueryNode> MakeVectorQueryNode(const std::vector<uint64_t>& docs,
                                               double score = 0.0, std::string name = "VEC");

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_QUERY_NODE_H_
