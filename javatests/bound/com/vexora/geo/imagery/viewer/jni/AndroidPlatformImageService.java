package com.vexora.geo.imagery.viewer.jni;

/**
 * The Java side of the native AndroidPlatformImageService. A subclass overrides the methods it implements; its
 * native director forwards the viewer's calls to them.
 */
public class AndroidPlatformImageService {
  protected long swigCPtr;
  protected boolean swigCMemOwn;

  /** A new director, connected as Java's own (weakly held by the native side). */
  public AndroidPlatformImageService() {
    this(true, true);
  }

  /** A new director connected with the given flags. */
  protected AndroidPlatformImageService(boolean memOwn, boolean weakGlobal) {
    swigCPtr = PlatformGlueSwigJNI.new_AndroidPlatformImageService();
    swigCMemOwn = memOwn;
    PlatformGlueSwigJNI.AndroidPlatformImageService_director_connect(this, swigCPtr, memOwn, weakGlobal);
  }

  /** A proxy of an existing native object, which it does not own. */
  public AndroidPlatformImageService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(AndroidPlatformImageService object) {
    return object == null ? 0 : object.swigCPtr;
  }

  /** Destroys the native object when this proxy owns it. */
  public synchronized void delete() {
    if (swigCPtr != 0 && swigCMemOwn) {
      swigCMemOwn = false;
      PlatformGlueSwigJNI.delete_AndroidPlatformImageService(swigCPtr);
    }
    swigCPtr = 0;
  }

  /** Called by the native director as it is destroyed. */
  protected void swigDirectorDisconnect() {
    swigCMemOwn = false;
    delete();
  }

  /** Java stops owning the native object: the native side holds this object strongly. */
  public void swigReleaseOwnership() {
    swigCMemOwn = false;
    PlatformGlueSwigJNI.AndroidPlatformImageService_change_ownership(this, swigCPtr, false);
  }

  /** Java owns the native object again: the native side holds this object weakly. */
  public void swigTakeOwnership() {
    swigCMemOwn = true;
    PlatformGlueSwigJNI.AndroidPlatformImageService_change_ownership(this, swigCPtr, true);
  }

  public void performImageRequest(ImageRequest request) {
    PlatformGlueSwigJNI.ImageService_performImageRequest__SWIG_0(swigCPtr, this, ImageRequest.getCPtr(request), request);
  }

  public void performImageRequest(ImageRequest request, int priority) {
    PlatformGlueSwigJNI.ImageService_performImageRequest__SWIG_1(swigCPtr, this, ImageRequest.getCPtr(request), request, priority);
  }

  public void cancelImageRequest(ImageRequest request) {
    PlatformGlueSwigJNI.ImageService_cancelImageRequest(swigCPtr, this, ImageRequest.getCPtr(request), request);
  }

  public void performDecodeRequest(ImageRequest request, byte[] data) {
    PlatformGlueSwigJNI.AndroidPlatformImageService_performDecodeRequest(swigCPtr, this, ImageRequest.getCPtr(request), request, data);
  }

  public boolean uploadImage(int imageId) {
    return PlatformGlueSwigJNI.AndroidPlatformImageService_uploadImage(swigCPtr, this, imageId);
  }

  public void setAndroidImageForRequest(ImageRequestContainer container, int imageId, int width, int height) {
    PlatformGlueSwigJNI.AndroidPlatformImageService_setAndroidImageForRequest(swigCPtr, this, ImageRequestContainer.getCPtr(container), container, imageId, width, height);
  }
}
