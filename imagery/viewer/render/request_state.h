// The states of the viewer's requests (metadata, searches, tiles, road labels, area pages,
// mesh nodes and textures), one numbering for all, and the one rule by which they move. The
// states are atomic: Java threads write them in the callbacks, under the request's mutex, and
// the GL thread reads them (and makes its own moves) without a lock.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_REQUEST_STATE_H_
#define ZUD_IMAGERY_VIEWER_RENDER_REQUEST_STATE_H_

#include <atomic>
#include <concepts>
#include <cstdint>

namespace geo_imagery_viewer_lib_render {

// The request states shared by the viewer's requests.
inline constexpr int32_t kRequestNone = 0;
inline constexpr int32_t kRequestScheduled = 1;
inline constexpr int32_t kRequestFailed = 2;
inline constexpr int32_t kRequestAnswered = 3;
inline constexpr int32_t kRequestUploaded = 4;

// The rule of every request: only a pending request (none or scheduled) moves, so that a late
// or repeated callback to a finished request is ignored and what the first answer made (which
// the GL thread may be reading or moving out) is never written again. When `state` is
// pending, runs `move()`, which may write what the request holds and returns the state it
// reached, then stores that state after those writes; true when it ran.
//
// Callers are serialised, so nothing moves the state between the check and the store: the
// callbacks run under the request's mutex, whether a container forwards them
// (request_containers.h) or Java reports straight to the request (requests.h), and the GL
// thread moves a pending request only once neither reaches it (after ReleaseForRetry). The GL thread's
// moves of finished requests (3 to 4, 4 to 3) are outside the rule.
template <typename Move>
  requires std::invocable<Move&>
bool MoveIfPending(std::atomic<int32_t>& state, Move&& move) {
  const int32_t seen = state.load();
  if (seen != kRequestNone && seen != kRequestScheduled) return false;
  state.store(move());
  return true;
}
// The same for a move that writes nothing but the state (a schedule report, a failure, a
// completed decode); scheduled stays scheduled.
inline bool MoveIfPending(std::atomic<int32_t>& state, int32_t to) {
  return MoveIfPending(state, [to] { return to; });
}

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_REQUEST_STATE_H_
