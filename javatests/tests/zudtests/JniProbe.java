package zudtests;

/**
 * Natives of the test-only probe library (system property {@code zud.probe}): they call the
 * library's conversion and exception helpers with inputs no product native can produce.
 */
final class JniProbe {
  private JniProbe() {}

  static void load() {
    String path = System.getProperty("zud.probe");
    if (path == null) {
      throw new IllegalStateException("system property zud.probe is not set");
    }
    System.load(path);
  }

  static native void registerExceptionClass(Class<?> exceptionClass);

  /** Raises Status(canonical, logged); canonical 0 is OK. True when something was raised. */
  static native boolean throwStatus(int canonical, int logged);

  /** Raises IllegalStateException("first"), then Status(canonical, logged). */
  static native void throwStatusOverPending(int canonical, int logged);

  static native void throwMessage(byte[] message, int canonical, int logged);

  /** Raises the error of a StatusOr that holds a value. */
  static native void throwValueStatusOr();

  static native String statusString(int canonical, int logged);

  static native void throwByCode(int code, String message);

  static native byte[][] answer(byte[] payload, int canonical, int logged);

  static native String bytesToString(byte[] bytes);

  static native byte[] stringToBytes(String string);

  static native byte[][] copyArrays(byte[][] arrays);

  static native byte[] newByteArray(long length);

  /** The two-element answer of a message whose bytes field 1 holds {@code payload}. */
  static native byte[][] messageAnswer(byte[] payload, int canonical, int logged);

  static native byte[] messageToBytes(byte[] payload);

  /** Field 1 of the message parsed from {@code serialized}; null when it does not parse. */
  static native byte[] parseMessage(byte[] serialized);

  static native long refNew();

  static native boolean refSet(long ref, Object object, boolean ownsMemory, boolean weakGlobal);

  static native void refReset(long ref, Object object, boolean takeWeak);

  static native Object refGet(long ref);

  static native boolean refIsWeak(long ref);

  static native void refRelease(long ref);

  static native void raiseSignal(int signal);
}
