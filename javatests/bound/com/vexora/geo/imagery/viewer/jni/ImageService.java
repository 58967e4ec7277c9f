package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native ImageService: a proxy holding the native object's address. */
public class ImageService {
  protected long swigCPtr;

  protected ImageService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(ImageService object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
