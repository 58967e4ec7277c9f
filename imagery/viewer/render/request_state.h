// The states of the viewer's requests (metadata, tiles, road labels, area pages, mesh nodes
// and textures), one numbering for all, and the moves the Java threads' callbacks make. The
// states are atomic: Java threads write them in the callbacks, under the request's mutex, and
// the GL thread reads them (and makes its own moves) without a lock.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_REQUEST_STATE_H_
#define ZUD_IMAGERY_VIEWER_RENDER_REQUEST_STATE_H_

#include <atomic>
#include <cstdint>

namespace geo_imagery_viewer_lib_render {

// The request states shared by the viewer's requests.
inline constexpr int32_t kRequestNone = 0;
inline constexpr int32_t kRequestScheduled = 1;
inline constexpr int32_t kRequestFailed = 2;
inline constexpr int32_t kRequestAnswered = 3;
inline constexpr int32_t kRequestUploaded = 4;

// Java threads, in a request's callbacks: moves `state` to `to` only while the request is
// unfinished (none or scheduled), so that a late or repeated answer to a finished request is
// ignored; true when it moved. The GL thread's own moves (3 to 4, 4 to 3, and back to 0 after
// detaching the request) never meet a callback that would undo them.
inline bool FinishRequestState(std::atomic<int32_t>& state, int32_t to) {
  int32_t seen = state.load();
  while (seen == kRequestNone || seen == kRequestScheduled) {
    if (state.compare_exchange_weak(seen, to)) return true;
  }
  return false;
}
// Java threads: none becomes scheduled; any other state stays.
inline void MarkRequestScheduled(std::atomic<int32_t>& state) {
  int32_t none = kRequestNone;
  state.compare_exchange_strong(none, kRequestScheduled);
}

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_REQUEST_STATE_H_
