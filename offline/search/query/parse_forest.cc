/*
 * Runs two calculations side by side: Expand, FlattenParse and BuildQueryTermTree make the terms,
 * while SeqCounts, AltCounts, FlattenCounts and FoldTerms repeat the same steps on numbers alone.
 * Each constructor derives its counts from those of its finished children, so FoldedTermCount can
 * answer without walking the forest. A change in how terms are built needs the matching change in
 * the counts, or a caller's limit is compared with the wrong number.
 */
#include "offline/search/query/parse_forest.h"

#include <utility>

#include "offline/search/query/composite_terms.h"

namespace zud {
namespace {

// The test subtracts from the maximum because a + b itself could wrap round to a small number and
// slip under a limit.
uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The terms BuildQueryTermTree makes over the derivations counted: one shared term per piece,
// a conjunction per derivation of several pieces, and a choice over several derivations.
uint64_t FoldTerms(const ExpansionCounts& c) {
  // For two derivations, one of a single piece and one of two, this is 3 shared terms, 1
  // conjunction and 1 choice, so 5.
  return SaturatingAdd(SaturatingAdd(c.pieces, c.joined), c.derivations > 1 ? 1 : 0);
}

// What FlattenParse of a node with these counts hands its sequence: the pieces of its one
// derivation, or one choice term (made, with its own, by the fold).
struct Flattened {
  uint64_t pieces;
  uint64_t built;
};

Flattened FlattenCounts(const ExpansionCounts& c) {
  // A single derivation passes its pieces on as they are, so no term is added to what the
  // expansion built.
  if (c.derivations == 1) return {c.pieces, c.built};
  return {1, SaturatingAdd(c.built, FoldTerms(c))};
}

class LeafParseNode final : public ParseNode {
 public:
  // One derivation of one piece, with nothing joined and nothing built, since the matched term
  // exists already.
  explicit LeafParseNode(std::shared_ptr<QueryTerm> term)
      : ParseNode(ExpansionCounts{1, 1, 0, 0}), term_(std::move(term)) {}
  std::vector<Derivation> Expand() const override { return {Derivation{term_}}; }

 private:
  std::shared_ptr<QueryTerm> term_;
};

// Take a leaf followed by a choice of two leaves. The left side gives 1 piece and 0 built; the
// right folds into 1 piece with 3 built, two shared terms and their choice. The sequence has 1
// derivation, 2 pieces, 1 joined and 3 built, and folding it adds 3 more terms, so FoldedTermCount
// gives 6.
ExpansionCounts SeqCounts(const ParseNode& left, const ParseNode& right) {
  const Flattened l = FlattenCounts(left.counts());
  const Flattened r = FlattenCounts(right.counts());
  // Both sides give at least one piece, so the one derivation is always joined.
  return ExpansionCounts{1, SaturatingAdd(l.pieces, r.pieces), 1, SaturatingAdd(l.built, r.built)};
}

class SeqParseNode final : public ParseNode {
 public:
  // The base class is initialised first, so the counts are read before the pointers are moved into
  // the members. Both sides must be non-null here, which MakeSeqParseNode ensures.
  SeqParseNode(ParseNodePtr left, ParseNodePtr right)
      : ParseNode(SeqCounts(*left, *right)), left_(std::move(left)), right_(std::move(right)) {}
  std::vector<Derivation> Expand() const override {
    Derivation pieces = FlattenParse(*left_);
    Derivation right = FlattenParse(*right_);
    pieces.insert(pieces.end(), right.begin(), right.end());
    return {std::move(pieces)};
  }

 private:
  ParseNodePtr left_;
  ParseNodePtr right_;
};

ExpansionCounts AltCounts(const std::vector<ParseNodePtr>& alternatives) {
  ExpansionCounts sum;
  for (const ParseNodePtr& alternative : alternatives) {
    const ExpansionCounts& c = alternative->counts();
    sum.derivations = SaturatingAdd(sum.derivations, c.derivations);
    sum.pieces = SaturatingAdd(sum.pieces, c.pieces);
    sum.joined = SaturatingAdd(sum.joined, c.joined);
    sum.built = SaturatingAdd(sum.built, c.built);
  }
  return sum;
}

class AltParseNode final : public ParseNode {
 public:
  explicit AltParseNode(std::vector<ParseNodePtr> alternatives)
      : ParseNode(AltCounts(alternatives)), alternatives_(std::move(alternatives)) {}
  std::vector<Derivation> Expand() const override {
    std::vector<Derivation> all;
    // Derivations are lined up without new terms and without removing duplicates, which is why
    // AltCounts is a plain sum.
    for (const auto& alternative : alternatives_) {
      for (Derivation& d : alternative->Expand()) all.push_back(std::move(d));
    }
    return all;
  }

 private:
  std::vector<ParseNodePtr> alternatives_;
};

}  // namespace

ParseNodePtr MakeLeafParseNode(std::shared_ptr<QueryTerm> term) {
  return std::make_shared<LeafParseNode>(std::move(term));
}

ParseNodePtr MakeSeqParseNode(ParseNodePtr left, ParseNodePtr right) {
  if (left == nullptr || right == nullptr) return nullptr;
  return std::make_shared<SeqParseNode>(std::move(left), std::move(right));
}

ParseNodePtr MakeAltParseNode(std::vector<ParseNodePtr> alternatives) {
  std::vector<ParseNodePtr> present;
  for (ParseNodePtr& node : alternatives) {
    if (node != nullptr) present.push_back(std::move(node));
  }
  if (present.empty()) return nullptr;
  if (present.size() == 1) return std::move(present.front());
  return std::make_shared<AltParseNode>(std::move(present));
}

Derivation FlattenParse(const ParseNode& node) {
  std::vector<Derivation> derivations = node.Expand();
  // Every node made here expands to at least one derivation, so any other size means several.
  // FlattenCounts branches on the same condition.
  if (derivations.size() == 1) return std::move(derivations.front());
  return {std::shared_ptr<QueryTerm>(BuildQueryTermTree(derivations))};
}

std::unique_ptr<QueryTerm> BuildQueryTermTree(const std::vector<Derivation>& derivations) {
  std::vector<std::unique_ptr<QueryTerm>> choices;
  choices.reserve(derivations.size());
  for (const Derivation& derivation : derivations) {
    std::vector<std::unique_ptr<QueryTerm>> pieces;
    pieces.reserve(derivation.size());
    // The same piece can occur in several derivations, so the tree, whose terms have a single
    // owner, holds it through a wrapper.
    for (const auto& piece : derivation) pieces.push_back(std::make_unique<SharedQueryTerm>(piece));
    if (pieces.size() == 1) {
      choices.push_back(std::move(pieces.front()));
    } else {
      choices.push_back(std::make_unique<AllOfQueryTerm>(std::move(pieces)));
    }
  }
  // An empty input would end in a choice over nothing, but Expand of these nodes does not return
  // one.
  if (choices.size() == 1) return std::move(choices.front());
  return std::make_unique<AnyOfQueryTerm>(std::move(choices));
}

uint64_t FoldedTermCount(const ParseNode& node) {
  // The first part covers the terms made while expanding, the second those of the final fold. A
  // count that has reached the maximum stays there, so an enormous forest still compares as too
  // large.
  return SaturatingAdd(node.counts().built, FoldTerms(node.counts()));
}

}  // namespace zud
