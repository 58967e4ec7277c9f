package zudtests;

import java.util.ArrayList;
import java.util.List;

/**
 * A minimal harness for the Java test programs: loads the library named by the system property
 * {@code zud.library}, runs named checks, prints one line per failure and the closing line
 * "N passed, N failed", and exits non-zero when anything failed.
 */
public final class TestRunner {
  /** One test case: throws to fail. */
  public interface Case {
    void run() throws Exception;
  }

  private int passed;
  private final List<String> failures = new ArrayList<>();

  /** Loads the library under test with System.load, as the application's loader would. */
  public static void loadLibrary() {
    String path = System.getProperty("zud.library");
    if (path == null) {
      throw new IllegalStateException("system property zud.library is not set");
    }
    System.load(path);
  }

  /**
   * The command words that start {@code program} (a native program or the JVM) on the machine
   * the tests run on: the program itself, behind the emulator command named by the system
   * property {@code zud.emulator} when the tests run under one (cross-compiled builds).
   */
  public static List<String> programCommand(String program) {
    List<String> words = new ArrayList<>();
    for (String word : System.getProperty("zud.emulator", "").split(" ")) {
      if (!word.isEmpty()) words.add(word);
    }
    words.add(program);
    return words;
  }

  public void test(String name, Case c) {
    try {
      c.run();
      passed++;
    } catch (Throwable t) {
      failures.add(name + ": " + t);
      System.out.println("FAILED " + name + ": " + t);
    }
  }

  public static void check(boolean condition, String what) {
    if (!condition) throw new AssertionError(what);
  }

  public static void checkEquals(Object expected, Object actual, String what) {
    if (expected == null ? actual != null : !expected.equals(actual)) {
      throw new AssertionError(what + ": expected <" + expected + "> but was <" + actual + ">");
    }
  }

  /** Prints the closing line and ends the process with the result. */
  public void finish() {
    System.out.println(passed + " passed, " + failures.size() + " failed");
    System.exit(failures.isEmpty() ? 0 : 1);
  }
}
