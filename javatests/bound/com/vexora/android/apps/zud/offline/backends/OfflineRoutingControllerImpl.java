package com.vexora.android.apps.zud.offline.backends;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * The offline routing controller: directions, reroutes and snap tiles over downloaded road-graph
 * tiles.
 *
 * <p>Binds its 18 natives when the class is initialised; NativeHelper is bound first.
 */
public final class OfflineRoutingControllerImpl {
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

  public native boolean nativePerformExpensiveInitialization(long arg0);
  public native byte[] nativeGetDirections(long arg0, byte[] arg1, byte[] arg2);
  public native long nativeInitRouting(String arg0, String arg1, long arg2);
  public native void nativeDestroyRouting(long arg0);
  public native String nativeTransactionBegin(long arg0);
  public native String nativeTransactionCommit(long arg0);
  public native String nativeProcessResourceFile(
      long arg0, byte[] arg1, String arg2, byte[] arg3, byte[] arg4);
  public native long nativeOnRegionProcessed(long arg0, byte[] arg1, byte[][] arg2);
  public native String nativeDeleteRegion(long arg0, byte[] arg1);
  public native String nativeDeleteResources(long arg0, byte[][] arg1);
  public native String nativeDeleteAllData(long arg0);
  public native String nativeOnProcessingFinished(long arg0);
  public native void nativeBeginRoadGraphTileWork(long arg0);
  public native void nativeEndRoadGraphTileWork(long arg0);
  public native int[] nativeGetAvailableVersionsForSnaptile(long arg0, int arg1, int arg2);
  public native byte[] nativeGetLocalizedSnaptile(
      long arg0, String arg1, String arg2, int arg3, int arg4, int arg5);
  public native byte[] nativeGetSnaptileMetadata(long arg0, int arg1);
  public native byte[] nativeGetReroute(
      long arg0, byte[] arg1, byte[] arg2, byte[] arg3, byte[] arg4, int arg5);
}
