package zudtests;

import com.vexora.android.libraries.social.jni.crashreporter.NativeCrashHandler;

/**
 * The child process of CrashHandlerTest: sets up the crash handler, prints "pid N", then
 * crashes as its argument says (or, for "jvm-signals", lets the JVM take signals of its own).
 * Each report arrives as a line "reported S C A".
 */
public final class CrashChild {
  public static void main(String[] args) {
    TestRunner.loadLibrary();
    JniProbe.load();
    NativeCrashHandler.setListener((signal, code, address) -> {
      System.out.println("reported " + signal + " " + code + " " + address);
      System.out.flush();
    });
    if (NativeCrashHandler.setup() != 0) {
      System.out.println("setup failed");
      System.exit(2);
    }
    System.out.println("pid " + ProcessHandle.current().pid());
    System.out.flush();
    switch (args[0]) {
      case "raise" -> JniProbe.raiseSignal(Integer.parseInt(args[1]));
      case "crash-here" -> NativeCrashHandler.simulateCrash(false);
      case "crash-on-thread" -> NativeCrashHandler.simulateCrash(true);
      case "jvm-signals" -> System.out.println("caught " + nullPointers(1000));
      default -> throw new IllegalArgumentException(args[0]);
    }
    System.out.println("survived");
    System.exit(0);
  }

  private static int[] nothing;

  /**
   * Dereferences null for `millis` milliseconds: compiled code turns each into a SIGSEGV that the
   * JVM handles itself (its implicit null checks), and safepoint polls fault as well. Returns
   * the number of NullPointerExceptions caught.
   */
  static long nullPointers(long millis) {
    long caught = 0;
    long end = System.nanoTime() + millis * 1_000_000L;
    while (System.nanoTime() < end) {
      for (int i = 0; i < 10_000; i++) {
        try {
          caught += lengthOf(nothing);
        } catch (NullPointerException e) {
          caught++;
        }
      }
    }
    return caught;
  }

  static int lengthOf(int[] array) {
    return array.length;
  }
}
