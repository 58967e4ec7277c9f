// The Android forms of the image and text services: decoded images stay on the Java side and
// are uploaded into a bound texture when the GL thread asks (AndroidImage). Java threads call
// SetAndroidImageForRequest; it only touches the container.
#ifndef ZUD_IMAGERY_VIEWER_API_ANDROID_SERVICES_H_
#define ZUD_IMAGERY_VIEWER_API_ANDROID_SERVICES_H_

#include <cstdint>

#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/request_containers.h"

namespace geo_imagery_viewer_lib_render {

class AndroidPlatformImageService : public AndroidImageDecoder, public AndroidImageUploader {
 public:
  static const char kTypeKey;

  // True for this class's key and for ImageService's.
  bool IsInstanceOf(const void* key) const override {
    return key == &kTypeKey || api::ImageService::IsInstanceOf(key);
  }

  // Hands an AndroidImage (no data, format 0, type 0, this service as uploader) to the
  // container's request; destroyed at once when the request is gone.
  void SetAndroidImageForRequest(api::ImageRequestContainer* container, int32_t androidImageId,
                                 int32_t width, int32_t height);
};

class AndroidPlatformTextService : public api::TextService, public AndroidImageUploader {
 public:
  void SetAndroidImageForRequest(api::ImageRequestContainer* container, int32_t androidImageId,
                                 int32_t width, int32_t height);
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_ANDROID_SERVICES_H_
