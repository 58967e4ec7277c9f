#include "jni/status_exception.h"

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "jni/marshal.h"
#include "jni/scoped_local_ref.h"

namespace zud {
namespace {

constexpr char kConstructorName[] = "<init>";
constexpr char kConstructorSignature[] = "(Ljava/lang/String;II)V";
constexpr char kFallbackClass[] = "java/lang/RuntimeException";
constexpr char kThrowableClass[] = "java/lang/Throwable";
constexpr char kRefusalClass[] = "java/lang/IllegalArgumentException";

// The registered exception class and its constructor.
Mutex target_mu(kLinkerInitialized);
jclass target_class ZUD_GUARDED_BY(target_mu) = nullptr;
jmethodID target_constructor ZUD_GUARDED_BY(target_mu) = nullptr;

struct CodeToClass {
  int code;
  const char* java_class;
};

// Searched in order; the record with code 0 ends the table and catches every other code.
constexpr CodeToClass kExceptionsByCode[] = {
    {kJavaOutOfMemoryError, "java/lang/OutOfMemoryError"},
    {kJavaIOException, "java/io/IOException"},
    {kJavaRuntimeException, "java/lang/RuntimeException"},
    {kJavaIndexOutOfBoundsException, "java/lang/IndexOutOfBoundsException"},
    {kJavaArithmeticException, "java/lang/ArithmeticException"},
    {kJavaIllegalArgumentException, "java/lang/IllegalArgumentException"},
    {kJavaNullPointerException, "java/lang/NullPointerException"},
    {kJavaDirectorPureVirtual, "java/lang/RuntimeException"},
    {kJavaUnknownError, "java/lang/UnknownError"},
    {0, "java/lang/UnknownError"},
};

// A local reference to the registered class and its constructor; null when none.
jclass TakeTarget(JNIEnv* env, jmethodID* constructor) {
  MutexLock lock(&target_mu);
  if (target_class == nullptr) return nullptr;
  *constructor = target_constructor;
  return static_cast<jclass>(env->NewLocalRef(target_class));
}

}  // namespace

void RegisterExceptionClass(JNIEnv* env, jclass exception_class) {
  if (exception_class == nullptr) return;
  // Only a Throwable can be thrown: any other class would end the VM at the next failure.
  ScopedLocalRef<jclass> throwable(env, env->FindClass(kThrowableClass));
  if (throwable.get() == nullptr) return;
  if (!env->IsAssignableFrom(exception_class, throwable.get())) {
    ScopedLocalRef<jclass> refusal(env, env->FindClass(kRefusalClass));
    if (refusal.get() != nullptr) {
      env->ThrowNew(refusal.get(), "the exception class is not a java.lang.Throwable");
    }
    return;
  }
  jmethodID constructor =
      env->GetMethodID(exception_class, kConstructorName, kConstructorSignature);
  if (constructor == nullptr) return;
  auto fresh = static_cast<jclass>(env->NewGlobalRef(exception_class));
  if (fresh == nullptr) return;
  jclass old;
  {
    MutexLock lock(&target_mu);
    old = target_class;
    target_class = fresh;
    target_constructor = constructor;
  }
  if (old != nullptr) env->DeleteGlobalRef(old);
}

bool ThrowJavaException(JNIEnv* env, std::string_view message, int canonical_code,
                        int logged_code) {
  // Checked before anything else: no JNI call may run under a pending exception.
  if (env->ExceptionCheck()) return true;
  jmethodID constructor = nullptr;
  ScopedLocalRef<jclass> target(env, TakeTarget(env, &constructor));
  ScopedLocalRef<jstring> text(env, StdStringToJavaString(env, message));
  if (text.get() == nullptr) return true;
  if (target.get() == nullptr) {
    ScopedLocalRef<jclass> fallback(env, env->FindClass(kFallbackClass));
    if (fallback.get() == nullptr) return true;
    // ThrowNew would take the text as modified UTF-8; the Java string keeps the exact bytes.
    jmethodID init = env->GetMethodID(fallback.get(), kConstructorName, "(Ljava/lang/String;)V");
    if (init == nullptr) return true;
    ScopedLocalRef<jthrowable> error(
        env, static_cast<jthrowable>(env->NewObject(fallback.get(), init, text.get())));
    if (error.get() == nullptr) return true;
    return env->Throw(error.get()) != 0;
  }
  ScopedLocalRef<jthrowable> error(
      env, static_cast<jthrowable>(env->NewObject(target.get(), constructor, text.get(),
                                                  static_cast<jint>(canonical_code),
                                                  static_cast<jint>(logged_code))));
  if (error.get() == nullptr || env->ExceptionCheck()) return true;
  return env->Throw(error.get()) != 0;
}

void ThrowStatusException(JNIEnv* env, const Status& status) {
  ThrowJavaException(env, status.error(), status.canonical_code(), status.logged_code());
}

bool ThrowStatusAsJavaException(JNIEnv* env, const Status& status) {
  if (status.ok()) return false;
  ThrowStatusException(env, status);
  return true;
}

jstring StatusToJavaString(JNIEnv* env, const Status& status) {
  if (status.ok()) return nullptr;
  return StdStringToJavaString(env, status.ToString());
}

void JavaThrowExceptionByCode(JNIEnv* env, int code, const char* message) {
  const CodeToClass* entry = kExceptionsByCode;
  while (entry->code != code && entry->code != 0) ++entry;
  env->ExceptionClear();
  ScopedLocalRef<jclass> java_class(env, env->FindClass(entry->java_class));
  if (java_class.get() != nullptr) env->ThrowNew(java_class.get(), message);
}

}  // namespace zud
