// JavaGlobalRef: the holder of a Java peer object kept across native calls, as a strong global
// reference (the native side keeps the Java object alive) or a weak one (it does not).
//
// An empty holder has no reference. The holder does not know an environment of its own: the
// thread that changes it passes its JNIEnv, and Release must be called before destruction.
// Not thread-safe: one thread at a time.
#ifndef ZUD_JNI_JAVA_GLOBAL_REF_H_
#define ZUD_JNI_JAVA_GLOBAL_REF_H_

#include <jni.h>

namespace zud {

class JavaGlobalRef {
 public:
  JavaGlobalRef() = default;
  JavaGlobalRef(const JavaGlobalRef&) = delete;
  JavaGlobalRef& operator=(const JavaGlobalRef&) = delete;

  // Takes a reference to `object`: strong when `owns_memory` and not `weak_global`, weak
  // otherwise. False, changing nothing, when the holder already has a reference. A null
  // object leaves the holder empty (with the weak flag set as above) and returns true.
  bool Set(JNIEnv* env, jobject object, bool owns_memory, bool weak_global);

  // Switches between strong and weak: with `take_weak` a strong holder drops its reference
  // and takes a weak one to `object`; without it a weak holder drops its reference and takes
  // a strong one. Otherwise nothing changes.
  void Reset(JNIEnv* env, jobject object, bool take_weak);

  // Deletes the reference; the holder is empty afterwards.
  void Release(JNIEnv* env);

  // A new local reference to the object, or null when empty or when a weak reference's object
  // has been collected. The caller deletes it.
  jobject NewLocalRef(JNIEnv* env) const;

  bool weak() const { return weak_; }
  bool empty() const { return ref_ == nullptr; }

 private:
  void Delete(JNIEnv* env);

  jobject ref_ = nullptr;
  bool weak_ = false;
};

}  // namespace zud

#endif  // ZUD_JNI_JAVA_GLOBAL_REF_H_
