package com.vexora.geo.imagery.viewer.jni;

/**
 * The Java side of the native AndroidPlatformTextService. A subclass overrides the methods it implements; its
 * native director forwards the viewer's calls to them.
 */
public class AndroidPlatformTextService {
  protected long swigCPtr;
  protected boolean swigCMemOwn;

  /** A new director, connected as Java's own (weakly held by the native side). */
  public AndroidPlatformTextService() {
    this(true, true);
  }

  /** A new director connected with the given flags. */
  protected AndroidPlatformTextService(boolean memOwn, boolean weakGlobal) {
    swigCPtr = PlatformGlueSwigJNI.new_AndroidPlatformTextService();
    swigCMemOwn = memOwn;
    PlatformGlueSwigJNI.AndroidPlatformTextService_director_connect(this, swigCPtr, memOwn, weakGlobal);
  }

  /** A proxy of an existing native object, which it does not own. */
  public AndroidPlatformTextService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(AndroidPlatformTextService object) {
    return object == null ? 0 : object.swigCPtr;
  }

  /** Destroys the native object when this proxy owns it. */
  public synchronized void delete() {
    if (swigCPtr != 0 && swigCMemOwn) {
      swigCMemOwn = false;
      PlatformGlueSwigJNI.delete_AndroidPlatformTextService(swigCPtr);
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
    PlatformGlueSwigJNI.AndroidPlatformTextService_change_ownership(this, swigCPtr, false);
  }

  /** Java owns the native object again: the native side holds this object weakly. */
  public void swigTakeOwnership() {
    swigCMemOwn = true;
    PlatformGlueSwigJNI.AndroidPlatformTextService_change_ownership(this, swigCPtr, true);
  }

  public void performTextRequest(TextRequest request) {
    PlatformGlueSwigJNI.TextService_performTextRequest(swigCPtr, this, TextRequest.getCPtr(request), request);
  }

  public void setTextFont(int style, String font) {
    PlatformGlueSwigJNI.TextService_setTextFont(swigCPtr, this, style, font);
  }

  public boolean uploadImage(int imageId) {
    return PlatformGlueSwigJNI.AndroidPlatformTextService_uploadImage(swigCPtr, this, imageId);
  }

  public void setAndroidImageForRequest(ImageRequestContainer container, int imageId, int width, int height) {
    PlatformGlueSwigJNI.AndroidPlatformTextService_setAndroidImageForRequest(swigCPtr, this, ImageRequestContainer.getCPtr(container), container, imageId, width, height);
  }
}
