package zudtests;

/**
 * Natives of the test-only probe library that call the viewer's platform services from native
 * code, as the renderer would, and give Java an offscreen GL context to draw into.
 */
public final class ViewerProbe {
  private ViewerProbe() {}

  static {
    JniProbe.load();
  }

  /** UploadImage of an AndroidPlatformImageService: {Boolean result, pending Throwable or null}. */
  static native Object[] uploadImage(long serviceAddress, int imageId);

  /**
   * PerformRequest(null) of a NetworkService from a new native thread: the thread's JNI
   * attachment state before and after the call (-2 detached).
   */
  static native int[] performRequestOnNewThread(long serviceAddress);

  /** The address of a new GLenum holding {@code value}; it lives as long as the process. */
  static native long newGlEnum(int value);

  /** The GLenum at {@code address}. */
  static native int readGlEnum(long address);

  /** An offscreen GL context current on this thread, or 0 when EGL offers none. */
  public static native long createGlContext(int width, int height);

  public static native void destroyGlContext(long context);

  /** The pixel at (x, y), y from the bottom, as 0xRRGGBBAA. */
  public static native int pixelAt(long context, int x, int y);

  /** Fills the bound GL texture with RGBA pixels, as an Android image uploader would. */
  public static native boolean fillBoundTexture(int width, int height, byte[] rgba);
}
