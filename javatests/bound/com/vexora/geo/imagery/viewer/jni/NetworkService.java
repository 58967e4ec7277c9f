package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native NetworkService: a proxy holding the native object's address. */
public class NetworkService {
  protected long swigCPtr;

  protected NetworkService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(NetworkService object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
