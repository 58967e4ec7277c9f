// RestrictNode: the query-tree leaf over one field term of the index, with the token payload of
// its current document and owned copies of its own kind; and the payload-scored wrapper that
// scores each document by the payload's name attachment.
//
// Belongs to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_RESTRICT_NODE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_RESTRICT_NODE_H_

#include <limits>
#include <memory>

#include "offline/search/index/posting_iterator.h"
#include "offline/search/query/query_node.h"

namespace zud {

class RestrictNode : public QueryNode {
 public:
  // Adds the payload of the current document to `token` (relation ids accumulate; an absent
  // attachment leaves its default). Meaningful while not done.
  virtual void Payload(PostingToken* token) = 0;
  // An upper bound of the name-attachment score that Payload gives a cleared token on the
  // current document (0 when it sets none), found without decoding the payload; +infinity
  // when the node cannot tell.
  virtual float PayloadScoreBound() { return std::numeric_limits<float>::infinity(); }
  // An independent node over the same postings, on its first document.
  virtual std::unique_ptr<RestrictNode> Copy() const = 0;

  std::unique_ptr<QueryNode> Clone() const final { return Copy(); }
};

// The documents of `node`, each scored with the float of its payload's name attachment (the
// default value when the payload has none). Copies copy `node` and wrap it again.
std::unique_ptr<RestrictNode> MakePayloadScoredNode(std::unique_ptr<RestrictNode> node);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_RESTRICT_NODE_H_
