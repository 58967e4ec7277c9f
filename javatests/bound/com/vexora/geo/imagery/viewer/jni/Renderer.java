package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native Renderer: a proxy holding the native object's address. */
public class Renderer {
  protected long swigCPtr;

  public Renderer(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(Renderer object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
