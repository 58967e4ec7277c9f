#include "jni/marshal.h"

#include <cstring>
#include <limits>

#include "jni/jni_detail_codes.h"
#include "jni/scoped_local_ref.h"
#include "jni/status_exception.h"
#include "util/utf8/utf8.h"

namespace zud {
namespace {

constexpr int32_t kAnswerPrefixSize = 4;

// Raises OutOfMemoryError unless the VM already raised something.
void ThrowOutOfMemory(JNIEnv* env, const char* what) {
  if (env->ExceptionCheck()) return;
  ScopedLocalRef<jclass> error(env, env->FindClass("java/lang/OutOfMemoryError"));
  if (error.get() != nullptr) env->ThrowNew(error.get(), what);
}

bool IsPlainAscii(std::string_view bytes) {
  for (char c : bytes) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b == 0 || b >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string JavaByteArrayToString(JNIEnv* env, jbyteArray array) {
  if (array == nullptr) return std::string();
  jsize length = env->GetArrayLength(array);
  std::string bytes;
  if (length <= 0) return bytes;
  bytes.resize(static_cast<size_t>(length));
  void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
  if (elements == nullptr) return std::string();
  std::memcpy(bytes.data(), elements, bytes.size());
  env->ReleasePrimitiveArrayCritical(array, elements, JNI_ABORT);
  return bytes;
}

std::string JavaStringToStdString(JNIEnv* env, jstring string) {
  if (string == nullptr) return std::string();
  const char* chars = env->GetStringUTFChars(string, nullptr);
  if (chars == nullptr) return std::string();
  std::string bytes(chars);
  env->ReleaseStringUTFChars(string, chars);
  return bytes;
}

StatusOr<std::string> JavaStringToPath(JNIEnv* env, jstring string) {
  if (string == nullptr) return std::string();
  const jsize length = env->GetStringLength(string);
  std::vector<jchar> units(static_cast<size_t>(length));
  if (length > 0) env->GetStringRegion(string, 0, length, units.data());
  std::string path;
  path.reserve(units.size());
  char bytes[kUtf8MaxBytes];
  for (size_t i = 0; i < units.size(); ++i) {
    char32 rune = units[i];
    if (rune == 0) return Status(kCodeFailure, kJniPathHoldsNul);
    if (rune >= 0xDC00 && rune <= 0xDFFF) return Status(kCodeFailure, kJniPathNotUnicode);
    if (rune >= 0xD800 && rune <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
        return Status(kCodeFailure, kJniPathNotUnicode);
      }
      rune = 0x10000 + ((rune - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    path.append(bytes, static_cast<size_t>(Utf8EncodeRune(bytes, rune)));
  }
  return path;
}

bool JavaStringToPathOrThrow(JNIEnv* env, jstring string, std::string* path) {
  StatusOr<std::string> converted = JavaStringToPath(env, string);
  if (!converted.ok()) {
    ThrowStatusAsJavaException(env, std::move(converted).status());
    return false;
  }
  *path = std::move(converted.value());
  return true;
}

void JavaStringArrayToVector(JNIEnv* env, jobjectArray arrays, std::vector<std::string>* out) {
  if (arrays == nullptr) return;
  jsize count = env->GetArrayLength(arrays);
  for (jsize i = 0; i < count; ++i) {
    ScopedLocalRef<jbyteArray> element(
        env, static_cast<jbyteArray>(env->GetObjectArrayElement(arrays, i)));
    if (env->ExceptionCheck()) return;
    out->push_back(JavaByteArrayToString(env, element.get()));
  }
}

jbyteArray NewJavaByteArray(JNIEnv* env, const void* data, int64_t length) {
  if (length < 0 || length > std::numeric_limits<jsize>::max()) {
    ThrowOutOfMemory(env, "failed to create byte array");
    return nullptr;
  }
  jsize size = static_cast<jsize>(length);
  jbyteArray array = env->NewByteArray(size);
  if (array == nullptr) {
    ThrowOutOfMemory(env, "failed to create byte array");
    return nullptr;
  }
  if (size > 0) env->SetByteArrayRegion(array, 0, size, static_cast<const jbyte*>(data));
  return array;
}

jbyteArray StdStringToJavaByteArray(JNIEnv* env, std::string_view bytes) {
  return NewJavaByteArray(env, bytes.data(), static_cast<int64_t>(bytes.size()));
}

jstring StdStringToJavaString(JNIEnv* env, std::string_view bytes) {
  if (IsPlainAscii(bytes)) {
    // NewStringUTF needs a terminated string; the view may not be one.
    std::string terminated(bytes);
    return env->NewStringUTF(terminated.c_str());
  }
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<jsize>::max())) {
    ThrowOutOfMemory(env, "string too long");
    return nullptr;
  }
  std::u16string units(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
  }
  return env->NewString(reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

jobjectArray BytesToJavaAnswer(JNIEnv* env, std::string_view payload, const Status& status) {
  if (payload.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    ThrowOutOfMemory(env, "failed to create byte array");
    return nullptr;
  }
  return NewTwoElementAnswer(
      env, static_cast<int32_t>(payload.size()),
      [payload](uint8_t* out, int32_t size) {
        if (size > 0) std::memcpy(out, payload.data(), static_cast<size_t>(size));
        return true;
      },
      status);
}

namespace marshal_internal {

jbyteArray BeginAnswerPayload(JNIEnv* env, int32_t payload_size, uint8_t** payload) {
  if (payload_size < 0 || payload_size > std::numeric_limits<jsize>::max() - kAnswerPrefixSize) {
    ThrowOutOfMemory(env, "failed to create byte array");
    return nullptr;
  }
  jbyteArray element = env->NewByteArray(payload_size + kAnswerPrefixSize);
  if (element == nullptr) {
    ThrowOutOfMemory(env, "failed to create byte array");
    return nullptr;
  }
  auto* base = static_cast<uint8_t*>(env->GetPrimitiveArrayCritical(element, nullptr));
  if (base == nullptr) {
    env->DeleteLocalRef(element);
    ThrowOutOfMemory(env, "failed to access byte array");
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(payload_size);
  base[0] = static_cast<uint8_t>(n >> 24);
  base[1] = static_cast<uint8_t>(n >> 16);
  base[2] = static_cast<uint8_t>(n >> 8);
  base[3] = static_cast<uint8_t>(n);
  *payload = base + kAnswerPrefixSize;
  return element;
}

void EndAnswerPayload(JNIEnv* env, jbyteArray element, uint8_t* payload, bool keep) {
  env->ReleasePrimitiveArrayCritical(element, payload - kAnswerPrefixSize, keep ? 0 : JNI_ABORT);
}

jobjectArray FinishAnswer(JNIEnv* env, jbyteArray element, const Status& status) {
  ScopedLocalRef<jbyteArray> first(env, element);
  ScopedLocalRef<jclass> byte_array_class(env, env->FindClass("[B"));
  if (byte_array_class.get() == nullptr) return nullptr;
  jobjectArray answer = env->NewObjectArray(2, byte_array_class.get(), nullptr);
  if (answer == nullptr) return nullptr;
  env->SetObjectArrayElement(answer, 0, first.get());
  if (status.IsError()) {
    ScopedLocalRef<jbyteArray> second(env, StdStringToJavaByteArray(env, status.error()));
    if (second.get() == nullptr) {
      env->DeleteLocalRef(answer);
      return nullptr;
    }
    env->SetObjectArrayElement(answer, 1, second.get());
  }
  return answer;
}

}  // namespace marshal_internal
}  // namespace zud
