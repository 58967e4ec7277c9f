// Natives of com.vexora.android.apps.zud.map.util.jni.NativeVersion: the library's version.
#include <jni.h>

#include "jni/registration.h"

namespace zud {
namespace {

constexpr char kLibraryVersion[] = "9.34.1";

ClassSlot native_version_class;

jstring NativeGetVersion(JNIEnv* env, jclass /*clazz*/) {
  return env->NewStringUTF(kLibraryVersion);
}

const JNINativeMethod kNativeVersionMethods[] = {
    ZUD_JNI_METHOD("nativeGetVersion", "()Ljava/lang/String;", NativeGetVersion),
};

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_map_util_jni_NativeVersion_nativeInitClass(JNIEnv* env,
                                                                            jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::native_version_class,
                                   zud::kNativeVersionMethods);
}
