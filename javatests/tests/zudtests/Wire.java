package zudtests;

import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The message wire format as far as the Java tests need it: a writer of varint, 64-bit,
 * 32-bit and length-delimited fields, and a reader that splits a message into its fields.
 */
public final class Wire {
  private Wire() {}

  /** Appends fields in call order; {@link #bytes} gives the message. */
  public static final class Writer {
    private final ByteArrayOutputStream out = new ByteArrayOutputStream();

    private void varint(long value) {
      while ((value & ~0x7FL) != 0) {
        out.write((int) ((value & 0x7F) | 0x80));
        value >>>= 7;
      }
      out.write((int) value);
    }

    private void tag(int field, int type) {
      varint(((long) field << 3) | type);
    }

    public Writer varint(int field, long value) {
      tag(field, 0);
      varint(value);
      return this;
    }

    public Writer float64(int field, double value) {
      tag(field, 1);
      out.writeBytes(ByteBuffer.allocate(8).order(ByteOrder.LITTLE_ENDIAN).putDouble(value).array());
      return this;
    }

    public Writer fixed32(int field, int value) {
      tag(field, 5);
      out.writeBytes(ByteBuffer.allocate(4).order(ByteOrder.LITTLE_ENDIAN).putInt(value).array());
      return this;
    }

    public Writer float32(int field, float value) {
      return fixed32(field, Float.floatToIntBits(value));
    }

    public Writer bytes(int field, byte[] value) {
      tag(field, 2);
      varint(value.length);
      out.writeBytes(value);
      return this;
    }

    public Writer string(int field, String value) {
      return bytes(field, value.getBytes(StandardCharsets.UTF_8));
    }

    public Writer message(int field, Writer value) {
      return bytes(field, value.bytes());
    }

    public byte[] bytes() {
      return out.toByteArray();
    }
  }

  public static Writer writer() {
    return new Writer();
  }

  /** The fields of one message: each number to its values in order (varints and fixed
   * values as Long, length-delimited ones as byte[]). */
  public static final class Message {
    public final Map<Integer, List<Object>> fields = new LinkedHashMap<>();

    public List<Object> all(int field) {
      return fields.getOrDefault(field, List.of());
    }

    public boolean has(int field) {
      return fields.containsKey(field);
    }

    public byte[] bytes(int field) {
      List<Object> values = all(field);
      return values.isEmpty() ? null : (byte[]) values.get(values.size() - 1);
    }

    public String string(int field) {
      byte[] value = bytes(field);
      return value == null ? null : new String(value, StandardCharsets.UTF_8);
    }

    public Message message(int field) {
      byte[] value = bytes(field);
      return value == null ? null : parse(value);
    }

    public List<Message> messages(int field) {
      List<Message> out = new ArrayList<>();
      for (Object value : all(field)) out.add(parse((byte[]) value));
      return out;
    }

    public long number(int field) {
      List<Object> values = all(field);
      return values.isEmpty() ? 0 : (Long) values.get(values.size() - 1);
    }

    public double float64(int field) {
      return Double.longBitsToDouble(number(field));
    }
  }

  /** Splits `data` into fields; throws IllegalArgumentException on malformed bytes. */
  public static Message parse(byte[] data) {
    Message message = new Message();
    int[] at = {0};
    while (at[0] < data.length) {
      long key = readVarint(data, at);
      int field = (int) (key >>> 3);
      Object value;
      switch ((int) (key & 7)) {
        case 0 -> value = readVarint(data, at);
        case 1 -> value = readFixed(data, at, 8);
        case 5 -> value = readFixed(data, at, 4);
        case 2 -> {
          long length = readVarint(data, at);
          if (length < 0 || length > data.length - at[0]) {
            throw new IllegalArgumentException("length past the end");
          }
          byte[] bytes = new byte[(int) length];
          System.arraycopy(data, at[0], bytes, 0, (int) length);
          at[0] += (int) length;
          value = bytes;
        }
        default -> throw new IllegalArgumentException("wire type " + (key & 7));
      }
      message.fields.computeIfAbsent(field, k -> new ArrayList<>()).add(value);
    }
    return message;
  }

  private static long readVarint(byte[] data, int[] at) {
    long value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at[0] >= data.length) throw new IllegalArgumentException("cut varint");
      int b = data[at[0]++] & 0xFF;
      value |= (long) (b & 0x7F) << shift;
      if ((b & 0x80) == 0) return value;
    }
    throw new IllegalArgumentException("varint too long");
  }

  private static long readFixed(byte[] data, int[] at, int size) {
    if (size > data.length - at[0]) throw new IllegalArgumentException("cut fixed field");
    long value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | (data[at[0] + i] & 0xFF);
    at[0] += size;
    return value;
  }

  /** The response of a two-element answer: element 0 minus its big-endian length prefix,
   * which must match. */
  public static Message response(byte[][] answer) {
    byte[] element = answer[0];
    if (element.length < 4) throw new IllegalArgumentException("no length prefix");
    int length = ByteBuffer.wrap(element, 0, 4).order(ByteOrder.BIG_ENDIAN).getInt();
    if (length != element.length - 4) {
      throw new IllegalArgumentException("prefix " + length + " for " + (element.length - 4));
    }
    byte[] payload = new byte[length];
    System.arraycopy(element, 4, payload, 0, length);
    return parse(payload);
  }
}
