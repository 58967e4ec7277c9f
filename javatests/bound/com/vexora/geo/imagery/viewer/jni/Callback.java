package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native Callback: a proxy holding the native object's address. */
public class Callback {
  protected long swigCPtr;

  protected Callback(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(Callback object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
