/*
 * Walks a fixed list of documents with an index and hands out the payload stored with each one.
 * Every move of the index is followed by Take, which copies the state into the base class; a new
 * move needs the same call, or done and doc go stale.
 */
#include "offline/search/query/testing/vector_restrict_node.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zud {

VectorRestrictNode::VectorRestrictNode(std::vector<PayloadDoc> docs, std::string name)
    : docs_(std::move(docs)), name_(std::move(name)) {
  Take();
}

void VectorRestrictNode::Reset() {
  position_ = 0;
  Take();
}

void VectorRestrictNode::Next() {
  if (position_ < docs_.size()) ++position_;
  Take();
}

void VectorRestrictNode::Advance(uint64_t target) {
  while (position_ < docs_.size() && docs_[position_].doc < target) ++position_;
  Take();
}

// Adds to `token` without clearing it, so ids already there stay in front. Past the end, or for a
// document without attachments, the token is left as it was.
void VectorRestrictNode::Payload(PostingToken* token) {
  if (position_ >= docs_.size()) return;
  const PayloadDoc& d = docs_[position_];
  if (d.has_name) token->mutable_name_attachment()->set_score(d.name_score);
  for (uint32_t id : d.related) token->mutable_rel_attachment()->add_doc_numbers(id);
}

std::unique_ptr<RestrictNode> VectorRestrictNode::Copy() const {
  // The copy shares nothing with this node and starts at the first document, not at the current
  // position.
  return std::make_unique<VectorRestrictNode>(docs_, name_);
}

void VectorRestrictNode::Take() {
  set_done(position_ >= docs_.size());
  set_doc(position_ < docs_.size() ? docs_[position_].doc : 0);
}

std::unique_ptr<RestrictNode> MakeVectorRestrictNode(const std::vector<uint64_t>& docs,
                                                     std::string name) {
  std::vector<PayloadDoc> list;
  for (uint64_t doc : docs) list.push_back({doc, 0.0f, false, {}});
  return std::make_unique<VectorRestrictNode>(std::move(list), std::move(name));
}

}  // namespace zud
