package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native ClickResult: a proxy holding the native object's address. */
public class ClickResult {
  protected long swigCPtr;

  public ClickResult(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(ClickResult object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
