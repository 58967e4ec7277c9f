/*
 * Walks a fixed list of scored documents with an index, as a leaf of a query tree. The
 * constructors, Reset, Next and Advance move the index and then call Take, which publishes the new
 * state to the base class. Score and ScoreBound read at the index, so they need a node that is not
 * done.
 */
#include "offline/search/query/testing/vector_query_node.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace zud {

VectorQueryNode::VectorQueryNode(std::vector<ScoredDoc> docs, std::string name)
    : VectorQueryNode(std::move(docs), std::move(name), 0) {
  // The cost is set here and not in the delegating call, where reading docs.size() beside the move
  // of `docs` could see an emptied vector.
  cost_ = docs_.size();
}

VectorQueryNode::VectorQueryNode(std::vector<ScoredDoc> docs, std::string name, uint64_t cost)
    : docs_(std::move(docs)), name_(std::move(name)), cost_(cost) {
  Take();
}

void VectorQueryNode::Reset() {
  position_ = 0;
  Take();
}

void VectorQueryNode::Next() {
  if (position_ < docs_.size()) ++position_;
  Take();
}

void VectorQueryNode::Advance(uint64_t target) {
  // Never moves backwards. With documents 2, 5 and 9 and the node on 2, Advance(6) goes to 9, and
  // a later Advance(3) stays there.
  if (position_ < docs_.size() && docs_[position_].doc < target) {
    position_ = static_cast<size_t>(
        std::lower_bound(docs_.begin() + static_cast<std::ptrdiff_t>(position_), docs_.end(),
                         target, [](const ScoredDoc& d, uint64_t t) { return d.doc < t; }) -
        docs_.begin());
  }
  Take();
}

double VectorQueryNode::ScoreBound() {
  if (bounds_.empty()) return std::numeric_limits<double>::infinity();
  return bounds_[position_];
}

std::unique_ptr<QueryNode> VectorQueryNode::Clone() const {
  auto clone = std::make_unique<VectorQueryNode>(docs_, name_, cost_);
  // The constructor takes no bounds, so they are carried over separately. The clone starts at the
  // first document with its own score count of 0.
  clone->set_bounds(bounds_);
  return clone;
}

void VectorQueryNode::Take() {
  set_done(position_ >= docs_.size());
  // Past the end the document reads 0, so callers must test done before they use it.
  set_doc(position_ < docs_.size() ? docs_[position_].doc : 0);
}

std::unique_ptr<QueryNode> MakeVectorQueryNode(const std::vector<uint64_t>& docs, double score,
                                               std::string name) {
  std::vector<ScoredDoc> scored;
  scored.reserve(docs.size());
  for (uint64_t doc : docs) scored.push_back({doc, score});
  return std::make_unique<VectorQueryNode>(std::move(scored), std::move(name));
}

}  // namespace zud
