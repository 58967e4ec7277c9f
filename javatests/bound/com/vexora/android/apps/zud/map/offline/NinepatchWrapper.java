package com.vexora.android.apps.zud.map.offline;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * Nine-patch images rendered natively.
 *
 * <p>Binds its 5 natives when the class is initialised; NativeHelper is bound first.
 */
public final class NinepatchWrapper {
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

  public static native long nativeCreateNinepatch(
      int[] arg0, int arg1, int arg2, byte[] arg3, int arg4);
  public static native int[] nativeCalculateStretchedDimensions(long arg0, int arg1, int arg2);
  public static native int[] nativeCalculateContentRegion(long arg0, int arg1, int arg2);
  public static native int[] nativeRenderNinepatch(long arg0, int arg1, int arg2);
  public static native void nativeDestroyNinepatch(long arg0);
}
