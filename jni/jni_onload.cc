// The library's load hook. Loading builds nothing and registers nothing: each bound Java class
// registers its own natives through its nativeInitClass.
#include <jni.h>

namespace {

constexpr jint kRequiredJniVersion = JNI_VERSION_1_6;  // 0x10006

}  // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
  JNIEnv* env = nullptr;
  if (vm->GetEnv(reinterpret_cast<void**>(&env), kRequiredJniVersion) != JNI_OK) return -1;
  return kRequiredJniVersion;
}
