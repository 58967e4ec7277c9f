package zudtests;

/**
 * A waypoint lookup that resolves every waypoint to its own position, made by the test build
 * of the library (never the shipped one) for nativeInitRouting.
 */
public final class FakeWaypointLookup {
  private FakeWaypointLookup() {}

  /** The address of a new lookup; it lives until {@link #nativeDestroy}. */
  public static native long nativeCreate();

  public static native void nativeDestroy(long lookup);
}
