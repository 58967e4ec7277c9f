// Binding of Java classes to their native tables, the callbacks into NativeHelper, and the
// handle convention of natives that own a C++ object.
//
// Each bound class keeps one process-wide ClassSlot with a weak global reference to itself.
// The class's exported nativeInitClass calls RegisterClassNatives with its slot and its one
// fixed JNINativeMethod table. NativeHelper is bound first (BindNativeHelper); until it is,
// the Notify functions do nothing and failures are reported by return values alone.
//
// Thread-safety: slots and the NativeHelper method ids may be read from any thread; a slot is
// written by the thread that initialises its Java class.
#ifndef ZUD_JNI_REGISTRATION_H_
#define ZUD_JNI_REGISTRATION_H_

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"

// One entry of a native table: ZUD_JNI_METHOD("nativeGetVersion", "()Ljava/lang/String;", F).
#define ZUD_JNI_METHOD(name, signature, function)                                             \
  JNINativeMethod {                                                                           \
    const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(&function) \
  }

namespace zud {

// A process-wide weak global reference to one Java class. Setting it again deletes the
// reference it replaces.
class ClassSlot {
 public:
  constexpr ClassSlot() : mu_(kLinkerInitialized) {}
  ClassSlot(const ClassSlot&) = delete;
  ClassSlot& operator=(const ClassSlot&) = delete;

  // Stores a new weak global reference to `clazz` and returns it (null when the VM could not
  // make one). The slot keeps ownership.
  jclass Set(JNIEnv* env, jclass clazz);
  // A new local reference to the class, or null when the slot is empty or the class is gone.
  // The caller deletes it.
  jclass NewLocalRef(JNIEnv* env);

 private:
  Mutex mu_;
  jweak ref_ ZUD_GUARDED_BY(mu_) = nullptr;
};

// nativeInitClass of every bound class except NativeHelper: stores `clazz` in `slot` and
// registers `methods`. When the VM refuses the table (a name or signature the Java class does
// not declare), the VM's pending NoSuchMethodError is cleared, onRegistrationError of
// NativeHelper is called with the class and the result is JNI_FALSE.
jboolean RegisterClassNatives(JNIEnv* env, jclass clazz, ClassSlot* slot,
                              const JNINativeMethod* methods, size_t count);
template <size_t N>
jboolean RegisterClassNatives(JNIEnv* env, jclass clazz, ClassSlot* slot,
                              const JNINativeMethod (&methods)[N]) {
  return RegisterClassNatives(env, clazz, slot, methods, N);
}

// nativeInitClass of NativeHelper: as RegisterClassNatives, then looks up the static methods
// onNotInitialized "(Ljava/lang/Object;)V" and onRegistrationError "(Ljava/lang/Class;)V".
// JNI_TRUE only when the table registered and both were found; a failed lookup leaves the
// VM's NoSuchMethodError pending.
jboolean BindNativeHelper(JNIEnv* env, jclass clazz, const JNINativeMethod* methods, size_t count);

// Calls NativeHelper.onRegistrationError(clazz). Does nothing when NativeHelper is not bound
// or a Java exception is pending.
void NotifyRegistrationError(JNIEnv* env, jclass clazz);
// Calls NativeHelper.onNotInitialized(receiver): the Java object of an instance native, the
// class of a static one. Does nothing when NativeHelper is not bound or an exception is pending.
void NotifyNotInitialized(JNIEnv* env, jobject receiver);

// A handle is the address of a heap object owned by its Java object; 0 means none.
template <typename T>
jlong ToHandle(T* object) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(object));
}
template <typename T>
T* FromHandle(jlong handle) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(handle));
}

// The zero-handle check: true when `handle` is 0, after reporting it through
// NotifyNotInitialized; the native then returns its type's default at once.
bool ReportIfZeroHandle(JNIEnv* env, jobject receiver, jlong handle);

}  // namespace zud

#endif  // ZUD_JNI_REGISTRATION_H_
