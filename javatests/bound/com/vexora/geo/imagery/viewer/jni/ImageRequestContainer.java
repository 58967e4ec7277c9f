package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native ImageRequestContainer: a proxy holding the native object's address. */
public class ImageRequestContainer {
  protected long swigCPtr;

  public ImageRequestContainer(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(ImageRequestContainer object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
