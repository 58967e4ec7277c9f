/*
 * Attaches an Android image, given by an integer id and a size, to an image request container. The
 * image and text services share one helper and differ only in which service they pass as the
 * uploader.
 */
#include "imagery/viewer/api/android_services.h"

#include <memory>

namespace geo_imagery_viewer_lib_render {

const char api::ImageService::kTypeKey = 0;
const char AndroidPlatformImageService::kTypeKey = 0;

namespace {

void SetAndroidImage(api::ImageRequestContainer* container, int32_t androidImageId,
                     int32_t width, int32_t height, AndroidImageUploader* uploader) {
  // A null container makes the call do nothing, and no AndroidImage is created.
  if (container == nullptr) return;
  // Ownership of the new image passes to SetImage, while the uploader goes in as a plain pointer
  // to the calling service.
  container->SetImage(std::make_unique<AndroidImage>(androidImageId, width, height, uploader));
}

}  // namespace

void AndroidPlatformImageService::SetAndroidImageForRequest(api::ImageRequestContainer* container,
                                                            int32_t androidImageId, int32_t width,
                                                            int32_t height) {
  SetAndroidImage(container, androidImageId, width, height, this);
}

void AndroidPlatformTextService::SetAndroidImageForRequest(api::ImageRequestContainer* container,
                                                           int32_t androidImageId, int32_t width,
                                                           int32_t height) {
  SetAndroidImage(container, androidImageId, width, height, this);
}

}  // namespace geo_imagery_viewer_lib_render
