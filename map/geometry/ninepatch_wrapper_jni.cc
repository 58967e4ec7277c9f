// Natives of com.vexora.android.apps.zud.map.offline.NinepatchWrapper: a Ninepatch behind a
// handle. The queries take handle 0 without reporting it and answer an empty array (null for
// the render), as they do for a requested size too large to stretch to.
#include <jni.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "jni/marshal.h"
#include "jni/registration.h"
#include "map/geometry/ninepatch.h"

namespace zud {
namespace {

// Handed to RegisterClassNatives by the init function at the end; the natives here do not read it.
ClassSlot ninepatch_wrapper_class;

// Elements of a primitive array under critical access: no JNI call may run while held.
class ScopedCriticalArray {
 public:
  // `release_mode` takes effect on release: 0 writes a possible copy back to the Java array,
  // JNI_ABORT drops it.
  ScopedCriticalArray(JNIEnv* env, jarray array, jint release_mode)
      : env_(env),
        array_(array),
        release_mode_(release_mode),
        data_(env->GetPrimitiveArrayCritical(array, nullptr)) {}
  ~ScopedCriticalArray() {
    // A null pointer means the VM could not give access, so there is nothing to release.
    if (data_ != nullptr) env_->ReleasePrimitiveArrayCritical(array_, data_, release_mode_);
  }
  // A copy would release the same elements twice.
  ScopedCriticalArray(const ScopedCriticalArray&) = delete;
  ScopedCriticalArray& operator=(const ScopedCriticalArray&) = delete;

  void* data() const { return data_; }

 private:
  JNIEnv* env_;
  jarray array_;
  jint release_mode_;
  void* data_;
};

// An empty list gives an array of length zero, not null. Null means the allocation failed and an
// exception is pending, which is why the copy is skipped then.
jintArray NewJavaIntArray(JNIEnv* env, std::initializer_list<jint> values) {
  auto size = static_cast<jsize>(values.size());
  jintArray array = env->NewIntArray(size);
  if (array != nullptr && size > 0) env->SetIntArrayRegion(array, 0, size, values.begin());
  return array;
}

// On success the Java side owns the patch through the handle, until it passes it to
// NativeDestroyNinepatch.
jlong NativeCreateNinepatch(JNIEnv* env, jclass /*clazz*/, jintArray pixels, jint width,
                            jint height, jbyteArray chunk, jint granularity) {
  if (pixels == nullptr || chunk == nullptr) return 0;
  // The chunk is copied and the length read before the pixels are pinned, since both need JNI
  // calls.
  std::string chunk_bytes = JavaByteArrayToString(env, chunk);
  auto length = static_cast<size_t>(env->GetArrayLength(pixels));
  // The pixels are only read, so nothing has to be written back.
  ScopedCriticalArray elements(env, pixels, JNI_ABORT);
  if (elements.data() == nullptr) return 0;
  std::span<const uint32_t> pixel_span(static_cast<const uint32_t*>(elements.data()), length);
  // A zero-length Java chunk arrives as an empty span, which selects the border marks.
  std::span<const uint8_t> chunk_span(reinterpret_cast<const uint8_t*>(chunk_bytes.data()),
                                      chunk_bytes.size());
  std::unique_ptr<Ninepatch> patch =
      Ninepatch::Create(pixel_span, width, height, chunk_span, granularity);
  return ToHandle(patch.release());
}

jintArray NativeCalculateStretchedDimensions(JNIEnv* env, jclass /*clazz*/, jlong handle, jint w,
                                             jint h) {
  int width = 0;
  int height = 0;
  // The test for 0 must come first; the || then keeps the handle from being dereferenced.
  if (handle == 0 ||
      !FromHandle<Ninepatch>(handle)->ComputeStretchedDimensions(w, h, &width, &height)) {
    return NewJavaIntArray(env, {});
  }
  return NewJavaIntArray(env, {width, height});
}

jintArray NativeCalculateContentRegion(JNIEnv* env, jclass /*clazz*/, jlong handle, jint w,
                                       jint h) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (handle == 0 ||
      !FromHandle<Ninepatch>(handle)->ComputeContentRegionInt(w, h, &left, &top, &right, &bottom)) {
    return NewJavaIntArray(env, {});
  }
  // Java gets left, top, right, bottom, whereas ComputeContentRegion orders its doubles left,
  // right, top, bottom.
  return NewJavaIntArray(env, {left, top, right, bottom});
}

// Renders straight into the new Java array, so a large image is never held twice.
jintArray NativeRenderNinepatch(JNIEnv* env, jclass /*clazz*/, jlong handle, jint w, jint h) {
  if (handle == 0) return nullptr;
  const Ninepatch& patch = *FromHandle<Ninepatch>(handle);
  int width = 0;
  int height = 0;
  // The size must be known first, because the Java array has to be allocated before critical
  // access begins.
  if (!patch.ComputeStretchedDimensions(w, h, &width, &height)) return nullptr;
  jsize size = width * height;  // fits: ComputeStretchedDimensions checked the product
  jintArray out = env->NewIntArray(size);
  if (out == nullptr) return nullptr;
  {
    // Mode 0 writes the pixels back if the VM gave a copy. The inner block releases the array
    // before it is returned.
    ScopedCriticalArray elements(env, out, 0);
    if (elements.data() == nullptr) return nullptr;
    patch.RenderInto(w, h, static_cast<uint32_t*>(elements.data()), static_cast<size_t>(size));
  }
  return out;
}

// No query may be running on the handle or use it afterwards, as the patch is freed here without a
// lock.
void NativeDestroyNinepatch(JNIEnv* /*env*/, jclass /*clazz*/, jlong handle) {
  delete FromHandle<Ninepatch>(handle);
}

// The signatures must match the Java declarations: "([III[BI)J" takes int[], int, int, byte[], int
// and returns long.
const JNINativeMethod kNinepatchWrapperMethods[] = {
    ZUD_JNI_METHOD("nativeCreateNinepatch", "([III[BI)J", NativeCreateNinepatch),
    ZUD_JNI_METHOD("nativeCalculateStretchedDimensions", "(JII)[I",
                   NativeCalculateStretchedDimensions),
    ZUD_JNI_METHOD("nativeCalculateContentRegion", "(JII)[I", NativeCalculateContentRegion),
    ZUD_JNI_METHOD("nativeRenderNinepatch", "(JII)[I", NativeRenderNinepatch),
    ZUD_JNI_METHOD("nativeDestroyNinepatch", "(J)V", NativeDestroyNinepatch),
};

}  // namespace
}  // namespace zud

// The VM finds this one by its exported name; it registers the others from the table, so it has to
// run before they are called.
extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_map_offline_NinepatchWrapper_nativeInitClass(JNIEnv* env,
                                                                              jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::ninepatch_wrapper_class,
                                   zud::kNinepatchWrapperMethods);
}
