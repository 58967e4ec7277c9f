// Natives of com.vexora.android.apps.zud.shared.tracing.Jiffies: the kernel's clock-tick rate.
#include <jni.h>
#include <unistd.h>

#include "jni/registration.h"

namespace zud {
namespace {

ClassSlot jiffies_class;

// Clock ticks per second; -1 when sysconf fails.
jlong NativeJiffiesPerSecond(JNIEnv* /*env*/, jclass /*clazz*/) {
  return static_cast<jlong>(sysconf(_SC_CLK_TCK));
}

const JNINativeMethod kJiffiesMethods[] = {
    ZUD_JNI_METHOD("nativeJiffiesPerSecond", "()J", NativeJiffiesPerSecond),
};

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_shared_tracing_Jiffies_nativeInitClass(JNIEnv* env, jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::jiffies_class, zud::kJiffiesMethods);
}
