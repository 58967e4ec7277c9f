package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native PhotoId: a proxy holding the native object's address. */
public class PhotoId {
  protected long swigCPtr;

  public PhotoId(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(PhotoId object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
