// Natives of the Java test class zudtests.ViewerProbe: they make the viewer's calls into its
// platform services from native code, as the renderer would, so that a Java test can watch
// the director upcalls (their results, their exceptions, their threads), and give the Java
// tests and the demo an offscreen GL context with read-back and the texture fill of a Java
// image uploader. Test-only.
#include <jni.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <thread>

#include <memory>
#include <string>

#include "imagery/viewer/api/android_services.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace {

using geo_imagery_viewer_lib_render::AndroidImageUploader;
using geo_imagery_viewer_lib_render::AndroidPlatformImageService;
using geo_imagery_viewer_lib_render::api::NetworkService;
using geo_imagery_viewer_lib_render::testing::OffscreenGlContext;

template <typename T>
T* ObjectAt(jlong address) {
  return reinterpret_cast<T*>(static_cast<intptr_t>(address));
}

}  // namespace

extern "C" {

// UploadImage of the service at `address` (an AndroidPlatformImageService), called natively:
// {its result as a Boolean, the exception it left pending or null}; the exception is cleared.
JNIEXPORT jobjectArray JNICALL Java_zudtests_ViewerProbe_uploadImage(JNIEnv* env, jclass,
                                                                     jlong address, jint id) {
  AndroidImageUploader* uploader = ObjectAt<AndroidPlatformImageService>(address);
  bool uploaded = uploader->UploadImage(id);
  jthrowable thrown = env->ExceptionOccurred();
  env->ExceptionClear();
  jclass boolean_class = env->FindClass("java/lang/Boolean");
  jmethodID value_of = env->GetStaticMethodID(boolean_class, "valueOf", "(Z)Ljava/lang/Boolean;");
  jobject result = env->CallStaticObjectMethod(boolean_class, value_of,
                                               uploaded ? JNI_TRUE : JNI_FALSE);
  if (env->ExceptionCheck()) return nullptr;
  jobjectArray answer = env->NewObjectArray(2, env->FindClass("java/lang/Object"), nullptr);
  env->SetObjectArrayElement(answer, 0, result);
  env->SetObjectArrayElement(answer, 1, thrown);
  return answer;
}

// PerformRequest(null) of the service at `address`, from a new native thread that the VM does
// not know: the thread's attachment before and after the call (JNI_EDETACHED is -2, 0 attached).
JNIEXPORT jintArray JNICALL Java_zudtests_ViewerProbe_performRequestOnNewThread(JNIEnv* env,
                                                                                jclass,
                                                                                jlong address) {
  JavaVM* vm = nullptr;
  env->GetJavaVM(&vm);
  jint states[2] = {};
  std::thread thread([&] {
    void* thread_env = nullptr;
    states[0] = vm->GetEnv(&thread_env, JNI_VERSION_1_6);
    ObjectAt<NetworkService>(address)->PerformRequest(nullptr);
    states[1] = vm->GetEnv(&thread_env, JNI_VERSION_1_6);
  });
  thread.join();
  jintArray answer = env->NewIntArray(2);
  env->SetIntArrayRegion(answer, 0, 2, states);
  return answer;
}

JNIEXPORT jlong JNICALL Java_zudtests_ViewerProbe_newGlEnum(JNIEnv*, jclass, jint value) {
  return static_cast<jlong>(reinterpret_cast<intptr_t>(new GLenum(static_cast<GLenum>(value))));
}

JNIEXPORT jint JNICALL Java_zudtests_ViewerProbe_readGlEnum(JNIEnv*, jclass, jlong address) {
  return static_cast<jint>(*ObjectAt<GLenum>(address));
}

// An offscreen GL context, current on the calling thread (the Java side's GL thread): its
// address, or 0 when EGL offers none.
JNIEXPORT jlong JNICALL Java_zudtests_ViewerProbe_createGlContext(JNIEnv*, jclass, jint width,
                                                                  jint height) {
  std::string error;
  std::unique_ptr<OffscreenGlContext> context = OffscreenGlContext::Create(width, height, &error);
  return static_cast<jlong>(reinterpret_cast<intptr_t>(context.release()));
}

JNIEXPORT void JNICALL Java_zudtests_ViewerProbe_destroyGlContext(JNIEnv*, jclass, jlong context) {
  delete ObjectAt<OffscreenGlContext>(context);
}

// The RGBA pixel at (x, y) of the context's surface (y from the bottom), packed 0xRRGGBBAA.
JNIEXPORT jint JNICALL Java_zudtests_ViewerProbe_pixelAt(JNIEnv*, jclass, jlong context, jint x,
                                                         jint y) {
  const auto rgba = ObjectAt<OffscreenGlContext>(context)->PixelAt(x, y);
  return static_cast<jint>((uint32_t{rgba[0]} << 24) | (uint32_t{rgba[1]} << 16) |
                           (uint32_t{rgba[2]} << 8) | rgba[3]);
}

// What a Java image uploader does on Android: fills the bound GL_TEXTURE_2D with width x
// height RGBA pixels. False when the pixels are too few or GL reports an error.
JNIEXPORT jboolean JNICALL Java_zudtests_ViewerProbe_fillBoundTexture(JNIEnv* env, jclass,
                                                                      jint width, jint height,
                                                                      jbyteArray rgba) {
  if (rgba == nullptr || width < 0 || height < 0 ||
      env->GetArrayLength(rgba) < static_cast<int64_t>(width) * height * 4) {
    return JNI_FALSE;
  }
  jbyte* pixels = env->GetByteArrayElements(rgba, nullptr);
  if (pixels == nullptr) return JNI_FALSE;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  env->ReleaseByteArrayElements(rgba, pixels, JNI_ABORT);
  return glGetError() == GL_NO_ERROR ? JNI_TRUE : JNI_FALSE;
}

}  // extern "C"
