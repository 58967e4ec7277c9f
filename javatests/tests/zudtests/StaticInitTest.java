package zudtests;

import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * Loads the test build of the library (system property {@code zud.testing.library}: the same
 * objects with the test queries exported) with System.load and checks its static
 * initialisation: the steps in their order, the folding map, and that loading started no thread
 * and left no descriptor open.
 */
public final class StaticInitTest {
  private static final List<String> EXPECTED_STEPS = List.of(
      "default instances of lumo_util.TileCoordinateProto",
      "default instances of lumo.quality.scoring.viewport",
      "default instances of fennock.FeatureProto",
      "default instances of fennock.RectProto and fennock.PointProto",
      "default instances of corvid.GuidanceEnum and corvid.StepEnum",
      "default instances of the location and place details",
      "default instances of corvid.routile_polyline.LatLngProto",
      "default instances of lumo_zud_offline.OfflineBackingObject and its file",
      "default instances of the directions, search, suggest and parameters messages",
      "cryptography capability probe",
      "default instances of the routing data",
      "tokenizer recursive mutex",
      "default instances of the search cache messages",
      "tokenizer LangUtilHooks and extension getters",
      "default instances of the search constraint messages",
      "default instances of the 3D mesh tile messages",
      "route describer country rules",
      "default instances of the paint messages",
      "route search constants",
      "road-graph index globals",
      "default instances of the photo metadata service messages",
      "default instances of lumo_shared.geom",
      "tokenizer constant records and URL prefix sets",
      "character folding map",
      "no-break space pattern",
      "default instances of calyxen.wharle and the buffer-pool mutex",
      "neural-network layer factories",
      "image classifier state",
      "geometry utility constants");

  /** {code point, replacement or -1}. */
  private static final int[][] FOLDS = {
    {0x3041, 0x30A2}, {0x304C, 0x30AB}, {0x3071, 0x30CF}, {0x3063, 0x30C4}, {0x3094, 0x30F4},
    {0x3096, 0x30B1}, {0x3097, -1}, {0x30AB, -1}, {0xFF01, 0x21}, {0xFF21, 0x41},
    {0xFF5E, 0x7E}, {0xFF5F, -1}, {0x2019, 0x27}, {0x2018, -1},
  };

  private static Set<Integer> asSet(int[] values) {
    Set<Integer> set = new HashSet<>();
    for (int v : values) set.add(v);
    return set;
  }

  public static void main(String[] args) {
    JniProbe.load();
    String library = System.getProperty("zud.testing.library");
    if (library == null) throw new IllegalStateException("zud.testing.library is not set");

    String loader = LoadProbe.threadName(currentTid());
    Set<Integer> threadsBefore = asSet(LoadProbe.threadIds());
    Set<Integer> descriptorsBefore = asSet(LoadProbe.openDescriptors());
    System.load(library);
    Set<Integer> threadsAfter = asSet(LoadProbe.threadIds());
    Set<Integer> descriptorsAfter = asSet(LoadProbe.openDescriptors());

    TestRunner runner = new TestRunner();
    runner.test("loading starts no thread", () -> {
      // Threads of the JVM itself carry their own names; one started by the library would carry
      // the name of the thread that loaded it.
      for (int tid : threadsAfter) {
        if (!threadsBefore.contains(tid)) {
          TestRunner.check(!LoadProbe.threadName(tid).equals(loader),
              "thread " + tid + " started while loading");
        }
      }
    });
    runner.test("loading leaves no descriptor open", () -> {
      Set<Integer> added = new HashSet<>(descriptorsAfter);
      added.removeAll(descriptorsBefore);
      TestRunner.checkEquals(Set.of(), added, "descriptors opened by loading");
    });
    runner.test("every step ran once, in order", () -> {
      String[] steps = LoadProbe.staticInitSteps(library);
      TestRunner.check(steps != null, "the test build answers the step query");
      TestRunner.checkEquals(EXPECTED_STEPS, Arrays.asList(steps), "steps");
    });
    runner.test("the folding map was built", () -> {
      for (int[] fold : FOLDS) {
        TestRunner.checkEquals((long) fold[1], LoadProbe.charFold(library, fold[0]),
            "fold of U+" + Integer.toHexString(fold[0]));
      }
      TestRunner.checkEquals(List.of(181, 193),
          Arrays.stream(LoadProbe.charFoldShape(library)).boxed().toList(), "entries, buckets");
    });
    runner.finish();
  }

  /** The kernel's id of the calling thread, read from /proc/thread-self. */
  private static int currentTid() {
    try {
      String path = java.nio.file.Files.readSymbolicLink(java.nio.file.Path.of("/proc/thread-self"))
          .toString();
      return Integer.parseInt(path.substring(path.lastIndexOf('/') + 1));
    } catch (java.io.IOException e) {
      throw new IllegalStateException(e);
    }
  }
}
