package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native ImageRequest: a proxy holding the native object's address. */
public class ImageRequest {
  protected long swigCPtr;

  public ImageRequest(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(ImageRequest object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
