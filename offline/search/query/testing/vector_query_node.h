// VectorQueryNode: a test-only query-tree leaf over a sorted list of (document, score) pairs,
// with a chosen cost (by default the list's length) and name.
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
  double Score() override { return docs_[position_].score; }
  std::string DebugString() const override { return name_; }
  bool MatchesAll() const override { return false; }
  std::unique_ptr<QueryNode> Clone() const override;

 private:
  void Take();

  std::vector<ScoredDoc> docs_;
  std::string name_;
  uint64_t cost_;
  size_t position_ = 0;
};

// A leaf over `docs`, each scored `score`.
std::unique_ptr<QueryNode> MakeVectorQueryNode(const std::vector<uint64_t>& docs,
                                               double score = 0.0, std::string name = "VEC");

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_VECTOR_QUERY_NODE_H_
