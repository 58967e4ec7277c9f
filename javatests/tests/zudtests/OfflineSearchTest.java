package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import com.vexora.android.apps.zud.map.util.jni.NativeStatusException;
import com.vexora.android.apps.zud.offline.backends.OfflineSearchNativeImpl;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The offline search through its sixteen natives on temporary roots: start-up, the two-array
 * answers, coordinate and location-code searches, processing failures raised as exceptions,
 * zero handles, and malformed input that must never bring the VM down.
 */
public final class OfflineSearchTest {
  private static OfflineSearchNativeImpl SEARCH;
  private static Path scratch;

  static byte[] utf8(String s) {
    return s.getBytes(StandardCharsets.UTF_8);
  }

  /** The handle and problems of nativeInitController's answer. */
  record Started(long handle, List<String> problems) {}

  static Started start(Path secure, Path bulk) {
    Wire.Message answer = Wire.parse(SEARCH.nativeInitController(
        secure == null ? "" : secure.toString(), bulk == null ? "" : bulk.toString()));
    List<String> problems =
        answer.all(2).stream().map(v -> new String((byte[]) v, StandardCharsets.UTF_8)).toList();
    return new Started(answer.number(1), problems);
  }

  static byte[] context(String eventId) {
    Wire.Writer context = Wire.writer().string(1, "en");
    if (eventId != null) context.string(5, eventId);
    return context.bytes();
  }

  /** A camera over (lat, lng) showing 1024 x 768 pixels. */
  static Wire.Writer camera(double lat, double lng) {
    return camera(lat, lng, 2000);
  }

  /** A camera `altitude` metres over (lat, lng) showing 1024 x 768 pixels. */
  static Wire.Writer camera(double lat, double lng, double altitude) {
    return Wire.writer()
        .message(1, Wire.writer().float64(2, lng).float64(3, lat).float64(1, altitude))
        .message(3, Wire.writer().varint(1, 1024).varint(2, 768))
        .float32(4, 30);
  }

  static byte[][] search(long handle, String query, Wire.Writer camera) {
    Wire.Writer request = Wire.writer().string(1, query);
    if (camera != null) request.message(2, camera);
    return SEARCH.nativeSearch(handle, context(null), request.bytes());
  }

  static NativeStatusException failure(TestRunner.Case c) {
    return Expect.throwsExactly(NativeStatusException.class, c);
  }

  static void checkCodes(int canonical, int logged, NativeStatusException e) {
    checkEquals(canonical, e.canonicalCode(), "canonical code");
    checkEquals(logged, e.loggedCode(), "logged code");
  }

  static Path newDirectory(String name) throws IOException {
    return Files.createDirectories(scratch.resolve(name));
  }

  public static void main(String[] args) throws IOException {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    SEARCH = new OfflineSearchNativeImpl();
    scratch = Files.createTempDirectory("zud_search_test");

    runner.test("OfflineSearchNativeImpl registers its table", () -> {
      check(OfflineSearchNativeImpl.nativesRegistered(), "registered");
    });

    runner.test("both roots empty: nothing reported, searches answer", () -> {
      Started started = start(null, null);
      check(started.handle() != 0, "handle");
      checkEquals(List.of(), started.problems(), "problems");
      byte[][] answer = search(started.handle(), "40.7128, -74.0060", null);
      checkEquals(null, answer[1], "no failure");
      Wire.Message place = Wire.response(answer).message(1);
      checkEquals("40°42'46.1\"N 74°00'21.6\"W", place.string(3), "title");
      SEARCH.nativeDestroyController(started.handle());
    });

    runner.test("an uncreatable root is reported and processing answers 3000", () -> {
      Path secure = newDirectory("uncreatable/secure");
      Path bulk = scratch.resolve("uncreatable/bulk");
      Files.write(bulk, utf8("a file in its place"));
      Started started = start(secure, bulk);
      checkEquals(List.of("Unable to create the bulk root directory. Processor will not be able"
              + " function nor save any state."), started.problems(), "problems");
      checkCodes(2, 3000, failure(() -> SEARCH.nativeDeleteCachedPlacesData(started.handle())));
      checkCodes(2, 3000, failure(() -> SEARCH.nativeProcessCachedPlacesData(started.handle(),
          new byte[0])));
      check(!SEARCH.nativeHasActiveRegions(started.handle()), "no active regions");
      SEARCH.nativeDestroyController(started.handle());
    });

    Path secure = newDirectory("roots/secure");
    Path bulk = newDirectory("roots/bulk");
    Started started = start(secure, bulk);
    long handle = started.handle();

    runner.test("start-up on fresh roots reports nothing", () -> {
      checkEquals(List.of(), started.problems(), "problems");
    });

    runner.test("the invented set: processed, marked, searched", () -> inventedSet(handle, bulk));

    runner.test("a street name of two cities: the one in view comes first", () -> {
      Started twins = start(newDirectory("twins/secure"), newDirectory("twins/bulk"));
      twinStreets(twins.handle(), scratch.resolve("twins/bulk"));
      SEARCH.nativeDestroyController(twins.handle());
    });

    runner.test("coordinates and location codes answer one place with its title", () -> {
      record Case(String query, Wire.Writer camera, double lat, double lng, String title) {}
      List<Case> cases = List.of(
          new Case("40.7128, -74.0060", null, 40.7128, -74.006, "40°42'46.1\"N 74°00'21.6\"W"),
          new Case("8FVC9G8F+6X", null, 47.3655625, 8.5249375, "47°21'56.0\"N 8°31'29.8\"E"),
          new Case("9G8F+6X", camera(47.4, 8.6), 47.3655625, 8.5249375,
              "47°21'56.0\"N 8°31'29.8\"E"));
      for (Case c : cases) {
        byte[][] answer = search(handle, c.query(), c.camera());
        checkEquals(2, answer.length, c.query() + ": two elements");
        checkEquals(null, answer[1], c.query() + ": element 1");
        Wire.Message response = Wire.response(answer);
        checkEquals(1, response.messages(1).size(), c.query() + ": one place");
        Wire.Message place = response.message(1);
        checkEquals(c.title(), place.string(3), c.query() + ": title");
        Wire.Message location = place.message(1);
        check(Math.abs(location.float64(3) - c.lat()) < 1e-9, c.query() + ": latitude");
        check(Math.abs(location.float64(2) - c.lng()) < 1e-9, c.query() + ": longitude");
        check(response.has(2) && response.number(2) == 0, c.query() + ": field 2 false");
        check(response.has(3), c.query() + ": response camera");
      }
      checkEquals(0, Wire.response(search(handle, "9G8F+6X", null)).messages(1).size(),
          "a short code without a camera");
    });

    runner.test("an event id stamps the place and the response", () -> {
      byte[] request = Wire.writer().string(1, "40.7128, -74.0060").bytes();
      Wire.Message response =
          Wire.response(SEARCH.nativeSearch(handle, context("not*an*event*id"), request));
      checkEquals("0agAQ5IABCAE", response.message(1).message(19).string(2), "token");
      checkEquals("not*an*event*id", response.string(12), "event id");
    });

    runner.test("location details answer a place at the point", () -> {
      byte[] request = Wire.writer()
          .message(1, Wire.writer().float64(3, 48.1).float64(2, 11.5)).bytes();
      byte[][] answer = SEARCH.nativeLocationDetails(handle, context(null), request);
      checkEquals(null, answer[1], "no failure");
      Wire.Message location = Wire.response(answer).message(1).message(1);
      check(Math.abs(location.float64(3) - 48.1) < 1e-9, "latitude");
      check(Math.abs(location.float64(2) - 11.5) < 1e-9, "longitude");
    });

    runner.test("a failure without message answers an empty element 1", () -> {
      // Place details without an id: the empty id does not parse.
      byte[][] answer = SEARCH.nativePlaceDetails(handle, context(null), new byte[0]);
      check(answer[1] != null, "element 1 present");
      checkEquals(0, answer[1].length, "empty message");
      checkEquals(0, Wire.response(answer).fields.size(), "empty response");
    });

    runner.test("malformed requests answer null with nothing pending", () -> {
      byte[] bad = {(byte) 0xFF};
      checkEquals(null, SEARCH.nativeSearch(handle, bad, new byte[0]), "bad context");
      checkEquals(null, SEARCH.nativeSearch(handle, context(null), bad), "search");
      checkEquals(null, SEARCH.nativeSuggest(handle, context(null), bad), "suggest");
      checkEquals(null, SEARCH.nativePlaceDetails(handle, context(null), bad), "details");
      checkEquals(null, SEARCH.nativeLocationDetails(handle, context(null), bad), "location");
    });

    runner.test("bad queries never bring the VM down", () -> {
      byte[] invalid = {(byte) 0xC3, (byte) 0x28, 'a', (byte) 0xFF};
      String[] queries = {"", "#".repeat(100000), "-5 main st", "+",
          "a ".repeat(100), "x".repeat(1 << 20), new String(invalid, StandardCharsets.ISO_8859_1)};
      for (String query : queries) {
        byte[][] answer = search(handle, query, null);
        check(answer != null, "answered");
        Wire.response(answer);
        byte[] suggest = Wire.writer().string(1, query).varint(2, 3).bytes();
        check(SEARCH.nativeSuggest(handle, context("e"), suggest) != null, "suggest answered");
      }
    });

    runner.test("processing failures raise their status", () -> {
      checkCodes(2, 0, failure(() -> SEARCH.nativeProcessResourceFile(handle, utf8("r"),
          scratch.resolve("missing").toString(), null, null, new byte[] {(byte) 0xFF})));
      long[] bytes = {0};
      NativeStatusException e = failure(() -> bytes[0] =
          SEARCH.nativeOnRegionProcessed(handle, utf8("region"), new byte[][] {utf8("none")}));
      checkEquals(2, e.canonicalCode(), "canonical code");
      checkEquals(0L, bytes[0], "no value assigned past the exception");
      checkEquals(0, SEARCH.nativeLogOfflineState(handle, true).length, "log text");
      checkEquals(0, SEARCH.nativeLogOfflineState(handle, false).length, "log text");
    });

    runner.test("zero handles are reported and answer defaults", () -> {
      NativeHelper.takeNotInitialized();
      SEARCH.nativeDestroyController(0);
      checkEquals(null, SEARCH.nativeSearch(0, context(null), new byte[0]), "search");
      checkEquals(null, SEARCH.nativeLogOfflineState(0, true), "log");
      check(!SEARCH.nativeHasActiveRegions(0), "active regions");
      checkEquals(0L, SEARCH.nativeOnRegionProcessed(0, utf8("r"), new byte[0][]), "region");
      SEARCH.nativeDeleteAllData(0);
      checkEquals(6, NativeHelper.takeNotInitialized().size(), "reports");
    });

    runner.test("deleting all data leaves both roots empty", () -> {
      Files.write(bulk.resolve("stray"), utf8("x"));
      SEARCH.nativeDeleteAllData(handle);
      checkEquals(List.of(), Arrays.asList(bulk.toFile().list()), "bulk root");
      check(Files.isDirectory(secure), "secure root kept");
    });

    SEARCH.nativeDestroyController(handle);
    ScratchTree.delete(scratch);
    runner.finish();
  }

  /** One place record of the invented set: its fields by key. */
  static Map<String, String> record(String line) {
    Map<String, String> fields = new HashMap<>();
    for (String field : line.split("\t")) {
      int eq = field.indexOf('=');
      if (eq > 0) fields.put(field.substring(0, eq), field.substring(eq + 1));
    }
    return fields;
  }

  /** The id text of a place: "0x0:0x" and its fingerprint in hexadecimal. */
  static String placeId(String fingerprint) {
    return "0x0:0x" + Long.toHexString(Long.parseUnsignedLong(fingerprint, 16));
  }

  /** The build tree: the library lies in its lib/ directory. */
  static Path buildTree() {
    return Paths.get(System.getProperty("zud.library")).toAbsolutePath().getParent().getParent();
  }

  /**
   * Processes the downloads of a fixture directory's manifest through the natives and marks each
   * region processed, its answer the bytes stored for it; the number of regions.
   */
  static int processDownloads(long handle, Path bulk, Path fixtures) throws IOException {
    byte[] parameters = new byte[0];
    int regions = 0;
    for (String line : Files.readAllLines(fixtures.resolve("manifest"))) {
      String[] words = line.split(" ");
      if (words[0].equals("resource")) {
        SEARCH.nativeProcessResourceFile(handle, utf8(words[2]),
            fixtures.resolve(words[2]).toString(), null,
            Files.readAllBytes(fixtures.resolve(words[2] + ".verification")), parameters);
      } else if (words[0].equals("region")) {
        byte[][] ids = new byte[words.length - 2][];
        long stored = 0;
        for (int i = 2; i < words.length; i++) {
          ids[i - 2] = utf8(words[i]);
          stored += Files.size(bulk.resolve(words[i]));
        }
        checkEquals(stored, SEARCH.nativeOnRegionProcessed(handle, utf8(words[1]), ids),
            "bytes of " + words[1]);
        regions++;
      }
    }
    check(regions > 0, "regions in the manifest");
    SEARCH.nativeOnProcessingFinished(handle);
    return regions;
  }

  /**
   * The twin set: "Lindevaart straat" in two cities about 100 km apart. With the camera at city
   * altitude over either city, the street in view comes first and the other one after it.
   */
  static void twinStreets(long handle, Path bulk) throws IOException {
    Path build = buildTree();
    processDownloads(handle, bulk, build.resolve("offline/search/search_twin_fixtures"));
    List<Map<String, String>> twins = new ArrayList<>();
    for (String line : Files.readAllLines(build.resolve("offline/search/testing/twin_places.tsv"))) {
      if (line.startsWith("place\t") && line.contains("name=Lindevaart straat")) {
        twins.add(record(line));
      }
    }
    checkEquals(2, twins.size(), "twin streets in the set");
    for (int i = 0; i < 2; i++) {
      Map<String, String> here = twins.get(i);
      Map<String, String> there = twins.get(1 - i);
      Wire.Writer over = camera(Double.parseDouble(here.get("lat")),
          Double.parseDouble(here.get("lng")), 30000);
      byte[][] answer = search(handle, "Lindevaart straat", over);
      checkEquals(null, answer[1], "no failure");
      List<Wire.Message> found = Wire.response(answer).messages(1);
      check(found.size() >= 2, "both twins found: " + found.size());
      checkEquals(placeId(here.get("fp")), found.get(0).string(2), "camera over twin " + i);
      checkEquals(placeId(there.get("fp")), found.get(1).string(2), "then the other twin");
    }
  }

  /**
   * The build's downloads of the invented place set processed through the natives, each region
   * marked processed (its answer the bytes stored for it), then names, streets and postal codes
   * searched and their places checked against the records.
   */
  static void inventedSet(long handle, Path bulk) throws IOException {
    Path build = buildTree();
    List<String> places = Files.readAllLines(build.resolve("offline/search/testing/invented_places.tsv"));
    Path fixtures = build.resolve("offline/search/search_fixtures");
    check(processDownloads(handle, bulk, fixtures) > 1, "regions in the manifest");
    SEARCH.nativeProcessCachedPlacesData(handle,
        Files.readAllBytes(fixtures.resolve("cached_places")));
    check(SEARCH.nativeHasActiveRegions(handle), "active regions");

    // The first place of each kind that a name search must find first.
    Map<String, Integer> checked = new HashMap<>();
    for (String line : places) {
      if (!line.startsWith("place\t")) continue;
      Map<String, String> place = record(line);
      String kind = place.get("kind");
      String name = place.getOrDefault("name", "");
      if (name.isEmpty() || !List.of("city", "street", "poi", "postal").contains(kind)) continue;
      if (checked.merge(kind, 1, Integer::sum) > 3) continue;
      byte[][] answer = search(handle, name, null);
      checkEquals(null, answer[1], name + ": no failure");
      List<Wire.Message> found = Wire.response(answer).messages(1);
      check(!found.isEmpty(), name + " (" + kind + "): found");
      checkEquals(placeId(place.get("fp")), found.get(0).string(2), name + ": first place");
      Wire.Message first = found.get(0);
      checkEquals(name, first.string(3), name + ": title");
      check(first.string(21).startsWith(name), name + ": formatted text " + first.string(21));
      Wire.Message at = first.message(1);
      check(Math.abs(at.float64(3) - Double.parseDouble(place.get("lat"))) < 1e-5
          && Math.abs(at.float64(2) - Double.parseDouble(place.get("lng"))) < 1e-5,
          name + ": position");
    }
    check(checked.size() == 4, "every kind searched");

    // Addresses: a known house by its number and street.
    Map<String, Map<String, String>> byFingerprint = new LinkedHashMap<>();
    for (String line : places) {
      if (line.startsWith("place\t")) byFingerprint.put(record(line).get("fp"), record(line));
    }
    int houses = 0;
    for (Map<String, String> house : byFingerprint.values()) {
      if (houses == 3) break;
      if (!"house".equals(house.get("kind"))) continue;
      Map<String, String> street = byFingerprint.get(house.get("street_fp"));
      String query = house.get("number") + " " + street.get("name");
      List<Wire.Message> found = Wire.response(search(handle, query, null)).messages(1);
      check(!found.isEmpty(), query + ": found");
      checkEquals(placeId(house.get("fp")), found.get(0).string(2), query + ": the house");
      checkEquals(query, found.get(0).string(3), query + ": title");
      houses++;
    }
  }
}
