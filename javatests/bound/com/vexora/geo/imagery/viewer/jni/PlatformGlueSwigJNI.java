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

  // PlatformContext and PlatformContextImpl.
  public static native void delete_PlatformContext(long address);
  public static native long PlatformContext_getNetworkService(long self, PlatformContext selfProxy);
  public static native long PlatformContext_getImageService(long self, PlatformContext selfProxy);
  public static native long PlatformContext_getSchedulingService(long self, PlatformContext selfProxy);
  public static native long PlatformContext_getTextService(long self, PlatformContext selfProxy);
  public static native long PlatformContext_getTileService(long self, PlatformContext selfProxy);
  public static native long new_PlatformContextImpl();
  public static native void delete_PlatformContextImpl(long address);
  public static native long PlatformContextImpl_SWIGUpcast(long address);
  public static native void PlatformContextImpl_setNetworkService(long self,
      PlatformContextImpl selfProxy, long service, NetworkService serviceProxy);
  public static native void PlatformContextImpl_setImageService(long self,
      PlatformContextImpl selfProxy, long service, ImageService serviceProxy);
  public static native void PlatformContextImpl_setSchedulingService(long self,
      PlatformContextImpl selfProxy, long service, SchedulingService serviceProxy);
  public static native void PlatformContextImpl_setTextService(long self,
      PlatformContextImpl selfProxy, long service, TextService serviceProxy);
  public static native long PlatformContextImpl_getNetworkService(long self, PlatformContextImpl selfProxy);
  public static native long PlatformContextImpl_getImageService(long self, PlatformContextImpl selfProxy);
  public static native long PlatformContextImpl_getSchedulingService(long self, PlatformContextImpl selfProxy);
  public static native long PlatformContextImpl_getTextService(long self, PlatformContextImpl selfProxy);
  public static native void PlatformContextImpl_nativeInitSystrace();
  public static native void PlatformContextImpl_nativeSyspropCallback();

  // NetworkService, NetworkRequest and its container.
  public static native long new_NetworkService();
  public static native void delete_NetworkService(long address);
  public static native void NetworkService_director_connect(
      NetworkService self, long address, boolean memOwn, boolean weakGlobal);
  public static native void NetworkService_change_ownership(
      NetworkService self, long address, boolean takeOrRelease);
  public static native void NetworkService_performRequest(
      long self, NetworkService selfProxy, long request, NetworkRequest requestProxy);
  public static native long new_NetworkRequest(String url);
  public static native void delete_NetworkRequest(long address);
  public static native String NetworkRequest_getUrl(long self, NetworkRequest selfProxy);
  public static native void NetworkRequest_onRequestScheduled(long self, NetworkRequest selfProxy);
  public static native void NetworkRequest_onSuccess(
      long self, NetworkRequest selfProxy, byte[] data, long length);
  public static native void NetworkRequest_onFailure(long self, NetworkRequest selfProxy, int code);
  public static native long new_NetworkRequestContainer(long request, NetworkRequest requestProxy);
  public static native void delete_NetworkRequestContainer(long address);
  public static native String NetworkRequestContainer_getUrl(
      long self, NetworkRequestContainer selfProxy);
  public static native void NetworkRequestContainer_onRequestScheduled(
      long self, NetworkRequestContainer selfProxy);
  public static native void NetworkRequestContainer_onSuccess(
      long self, NetworkRequestContainer selfProxy, byte[] data, long length);
  public static native void NetworkRequestContainer_onFailure(
      long self, NetworkRequestContainer selfProxy, int code);

  // ImageService, ImageRequest and its container.
  public static native long new_ImageService();
  public static native void delete_ImageService(long address);
  public static native void ImageService_director_connect(
      ImageService self, long address, boolean memOwn, boolean weakGlobal);
  public static native void ImageService_change_ownership(
      ImageService self, long address, boolean takeOrRelease);
  public static native void ImageService_performImageRequest__SWIG_0(
      long self, Object selfProxy, long request, ImageRequest requestProxy);
  public static native void ImageService_performImageRequest__SWIG_1(
      long self, Object selfProxy, long request, ImageRequest requestProxy, int priority);
  public static native void ImageService_cancelImageRequest(
      long self, Object selfProxy, long request, ImageRequest requestProxy);
  public static native long new_ImageRequest(String url);
  public static native void delete_ImageRequest(long address);
  public static native long ImageRequest_SWIGUpcast(long address);
  public static native long ImageRequest_getImage(long self, ImageRequest selfProxy);
  public static native boolean ImageRequest_isRootTileRequest(long self, ImageRequest selfProxy);
  public static native void ImageRequest_onDecodeComplete(long self, ImageRequest selfProxy);
  public static native void ImageRequest_onFailure(long self, ImageRequest selfProxy, int code);
  public static native long new_ImageRequestContainer(long request, ImageRequest requestProxy);
  public static native void delete_ImageRequestContainer(long address);
  public static native long ImageRequestContainer_SWIGUpcast(long address);
  public static native void ImageRequestContainer_onDecodeComplete(
      long self, ImageRequestContainer selfProxy);

  // TextService, TextRequest and its container.
  public static native long new_TextService();
  public static native void delete_TextService(long address);
  public static native void TextService_director_connect(
      TextService self, long address, boolean memOwn, boolean weakGlobal);
  public static native void TextService_change_ownership(
      TextService self, long address, boolean takeOrRelease);
  public static native void TextService_performTextRequest(
      long self, Object selfProxy, long request, TextRequest requestProxy);
  public static native void TextService_setTextFont(
      long self, Object selfProxy, int style, String font);
  public static native long new_TextRequest(String text, int numLines, int fontStyle, float fontSize);
  public static native void delete_TextRequest(long address);
  public static native long TextRequest_SWIGUpcast(long address);
  public static native String TextRequest_getText(long self, TextRequest selfProxy);
  public static native int TextRequest_getNumLines(long self, TextRequest selfProxy);
  public static native int TextRequest_getFontStyle(long self, TextRequest selfProxy);
  public static native float TextRequest_getFontSize(long self, TextRequest selfProxy);
  public static native void TextRequest_onRenderComplete(long self, TextRequest selfProxy);
  public static native long new_TextRequestContainer(long request, TextRequest requestProxy);
  public static native void delete_TextRequestContainer(long address);
  public static native long TextRequestContainer_SWIGUpcast(long address);
  public static native String TextRequestContainer_getText(long self, TextRequestContainer selfProxy);
  public static native void TextRequestContainer_onRenderComplete(
      long self, TextRequestContainer selfProxy);

  // SchedulingService, Task and its container.
  public static native long new_SchedulingService();
  public static native void delete_SchedulingService(long address);
  public static native void SchedulingService_director_connect(
      SchedulingService self, long address, boolean memOwn, boolean weakGlobal);
  public static native void SchedulingService_change_ownership(
      SchedulingService self, long address, boolean takeOrRelease);
  public static native void SchedulingService_scheduleTask(
      long self, SchedulingService selfProxy, long task, Task taskProxy, int n);
  public static native void delete_Task(long address);
  public static native void Task_run(long self, Task selfProxy);
  public static native long new_TaskContainer(long task, Task taskProxy);
  public static native void delete_TaskContainer(long address);
  public static native void TaskContainer_run(long self, TaskContainer selfProxy);

  // Image.
  public static native long new_Image(
      String data, int width, int height, long formatAddress, long typeAddress);
  public static native void delete_Image(long address);
  public static native void Image_director_connect(
      Image self, long address, boolean memOwn, boolean weakGlobal);
  public static native void Image_change_ownership(Image self, long address, boolean takeOrRelease);
  public static native String Image_data(long self, Image selfProxy);
  public static native int Image_width(long self, Image selfProxy);
  public static native int Image_height(long self, Image selfProxy);
  public static native long Image_format(long self, Image selfProxy);
  public static native long Image_type(long self, Image selfProxy);
  public static native void Image_resetData(long self, Image selfProxy);

  // The Android image decoder, uploader and services.
  public static native void delete_AndroidImageDecoder(long address);
  public static native long AndroidImageDecoder_SWIGUpcast(long address);
  public static native void AndroidImageDecoder_performDecodeRequest(long self,
      AndroidImageDecoder selfProxy, long request, ImageRequest requestProxy, byte[] data);
  public static native void delete_AndroidImageUploader(long address);
  public static native boolean AndroidImageUploader_uploadImage(
      long self, AndroidImageUploader selfProxy, int imageId);
  public static native long new_AndroidPlatformImageService();
  public static native void delete_AndroidPlatformImageService(long address);
  public static native long AndroidPlatformImageService_SWIGUpcast(long address);
  public static native void AndroidPlatformImageService_director_connect(
      AndroidPlatformImageService self, long address, boolean memOwn, boolean weakGlobal);
  public static native void AndroidPlatformImageService_change_ownership(
      AndroidPlatformImageService self, long address, boolean takeOrRelease);
  public static native void AndroidPlatformImageService_performDecodeRequest(long self,
      AndroidPlatformImageService selfProxy, long request, ImageRequest requestProxy, byte[] data);
  public static native boolean AndroidPlatformImageService_uploadImage(
      long self, AndroidPlatformImageService selfProxy, int imageId);
  public static native void AndroidPlatformImageService_setAndroidImageForRequest(long self,
      AndroidPlatformImageService selfProxy, long container, ImageRequestContainer containerProxy,
      int imageId, int width, int height);
  public static native long new_AndroidPlatformTextService();
  public static native void delete_AndroidPlatformTextService(long address);
  public static native long AndroidPlatformTextService_SWIGUpcast(long address);
  public static native void AndroidPlatformTextService_director_connect(
      AndroidPlatformTextService self, long address, boolean memOwn, boolean weakGlobal);
  public static native void AndroidPlatformTextService_change_ownership(
      AndroidPlatformTextService self, long address, boolean takeOrRelease);
  public static native boolean AndroidPlatformTextService_uploadImage(
      long self, AndroidPlatformTextService selfProxy, int imageId);
  public static native void AndroidPlatformTextService_setAndroidImageForRequest(long self,
      AndroidPlatformTextService selfProxy, long container, ImageRequestContainer containerProxy,
      int imageId, int width, int height);

  // The upcalls of the native directors: each calls the Java object's method.
  private static NetworkRequest networkRequest(long address) {
    return address == 0 ? null : new NetworkRequest(address);
  }

  private static ImageRequest imageRequest(long address) {
    return address == 0 ? null : new ImageRequest(address);
  }

  private static TextRequest textRequest(long address) {
    return address == 0 ? null : new TextRequest(address);
  }

  public static void SwigDirector_NetworkService_performRequest(NetworkService self, long request) {
    self.performRequest(networkRequest(request));
  }

  public static void SwigDirector_ImageService_performImageRequest__SWIG_0(
      ImageService self, long request) {
    self.performImageRequest(imageRequest(request));
  }

  public static void SwigDirector_ImageService_performImageRequest__SWIG_1(
      ImageService self, long request, int priority) {
    self.performImageRequest(imageRequest(request), priority);
  }

  public static void SwigDirector_ImageService_cancelImageRequest(ImageService self, long request) {
    self.cancelImageRequest(imageRequest(request));
  }

  public static void SwigDirector_TextService_performTextRequest(TextService self, long request) {
    self.performTextRequest(textRequest(request));
  }

  public static void SwigDirector_TextService_setTextFont(TextService self, int style, String font) {
    self.setTextFont(style, font);
  }

  public static void SwigDirector_SchedulingService_scheduleTask(
      SchedulingService self, long task, int n) {
    self.scheduleTask(task == 0 ? null : new Task(task), n);
  }

  public static void SwigDirector_AndroidPlatformImageService_performImageRequest__SWIG_0(
      AndroidPlatformImageService self, long request) {
    self.performImageRequest(imageRequest(request));
  }

  public static void SwigDirector_AndroidPlatformImageService_performImageRequest__SWIG_1(
      AndroidPlatformImageService self, long request, int priority) {
    self.performImageRequest(imageRequest(request), priority);
  }

  public static void SwigDirector_AndroidPlatformImageService_cancelImageRequest(
      AndroidPlatformImageService self, long request) {
    self.cancelImageRequest(imageRequest(request));
  }

  public static void SwigDirector_AndroidPlatformImageService_performDecodeRequest(
      AndroidPlatformImageService self, long request, byte[] data) {
    self.performDecodeRequest(imageRequest(request), data);
  }

  public static boolean SwigDirector_AndroidPlatformImageService_uploadImage(
      AndroidPlatformImageService self, int imageId) {
    return self.uploadImage(imageId);
  }

  public static void SwigDirector_AndroidPlatformTextService_performTextRequest(
      AndroidPlatformTextService self, long request) {
    self.performTextRequest(textRequest(request));
  }

  public static void SwigDirector_AndroidPlatformTextService_setTextFont(
      AndroidPlatformTextService self, int style, String font) {
    self.setTextFont(style, font);
  }

  public static boolean SwigDirector_AndroidPlatformTextService_uploadImage(
      AndroidPlatformTextService self, int imageId) {
    return self.uploadImage(imageId);
  }
}
