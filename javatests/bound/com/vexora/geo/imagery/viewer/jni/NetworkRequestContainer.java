package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native NetworkRequestContainer: a proxy holding the native object's address. */
public class NetworkRequestContainer {
  protected long swigCPtr;

  public NetworkRequestContainer(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(NetworkRequestContainer object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
