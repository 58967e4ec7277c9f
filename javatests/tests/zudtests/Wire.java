package zudtests;

import java.io.ByteArrayOutputStream;

/** A reader and writer of the few message fields the Java tests look at (wire format). */
public final class Wire {
  private Wire() {}

  /**
   * The value of the first varint field at the end of {@code path} (field numbers of nested
   * messages, the first occurrence of each), or -1 when a field of the path is absent.
   */
  public static long varintAt(byte[] bytes, int... path) {
    int start = 0;
    int end = bytes.length;
    for (int depth = 0; depth < path.length; depth++) {
      int p = start;
      boolean found = false;
      while (p < end) {
        long[] tag = varint(bytes, p);
        p = (int) tag[1];
        int field = (int) (tag[0] >>> 3);
        int type = (int) (tag[0] & 7);
        long[] value = type == 0 || type == 2 ? varint(bytes, p) : null;
        if (type == 0) {
          if (field == path[depth] && depth == path.length - 1) return value[0];
          p = (int) value[1];
        } else if (type == 2) {
          int body = (int) value[1];
          if (field == path[depth] && depth < path.length - 1) {
            start = body;
            end = body + (int) value[0];
            found = true;
            break;
          }
          p = body + (int) value[0];
        } else if (type == 5) {
          p += 4;
        } else if (type == 1) {
          p += 8;
        } else {
          throw new IllegalArgumentException("wire type " + type);
        }
      }
      if (!found) return -1;
    }
    return -1;
  }

  private static long[] varint(byte[] bytes, int p) {
    long value = 0;
    for (int shift = 0; ; shift += 7) {
      byte b = bytes[p++];
      value |= (long) (b & 0x7F) << shift;
      if ((b & 0x80) == 0) return new long[] {value, p};
    }
  }

  /** A length-delimited field {@code field} holding {@code body}. */
  public static byte[] message(int field, byte[] body) {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    writeVarint(out, (field << 3) | 2);
    writeVarint(out, body.length);
    out.writeBytes(body);
    return out.toByteArray();
  }

  private static void writeVarint(ByteArrayOutputStream out, long value) {
    while ((value & ~0x7FL) != 0) {
      out.write((int) ((value & 0x7F) | 0x80));
      value >>>= 7;
    }
    out.write((int) value);
  }
}
