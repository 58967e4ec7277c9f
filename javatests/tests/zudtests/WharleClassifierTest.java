package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import android.graphics.Bitmap;
import com.vexora.android.apps.zud.ugc.vision.WharleClassifier;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.concurrent.atomic.AtomicReference;

/**
 * The photo classifier as the app drives it: initialise with a model and labels, classify
 * bitmaps, finalise. The tiny classifier of the build tree ranks solid red, green and blue
 * photos; its expected texts come from a numpy model of the whole classification.
 */
public final class WharleClassifierTest {
  private static final Map<String, Integer> COLOURS =
      Map.of("red", 0xFFFF0000, "green", 0xFF00FF00, "blue", 0xFF0000FF);

  /** learning/wharle/tiny_classifier of the build tree (the class path is javatests/classes). */
  static Path modelDir() {
    Path classes = Path.of(System.getProperty("java.class.path").split(":")[0]).toAbsolutePath();
    return classes.getParent().getParent().resolve("learning/wharle/tiny_classifier");
  }

  static Bitmap solid(int width, int height, Bitmap.Config config, int argb) {
    Bitmap bitmap = Bitmap.createBitmap(width, height, config);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        bitmap.setPixel(x, y, argb);
      }
    }
    return bitmap;
  }

  /** The text of a solid 16 x 12 ARGB_8888 photo. */
  static String classifySolid(String colour) {
    return WharleClassifier.nativeClassifyImageBmp(
        solid(16, 12, Bitmap.Config.ARGB_8888, COLOURS.get(colour)));
  }

  static String read(Path path) throws IOException {
    return new String(Files.readAllBytes(path), StandardCharsets.UTF_8);
  }

  static boolean init(Path model, Path labels, int imageSize, int maxResults) {
    return WharleClassifier.nativeInitializeWharle(
        model.toString(), labels == null ? "" : labels.toString(), imageSize, 128, 128,
        maxResults);
  }

  /**
   * A case that initialises the process-wide classifier: finalised however the case ends, so
   * that a failing case leaves no model behind for the cases after it (a second init would only
   * change the result count).
   */
  static TestRunner.Case finalizing(TestRunner.Case body) {
    return () -> {
      try {
        body.run();
      } finally {
        WharleClassifier.nativeFinalizeWharle();
      }
    };
  }

  public static void main(String[] args) throws IOException {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    Path dir = modelDir();
    Path labels = dir.resolve("labels.txt");
    Path embedded = dir.resolve("embedded.model");
    Path packed = dir.resolve("pack.model");
    Path scratch = Files.createTempDirectory("wharle");

    runner.test("WharleClassifier registers its table", () -> {
      check(WharleClassifier.nativesRegistered(), "registered");
    });

    runner.test("before initialisation a photo gives the empty text", () -> {
      checkEquals("", classifySolid("red"), "text");
    });

    runner.test("solid photos rank their colour as the numpy model does, both models",
        finalizing(() -> {
      for (Path model : List.of(embedded, packed)) {
        check(init(model, labels, 8, -1), "init " + model);
        for (String colour : List.of("red", "green", "blue")) {
          String expected = read(dir.resolve("expected_" + colour + ".txt"));
          Bitmap photo = solid(16, 12, Bitmap.Config.ARGB_8888, COLOURS.get(colour));
          checkEquals(expected, WharleClassifier.nativeClassifyImageBmp(photo),
              colour + " " + model.getFileName());
          // A row stride wider than the row reads the same pixels.
          photo.setRowBytesForTesting(16 * 4 + 12);
          checkEquals(expected, WharleClassifier.nativeClassifyImageBmp(photo),
              colour + " wide stride");
        }
        WharleClassifier.nativeFinalizeWharle();
      }
    }));

    runner.test("noisy photos keep their colour first", finalizing(() -> {
      check(init(embedded, labels, 8, 1), "init");
      Random random = new Random(104);
      String[] names = {"red", "green", "blue"};
      for (int c = 0; c < 3; c++) {
        Bitmap photo = Bitmap.createBitmap(16, 12, Bitmap.Config.ARGB_8888);
        for (int y = 0; y < 12; y++) {
          for (int x = 0; x < 16; x++) {
            int[] rgb = {random.nextInt(40), random.nextInt(40), random.nextInt(40)};
            rgb[c] = 215 + random.nextInt(41);
            photo.setPixel(x, y, 0xFF000000 | rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
          }
        }
        String text = WharleClassifier.nativeClassifyImageBmp(photo);
        check(text.startsWith(c + " ") && text.endsWith(" " + names[c] + "\n")
            && text.indexOf('\n') == text.length() - 1, names[c] + ": " + text);
      }
    }));

    runner.test("result counts 0, 1 and -1; a second init changes only the count",
        finalizing(() -> {
      Bitmap red = solid(16, 12, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      String all = read(dir.resolve("expected_red.txt"));
      check(init(embedded, labels, 8, 0), "init");
      checkEquals("", WharleClassifier.nativeClassifyImageBmp(red), "count 0");
      // Already initialised: true, the model stays, only the count changes.
      check(init(dir.resolve("missing.model"), null, 8, 1), "second init");
      checkEquals(all.substring(0, all.indexOf('\n') + 1),
          WharleClassifier.nativeClassifyImageBmp(red), "count 1");
      check(init(embedded, labels, 8, -1), "third init");
      checkEquals(all, WharleClassifier.nativeClassifyImageBmp(red), "count -1");
    }));

    runner.test("without labels: calibrated 0 and empty labels", finalizing(() -> {
      check(init(embedded, null, 8, -1), "init");
      String text = classifySolid("blue");
      String[] lines = text.split("\n");
      checkEquals(3, lines.length, "lines of " + text);
      for (String line : lines) {
        check(line.matches("[0-2] 0 [0-9.e-]+ "), "line <" + line + ">");
      }
    }));

    runner.test("RGB_565, a failing lock and finalisation give the empty text", finalizing(() -> {
      check(init(embedded, labels, 8, -1), "init");
      checkEquals("", WharleClassifier.nativeClassifyImageBmp(
          solid(16, 12, Bitmap.Config.RGB_565, COLOURS.get("red"))), "RGB_565");
      Bitmap locked = solid(16, 12, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      locked.setLockFailsForTesting(true);
      checkEquals("", WharleClassifier.nativeClassifyImageBmp(locked), "failing lock");
      checkEquals("", WharleClassifier.nativeClassifyImageBmp(null), "null bitmap");
      WharleClassifier.nativeFinalizeWharle();
      WharleClassifier.nativeFinalizeWharle();
      checkEquals("", classifySolid("red"), "after finalise");
    }));

    // The lock must hold the height x stride bytes it promises; a bitmap whose pixel array is
    // shorter, or whose stride is narrower than its RGBA rows, is not locked at all. The
    // classifier refuses a narrow stride of its own too, so the text alone cannot show the
    // lock's check: the lock refuses that geometry before it asks for the pixels, and the
    // short arrays only once it has them.
    runner.test("pixel memory short of the reported geometry gives the empty text",
        finalizing(() -> {
      check(init(embedded, labels, 8, -1), "init");
      Bitmap shortArray = solid(6, 6, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      shortArray.setLockedBytesForTesting(new byte[4]);
      Bitmap oneByteShort = solid(6, 6, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      oneByteShort.setLockedBytesForTesting(new byte[6 * 24 - 1]);
      Bitmap huge = solid(6, 6, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      huge.setReportedGeometryForTesting(65536, 65536, 65536 * 4);
      Bitmap narrow = solid(6, 6, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      narrow.setReportedGeometryForTesting(6, 6, 23);
      narrow.setLockedBytesForTesting(new byte[6 * 24]);
      Object[][] cases = {
        // name, bitmap, times the lock asked for its pixels
        {"a 4-byte array for 6 x 6", shortArray, 1},
        {"one byte short of 6 x 24", oneByteShort, 1},
        {"65536 x 65536 over 6 x 6 pixels", huge, 1},
        {"a stride below 4 x width", narrow, 0},
      };
      for (Object[] c : cases) {
        Bitmap bitmap = (Bitmap) c[1];
        checkEquals("", WharleClassifier.nativeClassifyImageBmp(bitmap), (String) c[0]);
        checkEquals(c[2], bitmap.pixelRequestsForTesting(), c[0] + ": pixel requests");
      }
      Bitmap exact = solid(6, 6, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      check(!WharleClassifier.nativeClassifyImageBmp(exact).isEmpty(), "the full array classifies");
    }));

    runner.test("labels that are not UTF-8 reach Java as U+FFFD", finalizing(() -> {
      Path odd = scratch.resolve("odd_labels.txt");
      Files.write(odd, new byte[] {'r', (byte) 0xFF, 'd', ',', '1', ',', '0', ',', '1', '\n'});
      check(init(embedded, odd, 8, 1), "init");
      String text = classifySolid("red");
      check(text.startsWith("0 ") && text.endsWith(" r\uFFFDd\n"), text);
    }));

    runner.test("bad models return false and leave the classifier uninitialised", finalizing(() -> {
      byte[] model = Files.readAllBytes(embedded);
      Path empty = scratch.resolve("empty.model");
      Files.write(empty, new byte[0]);
      Path truncated = scratch.resolve("truncated.model");
      Files.write(truncated, Arrays.copyOf(model, model.length / 2));
      Path badPackDir = Files.createDirectories(scratch.resolve("badpack"));
      Files.copy(packed, badPackDir.resolve("pack.model"));
      byte[] pack = Files.readAllBytes(dir.resolve("tiny.pack"));
      pack[0] ^= 0x5A;
      Files.write(badPackDir.resolve("tiny.pack"), pack);
      record Bad(String name, Path model, int imageSize) {}
      List<Bad> bad = new ArrayList<>(List.of(
          new Bad("empty", empty, 8),
          new Bad("missing", scratch.resolve("missing.model"), 8),
          new Bad("truncated", truncated, 8),
          new Bad("wrong pack magic", badPackDir.resolve("pack.model"), 8),
          new Bad("inconsistent shapes", embedded, 6),
          new Bad("image size 0", embedded, 0),
          new Bad("negative image size", embedded, -8)));
      Bitmap red = solid(16, 12, Bitmap.Config.ARGB_8888, COLOURS.get("red"));
      for (Bad b : bad) {
        check(!init(b.model(), labels, b.imageSize(), -1), b.name() + " refused");
        checkEquals("", WharleClassifier.nativeClassifyImageBmp(red), b.name() + " text");
      }
      check(init(embedded, labels, 8, -1), "a good model after the bad ones");
    }));

    runner.test("classifications on several threads raced by finalise and re-init",
        finalizing(() -> {
      String expected = read(dir.resolve("expected_green.txt"));
      check(init(embedded, labels, 8, -1), "init");
      AtomicReference<String> wrong = new AtomicReference<>();
      List<Thread> threads = new ArrayList<>();
      for (int t = 0; t < 4; t++) {
        threads.add(new Thread(() -> {
          Bitmap green = solid(16, 12, Bitmap.Config.ARGB_8888, COLOURS.get("green"));
          for (int i = 0; i < 50; i++) {
            String text = WharleClassifier.nativeClassifyImageBmp(green);
            if (!text.isEmpty() && !text.equals(expected)) {
              wrong.set(text);
            }
          }
        }));
      }
      threads.forEach(Thread::start);
      for (int i = 0; i < 20; i++) {
        WharleClassifier.nativeFinalizeWharle();
        init(i % 2 == 0 ? packed : embedded, labels, 8, -1);
      }
      for (Thread thread : threads) {
        try {
          thread.join();
        } catch (InterruptedException e) {
          throw new AssertionError(e);
        }
      }
      checkEquals(null, wrong.get(), "texts other than the expected one");
    }));

    ScratchTree.delete(scratch);
    runner.finish();
  }
}
