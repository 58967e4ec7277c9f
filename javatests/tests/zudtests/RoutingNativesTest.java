package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeStatusException;
import com.vexora.android.apps.zud.offline.backends.OfflineReroutingController;
import com.vexora.android.apps.zud.offline.backends.OfflineRoutingControllerImpl;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The routing natives on real store directories in a temporary folder, fed the downloads,
 * requests and tiles that the fixture writer (offline/routing/controller/testing/) writes
 * there. Loads the test build of the library, whose fake waypoint lookup resolves waypoints to
 * their own positions.
 */
public final class RoutingNativesTest {
  private static OfflineRoutingControllerImpl ROUTING;
  private static OfflineReroutingController REROUTING;
  private static Path fixtures;
  private static Path scratch;
  private static int directories;
  private static final int COST_SCALE = 10;

  static byte[] utf8(String s) {
    return s.getBytes(StandardCharsets.UTF_8);
  }

  static byte[] fixture(String name) throws IOException {
    return Files.readAllBytes(fixtures.resolve(name));
  }

  static String newDirectory() throws IOException {
    return Files.createDirectories(scratch.resolve("store-" + directories++)).toString();
  }

  static List<String> names(String prefix, String suffix) throws IOException {
    List<String> out = new ArrayList<>();
    for (int i = 0; Files.exists(fixtures.resolve(prefix + i + suffix)); i++) {
      out.add(prefix + i);
    }
    return out;
  }

  static NativeStatusException failure(TestRunner.Case c) {
    return Expect.throwsExactly(NativeStatusException.class, c);
  }

  static void checkCodes(NativeStatusException e, int canonical, int logged, String what) {
    checkEquals(canonical, e.canonicalCode(), what + " canonical");
    checkEquals(logged, e.loggedCode(), what + " logged");
  }

  /** The route status of a serialized directions response (-1 when absent). */
  static long routeStatus(byte[] response) {
    return Wire.varintAt(response, 1, 1, 4);
  }

  /** Duration of the first trip of a serialized directions response. */
  static long duration(byte[] response) {
    return Wire.varintAt(response, 1, 1, 2, 1, 4, 1);
  }

  /** The records of a fixture directory's manifest (see the fixture writer). */
  static final class Manifest {
    final Path dir;
    final List<String> resources = new ArrayList<>();
    final Map<String, List<String>> regions = new LinkedHashMap<>();
    /**
     * name, oracle cost, seconds, meters ("-" when unknown), meets only in a third tile, the
     * regions of its path's tiles (joined by commas).
     */
    final List<String[]> routes = new ArrayList<>();

    Manifest(Path dir) throws IOException {
      this.dir = dir;
      for (String line : Files.readAllLines(dir.resolve("manifest"))) {
        String[] words = line.trim().split(" ");
        switch (words[0]) {
          case "resource" -> resources.add(words[1]);
          case "region" -> regions.put(words[1],
              Arrays.asList(words).subList(2, words.length));
          case "route" -> routes.add(Arrays.copyOfRange(words, 1, words.length));
          default -> throw new IOException("unknown manifest record: " + line);
        }
      }
    }

    byte[] read(String name) throws IOException {
      return Files.readAllBytes(dir.resolve(name));
    }
  }

  /** Processes every downloaded resource of the manifest in one open transaction. */
  static void processResources(long handle, Manifest manifest) throws IOException {
    for (String resource : manifest.resources) {
      String path = manifest.dir.resolve(resource + ".download").toString();
      checkEquals(null, ROUTING.nativeProcessResourceFile(handle, manifest.read(resource + ".id"),
          path, null, manifest.read(resource + ".verification")), resource);
    }
  }

  /** Records every region of the manifest with the identifiers of its resources. */
  static void recordRegions(long handle, Manifest manifest) throws IOException {
    for (Map.Entry<String, List<String>> region : manifest.regions.entrySet()) {
      List<byte[]> ids = new ArrayList<>();
      for (String resource : region.getValue()) ids.add(manifest.read(resource + ".id"));
      long size = ROUTING.nativeOnRegionProcessed(handle, utf8(region.getKey()),
          ids.toArray(new byte[0][]));
      check(size > 0, "stored bytes of " + region.getKey() + ": " + size);
    }
  }

  /** Processes every downloaded resource and records the regions, in one transaction. */
  static void loadRegions(long handle, Manifest manifest) throws IOException {
    checkEquals(null, ROUTING.nativeTransactionBegin(handle), "begin");
    processResources(handle, manifest);
    recordRegions(handle, manifest);
    checkEquals(null, ROUTING.nativeTransactionCommit(handle), "commit");
  }

  /** Routes every request of the manifest (see {@link #checkRoute}). */
  static void checkRoutes(long handle, Manifest manifest, byte[] context) throws IOException {
    for (String[] route : manifest.routes) checkRoute(handle, manifest, route, context);
  }

  /**
   * Routes one request of the manifest: the trip's duration within a second of the oracle's
   * cost over the cost scale (the describer adds each segment's travelled share of its cost and
   * rounds once), and where the best path is known, duration and length equal to its totals.
   */
  static void checkRoute(long handle, Manifest manifest, String[] route, byte[] context)
      throws IOException {
    byte[] response = ROUTING.nativeGetDirections(handle, context,
        manifest.read(route[0] + ".request"));
    checkEquals(0L, routeStatus(response), route[0] + " status");
    long duration = duration(response);
    double oracle = Long.parseLong(route[1]) / (double) COST_SCALE;
    check(Math.abs(duration - oracle) <= 1.0 + 1e-9,
        route[0] + " duration " + duration + " within a second of the oracle's " + oracle);
    if (route[2].equals("-")) return;
    check(Math.abs(duration - Double.parseDouble(route[2])) < 0.51,
        route[0] + " duration " + duration + " is its path's " + route[2]);
    long meters = Wire.varintAt(response, 1, 1, 2, 1, 3, 1);
    check(Math.abs(meters - Double.parseDouble(route[3])) < 0.51,
        route[0] + " distance " + meters + " is its path's " + route[3]);
  }


  public static void main(String[] args) throws Exception {
    TestRunner runner = new TestRunner();
    Path library = Paths.get(System.getProperty("zud.testing.library")).toAbsolutePath();
    System.load(library.toString());
    ROUTING = new OfflineRoutingControllerImpl();
    REROUTING = new OfflineReroutingController();
    scratch = Files.createTempDirectory("zud_routing_test");
    fixtures = Files.createDirectories(scratch.resolve("fixtures"));
    Path writer = library.getParent().getParent()
        .resolve("offline/routing/controller/routing_fixture_writer");
    List<String> writerCommand = TestRunner.programCommand(writer.toString());
    writerCommand.add(fixtures.toString());
    Process process = new ProcessBuilder(writerCommand).inheritIO().start();
    check(process.waitFor() == 0, "the fixture writer failed");
    byte[] context = new byte[0];
    byte[] firstRequest = fixture("route-0.request");
    Manifest plain = new Manifest(fixtures);
    Manifest hierarchy = new Manifest(fixtures.resolve("hierarchy"));

    runner.test("both classes register their tables", () -> {
      check(OfflineRoutingControllerImpl.nativesRegistered(), "routing");
      check(OfflineReroutingController.nativesRegistered(), "rerouting");
    });

    runner.test("directions wait for the initialization, then route at the oracle's cost", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      long handle = ROUTING.nativeInitRouting(dir, dir, lookup);
      byte[][] early = new byte[1][];
      Thread caller = new Thread(() -> early[0] = ROUTING.nativeGetDirections(handle, context,
          firstRequest));
      caller.start();
      caller.join(300);
      check(caller.isAlive(), "the early call waits at the ready gate");
      check(ROUTING.nativePerformExpensiveInitialization(handle), "an empty store");
      caller.join();
      checkEquals(4L, routeStatus(early[0]), "no data, no route");

      loadRegions(handle, plain);
      checkRoutes(handle, plain, context);
      ROUTING.nativeDestroyRouting(handle);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    runner.test("a hierarchy over three regions routes across their tiles at the oracle's"
        + " cost and distance", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      long handle = ROUTING.nativeInitRouting(dir, dir, lookup);
      check(ROUTING.nativePerformExpensiveInitialization(handle), "an empty store");
      check(hierarchy.regions.size() == 3, "three regions");
      check(hierarchy.routes.stream().anyMatch(r -> r[4].equals("1")),
          "a route whose search sides meet only in a third tile");
      check(hierarchy.routes.stream().anyMatch(r -> r[5].split(",").length == 3),
          "a route over tiles of all three regions");
      String[] alone = hierarchy.routes.stream().filter(r -> !r[5].contains(",")).findFirst()
          .orElse(null);
      check(alone != null, "a route over tiles of one region");
      // Stored tiles that no region lists are not routed over.
      checkEquals(null, ROUTING.nativeTransactionBegin(handle), "begin");
      processResources(handle, hierarchy);
      checkEquals(null, ROUTING.nativeTransactionCommit(handle), "commit");
      byte[] first = hierarchy.read(hierarchy.routes.get(0)[0] + ".request");
      checkEquals(4L, routeStatus(ROUTING.nativeGetDirections(handle, context, first)),
          "no region, no route");
      checkEquals(null, ROUTING.nativeTransactionBegin(handle), "begin regions");
      recordRegions(handle, hierarchy);
      checkEquals(null, ROUTING.nativeTransactionCommit(handle), "commit regions");
      checkRoutes(handle, hierarchy, context);
      ROUTING.nativeDestroyRouting(handle);
      // A controller reopening the store finds the regions and routes the same.
      handle = ROUTING.nativeInitRouting(dir, dir, lookup);
      check(!ROUTING.nativePerformExpensiveInitialization(handle), "a store with data");
      checkRoutes(handle, hierarchy, context);
      // Without the other regions, a route over the tiles of one region stays the same.
      for (String region : hierarchy.regions.keySet()) {
        if (region.equals(alone[5])) continue;
        checkEquals(null, ROUTING.nativeDeleteRegion(handle, utf8(region)), "delete " + region);
      }
      checkRoute(handle, hierarchy, alone, context);
      ROUTING.nativeDestroyRouting(handle);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    runner.test("directions speak the request's language", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      long handle = ROUTING.nativeInitRouting(dir, dir, lookup);
      ROUTING.nativePerformExpensiveInitialization(handle);
      loadRegions(handle, plain);
      // The departure's text names its compass direction in each language's own words.
      String[][] cases = {
          {"en", "US", "Head (north|south|east|west)"},
          {"de", "ALL", "[Nn]ach (Nord|S\u00fcd)?(ost|west|Ost|West)?en (fahren|Richtung)"},
          {"ru", "ALL", "\u0414\u0432\u0438\u0433\u0430\u0439\u0442\u0435\u0441\u044c \u043d\u0430 (\u0441\u0435\u0432\u0435\u0440\u043e-|\u044e\u0433\u043e-)?(\u0441\u0435\u0432\u0435\u0440|\u044e\u0433|\u0432\u043e\u0441\u0442\u043e\u043a|\u0437\u0430\u043f\u0430\u0434)"},
          {"uk", "ALL", "\u0420\u0443\u0445\u0430\u0439\u0442\u0435\u0441\u044f \u043d\u0430 (\u043f\u0456\u0432\u043d\u0456\u0447|\u043f\u0456\u0432\u0434\u0435\u043d\u044c|\u0441\u0445\u0456\u0434|\u0437\u0430\u0445\u0456\u0434|\u043f\u0456\u0432\u043d\u0456\u0447\u043d\u0438\u0439|\u043f\u0456\u0432\u0434\u0435\u043d\u043d\u0438\u0439)"},
          {"cs", "ALL", "Je\u010fte na (sever|jih|v\u00fdchod|z\u00e1pad|severov\u00fdchod|severoz\u00e1pad|jihov\u00fdchod|jihoz\u00e1pad)"},
          {"sv", "ALL", "K\u00f6r \u00e5t (norr|s\u00f6der|\u00f6ster|v\u00e4ster|nordost|nordv\u00e4st|sydost|sydv\u00e4st)"},
          {"ro", "ALL", "Merge\u021bi spre (nord|sud|est|vest|nord-est|nord-vest|sud-est|sud-vest)"},
          {"hu", "ALL", "Haladjon (\u00e9szak|d\u00e9l|kelet|nyugat|\u00e9szakkelet|\u00e9szaknyugat|d\u00e9lkelet|d\u00e9lnyugat) fel\u00e9"},
          {"tr", "ALL", "(kuzey|g\u00fcney|do\u011fu|bat\u0131)[a-z\u00e7\u011f\u0131\u00f6\u015f\u00fc]* do\u011fru"},
          {"id", "ALL", "Pergi ke arah (utara|selatan|timur|barat|timur laut|barat laut|tenggara|barat daya)"},
          {"vi", "ALL", "\u0110i v\u1ec1 h\u01b0\u1edbng (b\u1eafc|nam|\u0111\u00f4ng|t\u00e2y|\u0111\u00f4ng b\u1eafc|t\u00e2y b\u1eafc|\u0111\u00f4ng nam|t\u00e2y nam)"},
          {"ko", "ALL", "(\ubd81|\ub0a8|\ub3d9|\uc11c|\ubd81\ub3d9|\ubd81\uc11c|\ub0a8\ub3d9|\ub0a8\uc11c)\ucabd\uc73c\ub85c \ucd9c\ubc1c"},
          {"th", "ALL", "\u0e21\u0e38\u0e48\u0e07\u0e2b\u0e19\u0e49\u0e32\u0e44\u0e1b\u0e17\u0e32\u0e07\u0e17\u0e34\u0e28"},
          {"hi", "ALL", "(\u0909\u0924\u094d\u0924\u0930|\u0926\u0915\u094d\u0937\u093f\u0923|\u092a\u0942\u0930\u094d\u0935|\u092a\u0936\u094d\u091a\u093f\u092e)[^ ]* \u0926\u093f\u0936\u093e \u092e\u0947\u0902"},
          {"ar", "ALL", "\u0627\u062a\u062c\u0647 \u0646\u062d\u0648 \u0627\u0644(\u0634\u0645\u0627\u0644|\u062c\u0646\u0648\u0628|\u0634\u0631\u0642|\u063a\u0631\u0628)"},
          {"he", "ALL", "\u05e1\u05e2 (\u05e6\u05e4\u05d5\u05e0\u05d4|\u05d3\u05e8\u05d5\u05de\u05d4|\u05de\u05d6\u05e8\u05d7\u05d4|\u05de\u05e2\u05e8\u05d1\u05d4|\u05e6\u05e4\u05d5\u05df-|\u05d3\u05e8\u05d5\u05dd-)"},
          {"fa", "ALL", "\u0628\u0647 \u0633\u0645\u062a (\u0634\u0645\u0627\u0644|\u062c\u0646\u0648\u0628|\u0634\u0631\u0642|\u063a\u0631\u0628)"},
          {"ja", "ALL", "[\u5317\u6771\u5357\u897f]+\u306b\u9032"},
          {"es-MX", "MX", "Conduzca al (nor|sur|este|oeste)"},
          {"fr-CA", "CA", "Prenez la direction (nord|sud|est|ouest)"},
          {"bn", "BD", "(\u0989\u09a4\u09cd\u09a4\u09b0|\u09a6\u0995\u09cd\u09b7\u09bf\u09a3|\u09aa\u09c2\u09b0\u09cd\u09ac|\u09aa\u09b6\u09cd\u099a\u09bf\u09ae)(-[^ ]+)? \u09a6\u09bf\u0995\u09c7 "},
          {"ms", "MY", "Pandu ke arah (utara|selatan|timur|barat)"},
          {"sw", "KE", "Nenda upande wa (kaskazini|kusini|mashariki|magharibi)"},
          {"hr", "HR", "Krenite na (sjever|jug|istok|zapad)"},
          {"sr", "RS", "\u041a\u0440\u0435\u043d\u0438\u0442\u0435 \u043d\u0430 "
              + "(\u0441\u0435\u0432\u0435\u0440|\u0458\u0443\u0433|\u0438\u0441\u0442\u043e\u043a"
              + "|\u0437\u0430\u043f\u0430\u0434)"},
          {"sr", "ME", "Krenite na (sjever|jug|istok|zapad)"},
          {"fi", "ALL", "Aja (pohjoiseen|etel\u00e4\u00e4n|it\u00e4\u00e4n|l\u00e4nteen|koilliseen"
              + "|kaakkoon|lounaaseen|luoteeseen)"},
          {"el", "ALL", "\u039a\u03b1\u03c4\u03b5\u03c5\u03b8\u03c5\u03bd"
              + "\u03b8\u03b5\u03af\u03c4\u03b5 (\u03b2[\u03bf\u03cc]\u03c1\u03b5\u03b9"
              + "|\u03bd[\u03bf\u03cc]\u03c4\u03b9|\u03b1\u03bd\u03b1\u03c4\u03bf\u03bb"
              + "\u03b9\u03ba|\u03b4\u03c5\u03c4\u03b9\u03ba)"},
          {"nb", "NO", "Kj\u00f8r (nord|s\u00f8r|\u00f8st|vest)[a-z\u00f8]*over"},
          {"af", "ZA", "Ry (noord|suid|oos|wes)"},
          {"gl", "ES", "Dir\u00edxete cara ao (norte|nordeste|noroeste|sur|sueste|sudoeste|leste|oeste)"},
          {"is", "IS", "Aktu \u00ed (nor\u00f0|su\u00f0|austur|vestur)"},
          {"bs", "BA", "Krenite na (sjever|jug|istok|zapad)"},
          {"mo", "MD", "Merge\u021bi spre (nord|sud|est|vest|nord-est|nord-vest|sud-est|sud-vest)"},
          {"be", "BY", "\u0420\u0443\u0445\u0430\u0439\u0446\u0435\u0441\u044f \u043d\u0430 (\u043f\u043e\u045e\u043d\u0430\u0447|\u043f\u043e\u045e\u0434\u0437\u0435\u043d\u044c|\u0443\u0441\u0445\u043e\u0434|\u0437\u0430\u0445\u0430\u0434|\u043f\u0430\u045e\u043d\u043e\u0447\u043d\u044b|\u043f\u0430\u045e\u0434\u043d\u0451\u0432\u044b)"},
          {"zu", "ZA", "Hamba uye (enyakatho|eningizimu|empumalanga|entshonalanga)"},
          {"am", "ET", "\u12c8\u12f0 (\u1230\u121c\u1295|\u12f0\u1261\u1265|\u121d\u1225\u122b\u1245|\u121d\u12d5\u122b\u1265)( \u121d\u1225\u122b\u1245| \u121d\u12d5\u122b\u1265)? \u12ed\u1202\u12f1"},
          {"km", "KH", "\u1792\u17d2\u179c\u17be\u178a\u17c6\u178e\u17be\u179a\u1791\u17c5\u1791\u17b7\u179f(\u1781\u17b6\u1784\u1787\u17be\u1784|\u1781\u17b6\u1784\u178f\u17d2\u1794\u17bc\u1784|\u1781\u17b6\u1784\u1780\u17be\u178f|\u1781\u17b6\u1784\u179b\u17b7\u1785|\u17a6\u179f\u17b6\u1793|\u17a2\u17b6\u1782\u17d2\u1793\u17c1\u1799\u17cd|\u1793\u17b7\u179a\u178f\u17b8|\u1796\u17b6\u1799\u17d0\u1796\u17d2\u1799)"},
          {"lo", "LA", "\u0ea1\u0eb8\u0ec8\u0e87\u0edc\u0ec9\u0eb2\u0ec4\u0e9b\u0e97\u0eb2\u0e87\u0e97\u0eb4\u0e94(\u0ec0\u0edc\u0eb7\u0ead|\u0ec3\u0e95\u0ec9|\u0e95\u0eb2\u0ec0\u0ea7\u0eb1\u0e99)"},
          {"rm", "CH", "Giai en direcziun (nord|sid|ost|vest)"},
      };
      for (String[] c : cases) {
        byte[] language = Wire.writer().string(1, c[0]).string(2, c[1]).bytes();
        byte[] response = ROUTING.nativeGetDirections(handle, language, firstRequest);
        checkEquals(0L, routeStatus(response), c[0] + " status");
        check(java.util.regex.Pattern.compile(c[2])
                .matcher(new String(response, StandardCharsets.UTF_8)).find(),
            c[0] + ": a departure in the request's language");
      }
      ROUTING.nativeDestroyRouting(handle);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    runner.test("status texts are null on success and the status text on failure", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      long handle = ROUTING.nativeInitRouting(dir, dir, lookup);
      ROUTING.nativePerformExpensiveInitialization(handle);
      checkEquals(null, ROUTING.nativeTransactionBegin(handle), "begin");
      checkEquals(" {2001}", ROUTING.nativeTransactionBegin(handle), "begin twice");
      checkEquals(null, ROUTING.nativeTransactionCommit(handle), "commit");
      checkEquals(" {2021}", ROUTING.nativeDeleteResources(handle, new byte[][] {{(byte) 0xFF}}),
          "unparsable identifier");
      checkEquals(null, ROUTING.nativeDeleteRegion(handle, utf8("none")), "delete region");
      checkEquals(null, ROUTING.nativeDeleteAllData(handle), "delete all");
      checkEquals(null, ROUTING.nativeOnProcessingFinished(handle), "finished");
      NativeStatusException e = failure(() -> ROUTING.nativeOnRegionProcessed(
          handle, utf8("r"), new byte[][] {{(byte) 0xFF}}));
      checkCodes(e, 2, 2021, "region with an unparsable identifier");
      ROUTING.nativeDestroyRouting(handle);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    runner.test("unparsable requests and a missing lookup raise (2, 0)", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      long handle = ROUTING.nativeInitRouting(dir, dir, lookup);
      long rerouting = REROUTING.nativeInitRerouting(newDirectory(), dir);
      byte[] bad = Expect.bytes(0x0A, 5, 1);
      byte[] ok = new byte[0];
      checkCodes(failure(() -> ROUTING.nativeGetDirections(handle, bad, ok)), 2, 0, "context");
      checkCodes(failure(() -> ROUTING.nativeGetDirections(handle, ok, bad)), 2, 0, "request");
      for (int k = 0; k < 4; k++) {
        byte[][] inputs = {ok, ok, ok, ok};
        inputs[k] = bad;
        checkCodes(failure(() -> ROUTING.nativeGetReroute(
            handle, inputs[0], inputs[1], inputs[2], inputs[3], 0)), 2, 0, "reroute " + k);
        checkCodes(failure(() -> REROUTING.nativeGetReroute(
            rerouting, inputs[0], inputs[1], inputs[2], inputs[3], 0)), 2, 0, "rerouting " + k);
      }
      checkCodes(failure(() -> ROUTING.nativeInitRouting(dir, dir, 0)), 2, 0, "no lookup");
      checkCodes(failure(() -> REROUTING.nativeAddRoadGraphTile(rerouting, bad, 1, 1)), 2, 0,
          "tile bytes");
      ROUTING.nativeDestroyRouting(handle);
      REROUTING.nativeDestroyRerouting(rerouting);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    runner.test("init refuses roots a store cannot use with (2, 0) and creates absent ones", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      Path file = Paths.get(dir, "plain-file");
      Files.write(file, new byte[] {1});
      String[] refused = {null, "", file.toString(), file.resolve("below").toString()};
      for (String root : refused) {
        String what = root == null ? "null" : "'" + root + "'";
        checkCodes(failure(() -> ROUTING.nativeInitRouting(root, dir, lookup)), 2, 0,
            "routing metadata " + what);
        checkCodes(failure(() -> ROUTING.nativeInitRouting(dir, root, lookup)), 2, 0,
            "routing data " + what);
        checkCodes(failure(() -> REROUTING.nativeInitRerouting(root, dir)), 2, 0,
            "rerouting metadata " + what);
        checkCodes(failure(() -> REROUTING.nativeInitRerouting(dir, root)), 2, 0,
            "rerouting data " + what);
      }
      Path absent = Paths.get(dir, "absent", "nested");
      long handle = ROUTING.nativeInitRouting(absent.toString(), absent.toString(), lookup);
      check(handle != 0, "an absent root gets a controller");
      check(Files.isDirectory(absent), "and is created");
      check(ROUTING.nativePerformExpensiveInitialization(handle), "an empty store");
      ROUTING.nativeDestroyRouting(handle);
      Path other = Paths.get(dir, "absent", "rerouting");
      long rerouting = REROUTING.nativeInitRerouting(other.toString(), other.toString());
      check(rerouting != 0 && Files.isDirectory(other), "an absent rerouting root is created");
      REROUTING.nativeDestroyRerouting(rerouting);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    runner.test("handle 0 reaches onNotInitialized once from every native", () -> {
      NativeHelper.takeNotInitialized();
      byte[] bad = Expect.bytes(0x0A, 5, 1);
      byte[][] list = {bad};
      check(!ROUTING.nativePerformExpensiveInitialization(0), "initialization");
      checkEquals(null, ROUTING.nativeGetDirections(0, bad, bad), "directions");
      ROUTING.nativeDestroyRouting(0);
      checkEquals(null, ROUTING.nativeTransactionBegin(0), "begin");
      checkEquals(null, ROUTING.nativeTransactionCommit(0), "commit");
      checkEquals(null, ROUTING.nativeProcessResourceFile(0, bad, "x", bad, bad), "process");
      checkEquals(0L, ROUTING.nativeOnRegionProcessed(0, bad, list), "region processed");
      checkEquals(null, ROUTING.nativeDeleteRegion(0, bad), "delete region");
      checkEquals(null, ROUTING.nativeDeleteResources(0, list), "delete resources");
      checkEquals(null, ROUTING.nativeDeleteAllData(0), "delete all");
      checkEquals(null, ROUTING.nativeOnProcessingFinished(0), "finished");
      ROUTING.nativeBeginRoadGraphTileWork(0);
      ROUTING.nativeEndRoadGraphTileWork(0);
      checkEquals(null, ROUTING.nativeGetAvailableVersionsForSnaptile(0, 1, 1), "versions");
      checkEquals(null, ROUTING.nativeGetLocalizedSnaptile(0, "en", "US", 1, 1, 1), "localized");
      checkEquals(null, ROUTING.nativeGetSnaptileMetadata(0, 1), "metadata");
      checkEquals(null, ROUTING.nativeGetReroute(0, bad, bad, bad, bad, 0), "reroute");
      List<Object> reported = NativeHelper.takeNotInitialized();
      checkEquals(17, reported.size(), "routing reports");
      for (Object receiver : reported) check(receiver == ROUTING, "routing receiver");

      REROUTING.nativeDestroyRerouting(0);
      check(!REROUTING.nativePerformExpensiveInitialization(0), "rerouting initialization");
      REROUTING.nativeBeginRoadGraphTileWork(0);
      REROUTING.nativeEndRoadGraphTileWork(0);
      checkEquals(null, REROUTING.nativeGetAvailableVersionsForSnaptile(0, 1, 1), "versions");
      checkEquals(null, REROUTING.nativeGetSnaptile(0, 1, 1, 1), "snap tile");
      checkEquals(null, REROUTING.nativeGetLocalizedSnaptile(0, "en", "US", 1, 1, 1), "localized");
      checkEquals(null, REROUTING.nativeGetSnaptileMetadata(0, 1), "metadata");
      checkEquals(null, REROUTING.nativeGetReroute(0, bad, bad, bad, bad, 0), "reroute");
      REROUTING.nativeAddRoadGraphTile(0, bad, 1, 1);
      REROUTING.nativeExpireAllRoadGraphTilesOlderThan(0, 1);
      reported = NativeHelper.takeNotInitialized();
      checkEquals(11, reported.size(), "rerouting reports");
      for (Object receiver : reported) check(receiver == REROUTING, "rerouting receiver");
    });

    runner.test("snap tiles: stored ones come back, points outside every tile give null", () -> {
      long handle = REROUTING.nativeInitRerouting(newDirectory(), newDirectory());
      check(REROUTING.nativePerformExpensiveInitialization(handle), "empty");
      checkCodes(failure(() -> REROUTING.nativeGetSnaptile(handle, 1, 1, 1)), 2, 0,
          "outside a tile-work period");
      REROUTING.nativeBeginRoadGraphTileWork(handle);
      for (String snap : names("snap-", ".tile")) {
        REROUTING.nativeAddRoadGraphTile(handle, fixture(snap + ".tile"), 1, 10);
      }
      REROUTING.nativeEndRoadGraphTileWork(handle);
      REROUTING.nativeBeginRoadGraphTileWork(handle);
      for (String snap : names("snap-", ".tile")) {
        String[] xy = new String(fixture(snap + ".txt"), StandardCharsets.UTF_8).trim().split(" ");
        int x = Integer.parseInt(xy[0]);
        int y = Integer.parseInt(xy[1]);
        checkEquals("[1]",
            Arrays.toString(REROUTING.nativeGetAvailableVersionsForSnaptile(handle, x, y)),
            snap + " versions");
        check(Arrays.equals(fixture(snap + ".expected"), REROUTING.nativeGetSnaptile(handle, x, y, 1)),
            snap + " bytes");
        check(REROUTING.nativeGetLocalizedSnaptile(handle, "de", "DE", x, y, 1) != null,
            snap + " localized");
      }
      checkEquals(0, REROUTING.nativeGetAvailableVersionsForSnaptile(handle, 0, 0).length,
          "no versions outside");
      checkEquals(null, REROUTING.nativeGetSnaptile(handle, 0, 0, 1), "no tile outside");
      checkEquals(null, REROUTING.nativeGetLocalizedSnaptile(handle, "en", "US", 0, 0, 1),
          "no localized tile outside");
      byte[] metadata = REROUTING.nativeGetSnaptileMetadata(handle, 1);
      checkEquals(1L, Wire.varintAt(metadata, 1), "metadata version");
      REROUTING.nativeExpireAllRoadGraphTilesOlderThan(handle, 10);
      checkEquals(5, failure(() -> REROUTING.nativeGetSnaptileMetadata(handle, 1)).canonicalCode(),
          "metadata after expiry");
      REROUTING.nativeEndRoadGraphTileWork(handle);
      REROUTING.nativeDestroyRerouting(handle);
    });

    runner.test("both reroute natives reach the engine through their own controller", () -> {
      long lookup = FakeWaypointLookup.nativeCreate();
      String dir = newDirectory();
      long routing = ROUTING.nativeInitRouting(dir, dir, lookup);
      ROUTING.nativePerformExpensiveInitialization(routing);
      loadRegions(routing, plain);
      byte[] current = ROUTING.nativeGetDirections(routing, context, firstRequest);
      long rerouting = REROUTING.nativeInitRerouting(newDirectory(), newDirectory());
      REROUTING.nativePerformExpensiveInitialization(rerouting);
      REROUTING.nativeBeginRoadGraphTileWork(rerouting);
      for (String tile : names("routing-", ".tile")) {
        REROUTING.nativeAddRoadGraphTile(rerouting, fixture(tile + ".tile"), 1, 1);
      }
      REROUTING.nativeEndRoadGraphTileWork(rerouting);
      NativeHelper.ensureBound();
      byte[] viaRouting = ROUTING.nativeGetReroute(routing, context, new byte[0], firstRequest,
          current, 0);
      byte[] viaRerouting = REROUTING.nativeGetReroute(rerouting, context, new byte[0],
          firstRequest, current, 0);
      // The engine copies the request's travel mode (0) into the directions first.
      checkEquals(0L, Wire.varintAt(viaRouting, 1, 1, 29), "routing controller's engine");
      checkEquals(0L, Wire.varintAt(viaRerouting, 1, 1, 29), "rerouting controller's engine");
      // A device at the followed route's origin, with a tracking text: the rerouting
      // controller's answer is stamped as the search side stamps directions.
      Wire.Message origin = Wire.parse(firstRequest).message(1).messages(1).get(0).message(3);
      Wire.Writer device = Wire.writer()
          .fixed32(1, (int) Math.round(origin.float64(3) * 1e7))
          .fixed32(2, (int) Math.round(origin.float64(4) * 1e7));
      byte[] tracked = Wire.writer().message(3, Wire.writer().message(5, device))
          .string(5, "reroute-event").bytes();
      Wire.Message answer = Wire.parse(REROUTING.nativeGetReroute(rerouting, tracked, new byte[0],
          firstRequest, current, 0)).message(1);
      checkEquals("reroute-event", answer.string(5), "the answer's event id");
      Wire.Message trip = answer.message(1).message(2);
      check(trip != null, "a rerouted trip");
      checkEquals("reroute-event", trip.string(5), "the trip's event id");
      check(trip.string(6) != null && !trip.string(6).isEmpty(), "the trip's tracking token");
      ROUTING.nativeDestroyRouting(routing);
      REROUTING.nativeDestroyRerouting(rerouting);
      FakeWaypointLookup.nativeDestroy(lookup);
    });

    ScratchTree.delete(scratch);
    runner.finish();
  }
}
