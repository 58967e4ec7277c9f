// RedrawTask: the task a drawing surface hands to the Java scheduling service to get one more
// frame drawn. The surface keeps it (nativeOwned) and replaces it once it has run. `scheduled`
// is written on the GL thread; `ran` on the Java thread that runs the task.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_REDRAW_TASK_H_
#define ZUD_IMAGERY_VIEWER_RENDER_REDRAW_TASK_H_

#include <atomic>

#include "imagery/viewer/api/task.h"

namespace geo_imagery_viewer_lib_render {

class RedrawTask : public api::Task {
 public:
  RedrawTask() { nativeOwned = true; }
  ~RedrawTask() override;

  // Only marks the task as run; the next frame that still needs one makes a new task.
  void Run() override { ran = true; }

  std::atomic<bool> scheduled{false};
  std::atomic<bool> ran{false};
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_REDRAW_TASK_H_
