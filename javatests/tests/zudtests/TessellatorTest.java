package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.api.model.NativeTessellator;
import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.function.Supplier;

/**
 * The tessellator as the map renderer drives it: prepare a batch, add loops, finish, then read
 * the counts and append the results; pinned arrays released in every order of calls.
 */
public final class TessellatorTest {
  private record ZeroHandleCase(String name, Supplier<Object> call, Object expected) {}

  /** Edges (-10, 10)-(10, -10) and (3, -2)-(-7, -92) cross at (2.9, -2.9). */
  private static final int[] BOW_TIE = {-10, 10, 10, -10, 3, -2, -7, -92};

  private static final int[] CLOSED_SQUARE = {0, 0, 10, 0, 10, 10, 0, 10, 0, 0};

  /** Triangles as sets of sorted corner numbers: GLU's order is its own. */
  static Set<List<Integer>> triangles(int[] indices, int from, int to) {
    Set<List<Integer>> set = new HashSet<>();
    for (int i = from; i + 2 < to; i += 3) {
      int[] t = {indices[i], indices[i + 1], indices[i + 2]};
      Arrays.sort(t);
      set.add(List.of(t[0], t[1], t[2]));
    }
    return set;
  }

  static int[] indices(long t) {
    int[] out = new int[NativeTessellator.nativeNumIndices(t)];
    NativeTessellator.nativeAppendIndices(out, 0, t);
    return out;
  }

  /** Runs one batch of int coordinates with the given loops. */
  static void intBatch(long t, int[] coords, int vertexCount, int[]... loops) {
    NativeTessellator.nativePrepareForLoops(coords, vertexCount, t);
    for (int[] loop : loops) {
      NativeTessellator.nativeAddLoop(loop[0], loop[1], t);
    }
    NativeTessellator.nativeFinishLoops(coords, t);
  }

  interface TessellatorCase {
    void run(long t) throws Exception;
  }

  static void withTessellator(TessellatorCase c) throws Exception {
    long t = NativeTessellator.nativeInit();
    check(t != 0, "nativeInit gives a handle");
    try {
      c.run(t);
    } finally {
      NativeTessellator.nativeDestroyTessellator(t);
    }
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    runner.test("NativeTessellator registers its table", () -> {
      check(NativeTessellator.nativesRegistered(), "registered");
      checkEquals(List.of(), NativeHelper.takeRegistrationErrors(), "registration errors");
    });

    runner.test("a closed square gives two triangles of its first four numbers", () ->
        withTessellator(t -> {
          intBatch(t, CLOSED_SQUARE, 5, new int[] {0, 5});
          int[] indices = indices(t);
          checkEquals(6, indices.length, "indices");
          for (int n : indices) {
            check(n >= 0 && n < 4, "corner " + n);
          }
          checkEquals(0, NativeTessellator.nativeNumSyntheticVertices(t), "synthetic");
        }));

    runner.test("a bow-tie's crossing is numbered after the batch, truncated to ints", () ->
        withTessellator(t -> {
          intBatch(t, BOW_TIE, 4, new int[] {0, 4});
          checkEquals(Set.of(List.of(0, 3, 4), List.of(1, 2, 4)),
              triangles(indices(t), 0, NativeTessellator.nativeNumIndices(t)), "triangles");
          checkEquals(1, NativeTessellator.nativeNumSyntheticVertices(t), "synthetic count");
          int[] synthetic = {7, 7, 7, 7};
          NativeTessellator.nativeAppendSyntheticVertices(synthetic, 1, t);
          checkEquals(List.of(7, 2, -2, 7), toList(synthetic), "synthetic coordinates");
        }));

    runner.test("float batches keep float crossings; results accumulate, then clear", () ->
        withTessellator(t -> {
          float[] coords = new float[BOW_TIE.length];
          for (int i = 0; i < coords.length; i++) {
            coords[i] = BOW_TIE[i];
          }
          NativeTessellator.nativePrepareForLoopsFloat(coords, 4, t);
          NativeTessellator.nativeAddLoop(0, 4, t);
          NativeTessellator.nativeAddLoop(0, 4, t);
          NativeTessellator.nativeFinishLoopsFloat(coords, t);
          checkEquals(2, NativeTessellator.nativeNumSyntheticVertices(t), "two crossings");
          float[] synthetic = new float[4];
          NativeTessellator.nativeAppendSyntheticVerticesFloat(synthetic, 0, t);
          for (int i = 0; i < 4; i++) {
            check(Math.abs(Math.abs(synthetic[i]) - 2.9f) < 1e-5f, "coordinate " + synthetic[i]);
          }
          int[] indices = indices(t);
          checkEquals(Set.of(List.of(0, 3, 5), List.of(1, 2, 5)),
              triangles(indices, 6, 12), "second loop's crossing is number 5");

          NativeTessellator.nativeClear(t);
          checkEquals(0, NativeTessellator.nativeNumIndices(t), "indices after clear");
          checkEquals(0, NativeTessellator.nativeNumSyntheticVertices(t), "synthetic after clear");
          intBatch(t, BOW_TIE, 4, new int[] {0, 4});
          checkEquals(Set.of(List.of(0, 3, 4), List.of(1, 2, 4)),
              triangles(indices(t), 0, 6), "numbering restarts");
        }));

    runner.test("a loop over 10..13 of a batch uses numbers 10..13", () ->
        withTessellator(t -> {
          int[] coords = new int[28];
          System.arraycopy(CLOSED_SQUARE, 0, coords, 20, 8);
          intBatch(t, coords, 14, new int[] {10, 14}, new int[] {5, 7});
          Set<Integer> used = new HashSet<>();
          for (int n : indices(t)) {
            used.add(n);
          }
          checkEquals(Set.of(10, 11, 12, 13), used, "numbers");
          checkEquals(6, NativeTessellator.nativeNumIndices(t), "(5, 7) adds nothing");
        }));

    int[][] badLoops = {{-1, 3}, {3, 2}, {0, 6}, {2, Integer.MAX_VALUE}, {Integer.MIN_VALUE, 0}};
    for (int[] loop : badLoops) {
      runner.test("loop " + Arrays.toString(loop) + " outside the batch raises", () ->
          withTessellator(t -> {
            NativeTessellator.nativePrepareForLoops(CLOSED_SQUARE, 5, t);
            Expect.throwsExactly(IndexOutOfBoundsException.class,
                () -> NativeTessellator.nativeAddLoop(loop[0], loop[1], t));
            NativeTessellator.nativeAddLoop(0, 5, t);
            NativeTessellator.nativeFinishLoops(CLOSED_SQUARE, t);
            checkEquals(6, NativeTessellator.nativeNumIndices(t), "later loops still work");
          }));
    }

    runner.test("a vertex count past the array is bounded by the array", () ->
        withTessellator(t -> {
          NativeTessellator.nativePrepareForLoops(BOW_TIE, 1000, t);
          Expect.throwsExactly(IndexOutOfBoundsException.class,
              () -> NativeTessellator.nativeAddLoop(0, 5, t));
          NativeTessellator.nativeFinishLoops(BOW_TIE, t);
          NativeTessellator.nativeAddLoop(0, 4, t);
          checkEquals(0, NativeTessellator.nativeNumIndices(t), "nothing pinned: no loop");
        }));

    runner.test("appends into a short array raise the VM's index exception", () ->
        withTessellator(t -> {
          intBatch(t, BOW_TIE, 4, new int[] {0, 4});
          int[] dest = new int[6];
          Expect.throwsExactly(ArrayIndexOutOfBoundsException.class,
              () -> NativeTessellator.nativeAppendIndices(dest, 1, t));
          Expect.throwsExactly(ArrayIndexOutOfBoundsException.class,
              () -> NativeTessellator.nativeAppendSyntheticVertices(new int[1], 0, t));
          Expect.throwsExactly(ArrayIndexOutOfBoundsException.class,
              () -> NativeTessellator.nativeAppendIndices(new int[8], -1, t));
          Expect.throwsExactly(NullPointerException.class,
              () -> NativeTessellator.nativeAppendIndices(null, 0, t));
          checkEquals(List.of(0, 0, 0, 0, 0, 0), toList(dest), "nothing copied");
          NativeTessellator.nativeAppendIndices(dest, 0, t);
          NativeTessellator.nativeAppendSyntheticVerticesFloat(new float[0], 0, t);
        }));

    runner.test("pinned arrays are released once in any order of calls", () -> {
      int[] other = CLOSED_SQUARE.clone();
      withTessellator(t -> {
        NativeTessellator.nativePrepareForLoops(BOW_TIE, 4, t);
        NativeTessellator.nativePrepareForLoopsFloat(new float[] {0, 0, 1, 0, 1, 1}, 3, t);
        NativeTessellator.nativeAddLoop(0, 3, t);
        NativeTessellator.nativeFinishLoops(other, t);  // another array: the pinned one goes
        NativeTessellator.nativeFinishLoops(other, t);  // nothing pinned
        NativeTessellator.nativeFinishLoopsFloat(null, t);
        checkEquals(3, NativeTessellator.nativeNumIndices(t), "the float loop");
        NativeTessellator.nativePrepareForLoops(BOW_TIE, 4, t);
        NativeTessellator.nativeClear(t);  // clear while pinned
        NativeTessellator.nativeAddLoop(0, 4, t);
        checkEquals(0, NativeTessellator.nativeNumIndices(t), "clear forgets the batch");
        NativeTessellator.nativePrepareForLoops(null, 4, t);
        NativeTessellator.nativeAddLoop(0, 4, t);
        NativeTessellator.nativePrepareForLoops(other, 4, t);  // destroyed while pinned
      });
      checkEquals(toList(CLOSED_SQUARE), toList(other), "never written back");
    });

    ZeroHandleCase[] zeroHandleCases = {
        new ZeroHandleCase("prepare",
            () -> { NativeTessellator.nativePrepareForLoops(BOW_TIE, 4, 0); return null; }, null),
        new ZeroHandleCase("prepare float",
            () -> {
              NativeTessellator.nativePrepareForLoopsFloat(new float[8], 4, 0);
              return null;
            },
            null),
        new ZeroHandleCase("add loop",
            () -> { NativeTessellator.nativeAddLoop(0, 4, 0); return null; }, null),
        new ZeroHandleCase("finish",
            () -> { NativeTessellator.nativeFinishLoops(BOW_TIE, 0); return null; }, null),
        new ZeroHandleCase("finish float",
            () -> { NativeTessellator.nativeFinishLoopsFloat(new float[8], 0); return null; },
            null),
        new ZeroHandleCase("count indices", () -> NativeTessellator.nativeNumIndices(0), 0),
        new ZeroHandleCase("append indices",
            () -> { NativeTessellator.nativeAppendIndices(new int[0], 5, 0); return null; },
            null),
        new ZeroHandleCase("count synthetic",
            () -> NativeTessellator.nativeNumSyntheticVertices(0), 0),
        new ZeroHandleCase("append synthetic",
            () -> {
              NativeTessellator.nativeAppendSyntheticVertices(new int[0], 5, 0);
              return null;
            },
            null),
        new ZeroHandleCase("append synthetic float",
            () -> {
              NativeTessellator.nativeAppendSyntheticVerticesFloat(new float[0], 5, 0);
              return null;
            },
            null),
        new ZeroHandleCase("clear", () -> { NativeTessellator.nativeClear(0); return null; }, null),
    };
    for (ZeroHandleCase c : zeroHandleCases) {
      runner.test("zero handle, " + c.name() + ": reported, default returned", () -> {
        NativeHelper.takeNotInitialized();
        checkEquals(c.expected(), c.call().get(), "result");
        checkEquals(List.of(NativeTessellator.class), NativeHelper.takeNotInitialized(),
            "reported receivers");
      });
    }
    runner.test("destroying handle 0 does nothing and reports nothing", () -> {
      NativeHelper.takeNotInitialized();
      NativeTessellator.nativeDestroyTessellator(0);
      checkEquals(List.of(), NativeHelper.takeNotInitialized(), "reported receivers");
    });

    runner.finish();
  }

  static List<Integer> toList(int[] values) {
    List<Integer> list = new ArrayList<>();
    for (int v : values) {
      list.add(v);
    }
    return list;
  }
}
