package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeStatusException;
import com.vexora.android.apps.zud.offline.backends.OfflinePerAccountPaintControllerImpl;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.Random;
import java.util.function.UnaryOperator;
import java.util.stream.Stream;

/**
 * The per-account paint store on real directories in a temporary folder, fed the downloaded
 * files that the build writes (offline/paint/testing/write_paint_fixtures.cc).
 */
public final class PaintControllerTest {
  // Made once the library is loaded: the class binds its natives when initialised.
  private static OfflinePerAccountPaintControllerImpl PAINT;
  private static Path fixtures;
  private static Path scratch;

  static byte[] utf8(String s) {
    return s.getBytes(StandardCharsets.UTF_8);
  }

  static String text(byte[] bytes) {
    return bytes == null ? null : new String(bytes, StandardCharsets.UTF_8);
  }

  /** RFC 4648 Base32, upper case with "=" padding: the store's file names. */
  static String base32(byte[] bytes) {
    String alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    StringBuilder out = new StringBuilder();
    int buffer = 0;
    int bits = 0;
    for (byte b : bytes) {
      buffer = (buffer << 8) | (b & 0xFF);
      bits += 8;
      while (bits >= 5) {
        out.append(alphabet.charAt((buffer >> (bits - 5)) & 31));
        bits -= 5;
      }
    }
    if (bits > 0) out.append(alphabet.charAt((buffer << (5 - bits)) & 31));
    while (out.length() % 8 != 0) out.append('=');
    return out.toString();
  }

  /** A FetchTileRequest of one tile (coordinates below 128). */
  static byte[] request(int zoom, int x, int y) {
    return Expect.bytes(0x0A, 6, 0x08, zoom, 0x10, x, 0x18, y);
  }

  static Path newDirectory(String name) throws IOException {
    return Files.createDirectories(scratch.resolve(name));
  }

  /** Processes fixture NAME under resource id `id`. */
  static void process(long handle, String id, String name) throws IOException {
    PAINT.nativeProcessResourceFile(handle, utf8(id), fixtures.resolve(name + ".download").toString(),
        null, Files.readAllBytes(fixtures.resolve(name + ".verification")));
  }

  static NativeStatusException failure(TestRunner.Case c) {
    return Expect.throwsExactly(NativeStatusException.class, c);
  }

  /** The archive fixture's two resources as "icon|style", each its text or "error D". */
  static String served(long handle) {
    StringBuilder out = new StringBuilder();
    for (String name : new String[] {"icon", "style"}) {
      if (out.length() > 0) out.append('|');
      try {
        out.append(text(PAINT.nativeFetchResource(handle, name, "")));
      } catch (NativeStatusException e) {
        out.append("error ").append(e.loggedCode());
      }
    }
    return out.toString();
  }

  /** One damage of a stored file: `file` names it in the primary directory. */
  record Damage(String name, String file, UnaryOperator<byte[]> damage) {}

  static UnaryOperator<byte[]> flipLast(int mask) {
    return bytes -> {
      byte[] out = bytes.clone();
      out[out.length - 1] ^= (byte) mask;
      return out;
    };
  }


  public static void main(String[] args) throws IOException {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    PAINT = new OfflinePerAccountPaintControllerImpl();
    Path library = Paths.get(System.getProperty("zud.library")).toAbsolutePath();
    fixtures = Paths.get(System.getProperty("zud.paint.fixtures",
        library.getParent().getParent().resolve("offline/paint/paint_fixtures").toString()));
    scratch = Files.createTempDirectory("zud_paint_test");

    runner.test("OfflinePerAccountPaintControllerImpl registers its table", () -> {
      check(OfflinePerAccountPaintControllerImpl.nativesRegistered(), "registered");
    });

    runner.test("frustum files are encrypted exactly when the directories differ", () -> {
      byte[] header = Files.readAllBytes(fixtures.resolve("frustum_header.bin"));
      for (boolean same : new boolean[] {true, false}) {
        Path primary = newDirectory("encryption " + same + "/primary");
        Path tiles = same ? primary : newDirectory("encryption " + same + "/tiles");
        long handle = PAINT.nativeInitPaint(primary.toString(), tiles.toString());
        process(handle, "frustum-1", "frustum");
        byte[] stored = Files.readAllBytes(tiles.resolve(base32(utf8("frustum-1"))));
        boolean plain = Arrays.equals(Arrays.copyOf(stored, header.length), header);
        checkEquals(same, plain, "stored unencrypted");
        PAINT.nativeDestroyPaint(handle);
      }
    });

    runner.test("processed downloads serve tiles and resources", () -> {
      Path primary = newDirectory("serve/primary");
      Path tiles = newDirectory("serve/tiles");
      long handle = PAINT.nativeInitPaint(primary.toString(), tiles.toString());
      process(handle, "region-1", "region");
      process(handle, "frustum-1", "frustum");
      process(handle, "archive-1", "archive");
      checkEquals(null, PAINT.nativeFetchTile(handle, request(6, 2, 3)), "before processing");
      long bytes = PAINT.nativeOnRegionProcessed(handle, utf8("region-a"),
          new byte[][] {utf8("region-1"), utf8("frustum-1"), utf8("archive-1")});
      long expected = Files.size(tiles.resolve(base32(utf8("frustum-1"))))
          + Files.size(primary.resolve(base32(utf8("archive-1"))));
      checkEquals(expected, bytes, "bytes of the region");
      checkEquals("tile 6/2/3", text(PAINT.nativeFetchTile(handle, request(6, 2, 3))), "root");
      checkEquals("tile 7/5/7", text(PAINT.nativeFetchTile(handle, request(7, 5, 7))), "child");
      checkEquals(null, PAINT.nativeFetchTile(handle, request(6, 9, 9)), "uncovered");
      checkEquals("icon bytes", text(PAINT.nativeFetchResource(handle, "icon", "")), "icon");
      checkEquals("style bytes", text(PAINT.nativeFetchResource(handle, "style", "base")),
          "style");
      check(PAINT.nativeHasResource(handle, "icon", null), "has icon");
      checkEquals(null, PAINT.nativeFetchResource(handle, "unknown", ""), "unknown resource");
      check(!PAINT.nativeHasResource(handle, "unknown", ""), "has unknown");
      check(!PAINT.nativeHasResource(handle, "icon", "other set"), "icon of another set");

      // A delta against the stored frustum replaces it in the region.
      process(handle, "frustum-2", "delta");
      PAINT.nativeOnRegionProcessed(handle, utf8("region-a"),
          new byte[][] {utf8("region-1"), utf8("frustum-2")});
      checkEquals("new tile 6/2/3", text(PAINT.nativeFetchTile(handle, request(6, 2, 3))),
          "after the delta");
      PAINT.nativeDeleteRegion(handle, utf8("region-a"));
      checkEquals(null, PAINT.nativeFetchTile(handle, request(6, 2, 3)), "after deletion");
      PAINT.nativeDeleteResources(handle, new byte[][] {utf8("frustum-1"), utf8("frustum-2")});
      check(!Files.exists(tiles.resolve(base32(utf8("frustum-2")))), "frustum file deleted");
      PAINT.nativeDestroyPaint(handle);
    });

    runner.test("damaged stores raise on fetch and heal from the same downloads", () -> {
      Path primary = newDirectory("heal/primary");
      Path tiles = newDirectory("heal/tiles");
      Path frustum = tiles.resolve(base32(utf8("frustum-1")));
      Path regions = primary.resolve("paint-regions.data");
      byte[][] ids = {utf8("region-1"), utf8("frustum-1")};
      for (Path damaged : new Path[] {regions, frustum}) {
        long handle = PAINT.nativeInitPaint(primary.toString(), tiles.toString());
        process(handle, "region-1", "region");
        process(handle, "frustum-1", "frustum");
        PAINT.nativeOnRegionProcessed(handle, utf8("region-a"), ids);
        checkEquals("tile 6/2/3", text(PAINT.nativeFetchTile(handle, request(6, 2, 3))),
            "before the damage");
        PAINT.nativeDestroyPaint(handle);
        Files.write(damaged, Expect.bytes(0x0A, 0x7F));

        long reopened = PAINT.nativeInitPaint(primary.toString(), tiles.toString());
        NativeStatusException e =
            failure(() -> PAINT.nativeFetchTile(reopened, request(6, 2, 3)));
        checkEquals(2, e.canonicalCode(), "canonical code of " + damaged.getFileName());
        if (damaged == regions) checkEquals(1032, e.loggedCode(), "unparsable region list");
        process(reopened, "region-1", "region");
        process(reopened, "frustum-1", "frustum");
        PAINT.nativeOnRegionProcessed(reopened, utf8("region-a"), ids);
        checkEquals("tile 6/2/3", text(PAINT.nativeFetchTile(reopened, request(6, 2, 3))),
            "healed " + damaged.getFileName());
        PAINT.nativeDeleteAllData(reopened);
        PAINT.nativeDestroyPaint(reopened);
      }
    });

    runner.test("damaged archives and archive lists heal from the same download", () -> {
      Path primary = newDirectory("archives/primary");
      String archive = base32(utf8("archive-1"));
      String list = "paint-resources.data";
      String good = "icon bytes|style bytes";
      Random random = new Random(5);
      UnaryOperator<byte[]> cut = bytes -> Arrays.copyOf(bytes, bytes.length / 2);
      Damage[] damages = {
          new Damage("archive emptied", archive, bytes -> new byte[0]),
          new Damage("archive cut", archive, cut),
          new Damage("archive of random bytes", archive, bytes -> {
            byte[] out = new byte[bytes.length];
            random.nextBytes(out);
            return out;
          }),
          new Damage("archive byte flipped", archive, flipLast(0x01)),
          new Damage("list cut", list, cut),
          // The list ends in a varint: with the top bit set it runs past the end.
          new Damage("list bit flipped", list, flipLast(0x80)),
      };
      for (boolean inTransaction : new boolean[] {false, true}) {
        for (Damage d : damages) {
          String what = d.name() + (inTransaction ? " in a transaction" : "");
          long handle = PAINT.nativeInitPaint(primary.toString(), primary.toString());
          PAINT.nativeDeleteAllData(handle);
          process(handle, "archive-1", "archive");
          checkEquals(good, served(handle), "before the damage: " + what);
          PAINT.nativeDestroyPaint(handle);
          Path file = primary.resolve(d.file());
          byte[] intact = Files.readAllBytes(file);
          byte[] damaged = d.damage().apply(intact);
          check(!Arrays.equals(intact, damaged), "damaged: " + what);
          Files.write(file, damaged);

          long reopened = PAINT.nativeInitPaint(primary.toString(), primary.toString());
          if (d.file().equals(list)) {
            checkEquals("error 1053|error 1053", served(reopened), "unknown, not absent: " + what);
            checkEquals(1053,
                failure(() -> PAINT.nativeHasResource(reopened, "icon", "")).loggedCode(),
                "has resource: " + what);
          } else {
            check(!served(reopened).equals(good), "the damage shows: " + what);
          }
          if (inTransaction) PAINT.nativeTransactionBegin(reopened);
          process(reopened, "archive-1", "archive");
          if (inTransaction) PAINT.nativeTransactionCommit(reopened);
          checkEquals(good, served(reopened), "healed: " + what);
          PAINT.nativeDestroyPaint(reopened);

          long again = PAINT.nativeInitPaint(primary.toString(), primary.toString());
          checkEquals(good, served(again), "healed after a reopen: " + what);
          check(PAINT.nativeHasResource(again, "style", "base"), "has style: " + what);
          PAINT.nativeDestroyPaint(again);
        }
      }
    });

    runner.test("transactions and failures raise their codes", () -> {
      Path primary = newDirectory("codes/primary");
      long handle = PAINT.nativeInitPaint(primary.toString(), primary.toString());
      PAINT.nativeTransactionBegin(handle);
      process(handle, "archive-1", "archive");
      check(!PAINT.nativeHasResource(handle, "icon", ""), "hidden in the transaction");
      checkEquals(1073, failure(() -> PAINT.nativeTransactionBegin(handle)).loggedCode(),
          "begin twice");
      PAINT.nativeTransactionCommit(handle);
      check(PAINT.nativeHasResource(handle, "icon", ""), "visible after the commit");
      NativeStatusException e = failure(() -> PAINT.nativeTransactionCommit(handle));
      checkEquals(2, e.canonicalCode(), "canonical code");
      checkEquals(1006, e.loggedCode(), "commit without a transaction");
      // The native returns -1 with the exception; Java sees the exception.
      e = failure(() -> PAINT.nativeOnRegionProcessed(
          handle, utf8("unlisted"), new byte[][] {utf8("region-1")}));
      checkEquals(1028, e.loggedCode(), "unlisted region");
      PAINT.nativeDestroyPaint(handle);
    });

    runner.test("requests and paths that name nothing raise (2, 0)", () -> {
      Path primary = newDirectory("requests/primary");
      long handle = PAINT.nativeInitPaint(primary.toString(), primary.toString());
      for (byte[] bad : new byte[][] {new byte[0], Expect.bytes(0x0A, 2, 0x08, 1), null}) {
        NativeStatusException e = failure(() -> PAINT.nativeFetchTile(handle, bad));
        checkEquals(2, e.canonicalCode(), "canonical");
        checkEquals(0, e.loggedCode(), "logged");
      }
      PAINT.nativeDestroyPaint(handle);
      for (String[] paths : new String[][] {{"", "x"}, {"x", null}, {null, null}}) {
        NativeStatusException e =
            failure(() -> PAINT.nativeInitPaint(paths[0], paths[1]));
        checkEquals(0, e.loggedCode(), "init logged");
      }
    });

    runner.test("handle 0 reaches onNotInitialized from every native", () -> {
      NativeHelper.takeNotInitialized();
      byte[] id = utf8("x");
      byte[][] ids = {id};
      PAINT.nativeDestroyPaint(0);
      PAINT.nativeProcessResourceFile(0, id, "path", id, id);
      checkEquals(0L, PAINT.nativeOnRegionProcessed(0, id, ids), "region processed");
      PAINT.nativeDeleteRegion(0, id);
      PAINT.nativeDeleteResources(0, ids);
      PAINT.nativeTransactionBegin(0);
      PAINT.nativeTransactionCommit(0);
      PAINT.nativeDeleteAllData(0);
      checkEquals(null, PAINT.nativeFetchTile(0, request(1, 1, 1)), "fetch tile");
      checkEquals(null, PAINT.nativeFetchResource(0, "a", "b"), "fetch resource");
      check(!PAINT.nativeHasResource(0, "a", "b"), "has resource");
      List<Object> reported = NativeHelper.takeNotInitialized();
      checkEquals(11, reported.size(), "reports");
      for (Object receiver : reported) check(receiver == PAINT, "receiver");
    });

    runner.test("deleting all data leaves files reached through a link", () -> {
      Path primary = newDirectory("delete/primary");
      Path tiles = newDirectory("delete/tiles");
      Path outside = newDirectory("delete/outside");
      Files.write(outside.resolve("keep"), utf8("kept"));
      Files.createSymbolicLink(primary.resolve("link"), outside);
      long handle = PAINT.nativeInitPaint(primary.toString(), tiles.toString());
      process(handle, "frustum-1", "frustum");
      PAINT.nativeDeleteAllData(handle);
      checkEquals("kept", text(Files.readAllBytes(outside.resolve("keep"))), "outside file");
      try (Stream<Path> left = Files.list(primary)) {
        checkEquals(0L, left.count(), "primary entries");
      }
      try (Stream<Path> left = Files.list(tiles)) {
        checkEquals(0L, left.count(), "tile entries");
      }
      PAINT.nativeDestroyPaint(handle);
    });

    ScratchTree.delete(scratch);
    runner.finish();
  }
}
