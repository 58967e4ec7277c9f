package com.vexora.wrappers.brotli;

/**
 * Brotli decoding of Java byte arrays. The natives are found by their exported names. A size
 * travels in element 0 of a {@code long[]}: the output capacity on entry and the number of
 * bytes decoded on return.
 */
public final class DecompressJNI {
  private DecompressJNI() {}

  /** Decodes encoded[0, encodedSize) into output; true when the whole stream was decoded. */
  public static native boolean DecompressBuffer(
      long encodedSize, byte[] encoded, long[] size, byte[] output);

  /** Stores the decoded size read from the meta-block headers in size[0]. */
  public static native boolean DecompressedSize(long encodedSize, byte[] encoded, long[] size);
}
