package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native ServicesConfig: a proxy holding the native object's address. */
public class ServicesConfig {
  protected long swigCPtr;

  public ServicesConfig(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(ServicesConfig object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
