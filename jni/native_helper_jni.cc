// Natives of com.vexora.android.apps.zud.map.util.jni.NativeHelper: the class's own binding
// (which must come before every other class's) and the registration of the exception class
// that failed statuses raise.
#include <jni.h>

#include "jni/registration.h"
#include "jni/status_exception.h"

namespace zud {
namespace {

void NativeRegisterExceptionClass(JNIEnv* env, jclass /*helper*/, jclass exception_class) {
  RegisterExceptionClass(env, exception_class);
}

const JNINativeMethod kNativeHelperMethods[] = {
    ZUD_JNI_METHOD("nativeRegisterExceptionClass", "(Ljava/lang/Class;)V",
                   NativeRegisterExceptionClass),
};

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_map_util_jni_NativeHelper_nativeInitClass(JNIEnv* env,
                                                                           jclass clazz) {
  return zud::BindNativeHelper(env, clazz, zud::kNativeHelperMethods,
                               sizeof(zud::kNativeHelperMethods) / sizeof(JNINativeMethod));
}
