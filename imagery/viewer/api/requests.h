// Requests to the Java platform services: a URL fetch, an image fetch and decode, a text
// rendering. A request is created and destroyed by the viewer on the GL thread; the Java side
// answers through a container (request_containers.h) that shares the request's mutex, so an
// answer reaches the request only while it is alive. The callbacks run on Java threads with
// that mutex held: they must not destroy their own request nor call into its container.
#ifndef ZUD_IMAGERY_VIEWER_API_REQUESTS_H_
#define ZUD_IMAGERY_VIEWER_API_REQUESTS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "imagery/viewer/api/image.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class NetworkRequestContainer;

class NetworkRequest {
 public:
  explicit NetworkRequest(const std::string& url);
  NetworkRequest(const NetworkRequest&) = delete;
  NetworkRequest& operator=(const NetworkRequest&) = delete;
  // Detaches from the container (if still attached); the mutex goes with its last owner.
  virtual ~NetworkRequest();

  // The callbacks; the base versions do nothing.
  virtual void OnRequestScheduled() {}
  virtual void OnSuccess(const char* bytes, int64_t length) {}
  virtual void OnFailure(int code) {}

  const std::string& GetUrl() const { return url_; }

 protected:
  // Detaches from the container. A derived class calls it first thing in its destructor, so
  // that no answer reaches a half-destroyed request; it is idempotent.
  void DetachFromContainer();

 private:
  friend class NetworkRequestContainer;

  std::string url_;
  NetworkRequestContainer* container_ = nullptr;  // guarded by *mutex_
  std::shared_ptr<zud::Mutex> mutex_;
};

class ImageRequest : public NetworkRequest {
 public:
  explicit ImageRequest(const std::string& url) : NetworkRequest(url) {}
  ~ImageRequest() override;

  void OnFailure(int code) override {}
  virtual void OnDecodeComplete() {}
  virtual bool IsRootTileRequest() { return false; }

  // The holder itself, so that the owner can take the image out. The image is written by
  // SetImage under the mutex; the GL thread reads it after the request's own answered state.
  std::unique_ptr<Image>& GetImage() { return image_; }

 private:
  friend class ImageRequestContainer;
  std::unique_ptr<Image> image_;
};

class TextRequest : public ImageRequest {
 public:
  // The URL is empty.
  TextRequest(const std::string& text, int32_t numLines, int32_t fontStyle, float fontSize);
  ~TextRequest() override;

  virtual void OnRenderComplete() {}

  const std::string& GetText() const { return text_; }
  int32_t GetNumLines() const { return numLines_; }
  int32_t GetFontStyle() const { return fontStyle_; }
  float GetFontSize() const { return fontSize_; }

 private:
  std::string text_;
  int32_t numLines_;
  int32_t fontStyle_;
  float fontSize_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_REQUESTS_H_
