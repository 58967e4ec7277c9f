package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native IconHandle: a proxy holding the native object's address. */
public class IconHandle {
  protected long swigCPtr;

  public IconHandle(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(IconHandle object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
