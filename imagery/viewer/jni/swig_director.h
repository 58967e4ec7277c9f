// The base of the viewer's director classes: native subclasses of the platform interfaces that
// forward each virtual call to the Java object they are connected to, through a static method
// of the module class.
//
// A director is made by Java (new_Class), connected once (Class_director_connect) and destroyed
// by Java or by a native owner; destruction tells the Java object ("swigDirectorDisconnect").
// Upcalls may come from any native thread: a thread not attached to the VM is attached for the
// call and detached after it, and each upcall runs in its own local frame. The per-class
// caches (base class, base method ids) fill once, under a once-initialiser, on first connect.
#ifndef ZUD_IMAGERY_VIEWER_JNI_SWIG_DIRECTOR_H_
#define ZUD_IMAGERY_VIEWER_JNI_SWIG_DIRECTOR_H_

#include <jni.h>

#include "base/port/once.h"
#include "imagery/viewer/jni/swig_runtime.h"

namespace geo_imagery_viewer_lib_render {
namespace jni {

constexpr int kMaxDirectorMethods = 5;

struct DirectorMethod {
  const char* name;
  const char* descriptor;
};

// What one director class knows of its Java base class. The cache fields are filled once.
struct DirectorClass {
  const char* java_name;  // e.g. "com/vexora/geo/imagery/viewer/jni/NetworkService"
  const DirectorMethod* methods;  // the overridable methods, in flag order
  int method_count;
  zud::OnceWord once{zud::kOnceIdle};
  jclass base = nullptr;  // global reference; null when the class was not found
  jmethodID base_ids[kMaxDirectorMethods] = {};  // null from the first lookup that failed
};

// The JNI environment of an upcall (or of a director's destruction): the current thread's,
// attached for the scope when it was not, with a local frame of 16 references pushed. env()
// is null when the thread could not be attached.
class UpcallEnvironment {
 public:
  explicit UpcallEnvironment(JavaVM* jvm);
  UpcallEnvironment(const UpcallEnvironment&) = delete;
  UpcallEnvironment& operator=(const UpcallEnvironment&) = delete;
  ~UpcallEnvironment();
  JNIEnv* env() const { return env_; }

 private:
  JavaVM* jvm_;
  JNIEnv* env_ = nullptr;
  bool detach_ = false;
  bool pushed_ = false;
};

// A static Java method of a module class, as module initialisation found it (null when not).
struct UpcallTarget {
  jclass module_class;
  jmethodID method;
};

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render

namespace Swig {

class Director {
 public:
  // The VM of `env`; no reference, weak, every override flag false.
  Director(JNIEnv* env, geo_imagery_viewer_lib_render::jni::DirectorClass* director_class);
  Director(const Director&) = delete;
  Director& operator=(const Director&) = delete;
  // Tells the Java object (swigDirectorDisconnect, when it is alive and no exception is
  // pending), then deletes the reference.
  virtual ~Director();

  // Connects to `self` (once; a later call changes nothing) and sets the override flags.
  void Connect(JNIEnv* env, jobject self, bool mem_own, bool weak_global);
  // true: Java takes over the native object's lifetime (the reference becomes weak); false:
  // Java releases it (the reference becomes global).
  void ChangeOwnership(JNIEnv* env, jobject self, bool take_or_release);

  bool weak() const { return weak_; }
  bool overrides(int method) const { return overrides_[method]; }

  // The upcall of overridable method `method`. With a Java exception already pending (an
  // earlier upcall of the same native call raised one), it returns `failed` at once and makes
  // no JNI call: the first exception stays pending for the Java caller and no Java code runs
  // after it. Otherwise: when the method is not overridden, raises `pure_text` (code 8) if the
  // native operation is pure, else does nothing; when the Java object is gone or the target was
  // not found, raises "null upcall object" (code 7). Otherwise runs `call(env, self)`, which
  // calls the target and returns its result. Every failure, and a Java exception the call
  // leaves pending, returns `failed`.
  template <typename R, typename Call>
  R Upcall(int method, const char* pure_text,
           const geo_imagery_viewer_lib_render::jni::UpcallTarget& target, R failed,
           Call&& call) {
    geo_imagery_viewer_lib_render::jni::UpcallEnvironment scope(jvm_);
    JNIEnv* env = scope.env();
    if (env == nullptr || env->ExceptionCheck()) return failed;
    if (!overrides_[method]) {
      if (pure_text != nullptr) RaisePureVirtual(env, pure_text);
      return failed;
    }
    jobject self = LocalSelf(env);
    if (self == nullptr || target.method == nullptr) {
      RaiseNullUpcallObject(env, self);
      return failed;
    }
    R result = call(env, self);
    if (env->ExceptionCheck()) return failed;  // stays pending for the Java caller
    env->DeleteLocalRef(self);
    return result;
  }

 private:
  // A new local reference to the Java object; null when there is none or it was collected.
  jobject LocalSelf(JNIEnv* env) const;
  static void RaisePureVirtual(JNIEnv* env, const char* text);
  static void RaiseNullUpcallObject(JNIEnv* env, jobject self);

  JavaVM* jvm_ = nullptr;
  jobject ref_ = nullptr;  // weak global when weak_, else global; null until connected
  bool weak_ = true;
  geo_imagery_viewer_lib_render::jni::DirectorClass* class_;
  bool overrides_[geo_imagery_viewer_lib_render::jni::kMaxDirectorMethods] = {};
};

}  // namespace Swig

namespace geo_imagery_viewer_lib_render {
namespace jni {

// The director part of an interface object, or null when it is not a director.
template <typename T>
Swig::Director* DirectorAt(T* object) {
  return dynamic_cast<Swig::Director*>(object);
}

// Class_director_connect and Class_change_ownership: nothing for a null director.
void DirectorConnect(JNIEnv* env, Swig::Director* director, jobject self, bool mem_own,
                     bool weak_global);
void DirectorChangeOwnership(JNIEnv* env, Swig::Director* director, jobject self,
                             bool take_or_release);

}  // namespace jni
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_JNI_SWIG_DIRECTOR_H_
