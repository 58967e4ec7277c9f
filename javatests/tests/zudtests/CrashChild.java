package zudtests;

import com.vexora.android.libraries.social.jni.crashreporter.NativeCrashHandler;

/**
 * The child process of CrashHandlerTest: sets up the crash handler, prints "pid N", then
 * crashes as its argument says. Each report arrives as a line "reported S C A".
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
      default -> throw new IllegalArgumentException(args[0]);
    }
    System.out.println("survived");
    System.exit(0);
  }
}
