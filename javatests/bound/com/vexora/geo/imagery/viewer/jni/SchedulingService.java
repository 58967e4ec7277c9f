package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native SchedulingService: a proxy holding the native object's address. */
public class SchedulingService {
  protected long swigCPtr;

  protected SchedulingService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(SchedulingService object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
