/*
 * Implements the request's and the task's side of the link to a container. Both ends point at each
 * other, and whichever is destroyed first clears both pointers under the shared mutex, so the
 * survivor finds null instead of a dead object. Direct reports take the same mutex but go by the
 * handed-out flag, not by the container pointer.
 */
#include "imagery/viewer/api/requests.h"

#include <utility>

#include "imagery/viewer/api/request_containers.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

NetworkRequest::NetworkRequest(const std::string& url)
    : url_(url), mutex_(std::make_shared<zud::Mutex>()) {}

NetworkRequest::~NetworkRequest() { DetachFromContainer(); }

void NetworkRequest::DetachFromContainer() {
  zud::MutexLock lock(mutex_.get());
  DetachLocked();
}

void NetworkRequest::DetachLocked() {
  if (container_ != nullptr) {
    container_->request_ = nullptr;
    container_ = nullptr;
  }
}

void NetworkRequest::ReportScheduled() {
  Report([this] { OnRequestScheduled(); });
}

void NetworkRequest::ReportSuccess(const char* bytes, int64_t length) {
  Report([=, this] { OnSuccess(bytes, length); });
}

void NetworkRequest::ReportFailure(int code) {
  Report([=, this] { OnFailure(code); });
}

bool NetworkRequest::MarkHandedOut() {
  // Read without the lock, since only the GL thread writes the flag; the write below is locked
  // because Report reads it on other threads.
  if (handedOut_) return false;
  zud::MutexLock lock(mutex_.get());
  handedOut_ = true;
  return true;
}

void NetworkRequest::ReleaseForRetry() {
  // One critical section: a direct report either finishes before the release or finds the
  // request released, never runs between the detach and the flag.
  zud::MutexLock lock(mutex_.get());
  DetachLocked();
  handedOut_ = false;
}

ImageRequest::~ImageRequest() { DetachFromContainer(); }

void ImageRequest::ReportDecodeComplete() {
  Report([this] { OnDecodeComplete(); });
}

Image* ImageRequest::DecodedImage() {
  // While an image is kept, a later delivery stays in the holder until DropDecodedImage.
  if (decoded_ == nullptr) {
    zud::MutexLock lock(mutex());
    decoded_ = std::move(image_);
  }
  return decoded_.get();
}

void ImageRequest::DropDecodedImage() {
  // Declared outside the block so that the image is destroyed after the mutex is released.
  std::unique_ptr<Image> held;
  {
    zud::MutexLock lock(mutex());
    held = std::move(image_);
  }
  decoded_.reset();
}

TextRequest::TextRequest(const std::string& text, int32_t numLines, int32_t fontStyle,
                         float fontSize)
    : ImageRequest(std::string()),
      text_(text),
      numLines_(numLines),
      fontStyle_(fontStyle),
      fontSize_(fontSize) {}

TextRequest::~TextRequest() { DetachFromContainer(); }

void TextRequest::ReportRenderComplete() {
  Report([this] { OnRenderComplete(); });
}

Task::Task() : mutex_(std::make_shared<zud::Mutex>()) {}

Task::~Task() { DetachFromContainer(); }

void Task::DetachFromContainer() {
  zud::MutexLock lock(mutex_.get());
  if (container_ != nullptr) {
    container_->task_ = nullptr;
    container_ = nullptr;
  }
}

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render
