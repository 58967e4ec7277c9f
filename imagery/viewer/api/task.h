// Task: deferred work handed to the Java scheduling service, which wraps it in a TaskContainer
// (request_containers.h) sharing the task's mutex. Run is called with that mutex held.
#ifndef ZUD_IMAGERY_VIEWER_API_TASK_H_
#define ZUD_IMAGERY_VIEWER_API_TASK_H_

#include <memory>

#include "base/port/mutex.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class TaskContainer;

class Task {
 public:
  Task();
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  // Detaches from the container, if any.
  virtual ~Task();

  virtual void Run() = 0;

  // True for a task its creator keeps and schedules again and again; false for a one-shot
  // task, which belongs to its container once scheduled.
  bool nativeOwned = false;

 protected:
  // Detaches from the container; a derived class calls it first thing in its destructor.
  void DetachFromContainer();

 private:
  friend class TaskContainer;

  TaskContainer* container_ = nullptr;  // guarded by *mutex_
  std::shared_ptr<zud::Mutex> mutex_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_TASK_H_
