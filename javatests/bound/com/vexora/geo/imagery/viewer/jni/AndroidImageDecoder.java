package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native AndroidImageDecoder: a proxy holding the native object's address. */
public class AndroidImageDecoder {
  protected long swigCPtr;

  public AndroidImageDecoder(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(AndroidImageDecoder object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
