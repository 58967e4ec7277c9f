package com.vexora.android.apps.zud.offline.backends;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * The per-account paint tile store: downloaded map tiles and resources served by tile or name.
 *
 * <p>Binds its 12 natives when the class is initialised; NativeHelper is bound first.
 */
public final class OfflinePerAccountPaintControllerImpl {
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

  public native long nativeInitPaint(String arg0, String arg1);
  public native void nativeDestroyPaint(long arg0);
  public native void nativeProcessResourceFile(
      long arg0, byte[] arg1, String arg2, byte[] arg3, byte[] arg4);
  public native long nativeOnRegionProcessed(long arg0, byte[] arg1, byte[][] arg2);
  public native void nativeDeleteRegion(long arg0, byte[] arg1);
  public native void nativeDeleteResources(long arg0, byte[][] arg1);
  public native void nativeTransactionBegin(long arg0);
  public native void nativeTransactionCommit(long arg0);
  public native void nativeDeleteAllData(long arg0);
  public native byte[] nativeFetchTile(long arg0, byte[] arg1);
  public native byte[] nativeFetchResource(long arg0, String arg1, String arg2);
  public native boolean nativeHasResource(long arg0, String arg1, String arg2);
}
