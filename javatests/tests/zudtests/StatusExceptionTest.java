package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeStatusException;
import java.io.IOException;

/** Failed statuses become Java exceptions, or the text of String natives. */
public final class StatusExceptionTest {
  /** A second registrable class, to see a registration replace the first. */
  static final class OtherStatusException extends NativeStatusException {
    private static final long serialVersionUID = 1L;

    public OtherStatusException(String message, int canonicalCode, int loggedCode) {
      super(message, canonicalCode, loggedCode);
    }
  }

  private record Codes(int canonical, int logged) {}

  private record ByCode(int code, Class<? extends Throwable> expected) {}

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    JniProbe.load();

    runner.test("with no class registered a status raises RuntimeException", () -> {
      RuntimeException e =
          Expect.throwsExactly(RuntimeException.class, () -> JniProbe.throwStatus(2, 3005));
      checkEquals("", e.getMessage(), "message");
    });

    runner.test("a class without the (String, int, int) constructor is refused", () -> {
      Expect.throwsExactly(NoSuchMethodError.class,
          () -> JniProbe.registerExceptionClass(IllegalStateException.class));
      Expect.throwsExactly(RuntimeException.class, () -> JniProbe.throwStatus(2, 1));
    });

    JniProbe.registerExceptionClass(NativeStatusException.class);

    Codes[] codes = {
        new Codes(2, 3005), new Codes(3, 0), new Codes(5, 2030), new Codes(2, Integer.MAX_VALUE),
        new Codes(-1, Integer.MIN_VALUE),
    };
    for (Codes c : codes) {
      runner.test("status " + c + " raises the registered class with its codes", () -> {
        NativeStatusException e = Expect.throwsExactly(NativeStatusException.class,
            () -> JniProbe.throwStatus(c.canonical(), c.logged()));
        checkEquals("", e.getMessage(), "message");
        checkEquals(c.canonical(), e.canonicalCode(), "canonical code");
        checkEquals(c.logged(), e.loggedCode(), "logged code");
      });
    }

    runner.test("an OK status raises nothing",
        () -> check(!JniProbe.throwStatus(0, 0), "nothing raised"));

    runner.test("a pending exception is not replaced", () -> {
      IllegalStateException e = Expect.throwsExactly(IllegalStateException.class,
          () -> JniProbe.throwStatusOverPending(2, 3005));
      checkEquals("first", e.getMessage(), "pending message");
    });

    runner.test("a StatusOr holding a value raises its success text with 0 and 9999", () -> {
      NativeStatusException e =
          Expect.throwsExactly(NativeStatusException.class, JniProbe::throwValueStatusOr);
      checkEquals("Tried to call error() on successful StatusOr", e.getMessage(), "message");
      checkEquals(0, e.canonicalCode(), "canonical");
      checkEquals(9999, e.loggedCode(), "logged");
    });

    runner.test("message bytes cross as Latin-1 units", () -> {
      NativeStatusException e = Expect.throwsExactly(NativeStatusException.class,
          () -> JniProbe.throwMessage(Expect.bytes(0x63, 0xC3, 0xA9), 2, 7));
      checkEquals("c\u00C3\u00A9", e.getMessage(), "message");
    });

    runner.test("registering again replaces the class", () -> {
      JniProbe.registerExceptionClass(OtherStatusException.class);
      Expect.throwsExactly(OtherStatusException.class, () -> JniProbe.throwStatus(2, 9));
      JniProbe.registerExceptionClass(NativeStatusException.class);
      Expect.throwsExactly(NativeStatusException.class, () -> JniProbe.throwStatus(2, 9));
    });

    runner.test("String natives answer null for OK and the text form for an error", () -> {
      checkEquals(null, JniProbe.statusString(0, 0), "OK");
      checkEquals(" {2030}", JniProbe.statusString(2, 2030), "error");
      checkEquals(" {0}", JniProbe.statusString(5, 0), "no detail");
      checkEquals(" {-1}", JniProbe.statusString(2, -1), "negative detail");
    });

    ByCode[] byCode = {
        new ByCode(1, OutOfMemoryError.class),
        new ByCode(2, IOException.class),
        new ByCode(3, RuntimeException.class),
        new ByCode(4, IndexOutOfBoundsException.class),
        new ByCode(5, ArithmeticException.class),
        new ByCode(6, IllegalArgumentException.class),
        new ByCode(7, NullPointerException.class),
        new ByCode(8, RuntimeException.class),
        new ByCode(9, UnknownError.class),
        new ByCode(10, UnknownError.class),
        new ByCode(42, UnknownError.class),
        new ByCode(0, UnknownError.class),
        new ByCode(-1, UnknownError.class),
    };
    for (ByCode c : byCode) {
      runner.test("code " + c.code() + " raises " + c.expected().getSimpleName(), () -> {
        Throwable t = Expect.throwsExactly(c.expected(), () -> JniProbe.throwByCode(c.code(), "m"));
        checkEquals("m", t.getMessage(), "message");
      });
    }

    runner.finish();
  }
}
