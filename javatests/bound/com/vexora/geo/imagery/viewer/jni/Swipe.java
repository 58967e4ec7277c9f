package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native Swipe: a proxy holding the native object's address. */
public class Swipe {
  protected long swigCPtr;

  public Swipe(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(Swipe object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
