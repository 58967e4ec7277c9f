package com.vexora.android.apps.zud.offline.backends;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * The offline search facade: search, suggest and details over downloaded indexes, and the
 * processing of their resource files.
 *
 * <p>Binds its 16 natives when the class is initialised; NativeHelper is bound first.
 */
public final class OfflineSearchNativeImpl {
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

  public native byte[] nativeInitController(String arg0, String arg1);
  public native void nativeDestroyController(long arg0);
  public native byte[][] nativeSearch(long arg0, byte[] arg1, byte[] arg2);
  public native byte[][] nativeSuggest(long arg0, byte[] arg1, byte[] arg2);
  public native byte[][] nativePlaceDetails(long arg0, byte[] arg1, byte[] arg2);
  public native byte[][] nativeLocationDetails(long arg0, byte[] arg1, byte[] arg2);
  public native void nativeProcessResourceFile(
      long arg0, byte[] arg1, String arg2, byte[] arg3, byte[] arg4, byte[] arg5);
  public native void nativeProcessCachedPlacesData(long arg0, byte[] arg1);
  public native void nativeDeleteCachedPlacesData(long arg0);
  public native long nativeOnRegionProcessed(long arg0, byte[] arg1, byte[][] arg2);
  public native void nativeDeleteRegion(long arg0, byte[] arg1);
  public native void nativeDeleteResources(long arg0, byte[][] arg1);
  public native void nativeOnProcessingFinished(long arg0);
  public native void nativeDeleteAllData(long arg0);
  public native boolean nativeHasActiveRegions(long arg0);
  public native byte[] nativeLogOfflineState(long arg0, boolean arg1);
}
