#include "offline/search/query/posting_query_node.h"

#include <utility>

namespace zud {

PostingQueryNode::PostingQueryNode(std::unique_ptr<PostingIterator> iterator)
    : iterator_(std::move(iterator)), cost_(iterator_->EstimatedSize()) {
  Take();
}

void PostingQueryNode::Reset() {
  iterator_->Reset();
  Take();
}

void PostingQueryNode::Next() {
  iterator_->Next();
  Take();
}

void PostingQueryNode::Advance(uint64_t target) {
  // Posting iterators never move backwards; a target behind the key leaves them in place.
  if (!iterator_->done() && target > iterator_->key()) iterator_->SkipTo(target);
  Take();
}

std::unique_ptr<QueryNode> PostingQueryNode::Clone() const {
  return std::make_unique<PostingQueryNode>(iterator_->Clone());
}

void PostingQueryNode::Take() {
  set_doc(iterator_->key());
  set_done(iterator_->done());
}

}  // namespace zud
