/*
 * Turns a viewport covering into an OR query node over the index's "s2" restricts, directly or
 * through a small cache. Both routes gather one restrict list: a range lookup per cell first, then
 * a value lookup per ancestor name. The cache keeps that list and builds its answers from copies,
 * because walking a node advances it. A failed lookup drops the whole list, so no partial match
 * gets out.
 */
#include "offline/search/viewport/viewport_boost_node.h"

#include "offline/search/query/restrict_helpers.h"

namespace zud {

namespace {

// On false, `children` may already hold restricts from earlier lookups, so both callers drop the
// list.
bool CollectChildren(const RestrictLookup& index, const ViewportCovering& covering,
                     std::vector<std::unique_ptr<RestrictNode>>* children) {
  const std::vector<std::string> names = {kCellRestrictName};
  const std::vector<std::string> ancestors = covering.AncestorTerms();
  const std::vector<std::string> cells = covering.CellTerms();
  for (const std::string& cell : cells) {
    TermAnswer first;
    TermAnswer second;
    if (!index.LookupRestrictRange(names, cell, cell, &first, &second)) return false;
    if (!CollectS2Restricts(&first, children).ok()) return false;
    if (!CollectS2Restricts(&second, children).ok()) return false;
  }
  for (const std::string& ancestor : ancestors) {
    TermAnswer found;
    if (!index.LookupRestrictValue(names, ancestor, &found)) return false;
    if (!CollectS2Restricts(&found, children).ok()) return false;
  }
  return true;
}

std::unique_ptr<QueryNode> OrOf(std::vector<std::unique_ptr<RestrictNode>> children) {
  QueryNodeList nodes;
  nodes.reserve(children.size());
  for (auto& child : children) nodes.push_back(std::move(child));
  return MakeOrQueryNode(std::move(nodes));
}

std::vector<std::unique_ptr<RestrictNode>> Copies(
    const std::vector<std::unique_ptr<RestrictNode>>& restricts) {
  std::vector<std::unique_ptr<RestrictNode>> copies;
  copies.reserve(restricts.size());
  for (const auto& node : restricts) copies.push_back(node->Copy());
  return copies;
}

}  // namespace

std::unique_ptr<QueryNode> BuildViewportBoostNode(const RestrictLookup& index,
                                                  const ViewportCovering& covering) {
  std::vector<std::unique_ptr<RestrictNode>> children;
  if (!CollectChildren(index, covering, &children)) return MakeEmptyQueryNode();
  return OrOf(std::move(children));
}

ViewportBoostCache::ViewportBoostCache(const RestrictLookup* index, size_t capacity)
    : index_(index), capacity_(capacity) {}

std::unique_ptr<QueryNode> ViewportBoostCache::Node(const S2LatLngRect& rect) {
  // Held across the covering and the lookups, so a second thread asking for the same rectangle
  // waits and can then find its entry.
  MutexLock lock(&mu_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->rect == rect) {
      // Moved out before the erase, which destroys the slot and invalidates `it`; the return below
      // ends the loop before `it` is used again.
      Entry entry = std::move(*it);
      entries_.erase(it);
      entries_.push_front(std::move(entry));
      return OrOf(Copies(entries_.front().restricts));
    }
  }
  Entry entry{rect, {}};
  // A failed lookup leaves no restricts: the EMPTY node, as BuildViewportBoostNode answers.
  if (!CollectChildren(*index_, ViewportCovering(rect), &entry.restricts)) {
    entry.restricts.clear();
  }
  std::unique_ptr<QueryNode> node = OrOf(Copies(entry.restricts));
  // Without this return, a capacity of 0 would pass the test below as 0 >= 0 and pop from an empty
  // deque.
  if (capacity_ == 0) return node;
  if (entries_.size() >= capacity_) entries_.pop_back();
  entries_.push_front(std::move(entry));
  return node;
}

}  // namespace zud
