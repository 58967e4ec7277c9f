#include "offline/search/index/attachment_score_iterator.h"

#include <memory>
#include <utility>

namespace zud {

AttachmentScoreIterator::AttachmentScoreIterator(std::unique_ptr<PostingIterator> wrapped)
    : wrapped_(std::move(wrapped)) {
  Copy();
}

void AttachmentScoreIterator::Copy() {
  set_key(wrapped_->key());
  set_done(wrapped_->done());
}

void AttachmentScoreIterator::Reset() {
  wrapped_->Reset();
  Copy();
}

void AttachmentScoreIterator::Next() {
  wrapped_->Next();
  Copy();
}

void AttachmentScoreIterator::SkipTo(uint64_t target) {
  wrapped_->SkipTo(target);
  Copy();
}

double AttachmentScoreIterator::Score() {
  // Cleared each time: relation values would otherwise pile up in the reused token.
  token_.Clear();
  wrapped_->FillAttachments(&token_);
  Copy();  // a failed decode ends the wrapped iterator
  return token_.name_attachment().score();
}

void AttachmentScoreIterator::FillAttachments(PostingToken* token) {
  wrapped_->FillAttachments(token);
  Copy();
}

std::unique_ptr<PostingIterator> AttachmentScoreIterator::Clone() const {
  return std::make_unique<AttachmentScoreIterator>(wrapped_->Clone());
}

}  // namespace zud
