package com.vexora.geo.photo;

/** A stand-in for the photo metadata message class: it keeps the serialized bytes. */
public final class PhotoMetadata {
  private final byte[] bytes;

  public PhotoMetadata(byte[] bytes) {
    this.bytes = bytes.clone();
  }

  public static PhotoMetadata parseFrom(byte[] bytes) {
    return new PhotoMetadata(bytes);
  }

  public byte[] toByteArray() {
    return bytes.clone();
  }
}
