package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native PlatformContext: a proxy holding the native object's address. */
public class PlatformContext {
  protected long swigCPtr;

  public PlatformContext(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(PlatformContext object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
