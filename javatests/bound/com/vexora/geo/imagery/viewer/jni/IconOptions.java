package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native IconOptions: a proxy holding the native object's address. */
public class IconOptions {
  protected long swigCPtr;

  public IconOptions(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(IconOptions object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
