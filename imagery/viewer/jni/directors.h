// The eight director classes: native implementations of the platform services, the completion
// callback and images that Java objects extend. Each operation Java may override is forwarded
// to the static callback of its module class (PlatformGlueSwigJNI for the services and images,
// ApiSwigJNI for the callback) with the Java object first; see swig_director.h for the
// threads, references and failures of an upcall.
#ifndef ZUD_IMAGERY_VIEWER_JNI_DIRECTORS_H_
#define ZUD_IMAGERY_VIEWER_JNI_DIRECTORS_H_

#include <jni.h>

#include <string>

#include "imagery/viewer/api/android_services.h"
#include "imagery/viewer/api/image.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/jni/swig_director.h"

namespace geo_imagery_viewer_lib_render {
namespace jni {

class SwigDirector_NetworkService : public api::NetworkService, public Swig::Director {
 public:
  explicit SwigDirector_NetworkService(JNIEnv* env);
  void PerformRequest(api::NetworkRequest* request) override;
};

class SwigDirector_ImageService : public api::ImageService, public Swig::Director {
 public:
  explicit SwigDirector_ImageService(JNIEnv* env);
  void PerformImageRequest(api::ImageRequest* request) override;
  void PerformImageRequest(api::ImageRequest* request, int priority) override;
  void CancelImageRequest(api::ImageRequest* request) override;
};

class SwigDirector_TextService : public api::TextService, public Swig::Director {
 public:
  explicit SwigDirector_TextService(JNIEnv* env);
  void PerformTextRequest(api::TextRequest* request) override;
  void SetTextFont(int style, const std::string& font_name) override;
};

class SwigDirector_SchedulingService : public api::SchedulingService, public Swig::Director {
 public:
  explicit SwigDirector_SchedulingService(JNIEnv* env);
  void ScheduleTask(api::Task* task, int n) override;
};

class SwigDirector_AndroidPlatformImageService : public AndroidPlatformImageService,
                                                 public Swig::Director {
 public:
  explicit SwigDirector_AndroidPlatformImageService(JNIEnv* env);
  void PerformImageRequest(api::ImageRequest* request) override;
  void PerformImageRequest(api::ImageRequest* request, int priority) override;
  void CancelImageRequest(api::ImageRequest* request) override;
  void PerformDecodeRequest(api::ImageRequest* request, const std::string& bytes) override;
  bool UploadImage(int androidImageId) override;
};

class SwigDirector_AndroidPlatformTextService : public AndroidPlatformTextService,
                                                public Swig::Director {
 public:
  explicit SwigDirector_AndroidPlatformTextService(JNIEnv* env);
  void PerformTextRequest(api::TextRequest* request) override;
  void SetTextFont(int style, const std::string& font_name) override;
  bool UploadImage(int androidImageId) override;
};

class SwigDirector_Callback : public api::Callback, public Swig::Director {
 public:
  explicit SwigDirector_Callback(JNIEnv* env);
  // Forwarded only when Java overrides onComplete; otherwise nothing happens.
  void OnComplete(int status, const api::PhotoId& id,
                  const geo_photo_service::PhotoMetadata* metadata) override;
};

// An image made by Java: a copy of `data` up to its terminating zero (no data for null).
class SwigDirector_Image : public api::Image, public Swig::Director {
 public:
  SwigDirector_Image(JNIEnv* env, const char* data, int width, int height, GLenum format,
                     GLenum type);
  // The image's protected resetData, for Java.
  void ResetData() { resetData(); }
};

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_JNI_DIRECTORS_H_
