// AnyOfQueryTerm (a choice between readings) and AllOfQueryTerm (pieces read one after
// another), the composite query terms of a parse; both own their children.
//
// The readings one document gets from a composite are bounded by kMaxInterpretations: a
// choice or a cross product that would hold more fails with Status(kCodeFailure, 0), so that
// a query of many ambiguous words ends with an error instead of ever larger products.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_COMPOSITE_TERMS_H_
#define ZUD_OFFLINE_SEARCH_QUERY_COMPOSITE_TERMS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/query/query_term.h"

namespace zud {

constexpr size_t kMaxInterpretations = 1024;

class AnyOfQueryTerm final : public QueryTerm {
 public:
  explicit AnyOfQueryTerm(std::vector<std::unique_ptr<QueryTerm>> children);

  // The OR of the children's nodes.
  std::unique_ptr<QueryNode> BuildQueryNode() const override;
  // The children's readings, concatenated in child order; the first child error.
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override;
  // "(o " and the children's texts joined by blanks, then ")".
  std::string DebugString() const override;

 private:
  std::vector<std::unique_ptr<QueryTerm>> children_;
};

class AllOfQueryTerm final : public QueryTerm {
 public:
  explicit AllOfQueryTerm(std::vector<std::unique_ptr<QueryTerm>> children);

  // The AND of the children's nodes.
  std::unique_ptr<QueryNode> BuildQueryNode() const override;
  // The cross product of the children's readings, earlier children varying slowest; none
  // when a child has none.
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override;
  // "(a " and the children's texts joined by blanks, then ")".
  std::string DebugString() const override;

 private:
  std::vector<std::unique_ptr<QueryTerm>> children_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_COMPOSITE_TERMS_H_
