#include "imagery/viewer/render/redraw_task.h"

namespace geo_imagery_viewer_lib_render {

// Detached before the flags go, so that a container running the task on a Java thread
// finishes first.
RedrawTask::~RedrawTask() { DetachFromContainer(); }

}  // namespace geo_imagery_viewer_lib_render
