package com.vexora.android.apps.zud.map.internal.vector.gl;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * Geometry utilities of the map renderer: extruded roads and polylines, polygons, edges and
 * client vector tiles.
 *
 * <p>Binds its 13 natives when the class is initialised; NativeHelper is bound first.
 */
public final class GeometryUtil {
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

  public static native int nativeAddExtrudedRoads(
      int arg0, int arg1, int[] arg2, int[] arg3, int arg4, int arg5, float arg6, int arg7,
      int arg8, int arg9, int arg10, boolean arg11, long arg12);
  public static native void nativeCopyExtrudedRoads(
      int arg0, int arg1, int arg2, int arg3, int arg4, long arg5);
  public static native void nativeCopyExtrudedRoadsWithWidths(
      int arg0, int arg1, int arg2, int arg3, int arg4, float[] arg5, long arg6);
  public static native int nativeAddExtrudedRoadsWithWidths(
      int arg0, int arg1, int[] arg2, int[] arg3, int arg4, int arg5, float arg6, int arg7,
      int arg8, int arg9, int arg10, float[] arg11, boolean arg12, long arg13);
  public static native void nativeAddExtrudedPolyline(
      int[] arg0, int arg1, float arg2, int arg3, int arg4, float arg5, float arg6, boolean arg7,
      long arg8);
  public static native void nativeAddIndexedPolygon(
      int[] arg0, int[] arg1, int arg2, int arg3, boolean arg4, int arg5, int arg6, long arg7,
      long arg8);
  public static native void nativeAddPolygon(
      int[] arg0, int[] arg1, int arg2, int arg3, boolean arg4, byte arg5, long arg6, long arg7);
  public static native void nativeAddAreaPolygon(
      int[] arg0, int[] arg1, byte[] arg2, int arg3, int arg4, boolean arg5, byte arg6, long arg7,
      long arg8, long arg9);
  public static native void nativeAddAreaPolygonFloat(
      float[] arg0, float[] arg1, int[] arg2, byte[] arg3, int arg4, int arg5, boolean arg6,
      byte arg7, long arg8, long arg9, long arg10);
  public static native void nativeAddPolygonEdges(
      int[][] arg0, int[] arg1, int arg2, int arg3, int arg4, long arg5);
  public static native void nativeAddPolyEdges(
      int[][] arg0, int[] arg1, int arg2, int arg3, byte arg4, long arg5);
  public static native long nativeLoadClientVectorTile(byte[] arg0, int arg1, int arg2);
  public static native boolean nativeFreeClientVectorTile(long arg0);
}
