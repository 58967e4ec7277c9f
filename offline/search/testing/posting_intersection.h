// Leapfrog intersection of two posting lists, as the benchmarks measure it: each list skips to
// the other's key until both stand on the same document.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_POSTING_INTERSECTION_H_
#define ZUD_OFFLINE_SEARCH_TESTING_POSTING_INTERSECTION_H_

#include <cstdint>

#include "offline/search/index/posting_iterator.h"

namespace zud {

// The number of documents both lists hold; both iterators are left exhausted or past the last
// common document.
inline uint64_t CountCommonDocuments(PostingIterator* x, PostingIterator* y) {
  uint64_t matches = 0;
  while (!x->done() && !y->done()) {
    if (x->key() < y->key()) {
      x->SkipTo(y->key());
    } else if (y->key() < x->key()) {
      y->SkipTo(x->key());
    } else {
      ++matches;
      x->Next();
      y->Next();
    }
  }
  return matches;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_POSTING_INTERSECTION_H_
