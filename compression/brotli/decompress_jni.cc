// Natives of com.vexora.wrappers.brotli.DecompressJNI, found by the Java VM through their
// exported names: decode a Brotli buffer held in Java byte arrays, or compute its decoded size.
// Each call works only on its own arrays and native copies of them; calls on different threads
// are independent.
#include <jni.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "compression/brotli/decode.h"

namespace zud {
namespace {

// Error codes of the brotli entry points and the Java exceptions they raise; the record with
// code 0 ends the table and catches every other code.
constexpr int kOutOfRangeCode = 4;
constexpr int kNullPointerCode = 7;
struct ExceptionRecord {
  int code;
  const char* class_name;
};
constexpr ExceptionRecord kExceptionTable[] = {
    {1, "java/lang/OutOfMemoryError"},
    {2, "java/io/IOException"},
    {3, "java/lang/RuntimeException"},
    {4, "java/lang/IndexOutOfBoundsException"},
    {5, "java/lang/ArithmeticException"},
    {6, "java/lang/IllegalArgumentException"},
    {7, "java/lang/NullPointerException"},
    {8, "java/lang/RuntimeException"},
    {9, "java/lang/UnknownError"},
    {0, "java/lang/UnknownError"},
};

// Raises the exception of `code` with `message`, replacing any pending one. When the class
// cannot be found, the lookup's own failure stays pending.
void JavaThrowExceptionByCode(JNIEnv* env, int code, const char* message) {
  const ExceptionRecord* record = kExceptionTable;
  while (record->code != code && record->code != 0) ++record;
  env->ExceptionClear();
  jclass cls = env->FindClass(record->class_name);
  if (cls == nullptr) return;
  env->ThrowNew(cls, message);
  env->DeleteLocalRef(cls);
}

// A Java byte array's elements and a native copy of them. The elements are released without
// copy-back on destruction unless GiveBack ran.
class ByteArrayCopy {
 public:
  ByteArrayCopy(JNIEnv* env) : env_(env) {}
  ~ByteArrayCopy() {
    if (elements_ != nullptr) env_->ReleaseByteArrayElements(array_, elements_, JNI_ABORT);
  }
  ByteArrayCopy(const ByteArrayCopy&) = delete;
  ByteArrayCopy& operator=(const ByteArrayCopy&) = delete;

  // False when the array is null (a NullPointerException is raised) or its elements cannot
  // be obtained (the VM's exception, if any, is pending).
  bool Take(jbyteArray array) {
    if (array == nullptr) {
      JavaThrowExceptionByCode(env_, kNullPointerCode, "null array");
      return false;
    }
    array_ = array;
    length_ = env_->GetArrayLength(array);
    elements_ = env_->GetByteArrayElements(array, nullptr);
    if (elements_ == nullptr) return false;
    copy_ = std::make_unique<uint8_t[]>(length_ > 0 ? length_ : 1);
    std::memcpy(copy_.get(), elements_, length_);
    return true;
  }

  // Copies the native copy into the elements and releases them with copy-back.
  void GiveBack() {
    std::memcpy(elements_, copy_.get(), length_);
    env_->ReleaseByteArrayElements(array_, elements_, 0);
    elements_ = nullptr;
  }

  uint8_t* data() { return copy_.get(); }
  jsize length() const { return length_; }

 private:
  JNIEnv* env_;
  jbyteArray array_ = nullptr;
  jbyte* elements_ = nullptr;
  jsize length_ = 0;
  std::unique_ptr<uint8_t[]> copy_;
};

// Element 0 of a Java long[] that carries a size in and out.
class SizeCell {
 public:
  SizeCell(JNIEnv* env) : env_(env) {}
  ~SizeCell() {
    if (elements_ != nullptr) env_->ReleaseLongArrayElements(array_, elements_, JNI_ABORT);
  }
  SizeCell(const SizeCell&) = delete;
  SizeCell& operator=(const SizeCell&) = delete;

  bool Take(jlongArray array) {
    if (array == nullptr) {
      JavaThrowExceptionByCode(env_, kNullPointerCode, "array null");
      return false;
    }
    if (env_->GetArrayLength(array) < 1) {
      JavaThrowExceptionByCode(env_, kOutOfRangeCode, "Array must contain at least 1 element");
      return false;
    }
    array_ = array;
    elements_ = env_->GetLongArrayElements(array, nullptr);
    return elements_ != nullptr;
  }

  jlong& value() { return elements_[0]; }

  // Releases the elements with copy-back, so that the new size reaches Java.
  void GiveBack() {
    env_->ReleaseLongArrayElements(array_, elements_, 0);
    elements_ = nullptr;
  }

 private:
  JNIEnv* env_;
  jlongArray array_ = nullptr;
  jlong* elements_ = nullptr;
};

// The decoder trusts both sizes, so each must lie within its array.
bool CheckSize(JNIEnv* env, jlong size, jsize array_length, const char* message) {
  if (size >= 0 && size <= array_length) return true;
  JavaThrowExceptionByCode(env, kOutOfRangeCode, message);
  return false;
}

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jboolean JNICALL Java_com_vexora_wrappers_brotli_DecompressJNI_DecompressBuffer(
    JNIEnv* env, jclass, jlong encoded_size, jbyteArray encoded, jlongArray size_cell,
    jbyteArray output) {
  using namespace zud;
  ByteArrayCopy in(env);
  if (!in.Take(encoded)) return JNI_FALSE;
  SizeCell size(env);
  if (!size.Take(size_cell)) return JNI_FALSE;
  ByteArrayCopy out(env);
  if (!out.Take(output)) return JNI_FALSE;
  if (!CheckSize(env, encoded_size, in.length(), "encoded size out of range") ||
      !CheckSize(env, size.value(), out.length(), "output size out of range")) {
    return JNI_FALSE;
  }
  size_t decoded_size = static_cast<size_t>(size.value());
  const bool ok = BrotliDecodeBuffer(static_cast<size_t>(encoded_size), in.data(), &decoded_size,
                                     out.data());
  size.value() = static_cast<jlong>(decoded_size);
  in.GiveBack();
  size.GiveBack();
  out.GiveBack();
  return ok ? JNI_TRUE : JNI_FALSE;
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_vexora_wrappers_brotli_DecompressJNI_DecompressedSize(
    JNIEnv* env, jclass, jlong encoded_size, jbyteArray encoded, jlongArray size_cell) {
  using namespace zud;
  ByteArrayCopy in(env);
  if (!in.Take(encoded)) return JNI_FALSE;
  SizeCell size(env);
  if (!size.Take(size_cell)) return JNI_FALSE;
  if (!CheckSize(env, encoded_size, in.length(), "encoded size out of range")) return JNI_FALSE;
  size_t decoded_size = 0;
  const bool ok =
      BrotliDecodedSize(static_cast<size_t>(encoded_size), in.data(), &decoded_size);
  size.value() = static_cast<jlong>(decoded_size);
  in.GiveBack();
  size.GiveBack();
  return ok ? JNI_TRUE : JNI_FALSE;
}
