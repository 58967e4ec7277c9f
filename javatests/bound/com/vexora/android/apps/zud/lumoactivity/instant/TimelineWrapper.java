package com.vexora.android.apps.zud.lumoactivity.instant;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * A timeline of place visits and activity segments. Times are microseconds since the Unix epoch.
 *
 * <p>Binds its 11 natives when the class is initialised; NativeHelper is bound first.
 */
public final class TimelineWrapper {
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

  public static native long nativeCreateTimeline();
  public static native void nativeDestroyTimeline(long timeline);
  public static native void nativeInsertInferredPlaceVisit(
      long timeline, int id, long startMicros, long endMicros);
  public static native void nativeInsertPlaceVisitUserEdit(
      long timeline, int id, long startMicros, long endMicros, long editMicros,
      boolean absorbsVisits);
  public static native void nativeInsertInferredActivitySegment(
      long timeline, int id, long startMicros, long endMicros);
  public static native long nativeExtractItems(long timeline);
  public static native long nativeDestroyItems(long items);
  public static native int nativeGetItemsCount(long items);
  public static native int nativeGetItemId(long items, int index);
  public static native long nativeGetItemStartMicros(long items, int index);
  public static native long nativeGetItemEndMicros(long items, int index);
}
