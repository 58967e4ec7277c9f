// PostingIterator: the cursor over the postings of a list (or of several lists one after
// another) in ascending document-key order, with the attachments of the current posting.
//
// A document key is (shard << 48) | (tile << 32) | document number; unsigned order is shard,
// tile, document order. An iterator starts at its first posting; Next and SkipTo only move it
// forward; once done() it stays done and key() means nothing. An iterator that meets bits it
// cannot decode ends (done) and keeps the failure in status(). One iterator serves one query on
// one thread.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_POSTING_ITERATOR_H_
#define ZUD_OFFLINE_SEARCH_INDEX_POSTING_ITERATOR_H_

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "proto/search/document.pb.h"
#include "util/status.h"

namespace zud {

using PostingToken = lumo_zud_offline::search::DocumentProto::Token;

class PostingIterator {
 public:
  virtual ~PostingIterator() = default;

  // The document key of the current posting.
  uint64_t key() const { return key_; }
  // Whether the iterator has passed its last posting.
  bool done() const { return done_; }
  // OK, or why the iterator ended early.
  virtual const Status& status() const { return status_; }

  // The number of postings, however far the iterator has moved.
  virtual uint64_t EstimatedSize() = 0;
  // Back to the first posting, done cleared (a failure stays recorded).
  virtual void Reset() = 0;
  // To the following posting, or done.
  virtual void Next() = 0;
  // To the first posting whose key is at least `target`, or done; never backwards.
  virtual void SkipTo(uint64_t target) = 0;
  virtual double Score() = 0;
  virtual std::string DebugString() const = 0;
  // False for every posting iterator; query nodes share the question.
  virtual bool MatchesAll() const { return false; }
  std::unique_ptr<PostingIterator> CloneBase() const { return Clone(); }
  // Decodes the attachments of the current posting into `token` (relation values accumulate).
  virtual void FillAttachments(PostingToken* token) = 0;
  // An upper bound of the name score that FillAttachments gives the current posting (0 when
  // it sets none), known without decoding; +infinity when the iterator cannot tell.
  virtual float NameScoreBound() const { return std::numeric_limits<float>::infinity(); }
  // A new iterator of the same kind over the same postings, at its first posting.
  virtual std::unique_ptr<PostingIterator> Clone() const = 0;

 protected:
  void set_key(uint64_t key) { key_ = key; }
  void set_done(bool done) { done_ = done; }
  // Records the first failure and ends the iterator.
  void Fail(Status status) {
    if (status_.ok()) status_ = std::move(status);
    done_ = true;
  }

 private:
  uint64_t key_ = 0;
  bool done_ = false;
  Status status_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_POSTING_ITERATOR_H_
