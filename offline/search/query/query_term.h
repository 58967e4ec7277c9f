// QueryTerm: a matched piece of the parsed query, and SharedQueryTerm, the term that shares
// another one (the grammar hands one matched piece to every derivation that uses it).
//
// A term builds the query-tree node that retrieves its documents and explains a retrieved
// document as readings (term-match lists). Terms belong to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_QUERY_TERM_H_
#define ZUD_OFFLINE_SEARCH_QUERY_QUERY_TERM_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/query/query_node.h"
#include "offline/search/query/term_match.h"
#include "util/statusor.h"

namespace zud {

class QueryTerm {
 public:
  virtual ~QueryTerm() = default;

  // A new node retrieving the documents of the piece, on its first document.
  virtual std::unique_ptr<QueryNode> BuildQueryNode() const = 0;
  // The readings of the piece that hold for `doc_id`, each in query order; none when the
  // document does not satisfy it. Failures of the index come back unchanged.
  virtual StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) = 0;
  virtual std::string DebugString() const = 0;
};

// Forwards the three operations to the shared term unchanged.
class SharedQueryTerm final : public QueryTerm {
 public:
  explicit SharedQueryTerm(std::shared_ptr<QueryTerm> term) : term_(std::move(term)) {}

  std::unique_ptr<QueryNode> BuildQueryNode() const override { return term_->BuildQueryNode(); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t doc_id) override {
    return term_->Interpretations(doc_id);
  }
  std::string DebugString() const override { return term_->DebugString(); }

  const std::shared_ptr<QueryTerm>& term() const { return term_; }

 private:
  std::shared_ptr<QueryTerm> term_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_QUERY_TERM_H_
