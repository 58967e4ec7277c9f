package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native PhotoTransition: a proxy holding the native object's address. */
public class PhotoTransition {
  protected long swigCPtr;

  public PhotoTransition(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(PhotoTransition object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
