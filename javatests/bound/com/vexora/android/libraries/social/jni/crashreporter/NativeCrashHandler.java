package com.vexora.android.libraries.social.jni.crashreporter;

/**
 * Reports fatal signals of native code before the process dies. Its natives are found by
 * exported name; the library calls {@link #reportCrash} from inside the signal handler.
 */
public final class NativeCrashHandler {
  /** Receives the reports; it runs inside a fatal signal and must be quick. */
  public interface Listener {
    void onNativeCrash(int signal, int code, long address);
  }

  private static volatile Listener listener;

  private NativeCrashHandler() {}

  public static void setListener(Listener l) {
    listener = l;
  }

  /** Installs the handler for the fatal signals; the result of the last installation (0). */
  public static native int setup();

  /** Faults on purpose, on the calling thread or on a new native thread; does not return. */
  public static native void simulateCrash(boolean onNewThread);

  private static void reportCrash(int signal, int code, long address) {
    Listener l = listener;
    if (l != null) {
      l.onNativeCrash(signal, code, address);
    } else {
      System.err.printf("native crash: signal %d code %d address 0x%x%n", signal, code, address);
      System.err.flush();
    }
  }
}
