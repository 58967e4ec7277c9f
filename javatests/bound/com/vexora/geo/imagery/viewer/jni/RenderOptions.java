package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native RenderOptions: a proxy holding the native object's address. */
public class RenderOptions {
  protected long swigCPtr;

  public RenderOptions(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(RenderOptions object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
