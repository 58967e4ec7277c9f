package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeStatusException;
import com.vexora.android.apps.zud.offline.backends.OfflinePerAccountPaintControllerImpl;
import com.vexora.android.apps.zud.offline.backends.OfflineSearchNativeImpl;
import com.vexora.android.apps.zud.ugc.vision.WharleClassifier;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.stream.Stream;

/**
 * Java strings that name files and directories reach the file system as Java names them, and
 * those that name no file are refused; a class that is no Throwable is refused as the class
 * that failures raise.
 */
public final class PathArgumentTest {
  /** Has the constructor a registered class needs, but cannot be thrown. */
  public static final class NotThrowable {
    public NotThrowable(String message, int canonicalCode, int loggedCode) {}
  }

  private record Refused(String what, String path, int logged) {}

  static byte[] utf8(String s) {
    return s.getBytes(StandardCharsets.UTF_8);
  }

  /**
   * Runs {@code call}. Once it has run for 20 seconds (against the milliseconds it needs), a
   * watchdog opens both ends of {@code fifo} once a second until it returns, which frees an open
   * blocked on the FIFO: a call that blocks fails its test instead of hanging it. True when the
   * call returned without that help.
   */
  static boolean returnsUnaided(Path fifo, Runnable call) {
    AtomicBoolean done = new AtomicBoolean();
    AtomicBoolean released = new AtomicBoolean();
    Thread watchdog = new Thread(() -> {
      try {
        Thread.sleep(20_000);
        while (!done.get()) {
          try {
            new RandomAccessFile(fifo.toFile(), "rw").close();
            released.set(true);
          } catch (IOException e) {
            throw new AssertionError(e);
          }
          Thread.sleep(1_000);
        }
      } catch (InterruptedException e) {
        // The call returned.
      }
    });
    watchdog.setDaemon(true);
    watchdog.start();
    try {
      call.run();
    } finally {
      done.set(true);
      watchdog.interrupt();
    }
    try {
      watchdog.join();
    } catch (InterruptedException e) {
      throw new AssertionError(e);
    }
    return !released.get();
  }

  static List<String> entries(Path directory) throws IOException {
    try (Stream<Path> paths = Files.list(directory)) {
      return paths.map(p -> p.getFileName().toString()).sorted().toList();
    }
  }

  public static void main(String[] args) throws IOException {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    OfflinePerAccountPaintControllerImpl paint = new OfflinePerAccountPaintControllerImpl();
    OfflineSearchNativeImpl search = new OfflineSearchNativeImpl();
    Path library = Paths.get(System.getProperty("zud.library")).toAbsolutePath();
    Path fixtures = Paths.get(System.getProperty("zud.paint.fixtures",
        library.getParent().getParent().resolve("offline/paint/paint_fixtures").toString()));
    Path scratch = Files.createTempDirectory("zud_path_test");

    runner.test("a class that is no Throwable is refused and the registered one stays", () -> {
      Expect.throwsExactly(IllegalArgumentException.class,
          () -> NativeHelper.nativeRegisterExceptionClass(NotThrowable.class));
      NativeStatusException e = Expect.throwsExactly(NativeStatusException.class,
          () -> paint.nativeInitPaint("", ""));
      checkEquals(2, e.canonicalCode(), "canonical code");
    });

    runner.test("a root outside the BMP is the directory Java names", () -> {
      String name = "secure-\uD83D\uDE00";  // U+1F600
      Path root = Files.createDirectories(scratch.resolve("emoji").resolve(name));
      long handle = paint.nativeInitPaint(root.toString(), root.toString());
      paint.nativeProcessResourceFile(handle, utf8("archive-1"),
          fixtures.resolve("archive.download").toString(), null,
          Files.readAllBytes(fixtures.resolve("archive.verification")));
      checkEquals("icon bytes",
          new String(paint.nativeFetchResource(handle, "icon", ""), StandardCharsets.UTF_8),
          "resource");
      paint.nativeDestroyPaint(handle);
      checkEquals(List.of(name), entries(root.getParent()), "directories beside the root");
      check(!entries(root).isEmpty(), "stored files under the root");
    });

    runner.test("a FIFO, a device or a directory is no file to read, and nothing waits on it",
        () -> {
      Path fifo = scratch.resolve("fifo");
      try {
        checkEquals(0, new ProcessBuilder("mkfifo", fifo.toString()).inheritIO().start().waitFor(),
            "mkfifo");
      } catch (IOException | InterruptedException e) {
        throw new AssertionError(e);
      }
      Path root = Files.createDirectories(scratch.resolve("paint-root"));
      long handle = paint.nativeInitPaint(root.toString(), root.toString());
      byte[] verification = Files.readAllBytes(fixtures.resolve("archive.verification"));
      Path model = library.getParent().getParent()
          .resolve("learning/wharle/tiny_classifier/embedded.model");
      for (String path : List.of("/dev/zero", fifo.toString(), root.toString())) {
        check(returnsUnaided(fifo, () -> {
          // An endless label file ended the process; a FIFO held the call for ever.
          check(!WharleClassifier.nativeInitializeWharle(model.toString(), path, 8, 128, 128, -1),
              "classifier labels " + path);
          check(!WharleClassifier.nativeInitializeWharle(path, "", 8, 128, 128, -1),
              "classifier model " + path);
          NativeStatusException e = Expect.throwsExactly(NativeStatusException.class,
              () -> paint.nativeProcessResourceFile(handle, utf8("archive-1"), path, null,
                  verification));
          checkEquals(200, e.loggedCode(), "downloaded file " + path);
          check(e.getMessage().contains("not a regular file"), e.getMessage());
        }), "returned without the watchdog: " + path);
      }
      paint.nativeDestroyPaint(handle);
      WharleClassifier.nativeFinalizeWharle();
    });

    Path good = Files.createDirectories(scratch.resolve("good"));
    // Refused names lie in a directory of their own, which must stay empty.
    Path bad = Files.createDirectories(scratch.resolve("bad"));
    Refused[] refused = {
        new Refused("an unpaired high surrogate", bad + "/secure-\uD83D", 4200),
        new Refused("an unpaired low surrogate", bad + "/\uDE00secure", 4200),
        new Refused("a surrogate pair reversed", bad + "/\uDE00\uD83D", 4200),
        new Refused("an embedded NUL", bad + "/secure\u0000x", 4201),
        new Refused("a NUL at the end", bad + "/secure\u0000", 4201),
    };
    for (Refused r : refused) {
      runner.test("a path with " + r.what() + " is refused", () -> {
        for (int i = 0; i < 2; ++i) {
          String primary = i == 0 ? r.path() : good.toString();
          String tiles = i == 0 ? good.toString() : r.path();
          NativeStatusException e = Expect.throwsExactly(NativeStatusException.class,
              () -> paint.nativeInitPaint(primary, tiles));
          checkEquals(r.logged(), e.loggedCode(), "paint root " + i);
          e = Expect.throwsExactly(NativeStatusException.class,
              () -> search.nativeInitController(primary, tiles));
          checkEquals(r.logged(), e.loggedCode(), "search root " + i);
        }
        long handle = paint.nativeInitPaint(good.toString(), good.toString());
        NativeStatusException e = Expect.throwsExactly(NativeStatusException.class,
            () -> paint.nativeProcessResourceFile(handle, utf8("archive-1"), r.path(), null,
                utf8("x")));
        checkEquals(r.logged(), e.loggedCode(), "downloaded file");
        paint.nativeDestroyPaint(handle);
        check(!WharleClassifier.nativeInitializeWharle(r.path(), "", 4, 0, 1, 5),
            "classifier model");
        checkEquals(List.of(), entries(bad), "files made for the refused names");
      });
    }

    ScratchTree.delete(scratch);
    runner.finish();
  }
}
