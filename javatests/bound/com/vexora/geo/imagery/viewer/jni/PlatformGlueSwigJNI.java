package com.vexora.geo.imagery.viewer.jni;

/**
 * The natives of the viewer's platform glue: platform context, services, requests, containers,
 * tasks and images, with the 15 static callbacks the native directors call.
 */
public final class PlatformGlueSwigJNI {
  private PlatformGlueSwigJNI() {}

  static {
    swig_module_init();
  }

  /** Runs this class's static initialisation (the module init) once. */
  public static void ensureInitialised() {}

  private static native void swig_module_init();

  public static void SwigDirector_NetworkService_performRequest(NetworkService self, long request) {}

  public static void SwigDirector_ImageService_performImageRequest__SWIG_0(
      ImageService self, long request) {}

  public static void SwigDirector_ImageService_performImageRequest__SWIG_1(
      ImageService self, long request, int priority) {}

  public static void SwigDirector_ImageService_cancelImageRequest(ImageService self, long request) {}

  public static void SwigDirector_TextService_performTextRequest(TextService self, long request) {}

  public static void SwigDirector_TextService_setTextFont(TextService self, int style, String font) {}

  public static void SwigDirector_SchedulingService_scheduleTask(
      SchedulingService self, long task, int delay) {}

  public static void SwigDirector_AndroidPlatformImageService_performImageRequest__SWIG_0(
      AndroidPlatformImageService self, long request) {}

  public static void SwigDirector_AndroidPlatformImageService_performImageRequest__SWIG_1(
      AndroidPlatformImageService self, long request, int priority) {}

  public static void SwigDirector_AndroidPlatformImageService_cancelImageRequest(
      AndroidPlatformImageService self, long request) {}

  public static void SwigDirector_AndroidPlatformImageService_performDecodeRequest(
      AndroidPlatformImageService self, long request, byte[] data) {}

  public static boolean SwigDirector_AndroidPlatformImageService_uploadImage(
      AndroidPlatformImageService self, int imageId) {
    return false;
  }

  public static void SwigDirector_AndroidPlatformTextService_performTextRequest(
      AndroidPlatformTextService self, long request) {}

  public static void SwigDirector_AndroidPlatformTextService_setTextFont(
      AndroidPlatformTextService self, int style, String font) {}

  public static boolean SwigDirector_AndroidPlatformTextService_uploadImage(
      AndroidPlatformTextService self, int imageId) {
    return false;
  }
}
