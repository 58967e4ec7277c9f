#include "jni/registration.h"

#include <atomic>

#include "jni/scoped_local_ref.h"

namespace zud {
namespace {

// NativeHelper's binding. The method ids are published after the slot, with release order, so
// a thread that sees an id also sees the class.
ClassSlot native_helper_class;
std::atomic<jmethodID> on_not_initialized{nullptr};
std::atomic<jmethodID> on_registration_error{nullptr};

constexpr char kOnNotInitializedName[] = "onNotInitialized";
constexpr char kOnNotInitializedSignature[] = "(Ljava/lang/Object;)V";
constexpr char kOnRegistrationErrorName[] = "onRegistrationError";
constexpr char kOnRegistrationErrorSignature[] = "(Ljava/lang/Class;)V";

// Stores the class and registers its table. A refused table leaves a NoSuchMethodError pending,
// which is cleared here: the Java callback that reports the failure must not run under it.
bool StoreAndRegister(JNIEnv* env, jclass clazz, ClassSlot* slot, const JNINativeMethod* methods,
                      size_t count) {
  jclass weak = slot->Set(env, clazz);
  if (weak == nullptr) return false;
  if (env->RegisterNatives(weak, methods, static_cast<jint>(count)) < 0) {
    if (env->ExceptionCheck()) env->ExceptionClear();
    NotifyRegistrationError(env, weak);
    return false;
  }
  return true;
}

void CallNativeHelper(JNIEnv* env, const std::atomic<jmethodID>& method, jobject argument) {
  jmethodID id = method.load(std::memory_order_acquire);
  if (id == nullptr || env->ExceptionCheck()) return;
  ScopedLocalRef<jclass> helper(env, native_helper_class.NewLocalRef(env));
  if (helper.get() == nullptr) return;
  env->CallStaticVoidMethod(helper.get(), id, argument);
}

}  // namespace

jclass ClassSlot::Set(JNIEnv* env, jclass clazz) {
  jweak fresh = env->NewWeakGlobalRef(clazz);
  if (fresh == nullptr) return nullptr;
  jweak old;
  {
    MutexLock lock(&mu_);
    old = ref_;
    ref_ = fresh;
  }
  if (old != nullptr) env->DeleteWeakGlobalRef(old);
  return static_cast<jclass>(fresh);
}

jclass ClassSlot::NewLocalRef(JNIEnv* env) {
  MutexLock lock(&mu_);
  if (ref_ == nullptr) return nullptr;
  return static_cast<jclass>(env->NewLocalRef(ref_));
}

jboolean RegisterClassNatives(JNIEnv* env, jclass clazz, ClassSlot* slot,
                              const JNINativeMethod* methods, size_t count) {
  return StoreAndRegister(env, clazz, slot, methods, count) ? JNI_TRUE : JNI_FALSE;
}

jboolean BindNativeHelper(JNIEnv* env, jclass clazz, const JNINativeMethod* methods, size_t count) {
  if (!StoreAndRegister(env, clazz, &native_helper_class, methods, count)) return JNI_FALSE;
  jmethodID not_initialized =
      env->GetStaticMethodID(clazz, kOnNotInitializedName, kOnNotInitializedSignature);
  if (not_initialized == nullptr) return JNI_FALSE;
  on_not_initialized.store(not_initialized, std::memory_order_release);
  jmethodID registration_error =
      env->GetStaticMethodID(clazz, kOnRegistrationErrorName, kOnRegistrationErrorSignature);
  if (registration_error == nullptr) return JNI_FALSE;
  on_registration_error.store(registration_error, std::memory_order_release);
  return JNI_TRUE;
}

void NotifyRegistrationError(JNIEnv* env, jclass clazz) {
  CallNativeHelper(env, on_registration_error, clazz);
}

void NotifyNotInitialized(JNIEnv* env, jobject receiver) {
  CallNativeHelper(env, on_not_initialized, receiver);
}

bool ReportIfZeroHandle(JNIEnv* env, jobject receiver, jlong handle) {
  if (handle != 0) return false;
  NotifyNotInitialized(env, receiver);
  return true;
}

}  // namespace zud
