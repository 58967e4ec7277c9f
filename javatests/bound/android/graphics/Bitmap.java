package android.graphics;

/**
 * Host stand-in for Android's bitmap: a width, a height, a pixel format and the pixels, one
 * int per pixel in ARGB order, row by row. The native bitmap functions read it through
 * getRowBytes, getFormatCode and lockPixelBytes; tests can widen the row stride, make the lock
 * fail and see whether the pixels were asked for.
 */
public final class Bitmap {
  /** Pixel formats. */
  public enum Config {
    ALPHA_8,
    RGB_565,
    ARGB_4444,
    ARGB_8888
  }

  private final int width;
  private final int height;
  private final Config config;
  private final int[] pixels;
  private int rowBytes;
  private boolean lockFails;
  private int reportedWidth;
  private int reportedHeight;
  private byte[] lockedBytes;
  private int pixelRequests;

  private Bitmap(int width, int height, Config config) {
    if (width <= 0 || height <= 0) {
      throw new IllegalArgumentException("width and height must be > 0");
    }
    this.width = width;
    this.height = height;
    this.config = config;
    this.pixels = new int[Math.multiplyExact(width, height)];
    this.rowBytes = Math.multiplyExact(width, bytesPerPixel());
    this.reportedWidth = width;
    this.reportedHeight = height;
  }

  public static Bitmap createBitmap(int width, int height, Config config) {
    return new Bitmap(width, height, config);
  }

  public int getWidth() {
    return reportedWidth;
  }

  public int getHeight() {
    return reportedHeight;
  }

  public Config getConfig() {
    return config;
  }

  public int getPixel(int x, int y) {
    return pixels[y * width + x];
  }

  public void setPixel(int x, int y, int color) {
    pixels[y * width + x] = color;
  }

  /** Bytes from one row of locked pixels to the next. */
  public int getRowBytes() {
    return rowBytes;
  }

  /** Widens the row stride (at least the packed row). */
  public void setRowBytesForTesting(int rowBytes) {
    if (rowBytes < width * bytesPerPixel()) {
      throw new IllegalArgumentException("row stride below the packed row");
    }
    this.rowBytes = rowBytes;
  }

  /**
   * Makes the bitmap report another geometry than its pixels have, as a broken platform layer
   * might: getWidth, getHeight and getRowBytes answer these values, the pixels stay.
   */
  public void setReportedGeometryForTesting(int width, int height, int rowBytes) {
    this.reportedWidth = width;
    this.reportedHeight = height;
    this.rowBytes = rowBytes;
  }

  /** Makes every later lock hand out these bytes instead of the pixels. */
  public void setLockedBytesForTesting(byte[] bytes) {
    this.lockedBytes = bytes.clone();
  }

  /** How many times the native side asked for the pixel bytes (lockPixelBytes calls). */
  public int pixelRequestsForTesting() {
    return pixelRequests;
  }

  /** Makes every later lock fail. */
  public void setLockFailsForTesting(boolean lockFails) {
    this.lockFails = lockFails;
  }

  /** The native format number: 1 RGBA_8888, 4 RGB_565, 7 RGBA_4444, 8 A_8. */
  public int getFormatCode() {
    switch (config) {
      case ARGB_8888:
        return 1;
      case RGB_565:
        return 4;
      case ARGB_4444:
        return 7;
      case ALPHA_8:
        return 8;
    }
    return 0;
  }

  /**
   * The pixels as the native side sees them, rows getRowBytes() apart (padding bytes 0):
   * R, G, B, A bytes for ARGB_8888, little-endian 5-6-5 words for RGB_565, A (or the top
   * bytes) otherwise. Null when the lock fails.
   */
  public byte[] lockPixelBytes() {
    pixelRequests++;
    if (lockFails) {
      return null;
    }
    if (lockedBytes != null) {
      return lockedBytes.clone();
    }
    int bpp = bytesPerPixel();
    byte[] bytes = new byte[Math.multiplyExact(rowBytes, height)];
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        int c = pixels[y * width + x];
        int at = y * rowBytes + x * bpp;
        int a = c >>> 24;
        int r = (c >> 16) & 0xff;
        int g = (c >> 8) & 0xff;
        int b = c & 0xff;
        switch (config) {
          case ARGB_8888:
            bytes[at] = (byte) r;
            bytes[at + 1] = (byte) g;
            bytes[at + 2] = (byte) b;
            bytes[at + 3] = (byte) a;
            break;
          case RGB_565:
            int w = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            bytes[at] = (byte) w;
            bytes[at + 1] = (byte) (w >> 8);
            break;
          case ARGB_4444:
            bytes[at] = (byte) (((b >> 4) << 4) | (a >> 4));
            bytes[at + 1] = (byte) (((r >> 4) << 4) | (g >> 4));
            break;
          case ALPHA_8:
            bytes[at] = (byte) a;
            break;
        }
      }
    }
    return bytes;
  }

  private int bytesPerPixel() {
    switch (config) {
      case ARGB_8888:
        return 4;
      case RGB_565:
      case ARGB_4444:
        return 2;
      case ALPHA_8:
        return 1;
    }
    return 4;
  }
}
