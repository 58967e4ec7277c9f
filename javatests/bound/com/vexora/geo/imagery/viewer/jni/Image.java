package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native Image; images that Java makes are native directors. */
public class Image {
  protected long swigCPtr;
  protected boolean swigCMemOwn;

  /** A new image over {@code data} (its characters up to the first zero) and two GLenum addresses. */
  public Image(String data, int width, int height, long formatAddress, long typeAddress) {
    swigCPtr = PlatformGlueSwigJNI.new_Image(data, width, height, formatAddress, typeAddress);
    swigCMemOwn = true;
    PlatformGlueSwigJNI.Image_director_connect(this, swigCPtr, true, true);
  }

  /** A proxy of an existing native image, which it does not own. */
  public Image(long address) {
    swigCPtr = address;
  }

  public static long getCPtr(Image object) {
    return object == null ? 0 : object.swigCPtr;
  }

  public synchronized void delete() {
    if (swigCPtr != 0 && swigCMemOwn) {
      swigCMemOwn = false;
      PlatformGlueSwigJNI.delete_Image(swigCPtr);
    }
    swigCPtr = 0;
  }

  protected void swigDirectorDisconnect() {
    swigCMemOwn = false;
    delete();
  }

  public String data() {
    return PlatformGlueSwigJNI.Image_data(swigCPtr, this);
  }

  public int width() {
    return PlatformGlueSwigJNI.Image_width(swigCPtr, this);
  }

  public int height() {
    return PlatformGlueSwigJNI.Image_height(swigCPtr, this);
  }

  protected void resetData() {
    PlatformGlueSwigJNI.Image_resetData(swigCPtr, this);
  }
}
