package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native NetworkRequest: a proxy holding the native object's address. */
public class NetworkRequest {
  protected long swigCPtr;

  public NetworkRequest(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(NetworkRequest object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
