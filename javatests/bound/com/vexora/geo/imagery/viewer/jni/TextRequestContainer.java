package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native TextRequestContainer: a proxy holding the native object's address. */
public class TextRequestContainer {
  protected long swigCPtr;

  public TextRequestContainer(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(TextRequestContainer object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
