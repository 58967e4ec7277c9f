package com.vexora.android.apps.zud.shared.tracing;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * Jiffies as an application built against another library version would declare it: the
 * native returns int where the library's table says long. Put before the bound classes on the
 * class path, so that its registration fails.
 */
public final class Jiffies {
  private static final boolean NATIVES_REGISTERED;

  static {
    NativeHelper.ensureBound();
    NATIVES_REGISTERED = nativeInitClass();
  }

  public static boolean nativesRegistered() {
    return NATIVES_REGISTERED;
  }

  private static native boolean nativeInitClass();

  public static native int nativeJiffiesPerSecond();
}
