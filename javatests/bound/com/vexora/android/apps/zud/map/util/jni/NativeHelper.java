package com.vexora.android.apps.zud.map.util.jni;

import java.util.ArrayList;
import java.util.List;

/**
 * The library's way back into Java: it reports a native table that failed to register and a
 * native called on an object whose native part does not exist. Bound before every other class;
 * registers {@link NativeStatusException} as the class that failed native statuses raise.
 *
 * <p>The reports are kept until taken, so that callers (and tests) decide what to do with them.
 */
public final class NativeHelper {
  private static final boolean NATIVES_REGISTERED;
  private static final List<Object> notInitialized = new ArrayList<>();
  private static final List<Class<?>> registrationErrors = new ArrayList<>();

  static {
    NATIVES_REGISTERED = nativeInitClass();
    if (NATIVES_REGISTERED) {
      nativeRegisterExceptionClass(NativeStatusException.class);
    }
  }

  private NativeHelper() {}

  /** Initialises this class, and with it the library's callbacks; a no-op afterwards. */
  public static void ensureBound() {}

  /** Whether the library accepted this class's native table and found its callbacks. */
  public static boolean nativesRegistered() {
    return NATIVES_REGISTERED;
  }

  /** The receivers reported by natives called with a zero handle since the last call. */
  public static synchronized List<Object> takeNotInitialized() {
    List<Object> taken = new ArrayList<>(notInitialized);
    notInitialized.clear();
    return taken;
  }

  /** The classes whose native tables failed to register since the last call. */
  public static synchronized List<Class<?>> takeRegistrationErrors() {
    List<Class<?>> taken = new ArrayList<>(registrationErrors);
    registrationErrors.clear();
    return taken;
  }

  private static native boolean nativeInitClass();

  public static native void nativeRegisterExceptionClass(Class<?> exceptionClass);

  /** Called by the library: a native ran with a zero handle on {@code receiver}. */
  private static synchronized void onNotInitialized(Object receiver) {
    notInitialized.add(receiver);
  }

  /** Called by the library: the native table of {@code clazz} did not register. */
  private static synchronized void onRegistrationError(Class<?> clazz) {
    registrationErrors.add(clazz);
  }
}
