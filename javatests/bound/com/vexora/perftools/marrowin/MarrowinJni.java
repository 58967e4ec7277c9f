package com.vexora.perftools.marrowin;

/**
 * Entry points of the tracing library. This build of the native library traces nothing: the
 * calls have no effect and the identifiers they hand out are 0.
 */
public final class MarrowinJni {
  private MarrowinJni() {}

  public static native void start(String traceName);

  public static native void stop();

  public static native long jobBegin(String name);

  public static native void jobEnd(long job);

  public static native long taskBegin(long job, String name);

  public static native void taskEnd(long task);

  public static native long scopeBegin(String name);

  public static native void scopeEnd(long scope);

  public static native long newMarker(String name);

  public static native void event(long marker, String name);

  public static native void error(String message);
}
