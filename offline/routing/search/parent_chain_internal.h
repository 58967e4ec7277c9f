// The walk over a search label's parent chain that the route search and the shortcut search
// make before a step of cost 0 that ties, or a step of negative cost, adopts a parent: only such
// a step can lead back into the parent's own chain (with no negative costs a label costs at
// least as much as each of its ancestors). The walk is bounded by the label count, so that a
// cycle of parents, which tiles with negative costs can close, ends it instead of running
// forever. Header-only; stateless.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_PARENT_CHAIN_INTERNAL_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_PARENT_CHAIN_INTERNAL_H_

#include <cstddef>
#include <cstdint>

namespace zud {

// Whether label l is p or lies on p's parent chain in `labels` (elements with `origin()` and
// `parent`; an origin label ends its chain). A chain longer than the label count holds a cycle:
// it counts as holding l and sets *broken. `below(x)` ends the walk early, answering false, at
// an ancestor x that no label of l's kind can lie above: the caller passes it only where that
// holds. Adds the labels walked to *steps.
template <typename Labels, typename Below>
bool OnParentChain(const Labels& labels, int32_t l, int32_t p, const Below& below,
                   uint64_t* steps, bool* broken) {
  size_t walked = 0;
  for (int32_t x = p; x != -1; x = labels[x].origin() ? -1 : labels[x].parent) {
    ++*steps;
    if (x == l) return true;
    if (below(x)) return false;
    if (++walked > labels.size()) {
      *broken = true;
      return true;
    }
  }
  return false;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_PARENT_CHAIN_INTERNAL_H_
