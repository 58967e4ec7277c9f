/*
 * Walks the child iterators one after another, in the order given, as a single posting iterator.
 * Select moves to the first child from a given index that has a posting; Next and SkipTo call it
 * when the current child runs out. While not done, current_ is non-null and the key is copied from
 * it. Keys ascend across children only if the children's own key ranges do.
 */
#include "offline/search/index/seq_matcher.h"

#include <utility>

namespace zud {

SeqMatcher::SeqMatcher(std::vector<std::unique_ptr<PostingIterator>> children,
                       const std::string &name)
    : children_(std::move(children)), name_(name.empty() ? "SEQ(...)" : name) {
  for (const auto &child : children_)
    total_ += child->EstimatedSize();
  Select(0);
}

// Asks every child, so a failure in one already passed still shows.
const Status &SeqMatcher::status() const {
  for (const auto &child : children_) {
    if (!child->status().ok())
      return child->status();
  }
  return PostingIterator::status();
}

void SeqMatcher::Select(size_t i) {
  for (; i < children_.size(); ++i) {
    children_[i]->Reset();
    if (!children_[i]->done()) {
      current_index_ = i;
      current_ = children_[i].get();
      set_key(current_->key());
      return;
    }
  }
  current_index_ = children_.size();
  current_ = nullptr;
  set_done(true);
}

void SeqMatcher::Reset() {
  // Select can set done but never clears it.
  set_done(false);
  Select(0);
}

void SeqMatcher::Next() {
  if (done())
    return;
  current_->Next();
  if (current_->done()) {
    Select(current_index_ + 1);
  } else {
    set_key(current_->key());
  }
}

void SeqMatcher::SkipTo(uint64_t target) {
  while (!done()) {
    current_->SkipTo(target);
    if (current_->done()) {
      // The loop then applies the same target to the newly selected child.
      Select(current_index_ + 1);
    } else {
      set_key(current_->key());
      return;
    }
  }
}

double SeqMatcher::Score() {
  return current_ == nullptr ? 0.0 : current_->Score();
}

void SeqMatcher::FillAttachments(PostingToken *token) {
  if (current_ != nullptr)
    current_->FillAttachments(token);
}

float SeqMatcher::NameScoreBound() const {
  return current_ == nullptr ? 0.0f : current_->NameScoreBound();
}

// The constructor selects from child 0 again, so the current position is not carried over.
std::unique_ptr<PostingIterator> SeqMatcher::Clone() const {
  std::vector<std::unique_ptr<PostingIterator>> clones;
  clones.reserve(children_.size());
  for (const auto &child : children_)
    clones.push_back(child->Clone());
  return std::make_unique<SeqMatcher>(std::move(clones), name_);
}

} // namespace zud
