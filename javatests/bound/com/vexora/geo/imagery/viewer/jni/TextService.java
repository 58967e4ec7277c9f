package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native TextService: a proxy holding the native object's address. */
public class TextService {
  protected long swigCPtr;

  protected TextService(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(TextService object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
