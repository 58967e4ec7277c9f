// TokenSpan, a half-open run of query tokens, and SpanMatcher, the interface of the grammar's
// terminals: the query terms that a span's text stands for.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_SPAN_MATCHER_H_
#define ZUD_OFFLINE_SEARCH_QUERY_SPAN_MATCHER_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "offline/search/query/query_term.h"
#include "offline/search/query/query_token.h"
#include "util/statusor.h"

namespace zud {

// Tokens [begin, end) of `tokens`, which outlives the span. Matched spans have begin < end.
struct TokenSpan {
  const std::vector<QueryToken>* tokens = nullptr;
  int32_t begin = 0;
  int32_t end = 0;
};

using QueryTermList = std::vector<std::unique_ptr<QueryTerm>>;

class SpanMatcher {
 public:
  virtual ~SpanMatcher() = default;
  // The terms of the span, usually none or one. An error aborts the parse.
  virtual StatusOr<QueryTermList> Match(const TokenSpan& span) = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_SPAN_MATCHER_H_
