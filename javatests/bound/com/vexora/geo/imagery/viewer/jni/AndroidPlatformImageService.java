package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native AndroidPlatformImageService: a proxy holding the native object's address. */
public class AndroidPlatformImageService {
  protected long swigCPtr;

  protected AndroidPlatformImageService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(AndroidPlatformImageService object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
