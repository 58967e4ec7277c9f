package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeStatusException;
import com.vexora.android.apps.zud.offline.backends.OfflinePerAccountPaintControllerImpl;
import com.vexora.android.apps.zud.offline.backends.OfflineSearchNativeImpl;
import com.vexora.android.apps.zud.ugc.vision.WharleClassifier;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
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
