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

void PostingQueryNode::Payload(PostingToken* token) {
  iterator_->FillAttachments(token);
  Take();  // attachments that fail to decode end the iterator
}

std::unique_ptr<RestrictNode> PostingQueryNode::Copy() const {
  return std::make_unique<PostingQueryNode>(iterator_->Clone());
}

void PostingQueryNode::Take() {
  set_doc(iterator_->key());
  set_done(iterator_->done());
}

}  // namespace zud
