// Failed statuses at the JNI boundary: raised as the Java exception class that NativeHelper
// registers, or returned as text by natives whose Java result is a String; and the fixed table
// from small error codes to standard Java exception classes.
//
// Raising never replaces an exception that is already pending: the first failure reported on
// a thread is the one Java sees. The registered class may be replaced from any thread; each
// raise uses a local reference taken under a lock, so a replacement never frees a class that
// is in use.
#ifndef ZUD_JNI_STATUS_EXCEPTION_H_
#define ZUD_JNI_STATUS_EXCEPTION_H_

#include <jni.h>

#include <string_view>

#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// Makes `exception_class` the class that failed statuses raise; it must have a constructor
// (String message, int canonical code, int logged code). A later call replaces the class and
// releases the previous one. A class that is not a java/lang/Throwable changes nothing and
// leaves an IllegalArgumentException pending; a class without that constructor changes
// nothing and leaves the VM's NoSuchMethodError pending.
void RegisterExceptionClass(JNIEnv* env, jclass exception_class);

// Raises an object of the registered class built from (message, canonical, logged), unless an
// exception is pending. With no class registered, raises java/lang/RuntimeException with the
// message. Returns true when nothing was thrown by this call or the throw failed.
bool ThrowJavaException(JNIEnv* env, std::string_view message, int canonical_code, int logged_code);

// ThrowJavaException with the status's error text, canonical code and logged code.
void ThrowStatusException(JNIEnv* env, const Status& status);

// What natives use: false for OK (nothing raised); otherwise raises `status` and returns true,
// and the native returns its default value at once.
bool ThrowStatusAsJavaException(JNIEnv* env, const Status& status);

// Raises the error of a StatusOr; a value-holding one raises its fixed success text with codes
// 0 and 9999.
template <typename T>
void ThrowStatusOrException(JNIEnv* env, const StatusOr<T>& status_or) {
  ThrowJavaException(env, status_or.error(), status_or.canonical_code(), status_or.logged_code());
}

// The result of a String native: null for OK, else the Java string of status.ToString().
jstring StatusToJavaString(JNIEnv* env, const Status& status);

// Error codes of the generated-API and decompression natives.
constexpr int kJavaOutOfMemoryError = 1;
constexpr int kJavaIOException = 2;
constexpr int kJavaRuntimeException = 3;
constexpr int kJavaIndexOutOfBoundsException = 4;
constexpr int kJavaArithmeticException = 5;
constexpr int kJavaIllegalArgumentException = 6;
constexpr int kJavaNullPointerException = 7;
constexpr int kJavaDirectorPureVirtual = 8;
constexpr int kJavaUnknownError = 9;

// Clears any pending exception and throws a new instance of the class of `code` (1..9; any
// other code gives java/lang/UnknownError) with `message`. When the class cannot be found,
// the VM's NoClassDefFoundError is pending instead.
void JavaThrowExceptionByCode(JNIEnv* env, int code, const char* message);

}  // namespace zud

#endif  // ZUD_JNI_STATUS_EXCEPTION_H_
