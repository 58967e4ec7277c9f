// Conversions between Java values and native byte strings at the JNI boundary, and the
// two-element answer of the search natives.
//
// Native text is a byte string, UTF-8 by convention. Java byte arrays are copied or written
// under critical access with no other JNI call in between. Every function runs on the calling
// Java thread with its JNIEnv; none keeps state. Null Java arguments read as empty.
#ifndef ZUD_JNI_MARSHAL_H_
#define ZUD_JNI_MARSHAL_H_

#include <jni.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// The bytes of a Java byte array; empty for null or when the elements cannot be obtained.
std::string JavaByteArrayToString(JNIEnv* env, jbyteArray array);

// The modified-UTF-8 characters of a Java string; empty for null or when the VM cannot give
// them. Not for strings that name files: see JavaStringToPath.
std::string JavaStringToStdString(JNIEnv* env, jstring string);

// A Java string that names a file or directory (a store root, a downloaded file, a model) as
// the file system takes it: standard UTF-8 of its characters, so that a character outside
// the BMP is one four-byte sequence, as Java's own file calls write it. Empty for null.
// A string that is no Unicode text (an unpaired surrogate) is kJniPathNotUnicode; one that
// holds U+0000 is kJniPathHoldsNul (jni_detail_codes.h).
StatusOr<std::string> JavaStringToPath(JNIEnv* env, jstring string);
// The same for natives that raise their failures: true with `*path` set, or false with the
// refusal raised (ThrowStatusAsJavaException) and `*path` untouched.
bool JavaStringToPathOrThrow(JNIEnv* env, jstring string, std::string* path);

// Appends the bytes of each element of a byte[][] to `out`, in index order; a null element
// appends an empty string, a null array nothing.
void JavaStringArrayToVector(JNIEnv* env, jobjectArray arrays, std::vector<std::string>* out);

// A new Java byte array holding `length` bytes from `data`. Null, with Java's
// OutOfMemoryError pending, when the array cannot be made (also for a negative length or one
// past the Java array limit).
jbyteArray NewJavaByteArray(JNIEnv* env, const void* data, int64_t length);
jbyteArray StdStringToJavaByteArray(JNIEnv* env, std::string_view bytes);

// A new Java string from native bytes: when every byte is in 1..127 the bytes are taken as
// modified UTF-8 (NewStringUTF); otherwise each byte becomes one UTF-16 unit of the same value
// (Latin-1), so Java can recover the exact bytes. Null with an exception pending on failure.
jstring StdStringToJavaString(JNIEnv* env, std::string_view bytes);

// The two-element answer (a byte[][] of length 2):
//   [0]  4 + N bytes:  N as uint32 big-endian | N payload bytes
//   [1]  null when `status` is OK, else the bytes of the status's error text
// `write` fills the N payload bytes in place inside the new Java array (under critical
// access: it must not call JNI or block) and returns false on failure, which makes the answer
// null. Null, with an exception pending, when an array cannot be made or N is negative.
template <typename Writer>
jobjectArray NewTwoElementAnswer(JNIEnv* env, int32_t payload_size, Writer&& write,
                                 const Status& status);
// The answer for a payload that is already serialized.
jobjectArray BytesToJavaAnswer(JNIEnv* env, std::string_view payload, const Status& status);

namespace marshal_internal {
// Allocates element 0 with its prefix written and returns it; `*payload` then points into
// the array's critical region, which EndAnswerPayload releases.
jbyteArray BeginAnswerPayload(JNIEnv* env, int32_t payload_size, uint8_t** payload);
void EndAnswerPayload(JNIEnv* env, jbyteArray element, uint8_t* payload, bool keep);
jobjectArray FinishAnswer(JNIEnv* env, jbyteArray element, const Status& status);
}  // namespace marshal_internal

template <typename Writer>
jobjectArray NewTwoElementAnswer(JNIEnv* env, int32_t payload_size, Writer&& write,
                                 const Status& status) {
  uint8_t* payload = nullptr;
  jbyteArray element = marshal_internal::BeginAnswerPayload(env, payload_size, &payload);
  if (element == nullptr) return nullptr;
  bool written = write(payload, payload_size);
  marshal_internal::EndAnswerPayload(env, element, payload, written);
  if (!written) {
    env->DeleteLocalRef(element);
    return nullptr;
  }
  return marshal_internal::FinishAnswer(env, element, status);
}

}  // namespace zud

#endif  // ZUD_JNI_MARSHAL_H_
