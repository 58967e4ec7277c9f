// AreaObjectBudget, the objects (strings and messages of parsed answers) that the pages of one
// area connectivity graph may hold together. A page's answer takes its objects from the budget
// on the Java thread that delivers it, before it is parsed, and gives them back when the page
// goes; an answer that does not fit is refused. Thread-safe: the count is atomic.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_AREA_OBJECT_BUDGET_H_
#define ZUD_IMAGERY_VIEWER_RENDER_AREA_OBJECT_BUDGET_H_

#include <atomic>
#include <cstdint>

namespace geo_imagery_viewer_lib_render {

class AreaObjectBudget {
 public:
  explicit AreaObjectBudget(int64_t limit) : limit_(limit) {}
  AreaObjectBudget(const AreaObjectBudget&) = delete;
  AreaObjectBudget& operator=(const AreaObjectBudget&) = delete;

  // Takes `objects` (at least 0) when the objects held stay within the limit with them.
  bool TryTake(int64_t objects) {
    int64_t held = held_.load(std::memory_order_relaxed);
    do {
      if (objects > limit_ - held) return false;
    } while (!held_.compare_exchange_weak(held, held + objects, std::memory_order_relaxed));
    return true;
  }
  // Gives back objects taken before.
  void GiveBack(int64_t objects) { held_.fetch_sub(objects, std::memory_order_relaxed); }
  int64_t held() const { return held_.load(std::memory_order_relaxed); }

 private:
  const int64_t limit_;
  std::atomic<int64_t> held_{0};
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_OBJECT_BUDGET_H_
