#include "jni/message/message_marshal.h"

#include <cstdint>

#include "jni/marshal.h"
#include "jni/status_exception.h"

namespace zud {

bool JavaBytesToProto(JNIEnv* env, jbyteArray array, MessageLite* message) {
  if (array == nullptr) return message->ParseFromArray(nullptr, 0);
  jsize length = env->GetArrayLength(array);
  void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
  if (elements == nullptr) return false;
  bool parsed = message->ParseFromArray(elements, length);
  env->ReleasePrimitiveArrayCritical(array, elements, JNI_ABORT);
  return parsed;
}

jbyteArray ProtoToJavaByteArray(JNIEnv* env, const MessageLite& message) {
  int size = message.ByteSize();
  if (size < 0) {
    JavaThrowExceptionByCode(env, kJavaOutOfMemoryError, "message too large for a byte array");
    return nullptr;
  }
  // A failed allocation leaves the VM's OutOfMemoryError pending.
  jbyteArray array = env->NewByteArray(size);
  if (array == nullptr) return nullptr;
  if (size == 0) return array;
  void* elements = env->GetPrimitiveArrayCritical(array, nullptr);
  if (elements == nullptr) {
    env->DeleteLocalRef(array);
    return nullptr;
  }
  bool written = message.SerializePartialToArray(elements, size);
  env->ReleasePrimitiveArrayCritical(array, elements, written ? 0 : JNI_ABORT);
  if (!written) {
    env->DeleteLocalRef(array);
    JavaThrowExceptionByCode(env, kJavaRuntimeException, "failed to serialize message");
    return nullptr;
  }
  return array;
}

jobjectArray ProtosToJavaByteArrays(JNIEnv* env, const MessageLite& response,
                                    const Status& status) {
  int size = response.ByteSize();
  return NewTwoElementAnswer(
      env, size,
      [&response](uint8_t* out, int32_t out_size) {
        return response.SerializePartialToArray(out, out_size);
      },
      status);
}

}  // namespace zud
