#include "imagery/viewer/api/request_containers.h"

#include <utility>

namespace geo_imagery_viewer_lib_render {
namespace api {

NetworkRequestContainer::NetworkRequestContainer(NetworkRequest* request) : request_(request) {
  if (request == nullptr) return;
  mutex_ = request->mutex_;
  zud::MutexLock lock(mutex_.get());
  // A request answers through one container: one it had before forwards nothing from now on
  // (it shares this mutex), and is not left pointing at the request.
  if (request->container_ != nullptr) request->container_->request_ = nullptr;
  request->container_ = this;
}

NetworkRequestContainer::~NetworkRequestContainer() {
  if (mutex_ == nullptr) return;
  zud::MutexLock lock(mutex_.get());
  if (request_ != nullptr) {
    request_->container_ = nullptr;
    request_ = nullptr;
  }
}

std::string NetworkRequestContainer::GetUrl() {
  std::string url;
  Forward([&url](NetworkRequest* request) { url = request->GetUrl(); });
  return url;
}

void NetworkRequestContainer::OnRequestScheduled() {
  Forward([](NetworkRequest* request) { request->OnRequestScheduled(); });
}

void NetworkRequestContainer::OnSuccess(const char* bytes, int64_t length) {
  Forward([=](NetworkRequest* request) { request->OnSuccess(bytes, length); });
}

void NetworkRequestContainer::OnFailure(int code) {
  Forward([=](NetworkRequest* request) { request->OnFailure(code); });
}

// The image and text containers are only made around image and text requests.
void ImageRequestContainer::OnDecodeComplete() {
  Forward([](NetworkRequest* request) { static_cast<ImageRequest*>(request)->OnDecodeComplete(); });
}

void ImageRequestContainer::SetImage(std::unique_ptr<Image> image) {
  // An image replaced in the request is destroyed after the lock is dropped, like an image
  // that finds its request gone.
  Forward([&image](NetworkRequest* request) {
    std::swap(static_cast<ImageRequest*>(request)->image_, image);
  });
}

std::string TextRequestContainer::GetText() {
  std::string text;
  Forward([&text](NetworkRequest* request) {
    text = static_cast<TextRequest*>(request)->GetText();
  });
  return text;
}

void TextRequestContainer::OnRenderComplete() {
  Forward([](NetworkRequest* request) { static_cast<TextRequest*>(request)->OnRenderComplete(); });
}

TaskContainer::TaskContainer(Task* task) : task_(task) {
  if (task == nullptr) return;
  mutex_ = task->mutex_;
  zud::MutexLock lock(mutex_.get());
  // As for requests: the task's previous container runs and deletes nothing from now on.
  if (task->container_ != nullptr) task->container_->task_ = nullptr;
  task->container_ = this;
}

TaskContainer::~TaskContainer() {
  if (mutex_ == nullptr) return;
  Task* owned = nullptr;
  {
    zud::MutexLock lock(mutex_.get());
    if (task_ != nullptr) {
      task_->container_ = nullptr;
      if (!task_->nativeOwned) owned = task_;
      task_ = nullptr;
    }
  }
  delete owned;
}

void TaskContainer::Run() {
  if (mutex_ == nullptr) return;
  zud::MutexLock lock(mutex_.get());
  if (task_ != nullptr) task_->Run();
}

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render
