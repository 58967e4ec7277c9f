// Natives of the Java test class zudtests.JniProbe: they drive the conversion and exception
// helpers of jni/ directly from a real JVM, with inputs the product natives cannot produce
// (any status, any payload, a raised signal). Built into its own test-only library; nothing
// here is part of the shipped one.
#include <jni.h>
#include <signal.h>

#include <string>
#include <vector>

#include "jni/java_global_ref.h"
#include "jni/marshal.h"
#include "jni/message/message_marshal.h"
#include "jni/scoped_local_ref.h"
#include "jni/status_exception.h"
#include "lib/testing/probe_message.h"
#include "util/status.h"

namespace {

// canonical 0 stands for OK.
zud::Status MakeStatus(jint canonical, jint logged) {
  // With canonical 0 the logged code is dropped, so MakeStatus(0, 5) equals MakeStatus(0, 0).
  if (canonical == 0) return zud::Status();
  return zud::Status(canonical, logged);
}

// Sets the payload of `message` from a Java array; a null array leaves it absent.
void FillMessage(JNIEnv* env, jbyteArray payload, zud::ProbeMessage* message) {
  // A non-null array of length zero still sets the payload, so the field then serializes as the
  // two bytes 0x0A 0x00, while null serializes to no bytes at all.
  if (payload != nullptr) message->set_payload(zud::JavaByteArrayToString(env, payload));
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_zudtests_JniProbe_registerExceptionClass(JNIEnv* env, jclass,
                                                                     jclass exception_class) {
  zud::RegisterExceptionClass(env, exception_class);
}

JNIEXPORT jboolean JNICALL Java_zudtests_JniProbe_throwStatus(JNIEnv* env, jclass, jint canonical,
                                                              jint logged) {
  // The helper's result goes back unchanged, so a test can compare it with whether an exception
  // arrived.
  return zud::ThrowStatusAsJavaException(env, MakeStatus(canonical, logged));
}

// Raises an IllegalStateException first, then the status.
JNIEXPORT void JNICALL Java_zudtests_JniProbe_throwStatusOverPending(JNIEnv* env, jclass,
                                                                     jint canonical, jint logged) {
  zud::ScopedLocalRef<jclass> pending(env, env->FindClass("java/lang/IllegalStateException"));
  // ThrowNew only records the exception and control comes back here, so the next call runs with it
  // still pending.
  env->ThrowNew(pending.get(), "first");
  zud::ThrowStatusAsJavaException(env, MakeStatus(canonical, logged));
}

JNIEXPORT void JNICALL Java_zudtests_JniProbe_throwMessage(JNIEnv* env, jclass, jbyteArray message,
                                                           jint canonical, jint logged) {
  // The message travels as a byte array so that a test can supply sequences that are not
  // well-formed text, which a jstring parameter could not carry exactly.
  zud::ThrowJavaException(env, zud::JavaByteArrayToString(env, message), canonical, logged);
}

JNIEXPORT void JNICALL Java_zudtests_JniProbe_throwValueStatusOr(JNIEnv* env, jclass) {
  // Holds a value and no error, so the helper is driven with nothing to report.
  zud::StatusOr<int> value(7);
  zud::ThrowStatusOrException(env, value);
}

JNIEXPORT jstring JNICALL Java_zudtests_JniProbe_statusString(JNIEnv* env, jclass, jint canonical,
                                                              jint logged) {
  return zud::StatusToJavaString(env, MakeStatus(canonical, logged));
}

JNIEXPORT void JNICALL Java_zudtests_JniProbe_throwByCode(JNIEnv* env, jclass, jint code,
                                                          jstring message) {
  std::string text = zud::JavaStringToStdString(env, message);
  // c_str() points into text, so the named local has to stay alive until the call returns.
  zud::JavaThrowExceptionByCode(env, code, text.c_str());
}

JNIEXPORT jobjectArray JNICALL Java_zudtests_JniProbe_answer(JNIEnv* env, jclass,
                                                             jbyteArray payload, jint canonical,
                                                             jint logged) {
  std::string bytes = zud::JavaByteArrayToString(env, payload);
  return zud::BytesToJavaAnswer(env, bytes, MakeStatus(canonical, logged));
}

JNIEXPORT jstring JNICALL Java_zudtests_JniProbe_bytesToString(JNIEnv* env, jclass,
                                                               jbyteArray bytes) {
  // The bytes reach the string conversion unchecked, which lets a test feed it malformed encodings
  // as well as good ones.
  return zud::StdStringToJavaString(env, zud::JavaByteArrayToString(env, bytes));
}

JNIEXPORT jbyteArray JNICALL Java_zudtests_JniProbe_stringToBytes(JNIEnv* env, jclass,
                                                                  jstring string) {
  // The reverse direction of bytesToString; chaining the two gives a round trip.
  return zud::StdStringToJavaByteArray(env, zud::JavaStringToStdString(env, string));
}

// Each element's bytes through a native vector and back.
JNIEXPORT jobjectArray JNICALL Java_zudtests_JniProbe_copyArrays(JNIEnv* env, jclass,
                                                                 jobjectArray arrays) {
  // All elements are copied to native memory before the result is built, so the returned arrays
  // are new objects and never the caller's own.
  std::vector<std::string> copies;
  zud::JavaStringArrayToVector(env, arrays, &copies);
  // FindClass takes array classes in descriptor form: "[B" is byte[], which makes the result a
  // byte[][].
  zud::ScopedLocalRef<jclass> byte_array(env, env->FindClass("[B"));
  jobjectArray result =
      env->NewObjectArray(static_cast<jsize>(copies.size()), byte_array.get(), nullptr);
  // A failed allocation leaves an exception pending, and few JNI calls are allowed in that state,
  // so return at once.
  if (result == nullptr) return nullptr;
  for (size_t i = 0; i < copies.size(); ++i) {
    // The scoped reference drops the local at the end of each pass, so the number of live local
    // references does not grow with the length of the input. The element itself stays reachable
    // through result.
    zud::ScopedLocalRef<jbyteArray> element(env, zud::StdStringToJavaByteArray(env, copies[i]));
    // Gives up the whole copy when one element fails, so Java gets null and not an array with
    // holes.
    if (element.get() == nullptr) return nullptr;
    env->SetObjectArrayElement(result, static_cast<jsize>(i), element.get());
  }
  return result;
}

// A new array of `length` zero bytes, for lengths up to 64 KiB. Any other length must be one
// the VM cannot allocate (negative, past the Java array limit): it tests the failure path.
JNIEXPORT jbyteArray JNICALL Java_zudtests_JniProbe_newByteArray(JNIEnv* env, jclass,
                                                                 jlong length) {
  // 65536, itself still a valid length for the zero-filled path.
  constexpr jlong kBufferSize = 1 << 16;
  // No buffer stands behind the length on this path. A length such as 65537 would land here too
  // although a VM can allocate it, so callers must not pass one.
  if (length < 0 || length > kBufferSize) return zud::NewJavaByteArray(env, nullptr, length);
  // Exactly length bytes back the call below. For length 0 data() is still a non-null pointer, so
  // the empty array is tested apart from the null source above.
  std::string zeros(static_cast<size_t>(length), '\0');
  return zud::NewJavaByteArray(env, zeros.data(), length);
}

JNIEXPORT jobjectArray JNICALL Java_zudtests_JniProbe_messageAnswer(JNIEnv* env, jclass,
                                                                    jbyteArray payload,
                                                                    jint canonical, jint logged) {
  zud::ProbeMessage message;
  // A null payload leaves the message without its field, so the answer is then built from a
  // message that serializes to zero bytes.
  FillMessage(env, payload, &message);
  return zud::ProtosToJavaByteArrays(env, message, MakeStatus(canonical, logged));
}

JNIEXPORT jbyteArray JNICALL Java_zudtests_JniProbe_messageToBytes(JNIEnv* env, jclass,
                                                                   jbyteArray payload) {
  zud::ProbeMessage message;
  FillMessage(env, payload, &message);
  // For the payload {1, 2, 3} the message's own encoding is 0x0A 0x03 0x01 0x02 0x03.
  return zud::ProtoToJavaByteArray(env, message);
}

// The payload parsed from `serialized`: empty when absent, null when the bytes do not parse.
JNIEXPORT jbyteArray JNICALL Java_zudtests_JniProbe_parseMessage(JNIEnv* env, jclass,
                                                                 jbyteArray serialized) {
  zud::ProbeMessage message;
  // A stale value makes a missing clear visible: if the parse merged into the old contents, input
  // without a payload field would return this text and not an empty array.
  message.set_payload("left over from before the parse");
  // Null is kept for a failed parse. An absent payload and a present but empty one both come back
  // as an array of length zero.
  if (!zud::JavaBytesToProto(env, serialized, &message)) return nullptr;
  return zud::StdStringToJavaByteArray(env, message.payload());
}

// A JavaGlobalRef behind a handle.
JNIEXPORT jlong JNICALL Java_zudtests_JniProbe_refNew(JNIEnv*, jclass) {
  // Ownership passes to the Java caller as a plain number. Each handle needs one refRelease, and
  // no other call may use it afterwards.
  return reinterpret_cast<jlong>(new zud::JavaGlobalRef());
}

JNIEXPORT jboolean JNICALL Java_zudtests_JniProbe_refSet(JNIEnv* env, jclass, jlong ref,
                                                         jobject object, jboolean owns_memory,
                                                         jboolean weak_global) {
  // The handle is cast back without a check, here and in the other ref natives, so it must come
  // from refNew and not be released yet.
  return reinterpret_cast<zud::JavaGlobalRef*>(ref)->Set(env, object, owns_memory, weak_global);
}

JNIEXPORT void JNICALL Java_zudtests_JniProbe_refReset(JNIEnv* env, jclass, jlong ref,
                                                       jobject object, jboolean take_weak) {
  reinterpret_cast<zud::JavaGlobalRef*>(ref)->Reset(env, object, take_weak);
}

JNIEXPORT jobject JNICALL Java_zudtests_JniProbe_refGet(JNIEnv* env, jclass, jlong ref) {
  // Returned as a local reference, which the VM frees once the Java caller has the object.
  return reinterpret_cast<zud::JavaGlobalRef*>(ref)->NewLocalRef(env);
}

JNIEXPORT jboolean JNICALL Java_zudtests_JniProbe_refIsWeak(JNIEnv*, jclass, jlong ref) {
  return reinterpret_cast<zud::JavaGlobalRef*>(ref)->weak();
}

JNIEXPORT void JNICALL Java_zudtests_JniProbe_refRelease(JNIEnv* env, jclass, jlong ref) {
  auto* holder = reinterpret_cast<zud::JavaGlobalRef*>(ref);
  // Release comes before delete because freeing a JNI reference needs an env, which a destructor
  // cannot be passed.
  holder->Release(env);
  delete holder;
}

JNIEXPORT void JNICALL Java_zudtests_JniProbe_raiseSignal(JNIEnv*, jclass, jint signal) {
  // raise signals the calling thread, so a handler runs on the Java thread that made this call.
  // Control returns to Java only if the signal is ignored or its handler returns.
  raise(signal);
}

}  // extern "C"
