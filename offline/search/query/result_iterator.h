// ResultIterator: the iterator through which the searcher and the result writers walk
// results; ConcatResultIterator, its children one after another; ScoredInterpretationIterator,
// scored interpretations best first.
//
// Value() and Next() may be called only while Done() is false. One query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_RESULT_ITERATOR_H_
#define ZUD_OFFLINE_SEARCH_QUERY_RESULT_ITERATOR_H_

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "offline/search/query/query_interpretation.h"

namespace zud {

template <typename T>
class ResultIterator {
 public:
  virtual ~ResultIterator() = default;
  virtual void Next() = 0;
  virtual bool Done() const = 0;
  virtual const T& Value() const = 0;
};

// The values of its children in order; null and done children are passed over. One class
// serves each kind of request through its value type.
template <typename T>
class ConcatResultIterator final : public ResultIterator<T> {
 public:
  explicit ConcatResultIterator(std::vector<std::unique_ptr<ResultIterator<T>>> children)
      : children_(std::move(children)) {
    SkipEmpty();
  }

  void Next() override {
    children_[position_]->Next();
    SkipEmpty();
  }
  bool Done() const override { return position_ >= children_.size(); }
  const T& Value() const override { return children_[position_]->Value(); }

 private:
  void SkipEmpty() {
    while (position_ < children_.size() &&
           (children_[position_] == nullptr || children_[position_]->Done())) {
      ++position_;
    }
  }

  std::vector<std::unique_ptr<ResultIterator<T>>> children_;
  size_t position_ = 0;
};

// Scored interpretations, highest score first, among equal scores the smaller head document
// first: a max-heap under ScoredInterpretationLess.
class ScoredInterpretationIterator final : public ResultIterator<ScoredInterpretation> {
 public:
  explicit ScoredInterpretationIterator(std::vector<ScoredInterpretation> records)
      : heap_(std::move(records)) {
    std::make_heap(heap_.begin(), heap_.end(), ScoredInterpretationLess());
  }

  void Next() override {
    std::pop_heap(heap_.begin(), heap_.end(), ScoredInterpretationLess());
    heap_.pop_back();
  }
  bool Done() const override { return heap_.empty(); }
  const ScoredInterpretation& Value() const override { return heap_.front(); }

 private:
  std::vector<ScoredInterpretation> heap_;
};

inline std::unique_ptr<ScoredInterpretationIterator> MakeScoredInterpretationIterator(
    std::vector<ScoredInterpretation> records) {
  return std::make_unique<ScoredInterpretationIterator>(std::move(records));
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_RESULT_ITERATOR_H_
