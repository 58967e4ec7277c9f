// Natives of com.vexora.android.libraries.social.jni.crashreporter.NativeCrashHandler, found
// by exported name: setup installs the crash handler with a reporter that calls the class's
// static reportCrash(int signal, int code, long address); simulateCrash faults on purpose so
// that the reporting path can be exercised.
#include <jni.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "jni/services/crash_handler.h"

namespace zud {
namespace {

constexpr char kCrashHandlerClass[] =
    "com/vexora/android/libraries/social/jni/crashreporter/NativeCrashHandler";
constexpr char kReportCrashName[] = "reportCrash";
constexpr char kReportCrashSignature[] = "(IIJ)V";
constexpr uintptr_t kInvalidCodeAddress = 0xDEADBEEF;

// Written by setup before the handler is installed, read only by the handler.
std::atomic<JavaVM*> java_vm{nullptr};
std::atomic<jclass> handler_class{nullptr};
std::atomic<jmethodID> report_crash{nullptr};

void ReportToJava(int signal, int code, uint64_t address) {
  JavaVM* vm = java_vm.load(std::memory_order_acquire);
  jclass clazz = handler_class.load(std::memory_order_acquire);
  jmethodID method = report_crash.load(std::memory_order_acquire);
  if (vm == nullptr || clazz == nullptr || method == nullptr) return;
  JNIEnv* env = nullptr;
  jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
  if (got == JNI_EDETACHED) {
    // The thread stays attached: the process is about to end.
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return;
  } else if (got != JNI_OK) {
    return;
  }
  // A Java call must not run under a pending exception; the crash report matters more.
  if (env->ExceptionCheck()) env->ExceptionClear();
  env->CallStaticVoidMethod(clazz, method, static_cast<jint>(signal), static_cast<jint>(code),
                            static_cast<jlong>(address));
}

void CrashNow() {
  using Function = void (*)();
  auto invalid = reinterpret_cast<Function>(kInvalidCodeAddress);
  // The compiler must not see through the call.
  asm volatile("" : "+r"(invalid));
  invalid();
}

void* CrashThread(void*) {
  CrashNow();
  return nullptr;
}

// Looks up what the reporter needs, once: a second setup keeps the first target, which the
// handler may be reading. A failed lookup leaves the VM's exception pending and the reporter
// silent.
void SaveJavaTarget(JNIEnv* env) {
  if (handler_class.load(std::memory_order_acquire) != nullptr) return;
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK) return;
  jclass local = env->FindClass(kCrashHandlerClass);
  if (local == nullptr) return;
  jmethodID method = env->GetStaticMethodID(local, kReportCrashName, kReportCrashSignature);
  if (method == nullptr) {
    env->DeleteLocalRef(local);
    return;
  }
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (global == nullptr) return;
  report_crash.store(method, std::memory_order_release);
  java_vm.store(vm, std::memory_order_release);
  handler_class.store(global, std::memory_order_release);
}

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jint JNICALL
Java_com_vexora_android_libraries_social_jni_crashreporter_NativeCrashHandler_setup(
    JNIEnv* env, jclass /*clazz*/) {
  zud::SaveJavaTarget(env);
  return zud::InstallCrashHandler(&zud::ReportToJava);
}

extern "C" JNIEXPORT void JNICALL
Java_com_vexora_android_libraries_social_jni_crashreporter_NativeCrashHandler_simulateCrash(
    JNIEnv* /*env*/, jclass /*clazz*/, jboolean on_new_thread) {
  if (!on_new_thread) zud::CrashNow();
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &zud::CrashThread, nullptr) != 0) zud::CrashNow();
  pthread_join(thread, nullptr);
}
