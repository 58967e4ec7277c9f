// PostingQueryNode: the restrict node over an index posting iterator (a posting list, a
// restrict list or a multi-shard sequence of them).
//
// The node stands on the iterator's current key; its cost is the iterator's number of
// postings, taken when the node is made. The iterator stays reachable for its failure status.
// Belongs to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_POSTING_QUERY_NODE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_POSTING_QUERY_NODE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/search/index/posting_iterator.h"
#include "offline/search/query/restrict_node.h"

namespace zud {

class PostingQueryNode final : public RestrictNode {
 public:
  explicit PostingQueryNode(std::unique_ptr<PostingIterator> iterator);

  uint64_t Cost() const override { return cost_; }
  void Reset() override;
  void Next() override;
  void Advance(uint64_t target) override;
  double Score() override { return iterator_->Score(); }
  std::string DebugString() const override { return iterator_->DebugString(); }
  bool MatchesAll() const override { return iterator_->MatchesAll(); }
  void Payload(PostingToken* token) override;
  float PayloadScoreBound() override { return iterator_->NameScoreBound(); }
  std::unique_ptr<RestrictNode> Copy() const override;

  PostingIterator* iterator() const { return iterator_.get(); }

 private:
  void Take();

  std::unique_ptr<PostingIterator> iterator_;
  uint64_t cost_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_POSTING_QUERY_NODE_H_
