package zuddemo;

import com.vexora.android.apps.zud.lumoactivity.instant.TimelineWrapper;
import com.vexora.android.apps.zud.map.api.model.NativeTessellator;
import com.vexora.android.apps.zud.map.offline.NinepatchWrapper;
import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeVersion;
import com.vexora.android.apps.zud.offline.backends.OfflinePerAccountPaintControllerImpl;
import com.vexora.android.apps.zud.offline.backends.OfflineReroutingController;
import com.vexora.android.apps.zud.offline.backends.OfflineRoutingControllerImpl;
import com.vexora.android.apps.zud.offline.backends.OfflineSearchNativeImpl;
import com.vexora.android.apps.zud.shared.tracing.Jiffies;
import com.vexora.android.apps.zud.ugc.vision.WharleClassifier;
import com.vexora.android.libraries.social.jni.crashreporter.NativeCrashHandler;
import com.vexora.perftools.marrowin.MarrowinJni;
import com.vexora.wrappers.brotli.DecompressJNI;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Comparator;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import zudtests.FakeWaypointLookup;
import zudtests.Wire;

/**
 * Loads the library into this JVM as the application does and exercises each bound class,
 * printing what it did.
 */
public final class Demo {
  private static final long MINUTE_MICROS = 60_000_000L;
  private static final long DAY_START_MICROS = 1_798_761_600_000_000L;  // 2027-01-01 00:00 UTC

  public static void main(String[] args) throws IOException, InterruptedException {
    String path = System.getProperty("zud.library");
    System.load(path);
    System.out.println("loaded " + path + " (JNI_OnLoad accepted JNI 1.6)");

    System.out.println("NativeHelper bound: " + NativeHelper.nativesRegistered());
    System.out.println("library version (NativeVersion): " + NativeVersion.nativeGetVersion());
    System.out.println("clock ticks per second (Jiffies): " + Jiffies.nativeJiffiesPerSecond());

    timeline();
    brotli();
    processServices();
    mapGeometry();
    classifier();
    paint();
    search();
    viewer();
    routing();
  }

  /** The imagery viewer: a fixture photo prepared and drawn offscreen through its Java API. */
  private static void viewer() throws IOException {
    try {
      Path fixtures = zudtests.ViewerFixtures.write();
      zudtests.ViewerFixtures.Drawing drawing = zudtests.ViewerFixtures.drawPhoto(fixtures);
      int[] icon = zudtests.ViewerFixtures.drawIcon(fixtures);
      int[] mesh = zudtests.ViewerFixtures.drawMesh(fixtures);
      zudtests.ViewerFixtures.remove(fixtures);
      System.out.println("imagery viewer (ApiSwigJNI, PlatformGlueSwigJNI): photo prepared with"
          + " status " + drawing.statuses + ", a search near it found " + drawing.searchIds
          + " with status " + drawing.searchStatuses + "; " + drawing.network.size()
          + " service requests answered, " + drawing.uploads + " tile uploaded");
      System.out.printf("  drew a 16 x 16 frame: centre pixel #%08x, the fixture tile's colour #%08x%n",
          drawing.centre, drawing.tileColour);
      System.out.printf("  rails from the area pages: located %b, nearest point (%.3f, %.3f)"
          + " towards (%.3f, %.3f)%n", drawing.railLocated, drawing.rail[0], drawing.rail[1],
          drawing.rail[2], drawing.rail[3]);
      System.out.printf("  icon renderer: an icon 50 m ahead drawn over the centre: #%08x (its image #%08x)%n",
          icon[0], icon[1]);
      System.out.printf("  mesh layer (Quillmesh): one node fetched, %d image decoded; centre #%08x"
          + " (its texture #%08x)%n", mesh[2], mesh[0], mesh[1]);
    } catch (IOException e) {
      throw e;
    } catch (Exception e) {
      throw new IOException("the viewer demo failed", e);
    }
  }

  /** The tracing entry points (this build traces nothing) and the crash handler's set-up. */
  private static void processServices() {
    long job = MarrowinJni.jobBegin("demo");
    MarrowinJni.jobEnd(job);
    System.out.println("tracing (MarrowinJni): job id " + job + ", nothing traced");
    System.out.println("crash handler (NativeCrashHandler): setup returned "
        + NativeCrashHandler.setup());
  }

  /** A Brotli stream: window 16, one uncompressed meta-block of 47 bytes, an empty last one. */
  private static final byte[] BROTLI_STREAM = {
    (byte) 0xE0, 0x02, 0x10, 0x6F, 0x66, 0x66, 0x6C, 0x69, 0x6E, 0x65, 0x20, 0x6D, 0x61, 0x70,
    0x73, 0x2C, 0x20, 0x72, 0x6F, 0x75, 0x74, 0x65, 0x64, 0x20, 0x61, 0x6E, 0x64, 0x20, 0x73,
    0x65, 0x61, 0x72, 0x63, 0x68, 0x65, 0x64, 0x20, 0x6F, 0x6E, 0x20, 0x74, 0x68, 0x65, 0x20,
    0x64, 0x65, 0x76, 0x69, 0x63, 0x65, 0x03,
  };

  /** Sizes a Brotli stream from its meta-block headers, then decodes it. */
  private static void brotli() {
    long[] size = new long[1];
    boolean sized = DecompressJNI.DecompressedSize(BROTLI_STREAM.length, BROTLI_STREAM, size);
    System.out.println("brotli (DecompressJNI): " + BROTLI_STREAM.length + "-byte stream, decoded"
        + " size " + (sized ? size[0] : -1));
    byte[] output = new byte[(int) size[0]];
    boolean decoded =
        DecompressJNI.DecompressBuffer(BROTLI_STREAM.length, BROTLI_STREAM, size, output);
    System.out.println("  decoded " + decoded + ": \"" + new String(output, StandardCharsets.UTF_8)
        + "\"");
  }

  private static long at(int hour, int minute) {
    return DAY_START_MICROS + (hour * 60L + minute) * MINUTE_MICROS;
  }

  /** A morning as the phone infers it, then corrected by the user. */
  private static void timeline() {
    long timeline = TimelineWrapper.nativeCreateTimeline();
    System.out.println("timeline (TimelineWrapper):");
    System.out.println("  inferred: home 07:00-08:10, walk 08:00-08:30, cafe 08:20-09:00,"
        + " office 09:05-12:00");
    TimelineWrapper.nativeInsertInferredPlaceVisit(timeline, 1, at(7, 0), at(8, 10));
    TimelineWrapper.nativeInsertInferredActivitySegment(timeline, 2, at(8, 0), at(8, 30));
    TimelineWrapper.nativeInsertInferredPlaceVisit(timeline, 3, at(8, 20), at(9, 0));
    TimelineWrapper.nativeInsertInferredPlaceVisit(timeline, 4, at(9, 5), at(12, 0));
    print(timeline);

    System.out.println("  user edit: bakery 08:15-08:40, absorbing the visit it overlaps");
    TimelineWrapper.nativeInsertPlaceVisitUserEdit(
        timeline, 5, at(8, 15), at(8, 40), at(13, 0), true);
    print(timeline);
    TimelineWrapper.nativeDestroyTimeline(timeline);
  }

  private static void print(long timeline) {
    String[] names = {"", "home", "walk", "cafe", "office", "bakery (edit)"};
    long items = TimelineWrapper.nativeExtractItems(timeline);
    int count = TimelineWrapper.nativeGetItemsCount(items);
    for (int i = 0; i < count; i++) {
      int id = TimelineWrapper.nativeGetItemId(items, i);
      System.out.printf("    %s-%s  %s%n",
          clock(TimelineWrapper.nativeGetItemStartMicros(items, i)),
          clock(TimelineWrapper.nativeGetItemEndMicros(items, i)), names[id]);
    }
    TimelineWrapper.nativeDestroyItems(items);
  }

  private static String clock(long micros) {
    long minutes = (micros - DAY_START_MICROS) / MINUTE_MICROS;
    return String.format("%02d:%02d", minutes / 60, minutes % 60);
  }
  /** A block with a courtyard and a bow-tie outline tessellated; a label frame stretched. */
  private static void mapGeometry() {
    int[] coords = {0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30,
                    -10, 10, 10, -10, 3, -2, -7, -92};
    long tessellator = NativeTessellator.nativeInit();
    NativeTessellator.nativePrepareForLoops(coords, 12, tessellator);
    NativeTessellator.nativeAddLoop(0, 8, tessellator);
    NativeTessellator.nativeAddLoop(8, 12, tessellator);
    NativeTessellator.nativeFinishLoops(coords, tessellator);
    int[] indices = new int[NativeTessellator.nativeNumIndices(tessellator)];
    NativeTessellator.nativeAppendIndices(indices, 0, tessellator);
    int[] synthetic = new int[2 * NativeTessellator.nativeNumSyntheticVertices(tessellator)];
    NativeTessellator.nativeAppendSyntheticVertices(synthetic, 0, tessellator);
    NativeTessellator.nativeDestroyTessellator(tessellator);
    System.out.println("tessellation (NativeTessellator): " + indices.length / 3
        + " triangles of a courtyard block and a bow-tie, crossing vertex 12 at ("
        + synthetic[0] + ", " + synthetic[1] + ")");

    // A 5 x 5 frame whose border marks the middle row and column as stretchable.
    int[] pixels = new int[25];
    java.util.Arrays.fill(pixels, 0xFFFFFFFF);
    for (int at : new int[] {2, 10, 14, 22}) {
      pixels[at] = 0xFF000000;
    }
    long patch = NinepatchWrapper.nativeCreateNinepatch(pixels, 5, 5, new byte[0], 0);
    int[] size = NinepatchWrapper.nativeCalculateStretchedDimensions(patch, 40, 12);
    int[] content = NinepatchWrapper.nativeCalculateContentRegion(patch, 40, 12);
    int[] rendered = NinepatchWrapper.nativeRenderNinepatch(patch, 40, 12);
    NinepatchWrapper.nativeDestroyNinepatch(patch);
    System.out.println("nine-patch (NinepatchWrapper): 3 x 3 image stretched to " + size[0] + " x "
        + size[1] + " for 40 x 12 content at (" + content[0] + ", " + content[1] + ")-("
        + content[2] + ", " + content[3] + "), " + rendered.length + " pixels");
  }

  /** The tiny classifier of the build tree ranks a few colour photos. */
  private static void classifier() {
    String dir =
        System.getProperty("zud.wharle.model", "build/lib/learning/wharle/tiny_classifier");
    boolean ready = WharleClassifier.nativeInitializeWharle(
        dir + "/embedded.model", dir + "/labels.txt", 8, 128, 128, 2);
    System.out.println("image classifier (WharleClassifier): initialised " + ready);
    int[][] photos = {{0xFFE01010, 0xFFFF4040}, {0xFF20C020, 0xFF10FF30}, {0xFF1010F0, 0xFF3030C0},
        {0xFF808080, 0xFF808080}};
    String[] names = {"reddish", "greenish", "bluish", "grey"};
    for (int p = 0; p < photos.length; p++) {
      android.graphics.Bitmap photo = android.graphics.Bitmap.createBitmap(
          16, 12, android.graphics.Bitmap.Config.ARGB_8888);
      for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 16; x++) {
          photo.setPixel(x, y, photos[p][(x + y) % 2]);
        }
      }
      String text = WharleClassifier.nativeClassifyImageBmp(photo);
      System.out.print("  " + names[p] + " 16 x 12 photo:\n    "
          + text.strip().replace("\n", "\n    ") + "\n");
    }
    WharleClassifier.nativeFinalizeWharle();
  }

  /**
   * The paint store of one account in a temporary folder: the build's downloaded region,
   * frustum and archive files processed, the region reported processed, then a tile and a
   * resource fetched.
   */
  private static void paint() throws IOException {
    Path fixtures = Paths.get(
        System.getProperty("zud.paint.fixtures", "build/lib/offline/paint/paint_fixtures"));
    Path root = Files.createTempDirectory("zud_paint_demo");
    Path primary = Files.createDirectories(root.resolve("primary"));
    Path tiles = Files.createDirectories(root.resolve("tiles"));
    OfflinePerAccountPaintControllerImpl paint = new OfflinePerAccountPaintControllerImpl();
    long handle = paint.nativeInitPaint(primary.toString(), tiles.toString());
    String[][] downloads = {{"region-1", "region"}, {"frustum-1", "frustum"},
        {"archive-1", "archive"}};
    paint.nativeTransactionBegin(handle);
    for (String[] d : downloads) {
      paint.nativeProcessResourceFile(handle, d[0].getBytes(StandardCharsets.UTF_8),
          fixtures.resolve(d[1] + ".download").toString(), null,
          Files.readAllBytes(fixtures.resolve(d[1] + ".verification")));
    }
    paint.nativeTransactionCommit(handle);
    byte[][] ids = new byte[downloads.length][];
    for (int i = 0; i < ids.length; i++) {
      ids[i] = downloads[i][0].getBytes(StandardCharsets.UTF_8);
    }
    long bytes = paint.nativeOnRegionProcessed(
        handle, "region-a".getBytes(StandardCharsets.UTF_8), ids);
    System.out.println("paint store (OfflinePerAccountPaintControllerImpl): processed "
        + downloads.length + " downloads, region-a holds " + bytes + " bytes");
    // A FetchTileRequest of tile 7/5/7.
    byte[] request = {0x0A, 6, 0x08, 7, 0x10, 5, 0x18, 7};
    byte[] tile = paint.nativeFetchTile(handle, request);
    System.out.println("  tile 7/5/7: \"" + new String(tile, StandardCharsets.UTF_8) + "\"");
    byte[] icon = paint.nativeFetchResource(handle, "icon", "base");
    System.out.println("  resource icon of set base: \"" + new String(icon, StandardCharsets.UTF_8)
        + "\"; has \"missing\": " + paint.nativeHasResource(handle, "missing", ""));
    paint.nativeDeleteAllData(handle);
    paint.nativeDestroyPaint(handle);
    try (Stream<Path> paths = Files.walk(root)) {
      for (Path p : paths.sorted(Comparator.reverseOrder()).toList()) {
        Files.deleteIfExists(p);
      }
    }
  }

  /**
   * The offline search on two roots in a temporary folder: the build's downloads of the
   * invented place set processed and their regions marked, then a few searches printed.
   */
  private static void search() throws IOException {
    Path fixtures = Paths.get(
        System.getProperty("zud.search.fixtures", "build/lib/offline/search/search_fixtures"));
    Path root = Files.createTempDirectory("zud_search_demo");
    OfflineSearchNativeImpl search = new OfflineSearchNativeImpl();
    Wire.Message started = Wire.parse(search.nativeInitController(
        root.resolve("secure").toString(), root.resolve("bulk").toString()));
    long handle = started.number(1);
    int downloads = 0;
    int regions = 0;
    long bytes = 0;
    for (String line : Files.readAllLines(fixtures.resolve("manifest"))) {
      String[] words = line.split(" ");
      if (words[0].equals("resource")) {
        search.nativeProcessResourceFile(handle, words[2].getBytes(StandardCharsets.UTF_8),
            fixtures.resolve(words[2]).toString(), null,
            Files.readAllBytes(fixtures.resolve(words[2] + ".verification")), new byte[0]);
        downloads++;
      } else if (words[0].equals("region")) {
        byte[][] ids = new byte[words.length - 2][];
        for (int i = 2; i < words.length; i++) {
          ids[i - 2] = words[i].getBytes(StandardCharsets.UTF_8);
        }
        bytes += search.nativeOnRegionProcessed(
            handle, words[1].getBytes(StandardCharsets.UTF_8), ids);
        regions++;
      }
    }
    search.nativeOnProcessingFinished(handle);
    System.out.println("offline search (OfflineSearchNativeImpl): processed " + downloads
        + " downloads into " + regions + " regions, " + bytes + " bytes stored");
    byte[] context = Wire.writer().string(1, "en").bytes();
    List<String> queries = List.of(firstName(fixtures, "poi"), firstName(fixtures, "street"),
        firstName(fixtures, "postal"), "40.7128, -74.0060", "8FVC9G8F+6X");
    for (String query : queries) {
      byte[][] answer = search.nativeSearch(handle, context,
          Wire.writer().string(1, query).bytes());
      List<Wire.Message> places = Wire.response(answer).messages(1);
      StringBuilder line = new StringBuilder("  \"" + query + "\": " + places.size() + " places");
      for (Wire.Message place : places.subList(0, Math.min(2, places.size()))) {
        Wire.Message at = place.message(1);
        line.append(String.format("; \"%s\" at %.5f, %.5f", place.string(3),
            at == null ? 0 : at.float64(3), at == null ? 0 : at.float64(2)));
      }
      System.out.println(line);
    }
    search.nativeDeleteAllData(handle);
    search.nativeDestroyController(handle);
    deleteTree(root);
  }

  private static void deleteTree(Path root) throws IOException {
    try (Stream<Path> paths = Files.walk(root)) {
      for (Path p : paths.sorted(Comparator.reverseOrder()).toList()) {
        Files.deleteIfExists(p);
      }
    }
  }

  /** The name of the first place of `kind` in the invented set beside the downloads. */
  private static String firstName(Path fixtures, String kind) throws IOException {
    Path places = fixtures.getParent().resolve("testing/invented_places.tsv");
    for (String line : Files.readAllLines(places)) {
      if (line.contains("\tkind=" + kind + "\t")) {
        for (String field : line.split("\t")) {
          if (field.startsWith("name=") && field.length() > 5) return field.substring(5);
        }
      }
    }
    return kind;
  }

  /**
   * A generated region (a 14 x 14 grid of roads over 30 tiles, written by the routing fixture
   * writer) loaded through the routing natives, one route through it, and a snap tile from the
   * rerouting store.
   * Waypoints are resolved by the fake lookup of the library's test build.
   */
  private static void routing() throws IOException, InterruptedException {
    Path library = Paths.get(System.getProperty("zud.library")).toAbsolutePath();
    Path writer = library.getParent().getParent()
        .resolve("offline/routing/controller/routing_fixture_writer");
    Path root = Files.createTempDirectory("zud_routing_demo");
    Path fixtures = Files.createDirectories(root.resolve("fixtures"));
    Path store = Files.createDirectories(root.resolve("store"));
    Process process = new ProcessBuilder(writer.toString(), fixtures.toString()).inheritIO().start();
    if (process.waitFor() != 0) {
      System.out.println("routing: the fixture writer failed");
      return;
    }
    OfflineRoutingControllerImpl routing = new OfflineRoutingControllerImpl();
    long lookup = FakeWaypointLookup.nativeCreate();
    long handle = routing.nativeInitRouting(store.toString(), store.toString(), lookup);
    System.out.println("routing (OfflineRoutingControllerImpl): store empty: "
        + routing.nativePerformExpensiveInitialization(handle));
    routing.nativeTransactionBegin(handle);
    List<byte[]> ids = new ArrayList<>();
    for (int i = 0; Files.exists(fixtures.resolve("resource-" + i + ".id")); i++) {
      byte[] id = Files.readAllBytes(fixtures.resolve("resource-" + i + ".id"));
      ids.add(id);
      String failure = routing.nativeProcessResourceFile(handle, id,
          fixtures.resolve("resource-" + i + ".download").toString(), null,
          Files.readAllBytes(fixtures.resolve("resource-" + i + ".verification")));
      if (failure != null) System.out.println("  resource " + i + " failed: " + failure);
    }
    long bytes = routing.nativeOnRegionProcessed(
        handle, "region-0".getBytes(StandardCharsets.UTF_8), ids.toArray(new byte[0][]));
    System.out.println("  processed " + ids.size() + " downloads; region-0 holds " + bytes
        + " bytes; commit: " + routing.nativeTransactionCommit(handle));
    byte[] response = routing.nativeGetDirections(
        handle, new byte[0], Files.readAllBytes(fixtures.resolve("route-0.request")));
    String oracle = new String(Files.readAllBytes(fixtures.resolve("route-0.txt")),
        StandardCharsets.UTF_8).trim();
    System.out.println("  directions: route status " + Wire.varintAt(response, 1, 1, 4)
        + ", duration " + Wire.varintAt(response, 1, 1, 2, 1, 4, 1) + " (networkx oracle: "
        + oracle + "), distance " + Wire.varintAt(response, 1, 1, 2, 1, 3, 1) + " m");
    routing.nativeDestroyRouting(handle);
    FakeWaypointLookup.nativeDestroy(lookup);

    OfflineReroutingController rerouting = new OfflineReroutingController();
    Path tiles = Files.createDirectories(root.resolve("tiles"));
    long reroute = rerouting.nativeInitRerouting(tiles.toString(), tiles.toString());
    rerouting.nativePerformExpensiveInitialization(reroute);
    rerouting.nativeBeginRoadGraphTileWork(reroute);
    rerouting.nativeAddRoadGraphTile(reroute, Files.readAllBytes(fixtures.resolve("snap-0.tile")),
        1, 100);
    String[] xy = new String(Files.readAllBytes(fixtures.resolve("snap-0.txt")),
        StandardCharsets.UTF_8).trim().split(" ");
    int x = Integer.parseInt(xy[0]);
    int y = Integer.parseInt(xy[1]);
    byte[] snap = rerouting.nativeGetLocalizedSnaptile(reroute, "en", "US", x, y, 1);
    System.out.println("rerouting (OfflineReroutingController): snap tile at " + x + "," + y
        + ": " + (snap == null ? "none" : snap.length + " bytes") + ", versions there "
        + java.util.Arrays.toString(rerouting.nativeGetAvailableVersionsForSnaptile(reroute, x, y)));
    rerouting.nativeExpireAllRoadGraphTilesOlderThan(reroute, 100);
    System.out.println("  after expiring stamps up to 100: "
        + rerouting.nativeGetAvailableVersionsForSnaptile(reroute, x, y).length + " versions");
    rerouting.nativeEndRoadGraphTileWork(reroute);
    rerouting.nativeDestroyRerouting(reroute);
    deleteTree(root);
  }
}
