package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native Task: a proxy holding the native object's address. */
public class Task {
  protected long swigCPtr;

  public Task(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(Task object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
