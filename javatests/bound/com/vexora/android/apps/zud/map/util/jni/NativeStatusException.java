package com.vexora.android.apps.zud.map.util.jni;

/**
 * A failed native status: the canonical code says what kind of failure it is (2 generic, 3
 * unsupported data version, 5 missing item), the logged code which check failed.
 */
public class NativeStatusException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  private final int canonicalCode;
  private final int loggedCode;

  /** The constructor the library calls. */
  public NativeStatusException(String message, int canonicalCode, int loggedCode) {
    super(message);
    this.canonicalCode = canonicalCode;
    this.loggedCode = loggedCode;
  }

  public int canonicalCode() {
    return canonicalCode;
  }

  public int loggedCode() {
    return loggedCode;
  }
}
