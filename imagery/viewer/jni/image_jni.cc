// The natives of PlatformGlueSwigJNI for an image's data, which the generated wrappers do not
// cover: the data as a string (null without data) and the director's resetData.
#include <jni.h>

#include <string>

#include "imagery/viewer/api/image.h"
#include "imagery/viewer/jni/directors.h"
#include "imagery/viewer/jni/swig_runtime.h"

namespace {

namespace j = geo_imagery_viewer_lib_render::jni;
using geo_imagery_viewer_lib_render::api::Image;

}  // namespace

extern "C" {

JNIEXPORT jstring JNICALL Java_com_vexora_geo_imagery_viewer_jni_PlatformGlueSwigJNI_Image_1data(
    JNIEnv* env, jclass, jlong self, jobject) {
  const Image* image = j::RequireReceiver<const Image>(env, self, "Image");
  if (image == nullptr || image->data() == nullptr) return nullptr;
  // The bytes go whole, byte-preserving when they are not plain ASCII.
  return j::FromStdString(
      env, std::string(reinterpret_cast<const char*>(image->data()), image->data_size()));
}

// Only an image that Java made (a director) exposes resetData; any other image is left alone.
JNIEXPORT void JNICALL
Java_com_vexora_geo_imagery_viewer_jni_PlatformGlueSwigJNI_Image_1resetData(JNIEnv* env, jclass,
                                                                           jlong self, jobject) {
  Image* image = j::RequireReceiver<Image>(env, self, "Image");
  if (auto* director = dynamic_cast<j::SwigDirector_Image*>(image)) director->ResetData();
}

}  // extern "C"
