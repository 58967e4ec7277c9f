// The parse forest of the query grammar: shared parse nodes (sequences, alternatives, leaves
// holding matched terms), their expansion into derivations, and the fold of derivations into
// one query-term tree.
//
// Nodes are shared because the chart hands one node to every parent that uses it. A forest
// belongs to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_PARSE_FOREST_H_
#define ZUD_OFFLINE_SEARCH_QUERY_PARSE_FOREST_H_

#include <memory>
#include <vector>

#include "offline/search/query/query_term.h"

namespace zud {

// Matched pieces left to right in query order.
using Derivation = std::vector<std::shared_ptr<QueryTerm>>;

class ParseNode {
 public:
  virtual ~ParseNode() = default;
  // Leaf: its term; alternatives: the children's derivations in order; sequence: exactly one
  // derivation, the flattened left side followed by the flattened right side.
  virtual std::vector<Derivation> Expand() const = 0;
};

using ParseNodePtr = std::shared_ptr<ParseNode>;

ParseNodePtr MakeLeafParseNode(std::shared_ptr<QueryTerm> term);
// Null when either side is null.
ParseNodePtr MakeSeqParseNode(ParseNodePtr left, ParseNodePtr right);
// Nulls dropped; none left gives null, one gives that node, more an alternatives node.
ParseNodePtr MakeAltParseNode(std::vector<ParseNodePtr> alternatives);

// The node's pieces when it has exactly one derivation; otherwise one choice term over all of
// them, so that ambiguity below a sequence stays packed.
Derivation FlattenParse(const ParseNode& node);

// Every piece shared as a SharedQueryTerm; a one-piece derivation is that term, a longer one
// an AllOfQueryTerm; one derivation is returned as its term, several become an AnyOfQueryTerm.
std::unique_ptr<QueryTerm> BuildQueryTermTree(const std::vector<Derivation>& derivations);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_PARSE_FOREST_H_
