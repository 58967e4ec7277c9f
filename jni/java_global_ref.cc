#include "jni/java_global_ref.h"

namespace zud {

bool JavaGlobalRef::Set(JNIEnv* env, jobject object, bool owns_memory, bool weak_global) {
  if (ref_ != nullptr) return false;
  weak_ = weak_global || !owns_memory;
  if (object == nullptr) return true;
  ref_ = weak_ ? env->NewWeakGlobalRef(object) : env->NewGlobalRef(object);
  return true;
}

void JavaGlobalRef::Reset(JNIEnv* env, jobject object, bool take_weak) {
  if (take_weak == weak_) return;
  Delete(env);
  weak_ = take_weak;
  if (object == nullptr) return;
  ref_ = weak_ ? env->NewWeakGlobalRef(object) : env->NewGlobalRef(object);
}

void JavaGlobalRef::Release(JNIEnv* env) { Delete(env); }

jobject JavaGlobalRef::NewLocalRef(JNIEnv* env) const {
  if (ref_ == nullptr) return nullptr;
  return env->NewLocalRef(ref_);
}

void JavaGlobalRef::Delete(JNIEnv* env) {
  if (ref_ == nullptr) return;
  if (weak_) {
    env->DeleteWeakGlobalRef(ref_);
  } else {
    env->DeleteGlobalRef(ref_);
  }
  ref_ = nullptr;
}

}  // namespace zud
