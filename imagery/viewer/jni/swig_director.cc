/*
 * Ties a native director to its Java object and decides whether and how a native call may enter
 * Java. Connect stores a weak or global reference, fills the class cache on first use and compares
 * method ids to set the override flags that Upcall later reads. UpcallEnvironment supplies a
 * usable JNIEnv on whatever thread the call or the destruction happens. ChangeOwnership swaps the
 * kind of reference, and the destructor notifies Java before dropping it.
 */
#include "imagery/viewer/jni/swig_director.h"

#include "jni/status_exception.h"

namespace geo_imagery_viewer_lib_render {
namespace jni {
namespace {

constexpr jint kLocalFrameSize = 16;

// Carries two values through the single void pointer that the once-initialiser passes on.
struct FillRequest {
  JNIEnv* env;
  DirectorClass* director_class;
};

// The once-initialiser of a director class: its Java base class and the base method ids, in
// flag order, up to the first that is missing (whose exception stays pending).
void FillDirectorClass(void* arg) {
  const FillRequest& request = *static_cast<FillRequest*>(arg);
  JNIEnv* env = request.env;
  DirectorClass* c = request.director_class;
  jclass found = env->FindClass(c->java_name);
  if (found == nullptr) return;
  // The local reference ends with the native call, so the cache needs a global one. It also keeps
  // the class loaded, which keeps the cached method ids valid.
  c->base = static_cast<jclass>(env->NewGlobalRef(found));
  env->DeleteLocalRef(found);
  if (c->base == nullptr) return;
  for (int i = 0; i < c->method_count; ++i) {
    jmethodID id = env->GetMethodID(c->base, c->methods[i].name, c->methods[i].descriptor);
    if (id == nullptr) return;
    c->base_ids[i] = id;
  }
}

}  // namespace

UpcallEnvironment::UpcallEnvironment(JavaVM* jvm) : jvm_(jvm) {
  if (jvm == nullptr) return;
  void* current = nullptr;
  // Must be asked before attaching, because AttachCurrentThread also succeeds on an attached
  // thread. Otherwise the destructor would detach a thread that belongs to Java.
  bool was_detached = jvm->GetEnv(&current, JNI_VERSION_1_2) == JNI_EDETACHED;
  void* attached = nullptr;
  if (jvm->AttachCurrentThread(&attached, nullptr) != JNI_OK) return;
  env_ = static_cast<JNIEnv*>(attached);
  detach_ = was_detached;
  // If the push fails there is no frame to pop, and the pending exception makes Upcall return its
  // failure value.
  pushed_ = env_->PushLocalFrame(kLocalFrameSize) == 0;
}

UpcallEnvironment::~UpcallEnvironment() {
  if (env_ == nullptr) return;
  // The frame is popped first, since the environment is no longer usable after the detach.
  if (pushed_) env_->PopLocalFrame(nullptr);
  if (detach_) jvm_->DetachCurrentThread();
}

void DirectorConnect(JNIEnv* env, Swig::Director* director, jobject self, bool mem_own,
                     bool weak_global) {
  if (director != nullptr) director->Connect(env, self, mem_own, weak_global);
}

void DirectorChangeOwnership(JNIEnv* env, Swig::Director* director, jobject self,
                             bool take_or_release) {
  if (director != nullptr) director->ChangeOwnership(env, self, take_or_release);
}

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render

namespace Swig {

namespace j = geo_imagery_viewer_lib_render::jni;

Director::Director(JNIEnv* env, j::DirectorClass* director_class) : class_(director_class) {
  if (env->GetJavaVM(&jvm_) != JNI_OK) jvm_ = nullptr;
}

Director::~Director() {
  j::UpcallEnvironment scope(jvm_);
  JNIEnv* env = scope.env();
  if (env == nullptr) return;
  // No Java method may run while an exception is pending; the Java object then hears nothing.
  jobject self = env->ExceptionCheck() ? nullptr : LocalSelf(env);
  if (self != nullptr) {
    jclass self_class = env->GetObjectClass(self);
    jmethodID disconnect = env->GetMethodID(self_class, "swigDirectorDisconnect", "()V");
    if (disconnect != nullptr) {
      env->CallVoidMethod(self, disconnect);
    } else {
      // A Java class without this method is tolerated; its lookup error must not leak into the
      // caller.
      env->ExceptionClear();
    }
    env->DeleteLocalRef(self_class);
    env->DeleteLocalRef(self);
  }
  if (ref_ != nullptr) {
    if (weak_) {
      env->DeleteWeakGlobalRef(ref_);
    } else {
      env->DeleteGlobalRef(ref_);
    }
  }
  ref_ = nullptr;
  weak_ = true;
}

jobject Director::LocalSelf(JNIEnv* env) const {
  // A new local reference keeps the object from being collected during the call, and is null if a
  // weak target is already gone.
  return ref_ == nullptr ? nullptr : env->NewLocalRef(ref_);
}

void Director::RaisePureVirtual(JNIEnv* env, const char* text) {
  zud::JavaThrowExceptionByCode(env, zud::kJavaDirectorPureVirtual, text);
}

void Director::RaiseNullUpcallObject(JNIEnv* env, jobject self) {
  j::ThrowNullPointer(env, j::kNullUpcallObject);
  if (self != nullptr) env->DeleteLocalRef(self);
}

void Director::Connect(JNIEnv* env, jobject self, bool mem_own, bool weak_global) {
  if (ref_ != nullptr || self == nullptr) return;
  // Only mem_own true with weak_global false gives a global reference, which keeps the Java object
  // alive.
  weak_ = weak_global || !mem_own;
  ref_ = weak_ ? env->NewWeakGlobalRef(self) : env->NewGlobalRef(self);

  // The acquire load makes the cached class and ids visible to a thread that skips the
  // initialiser.
  if (class_->once.load(std::memory_order_acquire) != zud::kOnceDone) {
    j::FillRequest request{env, class_};
    zud::CallOnceImpl(&class_->once, nullptr, &j::FillDirectorClass, &request);
  }
  // The reference is kept, but all flags stay false.
  if (class_->base == nullptr || env->ExceptionCheck()) return;

  jclass self_class = env->GetObjectClass(self);
  bool subclass = !env->IsSameObject(self_class, class_->base);
  for (int i = 0; i < class_->method_count; ++i) {
    jmethodID base_id = class_->base_ids[i];
    if (base_id == nullptr) break;
    overrides_[i] = false;
    if (subclass) {
      const j::DirectorMethod& m = class_->methods[i];
      jmethodID own = env->GetMethodID(self_class, m.name, m.descriptor);
      // An inherited method has the base's id, an override has its own. A TextService subclass
      // that defines only setTextFont gets the flags false, true.
      overrides_[i] = own != base_id;
      env->ExceptionClear();
    }
  }
  env->DeleteLocalRef(self_class);
}

void Director::ChangeOwnership(JNIEnv* env, jobject self, bool take_or_release) {
  if (take_or_release) {
    // Already weak means nothing to change, so repeated calls are harmless. Nothing checks that
    // self is the connected object; the caller must pass the same one.
    if (weak_) return;
    if (ref_ != nullptr) env->DeleteGlobalRef(ref_);
    ref_ = env->NewWeakGlobalRef(self);
    weak_ = true;
  } else {
    if (!weak_) return;
    if (ref_ != nullptr) env->DeleteWeakGlobalRef(ref_);
    ref_ = env->NewGlobalRef(self);
    weak_ = false;
  }
}

}  // namespace Swig
