package zudtests;

/** Checks shared by the Java test programs of the JNI boundary. */
final class Expect {
  private Expect() {}

  /** Runs {@code c} and returns what it threw; fails unless it is exactly of class {@code type}. */
  static <T extends Throwable> T throwsExactly(Class<T> type, TestRunner.Case c) {
    try {
      c.run();
    } catch (Throwable t) {
      if (t.getClass() != type) {
        throw new AssertionError("expected " + type.getName() + " but got " + t, t);
      }
      return type.cast(t);
    }
    throw new AssertionError("expected " + type.getName() + " but nothing was thrown");
  }

  static byte[] bytes(int... values) {
    byte[] b = new byte[values.length];
    for (int i = 0; i < values.length; i++) {
      b[i] = (byte) values[i];
    }
    return b;
  }
}
