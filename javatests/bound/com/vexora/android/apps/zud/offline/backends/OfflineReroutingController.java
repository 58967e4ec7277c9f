package com.vexora.android.apps.zud.offline.backends;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * The offline rerouting controller: reroutes and snap tiles from road-graph tiles added one by one.
 *
 * <p>Binds its 12 natives when the class is initialised; NativeHelper is bound first.
 */
public final class OfflineReroutingController {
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

  public native long nativeInitRerouting(String arg0, String arg1);
  public native void nativeDestroyRerouting(long arg0);
  public native boolean nativePerformExpensiveInitialization(long arg0);
  public native void nativeBeginRoadGraphTileWork(long arg0);
  public native void nativeEndRoadGraphTileWork(long arg0);
  public native int[] nativeGetAvailableVersionsForSnaptile(long arg0, int arg1, int arg2);
  public native byte[] nativeGetSnaptile(long arg0, int arg1, int arg2, int arg3);
  public native byte[] nativeGetLocalizedSnaptile(
      long arg0, String arg1, String arg2, int arg3, int arg4, int arg5);
  public native byte[] nativeGetSnaptileMetadata(long arg0, int arg1);
  public native byte[] nativeGetReroute(
      long arg0, byte[] arg1, byte[] arg2, byte[] arg3, byte[] arg4, int arg5);
  public native void nativeAddRoadGraphTile(long arg0, byte[] arg1, int arg2, long arg3);
  public native void nativeExpireAllRoadGraphTilesOlderThan(long arg0, long arg1);
}
