// AreaLookupCounter: how many lookups the area connectivity code has made in its pages on this
// thread: one per test of a point against an area, per node of an area index looked at, and
// per lookup of a vertex by photo id. Tests bound the work of the rail questions with it by
// counting (a lookup in every page for every neighbour shows as a product of sizes); nothing
// else reads it. Each thread has its own count, so no lock is needed.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_AREA_LOOKUP_COUNTER_H_
#define ZUD_IMAGERY_VIEWER_RENDER_AREA_LOOKUP_COUNTER_H_

#include <cstdint>

namespace geo_imagery_viewer_lib_render {

inline uint64_t& AreaLookupCounter() {
  thread_local uint64_t count = 0;
  return count;
}

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_LOOKUP_COUNTER_H_
