/*
 * Serves bitmap geometry and pixels to native code by calling methods of the Java bitmap through
 * JNI. A lock first reads and checks the geometry, then copies the Java byte array into a native
 * buffer and appends it to a process-wide list guarded by one mutex. An unlock searches that list
 * from the front for the same Java object and frees the buffer. The copy goes one way: nothing
 * here writes native changes back to Java.
 */
#include "platform/android/bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The weak reference identifies the bitmap without keeping it from being collected. This struct
// does not delete the reference when destroyed; AndroidBitmap_unlockPixels does that after
// removing the entry.
struct HeldLock {
  jweak bitmap;
  std::unique_ptr<uint8_t[]> pixels;
};

std::mutex& LocksMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

// Every lock not yet released, oldest first.
std::list<HeldLock>& HeldLocks() {
  static std::list<HeldLock>* locks = new std::list<HeldLock>;
  return *locks;
}

// Clears a pending Java exception; true when there was one.
bool ClearException(JNIEnv* env) {
  // Most JNI calls are not allowed while an exception is pending, so each failing step clears it
  // before returning to the caller.
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// Calls the bitmap's int method `name` "()I"; false on any failure.
bool CallIntMethod(JNIEnv* env, jobject bitmap, const char* name, jint* value) {
  jclass clazz = env->GetObjectClass(bitmap);
  if (clazz == nullptr) return false;
  jmethodID method = env->GetMethodID(clazz, name, "()I");
  // The method ID does not depend on this local reference: it stays valid while the class is
  // loaded, and the live bitmap keeps it loaded.
  env->DeleteLocalRef(clazz);
  if (method == nullptr) {
    ClearException(env);
    return false;
  }
  *value = env->CallIntMethod(bitmap, method);
  // *value is assigned even when the Java method threw, so it means something only when the result
  // is true.
  return !ClearException(env);
}

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
  if (env == nullptr || bitmap == nullptr || info == nullptr) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  jint width = 0, height = 0, stride = 0, format = 0;
  // The first failing getter ends the chain, and *info is not touched until all four have
  // succeeded.
  if (!CallIntMethod(env, bitmap, "getWidth", &width) ||
      !CallIntMethod(env, bitmap, "getHeight", &height) ||
      !CallIntMethod(env, bitmap, "getRowBytes", &stride) ||
      !CallIntMethod(env, bitmap, "getFormatCode", &format)) {
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  // Must come before the casts below: a width of -1 would turn into 4294967295.
  if (width < 0 || height < 0 || stride < 0) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  info->stride = static_cast<uint32_t>(stride);
  info->format = format;
  info->flags = 0;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** pixels) {
  if (env == nullptr || bitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  // The lock promises height × stride bytes: the geometry it promises them for is read first.
  AndroidBitmapInfo info;
  const int info_result = AndroidBitmap_getInfo(env, bitmap, &info);
  if (info_result != ANDROID_BITMAP_RESULT_SUCCESS) return info_result;
  // The product is taken in 64 bits. In 32 bits a width of 1073741824 times 4 would wrap to 0 and
  // pass for any stride.
  if (info.format == ANDROID_BITMAP_FORMAT_RGBA_8888 &&
      uint64_t{4} * info.width > uint64_t{info.stride}) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  jclass clazz = env->GetObjectClass(bitmap);
  if (clazz == nullptr) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  jmethodID method = env->GetMethodID(clazz, "lockPixelBytes", "()[B");
  env->DeleteLocalRef(clazz);
  if (method == nullptr) {
    ClearException(env);
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(bitmap, method));
  if (ClearException(env)) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  if (bytes == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  jsize length = env->GetArrayLength(bytes);
  // Fewer bytes than the rows span would hand out memory past the copy.
  if (static_cast<uint64_t>(length) < uint64_t{info.height} * info.stride) {
    env->DeleteLocalRef(bytes);
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  // The extra byte makes the allocation at least one byte long, even for an empty array. On the
  // early returns below, the unique_ptr frees the buffer.
  HeldLock lock{nullptr, std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1)};
  env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(lock.pixels.get()));
  env->DeleteLocalRef(bytes);
  if (ClearException(env)) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  // Created as the last step that can fail with an error code, so no earlier return has a global
  // reference to delete.
  lock.bitmap = env->NewWeakGlobalRef(bitmap);
  if (lock.bitmap == nullptr) {
    ClearException(env);
    return ANDROID_BITMAP_RESULT_ALLOCATION_FAILED;
  }
  // Moving the unique_ptr into the list hands over ownership without relocating the buffer, so
  // this address stays valid until the unlock.
  if (pixels != nullptr) *pixels = lock.pixels.get();
  std::lock_guard<std::mutex> guard(LocksMutex());
  HeldLocks().push_back(std::move(lock));
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
  if (env == nullptr || bitmap == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  // Declared outside the locked block so that the buffer is freed after the mutex has been
  // released.
  std::unique_ptr<uint8_t[]> released;
  jweak weak = nullptr;
  {
    std::lock_guard<std::mutex> guard(LocksMutex());
    std::list<HeldLock>& locks = HeldLocks();
    for (auto it = locks.begin(); it != locks.end(); ++it) {
      // Two handles to one Java object can differ in value, so they are compared through JNI. A
      // weak reference whose bitmap was collected compares as null and cannot match.
      if (env->IsSameObject(it->bitmap, bitmap)) {
        released = std::move(it->pixels);
        weak = it->bitmap;
        locks.erase(it);
        break;
      }
    }
  }
  if (weak == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  env->DeleteWeakGlobalRef(weak);
  return ANDROID_BITMAP_RESULT_SUCCESS;
}
