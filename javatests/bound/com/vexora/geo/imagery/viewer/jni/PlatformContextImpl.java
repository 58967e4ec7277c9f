package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native PlatformContextImpl: a proxy holding the native object's address. */
public class PlatformContextImpl {
  protected long swigCPtr;

  public PlatformContextImpl(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(PlatformContextImpl object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
