// AttachmentScoreIterator: wraps a posting iterator and scores each posting by its name
// attachment (0 for a posting without one). Belongs to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_ATTACHMENT_SCORE_ITERATOR_H_
#define ZUD_OFFLINE_SEARCH_INDEX_ATTACHMENT_SCORE_ITERATOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/search/index/posting_iterator.h"

namespace zud {

class AttachmentScoreIterator final : public PostingIterator {
 public:
  explicit AttachmentScoreIterator(std::unique_ptr<PostingIterator> wrapped);

  const Status& status() const override { return wrapped_->status(); }
  uint64_t EstimatedSize() override { return wrapped_->EstimatedSize(); }
  void Reset() override;
  void Next() override;
  void SkipTo(uint64_t target) override;
  // The name-attachment score of the current posting.
  double Score() override;
  std::string DebugString() const override { return wrapped_->DebugString(); }
  void FillAttachments(PostingToken* token) override;
  float NameScoreBound() const override { return wrapped_->NameScoreBound(); }
  std::unique_ptr<PostingIterator> Clone() const override;

 private:
  void Copy();

  std::unique_ptr<PostingIterator> wrapped_;
  PostingToken token_;  // reused for every score
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_ATTACHMENT_SCORE_ITERATOR_H_
