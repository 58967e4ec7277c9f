package zudtests;

import com.vexora.wrappers.brotli.DecompressJNI;
import java.io.ByteArrayOutputStream;
import java.util.Arrays;

/** Drives the brotli natives as the application does, with streams written here bit by bit. */
public final class BrotliDecompressTest {
  /** Packs bits from the least significant end of each byte, as Brotli streams do. */
  private static final class Bits {
    private final ByteArrayOutputStream out = new ByteArrayOutputStream();
    private long acc;
    private int count;

    Bits put(int nbits, long value) {
      acc |= (value & ((1L << nbits) - 1)) << count;
      count += nbits;
      while (count >= 8) {
        out.write((int) (acc & 0xFF));
        acc >>>= 8;
        count -= 8;
      }
      return this;
    }

    Bits align() {
      return count > 0 ? put(8 - count, 0) : this;
    }

    Bits bytes(byte[] data) {
      align();
      out.write(data, 0, data.length);
      return this;
    }

    byte[] finish() {
      align();
      return out.toByteArray();
    }
  }

  /** Window 16, one uncompressed meta-block per array, then an empty last meta-block. */
  static byte[] uncompressed(byte[]... blocks) {
    Bits b = new Bits().put(1, 0);
    for (byte[] block : blocks) {
      b.put(1, 0).put(2, 0).put(16, block.length - 1).put(1, 1).bytes(block);
    }
    return b.put(1, 1).put(1, 1).finish();
  }

  /** A compressed last meta-block of ten 'a's: one-symbol codes, so the data takes 2 bits. */
  static byte[] tenLetters() {
    Bits b = new Bits().put(1, 0);
    b.put(1, 1).put(1, 0).put(2, 0).put(16, 9);  // ISLAST, length 10
    b.put(1, 0).put(1, 0).put(1, 0);             // one block type per category
    b.put(2, 0).put(4, 0).put(2, 0);             // no postfix or direct codes, LSB6
    b.put(1, 0).put(1, 0);                       // one literal and one distance tree
    b.put(2, 1).put(2, 0).put(8, 'a');           // literal code: 'a'
    b.put(2, 1).put(2, 0).put(10, 256);          // command: insert 10..13, copy 2
    b.put(2, 1).put(2, 0).put(6, 0);             // distance code
    b.put(2, 0);                                 // insert extra bits: 10
    return b.finish();
  }

  static byte[] filled(int n, int seed) {
    byte[] data = new byte[n];
    for (int i = 0; i < n; i++) data[i] = (byte) (seed + i * 7);
    return data;
  }

  static void expectThrows(Class<? extends Throwable> type, String message, Runnable r) {
    try {
      r.run();
    } catch (Throwable t) {
      TestRunner.checkEquals(type, t.getClass(), "exception class");
      TestRunner.checkEquals(message, t.getMessage(), "exception message");
      return;
    }
    throw new AssertionError("expected " + type.getName());
  }

  public static void main(String[] args) {
    TestRunner.loadLibrary();
    TestRunner runner = new TestRunner();
    byte[] ten = tenLetters();
    byte[] tenA = new byte[10];
    Arrays.fill(tenA, (byte) 'a');

    runner.test("exact output decodes the whole stream", () -> {
      long[] size = {10};
      byte[] out = new byte[10];
      TestRunner.check(DecompressJNI.DecompressBuffer(ten.length, ten, size, out), "result");
      TestRunner.checkEquals(10L, size[0], "size");
      TestRunner.check(Arrays.equals(tenA, out), "output");
    });
    runner.test("too small output keeps what fits", () -> {
      long[] size = {5};
      byte[] out = new byte[10];
      TestRunner.check(!DecompressJNI.DecompressBuffer(ten.length, ten, size, out), "result");
      TestRunner.checkEquals(5L, size[0], "size");
      TestRunner.check(Arrays.equals(Arrays.copyOf(tenA, 5), Arrays.copyOf(out, 5)), "prefix");
      TestRunner.checkEquals((byte) 0, out[5], "untouched");
    });
    runner.test("uncompressed meta-blocks decode in order", () -> {
      byte[] a = filled(100, 1), b = filled(28, 2);
      byte[] stream = uncompressed(a, b);
      long[] size = {128};
      byte[] out = new byte[128];
      TestRunner.check(DecompressJNI.DecompressBuffer(stream.length, stream, size, out), "result");
      byte[] expected = Arrays.copyOf(a, 128);
      System.arraycopy(b, 0, expected, 100, 28);
      TestRunner.check(Arrays.equals(expected, out), "output");
    });
    runner.test("truncated stream fails without an exception", () -> {
      long[] size = {10};
      TestRunner.check(
          !DecompressJNI.DecompressBuffer(ten.length - 1, ten, size, new byte[10]), "result");
    });
    runner.test("decoded size of two data meta-blocks", () -> {
      byte[] stream = uncompressed(filled(100, 3), filled(28, 4));
      long[] size = {0};
      TestRunner.check(DecompressJNI.DecompressedSize(stream.length, stream, size), "result");
      TestRunner.checkEquals(128L, size[0], "size");
    });
    runner.test("decoded size of a compressed last meta-block", () -> {
      long[] size = {0};
      TestRunner.check(DecompressJNI.DecompressedSize(ten.length, ten, size), "result");
      TestRunner.checkEquals(10L, size[0], "size");
    });
    runner.test("decoded size of no input is false", () -> {
      long[] size = {7};
      TestRunner.check(!DecompressJNI.DecompressedSize(0, ten, size), "result");
      TestRunner.checkEquals(0L, size[0], "size");
    });
    runner.test("null and empty arrays raise", () -> {
      expectThrows(NullPointerException.class, "null array",
          () -> DecompressJNI.DecompressBuffer(1, null, new long[] {1}, new byte[1]));
      expectThrows(NullPointerException.class, "array null",
          () -> DecompressJNI.DecompressBuffer(ten.length, ten, null, new byte[1]));
      expectThrows(IndexOutOfBoundsException.class, "Array must contain at least 1 element",
          () -> DecompressJNI.DecompressBuffer(ten.length, ten, new long[0], new byte[1]));
      expectThrows(NullPointerException.class, "null array",
          () -> DecompressJNI.DecompressBuffer(ten.length, ten, new long[] {1}, null));
      expectThrows(NullPointerException.class, "null array",
          () -> DecompressJNI.DecompressedSize(1, null, new long[] {1}));
      expectThrows(NullPointerException.class, "array null",
          () -> DecompressJNI.DecompressedSize(ten.length, ten, null));
      expectThrows(IndexOutOfBoundsException.class, "Array must contain at least 1 element",
          () -> DecompressJNI.DecompressedSize(ten.length, ten, new long[0]));
    });
    runner.test("sizes past the arrays are rejected", () -> {
      expectThrows(IndexOutOfBoundsException.class, "encoded size out of range",
          () -> DecompressJNI.DecompressBuffer(ten.length + 1, ten, new long[] {10}, new byte[10]));
      expectThrows(IndexOutOfBoundsException.class, "encoded size out of range",
          () -> DecompressJNI.DecompressBuffer(-1, ten, new long[] {10}, new byte[10]));
      expectThrows(IndexOutOfBoundsException.class, "output size out of range",
          () -> DecompressJNI.DecompressBuffer(ten.length, ten, new long[] {11}, new byte[10]));
      expectThrows(IndexOutOfBoundsException.class, "output size out of range",
          () -> DecompressJNI.DecompressBuffer(ten.length, ten, new long[] {-1}, new byte[10]));
      expectThrows(IndexOutOfBoundsException.class, "encoded size out of range",
          () -> DecompressJNI.DecompressedSize(Long.MAX_VALUE, ten, new long[] {0}));
      long[] size = {11};
      byte[] out = new byte[10];
      expectThrows(IndexOutOfBoundsException.class, "output size out of range",
          () -> DecompressJNI.DecompressBuffer(ten.length, ten, size, out));
      TestRunner.checkEquals((byte) 0, out[0], "output untouched");
      TestRunner.checkEquals(11L, size[0], "size untouched");
    });
    runner.finish();
  }
}
