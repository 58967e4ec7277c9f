// The module initialisation natives of ApiSwigJNI and PlatformGlueSwigJNI.
#include <jni.h>

#include "imagery/viewer/jni/swig_runtime.h"

extern "C" {

JNIEXPORT void JNICALL Java_com_vexora_geo_imagery_viewer_jni_ApiSwigJNI_swig_1module_1init(
    JNIEnv* env, jclass module_class) {
  // Has to run before a Callback director can deliver a result, since OnComplete takes its class
  // and method id from this module.
  geo_imagery_viewer_lib_render::jni::InitApiModule(env, module_class);
}

JNIEXPORT void JNICALL
Java_com_vexora_geo_imagery_viewer_jni_PlatformGlueSwigJNI_swig_1module_1init(JNIEnv* env,
                                                                             jclass module_class) {
  // The service directors find their static callbacks through this module, so it must be
  // initialised before their first upcall.
  geo_imagery_viewer_lib_render::jni::InitPlatformGlueModule(env, module_class);
}

}  // extern "C"
