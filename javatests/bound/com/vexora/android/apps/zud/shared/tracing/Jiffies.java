package com.vexora.android.apps.zud.shared.tracing;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * The kernel's clock-tick rate.
 *
 * <p>Binds its 1 natives when the class is initialised; NativeHelper is bound first.
 */
public final class Jiffies {
  private static final boolean NATIVES_REGISTERED;

  static {
    NativeHelper.ensureBound();
    NATIVES_REGISTERED = nativeInitClass();
  }

  /** Whether the library accepted this class's native table. */
  public static boolean nativesRegistered() {
    return NATIVES_REGISTERED;
  }

  private static native boolean nativeInitClass();

  public static native long nativeJiffiesPerSecond();
}
