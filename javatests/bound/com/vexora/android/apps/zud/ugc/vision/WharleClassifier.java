package com.vexora.android.apps.zud.ugc.vision;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;

/**
 * The on-device image classifier.
 *
 * <p>Binds its 3 natives when the class is initialised; NativeHelper is bound first.
 */
public final class WharleClassifier {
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

  public static native boolean nativeInitializeWharle(
      String arg0, String arg1, int arg2, int arg3, int arg4, int arg5);
  public static native void nativeFinalizeWharle();
  public static native String nativeClassifyImageBmp(android.graphics.Bitmap arg0);
}
