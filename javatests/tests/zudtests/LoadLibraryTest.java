package zudtests;

/** Loads the library into a real JVM: the load hook must accept the VM's JNI version. */
public final class LoadLibraryTest {
  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    runner.test("library loads through System.load", TestRunner::loadLibrary);
    runner.test("loading twice is a no-op", TestRunner::loadLibrary);
    runner.finish();
  }
}
