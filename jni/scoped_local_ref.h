// ScopedLocalRef: owns one JNI local reference and deletes it when it goes out of scope, so
// that natives that loop or call back into Java never pile up local references.
//
// Bound to the JNIEnv of the thread that made the reference; not shared between threads.
#ifndef ZUD_JNI_SCOPED_LOCAL_REF_H_
#define ZUD_JNI_SCOPED_LOCAL_REF_H_

#include <jni.h>

namespace zud {

template <typename T>
class ScopedLocalRef {
 public:
  ScopedLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  ScopedLocalRef(const ScopedLocalRef&) = delete;
  ScopedLocalRef& operator=(const ScopedLocalRef&) = delete;
  ~ScopedLocalRef() {
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
  }

  T get() const { return ref_; }
  // Gives up ownership, for a reference that is returned to Java.
  T release() {
    T ref = ref_;
    ref_ = nullptr;
    return ref;
  }

 private:
  JNIEnv* env_;
  T ref_;
};

}  // namespace zud

#endif  // ZUD_JNI_SCOPED_LOCAL_REF_H_
