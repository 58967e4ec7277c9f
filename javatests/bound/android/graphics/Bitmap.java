package android.graphics;

/**
 * Host stand-in for Android's bitmap: a width, a height, a pixel format and the pixels, one
 * int per pixel in ARGB order, row by row.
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

  private Bitmap(int width, int height, Config config) {
    if (width <= 0 || height <= 0) {
      throw new IllegalArgumentException("width and height must be > 0");
    }
    this.width = width;
    this.height = height;
    this.config = config;
    this.pixels = new int[Math.multiplyExact(width, height)];
  }

  public static Bitmap createBitmap(int width, int height, Config config) {
    return new Bitmap(width, height, config);
  }

  public int getWidth() {
    return width;
  }

  public int getHeight() {
    return height;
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
}
