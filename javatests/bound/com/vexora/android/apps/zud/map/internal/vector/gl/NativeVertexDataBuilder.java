package com.vexora.android.apps.zud.map.internal.vector.gl;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * Vertex and index data of the map renderer, built natively into direct buffers.
 *
 * <p>Binds its 10 natives when the class is initialised; NativeHelper is bound first.
 */
public final class NativeVertexDataBuilder {
  private static final boolean NATIVES_REGISTERED;

  static {
    NativeHelper.ensureBound();
    NATIVES_REGISTERED = nativeInitClass();
  }

  /** Whether the library accepted this class's native table. */
  public static boolean nativesRegistered() {
    return NATIVES_REGISTERED;
  }

  private static native boolean nativeInitClass();

  public static native long nativeInit();
  public static native void nativeFinalize(long arg0);
  public static native void nativeSetup(long arg0, int arg1, int arg2);
  public static native void nativeClear(long arg0);
  public static native void nativeBuild(
      long arg0, java.nio.ByteBuffer arg1, java.nio.ByteBuffer arg2);
  public static native void nativeSetCoordScale(long arg0, float arg1);
  public static native void nativeSetTextureCoordScale(long arg0, float arg1);
  public static native int nativeGetVertexSize(long arg0);
  public static native int nativeGetVertexCount(long arg0);
  public static native int nativeGetIndexCount(long arg0);
}
