#include "offline/search/viewport/viewport_boost_node.h"

namespace zud {

namespace {

// Moves the nodes of `restricts` onto `children` while they are "s2" restricts; false at the
// first of another name (the nodes before it already moved).
bool MoveCellRestricts(RestrictNodeList* restricts, QueryNodeList* children) {
  for (auto& [name, node] : *restricts) {
    if (name != kCellRestrictName) return false;
    children->push_back(std::move(node));
  }
  return true;
}

bool CollectChildren(const RestrictLookup& index, const ViewportCovering& covering,
                     QueryNodeList* children) {
  const std::vector<std::string> names = {kCellRestrictName};
  const std::vector<std::string> ancestors = covering.AncestorTerms();
  const std::vector<std::string> cells = covering.CellTerms();
  for (const std::string& cell : cells) {
    RestrictNodeList first;
    RestrictNodeList second;
    if (!index.LookupRestrictRange(names, cell, cell, &first, &second)) return false;
    if (!MoveCellRestricts(&first, children) || !MoveCellRestricts(&second, children)) {
      return false;
    }
  }
  for (const std::string& ancestor : ancestors) {
    RestrictNodeList found;
    if (!index.LookupRestrictValue(names, ancestor, &found)) return false;
    if (!MoveCellRestricts(&found, children)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<QueryNode> BuildViewportBoostNode(const RestrictLookup& index,
                                                  const ViewportCovering& covering) {
  QueryNodeList children;
  if (!CollectChildren(index, covering, &children)) return MakeEmptyQueryNode();
  return MakeOrQueryNode(std::move(children));
}

}  // namespace zud
