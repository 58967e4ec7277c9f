// Natives of com.vexora.android.apps.zud.ugc.vision.WharleClassifier: the process-wide image
// classifier, initialised from a model file and a label file, classifying Android bitmaps.
#include <jni.h>

#include <cstdint>
#include <string>

#include "jni/marshal.h"
#include "jni/registration.h"
#include "learning/wharle/image_classifier.h"
#include "learning/wharle/jni/modified_utf8.h"
#include "platform/android/bitmap.h"

namespace zud {
namespace {

ClassSlot wharle_classifier_class;

jboolean NativeInitializeWharle(JNIEnv* env, jclass /*clazz*/, jstring model_path,
                                jstring labels_path, jint image_size, jint mean, jint scale,
                                jint max_results) {
  StatusOr<std::string> model = JavaStringToPath(env, model_path);
  StatusOr<std::string> labels = JavaStringToPath(env, labels_path);
  if (!model.ok() || !labels.ok()) return JNI_FALSE;
  Status status = wharle::ProcessImageClassifier().Initialize(
      model.value(), labels.value(), image_size, mean, scale, max_results);
  return status.ok() ? JNI_TRUE : JNI_FALSE;
}

void NativeFinalizeWharle(JNIEnv* /*env*/, jclass /*clazz*/) {
  wharle::ProcessImageClassifier().Finalize();
}

// The result text of an RGBA_8888 bitmap; empty for any other format or when the bitmap
// cannot be read.
std::string ClassifyBitmap(JNIEnv* env, jobject bitmap) {
  if (bitmap == nullptr) return std::string();
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  if (AndroidBitmap_getInfo(env, bitmap, &info) != ANDROID_BITMAP_RESULT_SUCCESS ||
      AndroidBitmap_lockPixels(env, bitmap, &pixels) != ANDROID_BITMAP_RESULT_SUCCESS) {
    return std::string();
  }
  std::string text;
  // A stride narrower than the pixels of a row, or sizes past int, are not a readable photo.
  if (info.format == ANDROID_BITMAP_FORMAT_RGBA_8888 && info.width <= INT32_MAX / 4 &&
      info.height <= INT32_MAX && info.stride <= INT32_MAX &&
      static_cast<uint64_t>(info.width) * 4 <= info.stride) {
    text = wharle::ProcessImageClassifier().Classify(
        static_cast<const uint8_t*>(pixels), static_cast<int>(info.stride),
        static_cast<int>(info.width), static_cast<int>(info.height));
  }
  AndroidBitmap_unlockPixels(env, bitmap);
  return text;
}

jstring NativeClassifyImageBmp(JNIEnv* env, jclass /*clazz*/, jobject bitmap) {
  std::string text = ToModifiedUtf8(ClassifyBitmap(env, bitmap));
  return env->NewStringUTF(text.c_str());
}

const JNINativeMethod kWharleClassifierMethods[] = {
    ZUD_JNI_METHOD("nativeInitializeWharle", "(Ljava/lang/String;Ljava/lang/String;IIII)Z",
                   NativeInitializeWharle),
    ZUD_JNI_METHOD("nativeFinalizeWharle", "()V", NativeFinalizeWharle),
    ZUD_JNI_METHOD("nativeClassifyImageBmp", "(Landroid/graphics/Bitmap;)Ljava/lang/String;",
                   NativeClassifyImageBmp),
};

}  // namespace
}  // namespace zud

extern "C" JNIEXPORT jboolean JNICALL
Java_com_vexora_android_apps_zud_ugc_vision_WharleClassifier_nativeInitClass(JNIEnv* env,
                                                                            jclass clazz) {
  return zud::RegisterClassNatives(env, clazz, &zud::wharle_classifier_class,
                                   zud::kWharleClassifierMethods);
}
