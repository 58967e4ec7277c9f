// BuildViewportBoostNode: the query-tree node that matches every document filed under a cell
// of a viewport covering or under one of the cells' ancestors, through the index's "s2"
// restricts. The searcher weights it into its query.
//
// Thread-compatible: the node belongs to the query being built.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_NODE_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_NODE_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/query/query_node.h"
#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/viewport/viewport_covering.h"

namespace zud {

// The restrict name whose values are cell names.
inline constexpr char kCellRestrictName[] = "s2";

// The two restrict lookups of the searcher's index that the boost node uses, answering
// (restrict name, node) pairs. Each returns false when index data turned out damaged.
class RestrictLookup {
 public:
  virtual ~RestrictLookup() = default;

  // The documents whose restricts under `names` hold exactly `value`.
  virtual bool LookupRestrictValue(const std::vector<std::string>& names, const std::string& value,
                                   TermAnswer* out) const = 0;
  // The documents whose restricts under `names` hold a value in [low, high], in two lists.
  virtual bool LookupRestrictRange(const std::vector<std::string>& names, const std::string& low,
                                   const std::string& high, TermAnswer* first,
                                   TermAnswer* second) const = 0;
};

// The OR of the "s2" restricts of the covering's cells (range lookups, cell name to cell
// name) and of its ancestor names (value lookups): the child itself when there is one, the
// EMPTY node when there is none. Never fails: a lookup that fails, or an answer naming
// another restrict, gives the EMPTY node.
std::unique_ptr<QueryNode> BuildViewportBoostNode(const RestrictLookup& index,
                                                  const ViewportCovering& covering);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_NODE_H_
