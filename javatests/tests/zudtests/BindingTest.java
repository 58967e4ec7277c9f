package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.lumoactivity.instant.TimelineWrapper;
import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeVersion;
import com.vexora.android.apps.zud.shared.tracing.Jiffies;
import com.vexora.perftools.marrowin.MarrowinJni;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.util.List;
import java.util.function.Supplier;

/** The bound classes register, and the small natives answer as the application expects. */
public final class BindingTest {
  private record ZeroHandleCase(String name, Supplier<Object> call, Object expected) {}

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    runner.test("NativeHelper binds first and finds its callbacks",
        () -> check(NativeHelper.nativesRegistered(), "NativeHelper registered"));
    runner.test("each bound class of the library registers its table", () -> {
      check(NativeVersion.nativesRegistered(), "NativeVersion");
      check(Jiffies.nativesRegistered(), "Jiffies");
      check(TimelineWrapper.nativesRegistered(), "TimelineWrapper");
      checkEquals(List.of(), NativeHelper.takeRegistrationErrors(), "registration errors");
    });

    runner.test("version is 9.34.1, equal on every call", () -> {
      String first = NativeVersion.nativeGetVersion();
      checkEquals("9.34.1", first, "version");
      checkEquals(first, NativeVersion.nativeGetVersion(), "second call");
    });

    runner.test("jiffies per second is the kernel's clock-tick rate", () -> {
      Process getconf = new ProcessBuilder("getconf", "CLK_TCK").start();
      String ticks;
      try (BufferedReader r =
          new BufferedReader(new InputStreamReader(getconf.getInputStream()))) {
        ticks = r.readLine().trim();
      }
      checkEquals(0, getconf.waitFor(), "getconf exit");
      checkEquals(Long.parseLong(ticks), Jiffies.nativeJiffiesPerSecond(), "ticks");
    });

    runner.test("tracing entry points do nothing and hand out 0", () -> {
      MarrowinJni.start("trace");
      long job = MarrowinJni.jobBegin("job");
      long task = MarrowinJni.taskBegin(job, "task");
      long scope = MarrowinJni.scopeBegin("scope");
      long marker = MarrowinJni.newMarker(null);
      MarrowinJni.event(marker, "event");
      MarrowinJni.error("error");
      MarrowinJni.scopeEnd(scope);
      MarrowinJni.taskEnd(task);
      MarrowinJni.jobEnd(job);
      MarrowinJni.stop();
      checkEquals(List.of(0L, 0L, 0L, 0L), List.of(job, task, scope, marker), "identifiers");
      checkEquals(0L, MarrowinJni.scopeBegin("again"), "second scope");
    });

    ZeroHandleCase[] zeroHandleCases = {
        new ZeroHandleCase("insert visit",
            () -> { TimelineWrapper.nativeInsertInferredPlaceVisit(0, 1, 10, 20); return null; },
            null),
        new ZeroHandleCase("insert edit",
            () -> {
              TimelineWrapper.nativeInsertPlaceVisitUserEdit(0, 1, 10, 20, 5, true);
              return null;
            },
            null),
        new ZeroHandleCase("insert activity",
            () -> {
              TimelineWrapper.nativeInsertInferredActivitySegment(0, 1, 10, 20);
              return null;
            },
            null),
        new ZeroHandleCase("extract", () -> TimelineWrapper.nativeExtractItems(0), 0L),
        new ZeroHandleCase("count", () -> TimelineWrapper.nativeGetItemsCount(0), 0),
        new ZeroHandleCase("id", () -> TimelineWrapper.nativeGetItemId(0, 0), 0),
        new ZeroHandleCase("start", () -> TimelineWrapper.nativeGetItemStartMicros(0, 3), 0L),
        new ZeroHandleCase("end", () -> TimelineWrapper.nativeGetItemEndMicros(0, -1), 0L),
    };
    for (ZeroHandleCase c : zeroHandleCases) {
      runner.test("zero handle, " + c.name() + ": reports the class and returns the default",
          () -> {
            NativeHelper.takeNotInitialized();
            checkEquals(c.expected(), c.call().get(), "result");
            checkEquals(List.of(TimelineWrapper.class), NativeHelper.takeNotInitialized(),
                "reported receivers");
          });
    }

    runner.test("destroy natives return at once on a zero handle, unreported", () -> {
      NativeHelper.takeNotInitialized();
      TimelineWrapper.nativeDestroyTimeline(0);
      TimelineWrapper.nativeDestroyItems(0);
      checkEquals(List.of(), NativeHelper.takeNotInitialized(), "reported receivers");
    });

    runner.finish();
  }
}
