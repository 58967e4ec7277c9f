package com.vexora.android.apps.zud.map.api.model;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * Polygon tessellation for the map renderer.
 *
 * <p>Binds its 13 natives when the class is initialised; NativeHelper is bound first.
 */
public final class NativeTessellator {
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
  public static native void nativeFinishLoops(int[] arg0, long arg1);
  public static native void nativeFinishLoopsFloat(float[] arg0, long arg1);
  public static native void nativePrepareForLoops(int[] arg0, int arg1, long arg2);
  public static native void nativePrepareForLoopsFloat(float[] arg0, int arg1, long arg2);
  public static native int nativeNumSyntheticVertices(long arg0);
  public static native void nativeAppendSyntheticVertices(int[] arg0, int arg1, long arg2);
  public static native void nativeAppendSyntheticVerticesFloat(float[] arg0, int arg1, long arg2);
  public static native int nativeNumIndices(long arg0);
  public static native void nativeAppendIndices(int[] arg0, int arg1, long arg2);
  public static native void nativeAddLoop(int arg0, int arg1, long arg2);
  public static native void nativeClear(long arg0);
  public static native void nativeDestroyTessellator(long arg0);
}
