package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native TextRequest: a proxy holding the native object's address. */
public class TextRequest {
  protected long swigCPtr;

  public TextRequest(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(TextRequest object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
