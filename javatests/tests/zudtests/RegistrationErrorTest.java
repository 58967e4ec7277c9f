package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeVersion;
import com.vexora.android.apps.zud.shared.tracing.Jiffies;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.List;

/**
 * Runs with a Jiffies whose native is declared with another signature than the library's
 * table: its registration must reach onRegistrationError and fail without an exception, and
 * leave the other classes working.
 */
public final class RegistrationErrorTest {
  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    runner.test("a mismatched signature reaches onRegistrationError with the class", () -> {
      checkEquals(List.of(), NativeHelper.takeRegistrationErrors(), "before");
      check(!Jiffies.nativesRegistered(), "Jiffies must not register");
      checkEquals(List.of(Jiffies.class), NativeHelper.takeRegistrationErrors(), "reported");
    });
    runner.test("the unregistered native stays unbound", () -> {
      // Called by reflection: this program is compiled against the library's declaration.
      Method method = Jiffies.class.getMethod("nativeJiffiesPerSecond");
      InvocationTargetException e = Expect.throwsExactly(
          InvocationTargetException.class, () -> method.invoke(null));
      checkEquals(UnsatisfiedLinkError.class, e.getCause().getClass(), "cause");
    });
    runner.test("other classes still register", () -> {
      check(NativeVersion.nativesRegistered(), "NativeVersion");
      checkEquals("9.34.1", NativeVersion.nativeGetVersion(), "version");
      checkEquals(List.of(), NativeHelper.takeRegistrationErrors(), "no further errors");
    });

    runner.finish();
  }
}
