package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native AndroidPlatformTextService: a proxy holding the native object's address. */
public class AndroidPlatformTextService {
  protected long swigCPtr;

  protected AndroidPlatformTextService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(AndroidPlatformTextService object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
