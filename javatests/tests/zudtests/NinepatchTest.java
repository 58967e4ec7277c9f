package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.offline.NinepatchWrapper;
import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.Arrays;
import java.util.List;

/** Nine-patch images as the map renderer uses them: create, query, render, destroy. */
public final class NinepatchTest {
  private static final int BLACK = 0xFF000000;
  private static final int WHITE = 0xFFFFFFFF;

  private record BadCreation(String name, int[] pixels, int width, int height, byte[] chunk) {}

  /** A 5 x 5 bordered image whose border's middle pixels are black; the centre is 7. */
  static int[] bordered5x5() {
    int[] pixels = new int[25];
    Arrays.fill(pixels, WHITE);
    pixels[2] = BLACK;
    pixels[10] = BLACK;
    pixels[14] = BLACK;
    pixels[22] = BLACK;
    pixels[12] = 7;
    return pixels;
  }

  /** A compiled chunk with (start, end) divisions and padding left, right, top, bottom. */
  static byte[] chunk(ByteOrder order, int[] xDivs, int[] yDivs, int... padding) {
    ByteBuffer b = ByteBuffer.allocate(32 + 4 * (xDivs.length + yDivs.length)).order(order);
    b.put((byte) (order == ByteOrder.LITTLE_ENDIAN ? 1 : 0));
    b.put((byte) xDivs.length).put((byte) yDivs.length).put((byte) 0);
    b.putInt(0).putInt(0);
    for (int p : padding) {
      b.putInt(p);
    }
    b.putInt(0);
    for (int v : xDivs) {
      b.putInt(v);
    }
    for (int v : yDivs) {
      b.putInt(v);
    }
    return b.array();
  }

  static List<Integer> list(int[] values) {
    return values == null ? null : Arrays.stream(values).boxed().toList();
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    runner.test("NinepatchWrapper registers its table", () -> {
      check(NinepatchWrapper.nativesRegistered(), "registered");
      checkEquals(List.of(), NativeHelper.takeRegistrationErrors(), "registration errors");
    });

    runner.test("a bordered image: create, query, render, destroy", () -> {
      long patch = NinepatchWrapper.nativeCreateNinepatch(bordered5x5(), 5, 5, new byte[0], 0);
      check(patch != 0, "created");
      try {
        checkEquals(List.of(3, 3),
            list(NinepatchWrapper.nativeCalculateStretchedDimensions(patch, 1, 1)), "own size");
        checkEquals(List.of(WHITE, WHITE, WHITE, WHITE, 7, WHITE, WHITE, WHITE, WHITE),
            list(NinepatchWrapper.nativeRenderNinepatch(patch, 1, 1)), "own pixels");
        checkEquals(List.of(1, 1, 2, 2),
            list(NinepatchWrapper.nativeCalculateContentRegion(patch, 1, 1)), "content");
        // Content 3 x 2: the centre column repeats 3 times, the centre row twice.
        checkEquals(List.of(5, 4),
            list(NinepatchWrapper.nativeCalculateStretchedDimensions(patch, 3, 2)), "stretched");
        checkEquals(List.of(WHITE, WHITE, WHITE, WHITE, WHITE,
                WHITE, 7, 7, 7, WHITE,
                WHITE, 7, 7, 7, WHITE,
                WHITE, WHITE, WHITE, WHITE, WHITE),
            list(NinepatchWrapper.nativeRenderNinepatch(patch, 3, 2)), "stretched pixels");
        checkEquals(List.of(1, 1, 4, 3),
            list(NinepatchWrapper.nativeCalculateContentRegion(patch, 3, 2)), "stretched content");
      } finally {
        NinepatchWrapper.nativeDestroyNinepatch(patch);
      }
    });

    runner.test("a big-endian chunk with granularity", () -> {
      int[] pixels = new int[20 * 10];
      Arrays.fill(pixels, 3);
      byte[] chunk = chunk(ByteOrder.BIG_ENDIAN, new int[] {6, 9}, new int[] {2, 4}, 5, 3, 1, 2);
      long patch = NinepatchWrapper.nativeCreateNinepatch(pixels, 20, 10, chunk, 4);
      check(patch != 0, "created");
      try {
        // Content 12 x 7; 15 wide needs 3 more columns, rounded up to 4.
        checkEquals(List.of(24, 10),
            list(NinepatchWrapper.nativeCalculateStretchedDimensions(patch, 15, 7)), "size");
        checkEquals(240, NinepatchWrapper.nativeRenderNinepatch(patch, 15, 7).length, "pixels");
      } finally {
        NinepatchWrapper.nativeDestroyNinepatch(patch);
      }
    });

    byte[] good = chunk(ByteOrder.LITTLE_ENDIAN, new int[] {1, 2}, new int[] {1, 2}, 0, 0, 0, 0);
    BadCreation[] bad = {
        new BadCreation("null pixels", null, 3, 3, good),
        new BadCreation("no pixels", new int[0], 0, 0, good),
        new BadCreation("null chunk", new int[9], 3, 3, null),
        new BadCreation("fewer pixels than width x height", new int[8], 3, 3, good),
        new BadCreation("negative sizes", new int[9], -3, -3, good),
        new BadCreation("bordered 1 x 1", new int[1], 1, 1, new byte[0]),
        new BadCreation("short chunk", new int[9], 3, 3, Arrays.copyOf(good, 31)),
        new BadCreation("chunk cut in its divisions", new int[9], 3, 3,
            Arrays.copyOf(good, good.length - 1)),
        new BadCreation("padding past the image", new int[9], 3, 3,
            chunk(ByteOrder.LITTLE_ENDIAN, new int[] {1, 2}, new int[] {1, 2}, 2, 2, 0, 0)),
        new BadCreation("span past the image", new int[9], 3, 3,
            chunk(ByteOrder.LITTLE_ENDIAN, new int[] {1, 9}, new int[] {1, 2}, 0, 0, 0, 0)),
    };
    for (BadCreation c : bad) {
      runner.test("creation fails: " + c.name(), () -> checkEquals(0L,
          NinepatchWrapper.nativeCreateNinepatch(c.pixels(), c.width(), c.height(), c.chunk(), 0),
          "handle"));
    }

    runner.test("a request too large to stretch to gets no answer", () -> {
      long patch = NinepatchWrapper.nativeCreateNinepatch(new int[9], 3, 3, good, 0);
      try {
        checkEquals(0, NinepatchWrapper.nativeCalculateStretchedDimensions(
            patch, Integer.MAX_VALUE, 3).length, "dimensions");
        checkEquals(0, NinepatchWrapper.nativeCalculateContentRegion(
            patch, 65536, 65536).length, "content");
        checkEquals(null, NinepatchWrapper.nativeRenderNinepatch(patch, 3, Integer.MAX_VALUE),
            "render");
      } finally {
        NinepatchWrapper.nativeDestroyNinepatch(patch);
      }
    });

    runner.test("handle 0: empty answers, null render, nothing reported", () -> {
      NativeHelper.takeNotInitialized();
      checkEquals(0, NinepatchWrapper.nativeCalculateStretchedDimensions(0, 4, 4).length,
          "dimensions");
      checkEquals(0, NinepatchWrapper.nativeCalculateContentRegion(0, 4, 4).length, "content");
      checkEquals(null, NinepatchWrapper.nativeRenderNinepatch(0, 4, 4), "render");
      NinepatchWrapper.nativeDestroyNinepatch(0);
      checkEquals(List.of(), NativeHelper.takeNotInitialized(), "reported receivers");
    });

    runner.finish();
  }
}
