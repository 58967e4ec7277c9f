package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import java.io.File;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import java.util.stream.Stream;

/**
 * The crash handler in child JVMs: a fatal signal reaches reportCrash with its number, code
 * and address, and is then passed on to the action installed before.
 */
public final class CrashHandlerTest {
  private static final int SIGSEGV = 11;
  private static final int SIGSTKFLT = 16;
  private static final int SIGSYS = 31;
  private static final int SIGTRAP = 5;
  private static final int SI_TKILL = -6;
  private static final int SEGV_MAPERR = 1;
  private static final long CRASH_ADDRESS = 0xDEADBEEFL;

  private record Child(int exitCode, String output, long pid) {
    /** The reports, in order, as {signal, code, address}. */
    List<long[]> reports() {
      List<long[]> reports = new ArrayList<>();
      Matcher m = Pattern.compile("reported (-?\\d+) (-?\\d+) (-?\\d+)\\b").matcher(output);
      while (m.find()) {
        reports.add(new long[] {
            Long.parseLong(m.group(1)), Long.parseLong(m.group(2)), Long.parseLong(m.group(3))});
      }
      return reports;
    }
  }

  private static Child runChild(Path dir, String... childArgs) throws Exception {
    return runChild(dir, true, childArgs);
  }

  /**
   * Runs CrashChild in a JVM started as this one was (so with the signal-chaining library
   * preloaded), interpreted only unless `interpreted` is false.
   */
  private static Child runChild(Path dir, boolean interpreted, String... childArgs)
      throws Exception {
    String java = ProcessHandle.current().info().command().orElseThrow();
    List<String> command = new ArrayList<>(List.of("sh", "-c", "ulimit -c 0 && exec \"$@\"",
        "sh"));
    command.addAll(TestRunner.programCommand(java));
    command.addAll(List.of("-Xcheck:jni", interpreted ? "-Xint" : "-Xmixed",
        "-XX:-CreateCoredumpOnCrash",
        "-XX:ErrorFile=" + dir.resolve("hs_err_%p.log"),
        "-cp", System.getProperty("java.class.path"),
        "-Dzud.library=" + System.getProperty("zud.library"),
        "-Dzud.probe=" + System.getProperty("zud.probe"),
        "zudtests.CrashChild"));
    command.addAll(List.of(childArgs));
    Process p = new ProcessBuilder(command).directory(dir.toFile()).redirectErrorStream(true)
        .start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    int exit = p.waitFor();
    // The JVM's own warnings share the child's output and may split its lines, so the pid is
    // taken from the process (sh execs the JVM in place) rather than parsed from the output.
    check(output.contains("pid " + p.pid()), "child started: " + output);
    check(!output.contains("WARNING in native method"), "JNI warnings: " + output);
    check(!output.contains("handler modified"), "JVM signal-handler warnings: " + output);
    return new Child(exit, output, p.pid());
  }

  public static void main(String[] args) throws Exception {
    TestRunner runner = new TestRunner();
    Path dir = Files.createTempDirectory("zud-crash");

    runner.test("a raised signal with the default action is reported, then ends the child",
        () -> {
          Child child = runChild(dir, "raise", Integer.toString(SIGSYS));
          checkEquals(128 + SIGSYS, child.exitCode(), "exit: " + child.output());
          List<long[]> reports = child.reports();
          checkEquals(1, reports.size(), "reports: " + child.output());
          checkEquals(SIGSYS, (int) reports.get(0)[0], "signal");
          checkEquals(SI_TKILL, (int) reports.get(0)[1], "code");
          // For a signal sent by a process the address field holds the sender's pid.
          checkEquals(child.pid(), reports.get(0)[2] & 0xFFFFFFFFL, "sender");
        });

    runner.test("another handled signal ends the child by that signal", () -> {
      Child child = runChild(dir, "raise", Integer.toString(SIGSTKFLT));
      checkEquals(128 + SIGSTKFLT, child.exitCode(), "exit: " + child.output());
      checkEquals(SIGSTKFLT, (int) child.reports().get(0)[0], "signal");
    });

    runner.test("a signal outside the nine is not reported", () -> {
      Child child = runChild(dir, "raise", Integer.toString(SIGTRAP));
      checkEquals(128 + SIGTRAP, child.exitCode(), "exit: " + child.output());
      checkEquals(0, child.reports().size(), "reports: " + child.output());
    });

    String[] crashModes = {"crash-here", "crash-on-thread"};
    for (String mode : crashModes) {
      runner.test(mode + ": the fault at 0xDEADBEEF is reported, then the JVM's handler runs",
          () -> {
            Child child = runChild(dir, mode);
            check(child.exitCode() != 0, "child failed: " + child.output());
            check(!child.output().contains("survived"), "did not return");
            long[] first = child.reports().get(0);
            checkEquals(SIGSEGV, (int) first[0], "signal");
            checkEquals(SEGV_MAPERR, (int) first[1], "code");
            checkEquals(CRASH_ADDRESS, first[2], "address");
            // The handler that was there before, the JVM's, gets the signal after the report.
            int report = child.output().indexOf("reported " + SIGSEGV);
            int jvm = child.output().indexOf("A fatal error has been detected");
            check(jvm > report, "the JVM's handler ran after the report: " + child.output());
          });
    }

    // The handler chains behind the JVM's: the faults the JVM takes itself (null checks of
    // compiled code, safepoint polls) never reach it, and the JVM finds its handlers in place.
    runner.test("the JVM's own signals stay the JVM's, with the handler set up", () -> {
      Child child = runChild(dir, false, "jvm-signals");
      checkEquals(0, child.exitCode(), "exit: " + child.output());
      check(child.output().contains("survived"), "ran to the end: " + child.output());
      checkEquals(0, child.reports().size(), "reports: " + child.output());
    });

    try (Stream<Path> paths = Files.walk(dir)) {
      paths.sorted(Comparator.reverseOrder()).map(Path::toFile).forEach(File::delete);
    }
    runner.finish();
  }
}
