#include "offline/search/viewport/viewport_boost_node.h"

#include "offline/search/query/restrict_helpers.h"

namespace zud {

namespace {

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

}  // namespace

std::unique_ptr<QueryNode> BuildViewportBoostNode(const RestrictLookup& index,
                                                  const ViewportCovering& covering) {
  std::vector<std::unique_ptr<RestrictNode>> children;
  if (!CollectChildren(index, covering, &children)) return MakeEmptyQueryNode();
  QueryNodeList nodes;
  nodes.reserve(children.size());
  for (auto& child : children) nodes.push_back(std::move(child));
  return MakeOrQueryNode(std::move(nodes));
}

}  // namespace zud
