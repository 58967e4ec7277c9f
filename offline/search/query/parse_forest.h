// The parse forest of the query grammar: shared parse nodes (sequences, alternatives, leaves
// holding matched terms), their expansion into derivations, and the fold of derivations into
// one query-term tree.
//
// Nodes are shared because the chart hands one node to every parent that uses it, while
// expansion builds a new term for every path through the forest: a shared node is expanded
// once per parent, so the terms can grow exponentially with the query (a word repeated under
// a star that matches one and two tokens doubles them at every repetition). Each node
// therefore counts, when it is made, what its expansion and fold would build, so that a
// caller can refuse a forest before expanding it. A forest belongs to one query on one thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_PARSE_FOREST_H_
#define ZUD_OFFLINE_SEARCH_QUERY_PARSE_FOREST_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "offline/search/query/query_term.h"

namespace zud {

// Matched pieces left to right in query order.
using Derivation = std::vector<std::shared_ptr<QueryTerm>>;

// What Expand of a node returns and builds, counted without expanding it; every count
// saturates at UINT64_MAX.
struct ExpansionCounts {
  uint64_t derivations = 0;  // the derivations Expand returns
  uint64_t pieces = 0;       // their pieces, all derivations together
  uint64_t joined = 0;       // derivations of more than one piece
  uint64_t built = 0;        // the terms Expand makes for the pieces (choice terms and theirs)
};

class ParseNode {
 public:
  virtual ~ParseNode() = default;
  // Leaf: its term; alternatives: the children's derivations in order; sequence: exactly one
  // derivation, the flattened left side followed by the flattened right side.
  virtual std::vector<Derivation> Expand() const = 0;

  const ExpansionCounts& counts() const { return counts_; }

 protected:
  explicit ParseNode(const ExpansionCounts& counts) : counts_(counts) {}

 private:
  ExpansionCounts counts_;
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

// The terms that BuildQueryTermTree(node.Expand()) makes, those of the expansion included and
// the matched leaf terms (which exist already) not; saturates at UINT64_MAX. Constant time.
uint64_t FoldedTermCount(const ParseNode& node);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_PARSE_FOREST_H_
