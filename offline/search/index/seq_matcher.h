// SeqMatcher: a posting iterator that runs through its children one after another. Children
// whose keys ascend from one to the next (the tiles of a section, the shards of an index) give
// one ascending stream. A child that is empty when its turn comes is passed over.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_SEQ_MATCHER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_SEQ_MATCHER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/posting_iterator.h"

namespace zud {

class SeqMatcher final : public PostingIterator {
 public:
  // `name` is the debug name; "SEQ(...)" when empty.
  SeqMatcher(std::vector<std::unique_ptr<PostingIterator>> children, const std::string& name);

  // The first failure of a child, else OK.
  const Status& status() const override;
  // The sum of the children's sizes at construction.
  uint64_t EstimatedSize() override { return total_; }
  void Reset() override;
  void Next() override;
  void SkipTo(uint64_t target) override;
  double Score() override;
  std::string DebugString() const override { return name_; }
  void FillAttachments(PostingToken* token) override;
  // The current child's bound (0 once done, where FillAttachments sets nothing).
  float NameScoreBound() const override;
  std::unique_ptr<PostingIterator> Clone() const override;

 private:
  // Makes the first non-empty child at or after `i` current, or ends.
  void Select(size_t i);

  std::vector<std::unique_ptr<PostingIterator>> children_;
  std::string name_;
  uint64_t total_ = 0;
  PostingIterator* current_ = nullptr;
  size_t current_index_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_SEQ_MATCHER_H_
