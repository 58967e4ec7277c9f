package zuddemo;

import com.vexora.android.apps.zud.lumoactivity.instant.TimelineWrapper;
import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeVersion;
import com.vexora.android.apps.zud.shared.tracing.Jiffies;

/**
 * Loads the library into this JVM as the application does and exercises each bound class,
 * printing what it did.
 */
public final class Demo {
  private static final long MINUTE_MICROS = 60_000_000L;
  private static final long DAY_START_MICROS = 1_798_761_600_000_000L;  // 2027-01-01 00:00 UTC

  public static void main(String[] args) {
    String path = System.getProperty("zud.library");
    System.load(path);
    System.out.println("loaded " + path + " (JNI_OnLoad accepted JNI 1.6)");

    System.out.println("NativeHelper bound: " + NativeHelper.nativesRegistered());
    System.out.println("library version (NativeVersion): " + NativeVersion.nativeGetVersion());
    System.out.println("clock ticks per second (Jiffies): " + Jiffies.nativeJiffiesPerSecond());

    timeline();
  }

  private static long at(int hour, int minute) {
    return DAY_START_MICROS + (hour * 60L + minute) * MINUTE_MICROS;
  }

  /** A morning as the phone infers it, then corrected by the user. */
  private static void timeline() {
    long timeline = TimelineWrapper.nativeCreateTimeline();
    System.out.println("timeline (TimelineWrapper):");
    System.out.println("  inferred: home 07:00-08:10, walk 08:00-08:30, cafe 08:20-09:00,"
        + " office 09:05-12:00");
    TimelineWrapper.nativeInsertInferredPlaceVisit(timeline, 1, at(7, 0), at(8, 10));
    TimelineWrapper.nativeInsertInferredActivitySegment(timeline, 2, at(8, 0), at(8, 30));
    TimelineWrapper.nativeInsertInferredPlaceVisit(timeline, 3, at(8, 20), at(9, 0));
    TimelineWrapper.nativeInsertInferredPlaceVisit(timeline, 4, at(9, 5), at(12, 0));
    print(timeline);

    System.out.println("  user edit: bakery 08:15-08:40, absorbing the visit it overlaps");
    TimelineWrapper.nativeInsertPlaceVisitUserEdit(
        timeline, 5, at(8, 15), at(8, 40), at(13, 0), true);
    print(timeline);
    TimelineWrapper.nativeDestroyTimeline(timeline);
  }

  private static void print(long timeline) {
    String[] names = {"", "home", "walk", "cafe", "office", "bakery (edit)"};
    long items = TimelineWrapper.nativeExtractItems(timeline);
    int count = TimelineWrapper.nativeGetItemsCount(items);
    for (int i = 0; i < count; i++) {
      int id = TimelineWrapper.nativeGetItemId(items, i);
      System.out.printf("    %s-%s  %s%n",
          clock(TimelineWrapper.nativeGetItemStartMicros(items, i)),
          clock(TimelineWrapper.nativeGetItemEndMicros(items, i)), names[id]);
    }
    TimelineWrapper.nativeDestroyItems(items);
  }

  private static String clock(long micros) {
    long minutes = (micros - DAY_START_MICROS) / MINUTE_MICROS;
    return String.format("%02d:%02d", minutes / 60, minutes % 60);
  }
}
