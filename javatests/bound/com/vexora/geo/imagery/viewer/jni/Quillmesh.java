package com.vexora.geo.imagery.viewer.jni;

/** The Java side of the native Quillmesh: a proxy holding the native object's address. */
public class Quillmesh {
  protected long swigCPtr;

  public Quillmesh(long address) {
    swigCPtr = address;
  }

  /** The native address of {@code object}, 0 for null. */
  public static long getCPtr(Quillmesh object) {
    return object == null ? 0 : object.swigCPtr;
  }
}
