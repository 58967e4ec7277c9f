package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native TaskContainer: a proxy holding the native object's address. */
public class TaskContainer {
  protected long swigCPtr;

  public TaskContainer(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(TaskContainer object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
