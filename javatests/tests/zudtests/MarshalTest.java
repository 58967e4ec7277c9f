package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import java.util.Arrays;

/** Byte arrays, strings and the two-element answer across the boundary. */
public final class MarshalTest {
  private record AnswerCase(int size, byte[] prefix) {}

  private record TextCase(String name, byte[] bytes, String expected) {}

  private record Utf8Case(String name, String text, byte[] expected) {}

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    JniProbe.load();

    AnswerCase[] answers = {
        new AnswerCase(0, Expect.bytes(0, 0, 0, 0)),
        new AnswerCase(1, Expect.bytes(0, 0, 0, 1)),
        new AnswerCase(255, Expect.bytes(0, 0, 0, 0xFF)),
        new AnswerCase(256, Expect.bytes(0, 0, 1, 0)),
        new AnswerCase(300, Expect.bytes(0, 0, 1, 0x2C)),
        new AnswerCase(65536, Expect.bytes(0, 1, 0, 0)),
    };
    for (AnswerCase c : answers) {
      runner.test("answer of " + c.size() + " bytes: big-endian length then the bytes", () -> {
        byte[] payload = new byte[c.size()];
        for (int i = 0; i < payload.length; i++) {
          payload[i] = (byte) (i * 7 + 1);
        }
        byte[][] answer = JniProbe.answer(payload, 0, 0);
        checkEquals(2, answer.length, "elements");
        checkEquals(c.size() + 4, answer[0].length, "element 0 length");
        check(Arrays.equals(c.prefix(), Arrays.copyOf(answer[0], 4)), "prefix");
        check(Arrays.equals(payload, Arrays.copyOfRange(answer[0], 4, answer[0].length)),
            "payload");
        checkEquals(null, answer[1], "element 1 of an OK status");
      });
    }
    runner.test("an error status gives an empty element 1 beside the response", () -> {
      byte[][] answer = JniProbe.answer(Expect.bytes(1, 2), 2, 3001);
      check(Arrays.equals(Expect.bytes(0, 0, 0, 2, 1, 2), answer[0]), "element 0");
      check(answer[1] != null && answer[1].length == 0, "element 1 empty, not null");
    });

    TextCase[] texts = {
        new TextCase("ascii", Expect.bytes('a', 'b', 'c'), "abc"),
        new TextCase("utf-8 bytes become Latin-1 units", Expect.bytes(0x63, 0xC3, 0xA9),
            "c\u00C3\u00A9"),
        new TextCase("embedded zero", Expect.bytes('a', 0, 'b'), "a\u0000b"),
        new TextCase("smallest ascii", Expect.bytes(0x01), "\u0001"),
        new TextCase("largest ascii", Expect.bytes(0x7F), "\u007F"),
        new TextCase("first non-ascii", Expect.bytes(0x80), "\u0080"),
        new TextCase("largest byte", Expect.bytes(0xFF, 'x'), "\u00FFx"),
        new TextCase("empty", new byte[0], ""),
        new TextCase("null array", null, ""),
    };
    for (TextCase c : texts) {
      runner.test("bytes to Java string: " + c.name(),
          () -> checkEquals(c.expected(), JniProbe.bytesToString(c.bytes()), "string"));
    }

    Utf8Case[] utf8 = {
        new Utf8Case("ascii", "abc", Expect.bytes('a', 'b', 'c')),
        new Utf8Case("two-byte", "\u00E9", Expect.bytes(0xC3, 0xA9)),
        new Utf8Case("zero is modified utf-8", "\u0000", Expect.bytes(0xC0, 0x80)),
        new Utf8Case("supplementary as two surrogates", "\uD83D\uDE00",
            Expect.bytes(0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80)),
        new Utf8Case("empty", "", new byte[0]),
        new Utf8Case("null", null, new byte[0]),
    };
    for (Utf8Case c : utf8) {
      runner.test("Java string to bytes: " + c.name(), () -> check(
          Arrays.equals(c.expected(), JniProbe.stringToBytes(c.text())), "bytes"));
    }

    runner.test("arrays of byte arrays keep order; null elements read as empty", () -> {
      byte[][] in = {Expect.bytes(1, 2, 3), new byte[0], null, new byte[1000]};
      byte[][] out = JniProbe.copyArrays(in);
      checkEquals(4, out.length, "count");
      check(Arrays.equals(in[0], out[0]), "first");
      checkEquals(0, out[1].length, "empty");
      checkEquals(0, out[2].length, "null");
      check(Arrays.equals(in[3], out[3]), "large");
      checkEquals(0, JniProbe.copyArrays(new byte[0][]).length, "no elements");
      checkEquals(0, JniProbe.copyArrays(null).length, "null array");
    });

    runner.test("new byte arrays of the edge lengths", () -> {
      checkEquals(0, JniProbe.newByteArray(0).length, "empty");
      checkEquals(65536, JniProbe.newByteArray(65536).length, "64 KiB");
    });
    long[] impossible = {-1, Integer.MAX_VALUE, 1L << 31, Long.MAX_VALUE};
    for (long length : impossible) {
      runner.test("a byte array of " + length + " bytes fails with OutOfMemoryError",
          () -> Expect.throwsExactly(OutOfMemoryError.class, () -> JniProbe.newByteArray(length)));
    }

    runner.finish();
  }
}
