// Containers that the Java side holds around a request or a task while it works on it. They
// never own what they wrap (a one-shot task excepted, see TaskContainer); each shares its
// request's or task's mutex, under which it forwards answers to the request's handlers only
// while the other side is alive (the request's Report methods take the same mutex). Any thread may call any operation; a container made around null does nothing.
#ifndef ZUD_IMAGERY_VIEWER_API_REQUEST_CONTAINERS_H_
#define ZUD_IMAGERY_VIEWER_API_REQUEST_CONTAINERS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "imagery/viewer/api/image.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/api/task.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class NetworkRequestContainer {
 public:
  // Attaches to `request` (null: an empty container without a mutex). A container the
  // request was attached to before is detached: it forwards nothing from then on.
  explicit NetworkRequestContainer(NetworkRequest* request);
  NetworkRequestContainer(const NetworkRequestContainer&) = delete;
  NetworkRequestContainer& operator=(const NetworkRequestContainer&) = delete;
  // Detaches; the request is not deleted.
  virtual ~NetworkRequestContainer();

  // A copy of the request's URL; "" once the request is gone.
  std::string GetUrl();
  void OnRequestScheduled();
  void OnSuccess(const char* bytes, int64_t length);
  void OnFailure(int code);

 protected:
  // Calls `f(request)` under the mutex when the request is alive.
  template <typename F>
  void Forward(F&& f) {
    if (mutex_ == nullptr) return;
    zud::MutexLock lock(mutex_.get());
    if (request_ != nullptr) f(request_);
  }

 private:
  friend class NetworkRequest;

  NetworkRequest* request_;  // guarded by *mutex_; null once the request is gone
  std::shared_ptr<zud::Mutex> mutex_;
};

class ImageRequestContainer : public NetworkRequestContainer {
 public:
  explicit ImageRequestContainer(ImageRequest* request) : NetworkRequestContainer(request) {}

  void OnDecodeComplete();
  // Moves `image` into the request (replacing and destroying any image there). When the
  // request is gone the image is destroyed here.
  void SetImage(std::unique_ptr<Image> image);
};

class TextRequestContainer : public ImageRequestContainer {
 public:
  explicit TextRequestContainer(TextRequest* request) : ImageRequestContainer(request) {}

  // A copy of the request's text; "" once the request is gone.
  std::string GetText();
  void OnRenderComplete();
};

class TaskContainer {
 public:
  // Attaches to `task` (null: an empty container), detaching the task's previous container:
  // that one then neither runs nor deletes the task.
  explicit TaskContainer(Task* task);
  TaskContainer(const TaskContainer&) = delete;
  TaskContainer& operator=(const TaskContainer&) = delete;
  // Detaches; a task that is not nativeOwned is deleted (outside the lock).
  ~TaskContainer();

  // Runs the task, with its mutex held, when it is alive.
  void Run();

 private:
  friend class Task;

  Task* task_;  // guarded by *mutex_; null once the task is gone
  std::shared_ptr<zud::Mutex> mutex_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_REQUEST_CONTAINERS_H_
