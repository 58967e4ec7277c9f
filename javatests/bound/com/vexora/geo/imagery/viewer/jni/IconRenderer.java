package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native IconRenderer: a proxy holding the native object's address. */
public class IconRenderer {
  protected long swigCPtr;

  public IconRenderer(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(IconRenderer object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
