// The Java platform services the viewer asks for network access, image decoding, text
// rendering and scheduling, and the context that gathers them. Java implements them through
// the director classes; the services never own the requests and tasks passed to them, and
// answer through the request containers on their own threads.
#ifndef ZUD_IMAGERY_VIEWER_API_PLATFORM_SERVICES_H_
#define ZUD_IMAGERY_VIEWER_API_PLATFORM_SERVICES_H_

#include <string>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/api/task.h"

namespace geo_photo_service {
class PhotoMetadata;
}

namespace geo_imagery_viewer_lib_render {
namespace api {

class NetworkService {
 public:
  virtual ~NetworkService() = default;
  virtual void PerformRequest(NetworkRequest* request) = 0;
};

class ImageService {
 public:
  // The address of this object names the class in IsInstanceOf.
  static const char kTypeKey;

  // Whether this object is of the class named by `key`: this class answers only its own key.
  virtual bool IsInstanceOf(const void* key) const { return key == &kTypeKey; }
  virtual ~ImageService() = default;
  virtual void PerformImageRequest(ImageRequest* request) = 0;
  virtual void PerformImageRequest(ImageRequest* request, int priority) = 0;
  virtual void CancelImageRequest(ImageRequest* request) = 0;
};

class TextService {
 public:
  virtual ~TextService() = default;
  virtual void PerformTextRequest(TextRequest* request) = 0;
  virtual void SetTextFont(int style, const std::string& font_name) = 0;
};

class SchedulingService {
 public:
  virtual ~SchedulingService() = default;
  // The viewer always passes n = 1; its meaning lies with the Java service.
  virtual void ScheduleTask(Task* task, int n) = 0;
};

class Callback {
 public:
  virtual ~Callback() = default;
  // status: 0 ready, 1 already being prepared, 2 too many preparations pending, 3 not found or
  // failed, 4 abandoned. `metadata` may be null. Does nothing here.
  virtual void OnComplete(int status, const PhotoId& id,
                          const geo_photo_service::PhotoMetadata* metadata) {}
};

class PlatformContext {
 public:
  virtual ~PlatformContext() = default;
  virtual NetworkService* GetNetworkService() = 0;
  virtual ImageService* GetImageService() = 0;
  virtual SchedulingService* GetSchedulingService() = 0;
  virtual TextService* GetTextService() = 0;
  // No tile service class exists; every context answers null or its own.
  virtual void* GetTileService() = 0;
};

}  // namespace api

// A context over four services it does not own, null after construction.
class PlatformContextImpl : public api::PlatformContext {
 public:
  api::NetworkService* GetNetworkService() override { return networkService_; }
  api::ImageService* GetImageService() override { return imageService_; }
  api::SchedulingService* GetSchedulingService() override { return schedulingService_; }
  api::TextService* GetTextService() override { return textService_; }
  void* GetTileService() override { return nullptr; }

  void SetNetworkService(api::NetworkService* service) { networkService_ = service; }
  void SetImageService(api::ImageService* service) { imageService_ = service; }
  void SetSchedulingService(api::SchedulingService* service) { schedulingService_ = service; }
  void SetTextService(api::TextService* service) { textService_ = service; }

 private:
  api::NetworkService* networkService_ = nullptr;
  api::ImageService* imageService_ = nullptr;
  api::SchedulingService* schedulingService_ = nullptr;
  api::TextService* textService_ = nullptr;
};

// An image service that can decode bytes the viewer already holds.
class AndroidImageDecoder : public api::ImageService {
 public:
  virtual void PerformDecodeRequest(api::ImageRequest* request, const std::string& bytes) = 0;
};

// Fills the currently bound GL texture with a Java-side image.
class AndroidImageUploader {
 public:
  virtual ~AndroidImageUploader() = default;
  virtual bool UploadImage(int androidImageId) = 0;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_PLATFORM_SERVICES_H_
