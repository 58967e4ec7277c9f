// Requests to the Java platform services: a URL fetch, an image fetch and decode, a text
// rendering. A request is created and destroyed by the viewer on the GL thread; the Java side
// answers through a container (request_containers.h) that shares the request's mutex, so an
// answer reaches the request only while it is alive, or straight to the request through its
// Report methods, which take the same mutex. The handlers (OnSuccess and the others) are
// protected: every answer, whichever way it comes, runs them on a Java thread with that mutex
// held, so they must not destroy their own request nor call into its container.
//
// The viewer hands a request to a service once (MarkHandedOut): only a request that the GL
// thread deliberately releases for a fresh attempt (ReleaseForRetry) is handed out again, and
// releasing detaches the old container first, so that its late answers reach nothing. A
// direct report reaches the request only while it is handed out and not released since.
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

  // Answers straight to the request, from any thread (the Java natives NetworkRequest_onSuccess
  // and the like): each takes the mutex and runs the handler only while the request is handed
  // out and not released since; otherwise, and for a request never handed out, it does
  // nothing. A late answer to an attempt that the GL thread released thus never meets the GL
  // thread's reset of the request.
  void ReportScheduled();
  void ReportSuccess(const char* bytes, int64_t length);
  void ReportFailure(int code);

  const std::string& GetUrl() const { return url_; }

  // GL thread: whether the request is with a service. A request still with one is not handed
  // out again, whatever its state: the service's answer (or its report that it scheduled the
  // request) may come at any later time, from another thread.
  bool handed_out() const { return handedOut_; }
  // GL thread: true when the request may be handed to a service now, and then marks it handed
  // out; the caller hands it out at once.
  bool MarkHandedOut();

 protected:
  // The handlers, run with the mutex held by a container's forwarding or by a Report method;
  // never called otherwise. The base versions do nothing.
  virtual void OnRequestScheduled() {}
  virtual void OnSuccess(const char* bytes, int64_t length) {}
  virtual void OnFailure(int code) {}

  // Runs `handler()` under the mutex when the request is handed out (the Report methods).
  template <typename Handler>
  void Report(Handler&& handler) {
    zud::MutexLock lock(mutex_.get());
    if (handedOut_) handler();
  }

  // Detaches from the container. A derived class calls it first thing in its destructor, so
  // that no answer reaches a half-destroyed request; it is idempotent.
  void DetachFromContainer();
  // GL thread: detaches from the container and lets the request be handed out afresh. The
  // caller resets the request's own state afterwards: once detached, no Java thread reaches it.
  void ReleaseForRetry();
  // The mutex shared with the container.
  zud::Mutex* mutex() const { return mutex_.get(); }

 private:
  friend class NetworkRequestContainer;

  std::string url_;
  // Detaches from the container; the caller holds the mutex.
  void DetachLocked();

  NetworkRequestContainer* container_ = nullptr;  // guarded by *mutex_
  std::shared_ptr<zud::Mutex> mutex_;
  // Written by the GL thread under *mutex_; read there freely and elsewhere under *mutex_.
  bool handedOut_ = false;
};

class ImageRequest : public NetworkRequest {
 public:
  explicit ImageRequest(const std::string& url) : NetworkRequest(url) {}
  ~ImageRequest() override;

  // As the Report methods of NetworkRequest (ImageRequest_onDecodeComplete).
  void ReportDecodeComplete();
  virtual bool IsRootTileRequest() { return false; }

  // The holder itself, written by SetImage under the mutex. The GL thread does not read it
  // directly: it takes the image with DecodedImage.
  std::unique_ptr<Image>& GetImage() { return image_; }

  // GL thread, after the request's own answered state: the delivered image. The first call
  // after an answer takes it out of the holder under the mutex, and the GL thread keeps it
  // from then on, so a late SetImage can never destroy an image that is being uploaded or
  // measured. Null when no image came.
  Image* DecodedImage();
  // GL thread: drops the kept image and any image still in the holder.
  void DropDecodedImage();

 protected:
  void OnFailure(int code) override {}
  virtual void OnDecodeComplete() {}

 private:
  friend class ImageRequestContainer;
  std::unique_ptr<Image> image_;  // guarded by mutex()
  std::unique_ptr<Image> decoded_;  // GL thread only
};

class TextRequest : public ImageRequest {
 public:
  // The URL is empty.
  TextRequest(const std::string& text, int32_t numLines, int32_t fontStyle, float fontSize);
  ~TextRequest() override;

  // As the Report methods of NetworkRequest (TextRequest_onRenderComplete).
  void ReportRenderComplete();

  const std::string& GetText() const { return text_; }
  int32_t GetNumLines() const { return numLines_; }
  int32_t GetFontStyle() const { return fontStyle_; }
  float GetFontSize() const { return fontSize_; }

 protected:
  virtual void OnRenderComplete() {}

 private:
  friend class TextRequestContainer;

  std::string text_;
  int32_t numLines_;
  int32_t fontStyle_;
  float fontSize_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_REQUESTS_H_
