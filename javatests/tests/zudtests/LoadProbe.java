package zudtests;

/**
 * Natives of the test-only probe library (system property {@code zud.probe}) that look at the
 * process from outside the library under test: its threads and open descriptors, and the test
 * queries of the library's test build (named by its path).
 */
final class LoadProbe {
  private LoadProbe() {}

  static native int[] threadIds();

  static native String threadName(int tid);

  static native int[] openDescriptors();

  /** The names of the load-time steps that ran, in order; null without the query. */
  static native String[] staticInitSteps(String libraryPath);

  /** The folding map's replacement of a code point, -1 when it has none, -2 without the query. */
  static native long charFold(String libraryPath, int codePoint);

  /** {entries, buckets} of the folding map; null without the query. */
  static native int[] charFoldShape(String libraryPath);
}
