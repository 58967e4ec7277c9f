// Host stand-in for Android's bitmap functions, over the Java stand-in android.graphics.Bitmap
// (javatests/bound/): the info of a bitmap, and its pixels locked into native memory.
//
// Locking asks the Java bitmap for its pixel bytes (Bitmap.lockPixelBytes: RGBA_8888 bytes
// for ARGB_8888, little-endian RGB_565 words for RGB_565, rows getRowBytes() apart, or null
// when the lock fails) and copies them into a native buffer that stays valid until the
// matching unlock. Thread-safe.
#ifndef ZUD_PLATFORM_ANDROID_BITMAP_H_
#define ZUD_PLATFORM_ANDROID_BITMAP_H_

#include <jni.h>

#include <cstdint>

extern "C" {

enum AndroidBitmapFormat {
  ANDROID_BITMAP_FORMAT_NONE = 0,
  ANDROID_BITMAP_FORMAT_RGBA_8888 = 1,
  ANDROID_BITMAP_FORMAT_RGB_565 = 4,
  ANDROID_BITMAP_FORMAT_RGBA_4444 = 7,
  ANDROID_BITMAP_FORMAT_A_8 = 8,
};

enum AndroidBitmapResult {
  ANDROID_BITMAP_RESULT_SUCCESS = 0,
  ANDROID_BITMAP_RESULT_BAD_PARAMETER = -1,
  ANDROID_BITMAP_RESULT_JNI_EXCEPTION = -2,
  ANDROID_BITMAP_RESULT_ALLOCATION_FAILED = -3,
};

struct AndroidBitmapInfo {
  uint32_t width;
  uint32_t height;
  uint32_t stride;  // bytes from one row to the next
  int32_t format;   // an AndroidBitmapFormat
  uint32_t flags;
};

// 0 and *info filled, or a negative AndroidBitmapResult (a Java exception is cleared).
int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info);
// 0 and *pixels pointing at height × stride bytes, or a negative AndroidBitmapResult:
// BAD_PARAMETER when the Java bitmap holds fewer bytes than that, or when an RGBA_8888
// bitmap's stride is narrower than 4 × width.
int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** pixels);
// Releases the pixels of the bitmap's earliest lock still held; BAD_PARAMETER without one.
int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap);

}  // extern "C"

#endif  // ZUD_PLATFORM_ANDROID_BITMAP_H_
