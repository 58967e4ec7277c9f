package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native AndroidImageUploader: a proxy holding the native object's address. */
public class AndroidImageUploader {
  protected long swigCPtr;

  public AndroidImageUploader(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(AndroidImageUploader object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
