package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import java.util.Arrays;

/**
 * Messages across the boundary, with a message of one bytes field (number 1): serialized as
 * 0x0A, the length as a varint, then the bytes.
 */
public final class MessageMarshalTest {
  private record AnswerCase(String name, int payloadSize, int messageSize, byte[] prefix) {}

  private record ParseCase(String name, byte[] serialized, byte[] expected) {}

  private static byte[] filled(int size) {
    byte[] b = new byte[size];
    for (int i = 0; i < size; i++) {
      b[i] = (byte) (i * 31 + 7);
    }
    return b;
  }

  /** The message's wire form for a payload shorter than 16384 bytes. */
  private static byte[] serialized(byte[] payload) {
    int header = payload.length < 128 ? 2 : 3;
    byte[] out = new byte[header + payload.length];
    out[0] = 0x0A;
    if (header == 2) {
      out[1] = (byte) payload.length;
    } else {
      out[1] = (byte) (0x80 | (payload.length & 0x7F));
      out[2] = (byte) (payload.length >>> 7);
    }
    System.arraycopy(payload, 0, out, header, payload.length);
    return out;
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    JniProbe.load();

    AnswerCase[] answers = {
        new AnswerCase("empty message", -1, 0, Expect.bytes(0, 0, 0, 0)),
        new AnswerCase("empty field", 0, 2, Expect.bytes(0, 0, 0, 2)),
        new AnswerCase("one-byte length, largest", 127, 129, Expect.bytes(0, 0, 0, 0x81)),
        new AnswerCase("two-byte length, smallest", 128, 131, Expect.bytes(0, 0, 0, 0x83)),
        new AnswerCase("300-byte response", 297, 300, Expect.bytes(0, 0, 1, 0x2C)),
    };
    for (AnswerCase c : answers) {
      runner.test("answer, " + c.name() + ": big-endian size then the message", () -> {
        byte[] payload = c.payloadSize() < 0 ? null : filled(c.payloadSize());
        byte[][] answer = JniProbe.messageAnswer(payload, 0, 0);
        checkEquals(2, answer.length, "elements");
        checkEquals(c.messageSize() + 4, answer[0].length, "element 0 length");
        check(Arrays.equals(c.prefix(), Arrays.copyOf(answer[0], 4)), "prefix");
        byte[] body = Arrays.copyOfRange(answer[0], 4, answer[0].length);
        byte[] expected = payload == null ? new byte[0] : serialized(payload);
        check(Arrays.equals(expected, body), "serialized message");
        checkEquals(null, answer[1], "element 1 of an OK status");
      });
    }
    runner.test("answer with an error status: empty element 1, response still serialized", () -> {
      byte[][] answer = JniProbe.messageAnswer(Expect.bytes(9), 2, 3007);
      check(Arrays.equals(Expect.bytes(0, 0, 0, 3, 0x0A, 1, 9), answer[0]), "element 0");
      check(answer[1] != null && answer[1].length == 0, "element 1 empty, not null");
    });

    int[] sizes = {-1, 0, 1, 127, 128, 5000};
    for (int size : sizes) {
      runner.test("message of payload " + size + " to bytes and back", () -> {
        byte[] payload = size < 0 ? null : filled(size);
        byte[] bytes = JniProbe.messageToBytes(payload);
        byte[] expected = payload == null ? new byte[0] : serialized(payload);
        check(Arrays.equals(expected, bytes), "serialized exactly");
        byte[] parsed = JniProbe.parseMessage(bytes);
        check(Arrays.equals(payload == null ? new byte[0] : payload, parsed), "parsed back");
      });
    }

    ParseCase[] parses = {
        new ParseCase("empty array parses as the empty message", new byte[0], new byte[0]),
        new ParseCase("null array parses as the empty message", null, new byte[0]),
        new ParseCase("truncated by one byte", Expect.bytes(0x0A, 2, 'a'), null),
        new ParseCase("length varint cut off", Expect.bytes(0x0A, 0x80), null),
        new ParseCase("length past the end", Expect.bytes(0x0A, 0x7F, 'a'), null),
        new ParseCase("trailing zero byte", Expect.bytes(0x0A, 1, 'a', 0), null),
        new ParseCase("unknown field", Expect.bytes(0x10, 1), null),
    };
    for (ParseCase c : parses) {
      runner.test("parse: " + c.name(), () -> {
        byte[] parsed = JniProbe.parseMessage(c.serialized());
        if (c.expected() == null) {
          checkEquals(null, parsed, "parse fails");
        } else {
          check(Arrays.equals(c.expected(), parsed), "payload");
        }
      });
    }

    runner.finish();
  }
}
