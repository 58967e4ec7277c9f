// BuildViewportBoostNode: the query-tree node that matches every document filed under a cell
// of a viewport covering or under one of the cells' ancestors, through the index's "s2"
// restricts. The searcher weights it into its query.
//
// Thread-compatible: the node belongs to the query being built. ViewportBoostCache below is
// thread-safe.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_NODE_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_NODE_H_

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/port/mutex.h"
#include "offline/search/query/query_node.h"
#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/viewport/viewport_covering.h"
#include "util/geometry/s2latlngrect.h"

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

// The boost nodes of the last few rectangles asked about, kept as unread copies of their
// restricts: a later query over the same rectangle (the next keystroke, the next search in
// the same view) copies them instead of covering the rectangle and walking the index's cell
// names again. The answer is the node BuildViewportBoostNode gives for the rectangle's
// covering. The index must outlive the cache and never change under it.
//
// Thread-safe.
class ViewportBoostCache {
 public:
  static constexpr size_t kDefaultCapacity = 4;

  ViewportBoostCache(const RestrictLookup* index, size_t capacity = kDefaultCapacity);
  ViewportBoostCache(const ViewportBoostCache&) = delete;
  ViewportBoostCache& operator=(const ViewportBoostCache&) = delete;

  std::unique_ptr<QueryNode> Node(const S2LatLngRect& rect);

 private:
  struct Entry {
    S2LatLngRect rect;
    std::vector<std::unique_ptr<RestrictNode>> restricts;  // never advanced
  };

  const RestrictLookup* const index_;
  const size_t capacity_;
  Mutex mu_;
  std::deque<Entry> entries_ ZUD_GUARDED_BY(mu_);  // the most recently asked first
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_BOOST_NODE_H_
