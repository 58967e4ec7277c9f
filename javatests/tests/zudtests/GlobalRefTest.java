package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import java.lang.ref.WeakReference;

/** The holder of Java peer objects: strong or weak global references, switched on demand. */
public final class GlobalRefTest {
  private record SetCase(boolean ownsMemory, boolean weakGlobal, boolean expectWeak) {}

  /** Collects until {@code probe} is cleared; false when it survives (something holds it). */
  private static boolean collected(WeakReference<Object> probe) throws InterruptedException {
    for (int i = 0; i < 20 && probe.get() != null; i++) {
      System.gc();
      Thread.sleep(10);
    }
    return probe.get() == null;
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    JniProbe.load();

    SetCase[] cases = {
        new SetCase(true, false, false),
        new SetCase(true, true, true),
        new SetCase(false, false, true),
        new SetCase(false, true, true),
    };
    for (SetCase c : cases) {
      runner.test("Set(owns " + c.ownsMemory() + ", weak " + c.weakGlobal() + ")", () -> {
        long ref = JniProbe.refNew();
        Object object = new Object();
        check(JniProbe.refSet(ref, object, c.ownsMemory(), c.weakGlobal()), "first Set");
        checkEquals(c.expectWeak(), JniProbe.refIsWeak(ref), "weak");
        check(JniProbe.refGet(ref) == object, "holds the object");
        WeakReference<Object> probe = new WeakReference<>(object);
        object = null;
        checkEquals(c.expectWeak(), collected(probe), "collectable only when weak");
        checkEquals(c.expectWeak(), JniProbe.refGet(ref) == null, "weak reference cleared");
        JniProbe.refRelease(ref);
      });
    }

    runner.test("Set on a holder that has a reference returns false and changes nothing", () -> {
      long ref = JniProbe.refNew();
      Object first = new Object();
      check(JniProbe.refSet(ref, first, true, false), "first Set");
      check(!JniProbe.refSet(ref, new Object(), false, true), "second Set");
      check(JniProbe.refGet(ref) == first, "still the first object");
      checkEquals(false, JniProbe.refIsWeak(ref), "still strong");
      JniProbe.refRelease(ref);
    });

    runner.test("Set with null leaves the holder empty and settable", () -> {
      long ref = JniProbe.refNew();
      check(JniProbe.refSet(ref, null, true, false), "null Set");
      checkEquals(null, JniProbe.refGet(ref), "empty");
      Object object = new Object();
      check(JniProbe.refSet(ref, object, true, false), "Set after null");
      check(JniProbe.refGet(ref) == object, "holds it");
      JniProbe.refRelease(ref);
    });

    runner.test("Reset switches between strong and weak", () -> {
      long ref = JniProbe.refNew();
      Object object = new Object();
      JniProbe.refSet(ref, object, true, false);
      JniProbe.refReset(ref, object, false);
      checkEquals(false, JniProbe.refIsWeak(ref), "strong stays strong");
      JniProbe.refReset(ref, object, true);
      checkEquals(true, JniProbe.refIsWeak(ref), "now weak");
      JniProbe.refReset(ref, object, true);
      check(JniProbe.refGet(ref) == object, "weak still refers to it");
      JniProbe.refReset(ref, object, false);
      checkEquals(false, JniProbe.refIsWeak(ref), "strong again");
      WeakReference<Object> probe = new WeakReference<>(object);
      object = null;
      check(!collected(probe), "strong keeps it alive");
      JniProbe.refRelease(ref);
    });

    runner.finish();
  }
}
