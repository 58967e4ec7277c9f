package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.android.apps.zud.map.internal.vector.gl.GeometryUtil;
import com.vexora.android.apps.zud.map.internal.vector.gl.NativeVertexDataBuilder;
import com.vexora.android.apps.zud.map.util.jni.NativeHelper;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Supplier;

/**
 * The vertex data builder and the geometry writers as the map renderer drives them: geometry
 * written through the natives and built into direct buffers; zero handles; rejected calls;
 * and, in child JVMs, the fatal checks of the builder.
 */
public final class GeometryUtilTest {
  private record ZeroHandleCase(String name, Supplier<Object> call, Object expected) {}

  /** The 12-byte packed road vertex format: 16-bit position and two 4-byte attributes. */
  private static final int PACKED_ROAD_FORMAT = 0x42 | 0x80 | 0x100;
  /** 8-byte attribute vertices: 16-bit position and one 4-byte attribute. */
  private static final int ATTRIBUTE_FORMAT = 0x42 | 0x80;

  interface BuilderCase {
    void run(long b) throws Exception;
  }

  static void withBuilder(int format, int zoom, BuilderCase c) throws Exception {
    long b = NativeVertexDataBuilder.nativeInit();
    check(b != 0, "nativeInit gives a handle");
    try {
      NativeVertexDataBuilder.nativeSetup(b, format, zoom);
      c.run(b);
    } finally {
      NativeVertexDataBuilder.nativeFinalize(b);
    }
  }

  static byte[] build(long b) {
    ByteBuffer vertices = ByteBuffer.allocateDirect(
        NativeVertexDataBuilder.nativeGetVertexCount(b)
            * NativeVertexDataBuilder.nativeGetVertexSize(b));
    NativeVertexDataBuilder.nativeBuild(b, vertices, null);
    byte[] out = new byte[vertices.capacity()];
    vertices.get(out);
    return out;
  }

  /** The packed vertex bytes of the straight road (0, 0)-(100, 0) with offset 10. */
  static byte[] straightRoadBytes(int attribute16, int attribute8) {
    int[][] vertices = {  // x, code, distance word, extrusion y
      {0, 3, 32767, 37}, {0, 3, 32767, 37}, {0, 2, 32767, 217},
      {100, 3, 32792, 37}, {100, 2, 32792, 217}, {100, 2, 32792, 217}};
    ByteBuffer out = ByteBuffer.allocate(12 * vertices.length).order(ByteOrder.LITTLE_ENDIAN);
    for (int[] v : vertices) {
      out.putShort((short) v[0]).putShort((short) 10).putShort((short) attribute16)
          .put((byte) attribute8).put((byte) v[1]).putShort((short) v[2]).put((byte) 127)
          .put((byte) v[3]);
    }
    return out.array();
  }

  static int addStraightRoad(long b) {
    return GeometryUtil.nativeAddExtrudedRoads(
        0, 0, new int[] {0, 0, 100, 0}, null, 0, 0, 10f, 0, 0, 0x1234, 0x56, false, b);
  }

  /** Runs GeometryUtilFatalChild with `which` and returns its output and exit code. */
  static String runFatalChild(String which) throws Exception {
    String java = ProcessHandle.current().info().command().orElseThrow();
    List<String> command = new ArrayList<>(List.of("sh", "-c", "ulimit -c 0 && exec \"$@\"",
        "sh"));
    command.addAll(TestRunner.programCommand(java));
    command.addAll(List.of("-Xcheck:jni", "-XX:-CreateCoredumpOnCrash",
        "-XX:ErrorFile=/dev/null",
        "-cp", System.getProperty("java.class.path"),
        "-Dzud.library=" + System.getProperty("zud.library"),
        "zudtests.GeometryUtilFatalChild", which));
    Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
    String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
    int exit = p.waitFor();
    check(exit != 0, which + " ends the child: " + output);
    check(!output.contains("survived"), which + " is fatal: " + output);
    return output;
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    runner.test("both classes register their tables", () -> {
      check(NativeVertexDataBuilder.nativesRegistered(), "builder registered");
      check(GeometryUtil.nativesRegistered(), "geometry utilities registered");
      checkEquals(List.of(), NativeHelper.takeRegistrationErrors(), "registration errors");
    });

    runner.test("a new builder has 4-byte vertices and nothing in it", () -> {
      long b = NativeVertexDataBuilder.nativeInit();
      checkEquals(4, NativeVertexDataBuilder.nativeGetVertexSize(b), "vertex size");
      checkEquals(0, NativeVertexDataBuilder.nativeGetVertexCount(b), "vertices");
      checkEquals(0, NativeVertexDataBuilder.nativeGetIndexCount(b), "indices");
      NativeVertexDataBuilder.nativeFinalize(b);
    });

    runner.test("a road written through the natives builds into the packed bytes", () ->
        withBuilder(PACKED_ROAD_FORMAT, 0, b -> {
          checkEquals(1, addStraightRoad(b), "roads");
          checkEquals(12, NativeVertexDataBuilder.nativeGetVertexSize(b), "vertex size");
          checkEquals(6, NativeVertexDataBuilder.nativeGetVertexCount(b), "vertices");
          checkEquals(Arrays.toString(straightRoadBytes(0x1234, 0x56)),
              Arrays.toString(build(b)), "bytes");
          GeometryUtil.nativeCopyExtrudedRoads(0, 0, 0, 1, 0x78, b);
          checkEquals(12, NativeVertexDataBuilder.nativeGetVertexCount(b), "after the copy");
          byte[] both = build(b);
          checkEquals(Arrays.toString(straightRoadBytes(0x1234, 0x78)),
              Arrays.toString(Arrays.copyOfRange(both, 72, 144)), "copy");
        }));

    runner.test("a polygon written through the natives builds into the gtests' bytes", () ->
        withBuilder(ATTRIBUTE_FORMAT, 1, b -> {
          int[] square = {0, 0, 100, 0, 100, 100, 0, 100};
          GeometryUtil.nativeAddPolygon(square, new int[] {0, 1, 2, 0, 2, 0x80000003}, 10, 20,
              false, (byte) 0x7f, b, 0);
          ByteBuffer expected = ByteBuffer.allocate(48).order(ByteOrder.LITTLE_ENDIAN);
          for (int[] p : new int[][] {{-5, -10}, {45, -10}, {45, 40}, {-5, -10}, {45, 40},
                                      {-5, 40}}) {
            expected.putShort((short) p[0]).putShort((short) p[1]).put((byte) 0x7f)
                .put((byte) 0).putShort((short) 0);
          }
          checkEquals(Arrays.toString(expected.array()), Arrays.toString(build(b)), "bytes");
        }));

    runner.test("an indexed polyline carries its indices into the index buffer", () ->
        withBuilder(PACKED_ROAD_FORMAT, 1, b -> {
          GeometryUtil.nativeAddExtrudedPolyline(
              new int[] {0, 0, 100, 0, 100, 100, 0, 0}, 4, 10f, 0, 0, 1f, 0f, true, b);
          checkEquals(15, NativeVertexDataBuilder.nativeGetVertexCount(b), "vertices");
          checkEquals(27, NativeVertexDataBuilder.nativeGetIndexCount(b), "indices");
          ByteBuffer vertices = ByteBuffer.allocateDirect(180);
          ByteBuffer indices = ByteBuffer.allocateDirect(54).order(ByteOrder.LITTLE_ENDIAN);
          NativeVertexDataBuilder.nativeBuild(b, vertices, indices);
          short[] read = new short[27];
          indices.asShortBuffer().get(read);
          checkEquals("[0, 1, 2, 0, 2, 3, 5, 6, 7, 5, 7, 8, 10, 11, 12, 10, 12, 13, 2, 6, 4, 7, "
              + "11, 9, 12, 1, 14]", Arrays.toString(read), "indices");
        }));

    runner.test("nativeBuild copies no more than either buffer holds", () ->
        withBuilder(ATTRIBUTE_FORMAT, 0, b -> {
          int[] points = new int[76];  // 38 points, 12 triangles of 8-byte vertices: 288 bytes
          for (int i = 0; i < points.length; ++i) {
            points[i] = i;
          }
          GeometryUtil.nativeAddPolygon(points, null, 0, 0, false, (byte) 1, b, 0);
          checkEquals(36, NativeVertexDataBuilder.nativeGetVertexCount(b), "vertices");
          ByteBuffer small = ByteBuffer.allocateDirect(100);
          NativeVertexDataBuilder.nativeBuild(b, small, null);
          byte[] all = new byte[288];
          ByteBuffer whole = ByteBuffer.allocateDirect(288);
          NativeVertexDataBuilder.nativeBuild(b, whole, null);
          whole.get(all);
          byte[] first = new byte[100];
          small.get(first);
          checkEquals(Arrays.toString(Arrays.copyOf(all, 100)), Arrays.toString(first), "prefix");
          // No indices here; a short index buffer takes at most its own capacity.
          NativeVertexDataBuilder.nativeBuild(b, whole, ByteBuffer.allocateDirect(1));
        }));

    runner.test("a short index buffer takes only the indices that fit", () ->
        withBuilder(PACKED_ROAD_FORMAT, 0, b -> {
          GeometryUtil.nativeAddExtrudedPolyline(new int[] {0, 0, 10, 0}, 2, 1f, 0, 0, 1f, 0f,
              false, b);
          ByteBuffer indices = ByteBuffer.allocateDirect(5);
          NativeVertexDataBuilder.nativeBuild(b, ByteBuffer.allocateDirect(60), indices);
          byte[] read = new byte[5];
          indices.get(read);
          checkEquals("[0, 0, 1, 0, 0]", Arrays.toString(read), "two whole indices, no more");
        }));

    runner.test("rejected calls raise IndexOutOfBoundsException and write nothing", () ->
        withBuilder(PACKED_ROAD_FORMAT, 0, b -> {
          checkEquals(1, addStraightRoad(b), "one road to start with");
          byte[] before = build(b);
          int[] points = {0, 0, 10, 0, 20, 0};
          List<Runnable> calls = List.of(
              () -> GeometryUtil.nativeAddExtrudedRoads(0, 0, points, new int[] {2, 1}, 0, 0, 0f,
                  0, 0, 0, 0, false, b),
              () -> GeometryUtil.nativeAddExtrudedRoads(0, 0, points, new int[] {4}, 0, 0, 0f,
                  0, 0, 0, 0, false, b),
              () -> GeometryUtil.nativeAddExtrudedRoadsWithWidths(0, 0, points, null, 0, 0, 0f,
                  0, 0, 0, 0, new float[3], false, b),
              () -> GeometryUtil.nativeCopyExtrudedRoads(0, 0, 1, 1, 0, b),
              () -> GeometryUtil.nativeCopyExtrudedRoadsWithWidths(0, 0, 0, 1, 0, null, b),
              () -> GeometryUtil.nativeAddExtrudedPolyline(points, 4, 1f, 0, 0, 1f, 0f, false, b),
              () -> GeometryUtil.nativeAddPolygon(points, new int[] {0, 1, 3}, 0, 0, false,
                  (byte) 0, b, 0),
              () -> GeometryUtil.nativeAddIndexedPolygon(points, new int[] {0, 1, 0x80000003},
                  0, 0, false, 0, 0, b, 0),
              () -> GeometryUtil.nativeAddAreaPolygon(points, new int[] {0, -1, 2}, null, 0, 0,
                  false, (byte) 0, b, 0, 0),
              () -> GeometryUtil.nativeAddAreaPolygonFloat(new float[6], new float[4], null,
                  null, 0, 0, false, (byte) 0, b, 0, 0),
              () -> GeometryUtil.nativeAddPolygonEdges(new int[][] {{0, 0, 1, 1}, {0, 0}},
                  new int[] {2, 2}, 0, 0, 0, b),
              () -> GeometryUtil.nativeAddPolyEdges(new int[][] {{0, 0, 1, 1}}, new int[] {2, 2},
                  0, 0, (byte) 0, b));
          for (Runnable call : calls) {
            Expect.throwsExactly(IndexOutOfBoundsException.class, call::run);
            checkEquals(Arrays.toString(before), Arrays.toString(build(b)), "unchanged");
          }
          checkEquals(0, GeometryUtil.nativeAddExtrudedRoads(0, 0, null, null, 0, 0, 0f, 0, 0,
              0, 0, false, b), "null points: no roads");
        }));

    ZeroHandleCase[] reported = {
        new ZeroHandleCase("setup",
            () -> { NativeVertexDataBuilder.nativeSetup(0, 0x42, 0); return null; }, null),
        new ZeroHandleCase("clear", () -> { NativeVertexDataBuilder.nativeClear(0); return null; },
            null),
        new ZeroHandleCase("build",
            () -> {
              NativeVertexDataBuilder.nativeBuild(0, ByteBuffer.allocateDirect(4), null);
              return null;
            },
            null),
        new ZeroHandleCase("coordinate scale",
            () -> { NativeVertexDataBuilder.nativeSetCoordScale(0, 2f); return null; }, null),
        new ZeroHandleCase("texture scale",
            () -> { NativeVertexDataBuilder.nativeSetTextureCoordScale(0, 2f); return null; },
            null),
        new ZeroHandleCase("vertex size", () -> NativeVertexDataBuilder.nativeGetVertexSize(0), 0),
        new ZeroHandleCase("vertex count", () -> NativeVertexDataBuilder.nativeGetVertexCount(0),
            0),
        new ZeroHandleCase("index count", () -> NativeVertexDataBuilder.nativeGetIndexCount(0), 0),
    };
    for (ZeroHandleCase c : reported) {
      runner.test("zero builder, " + c.name() + ": reported, default returned", () -> {
        NativeHelper.takeNotInitialized();
        checkEquals(c.expected(), c.call().get(), "result");
        checkEquals(List.of(NativeVertexDataBuilder.class), NativeHelper.takeNotInitialized(),
            "reported receivers");
      });
    }

    int[] square = {0, 0, 100, 0, 100, 100, 0, 100};
    ZeroHandleCase[] geometryReported = {
        new ZeroHandleCase("copy",
            () -> { GeometryUtil.nativeCopyExtrudedRoads(0, 0, 0, 1, 0, 0); return null; }, null),
        new ZeroHandleCase("copy with widths",
            () -> {
              GeometryUtil.nativeCopyExtrudedRoadsWithWidths(0, 0, 0, 1, 0, new float[4], 0);
              return null;
            },
            null),
        new ZeroHandleCase("polyline",
            () -> {
              GeometryUtil.nativeAddExtrudedPolyline(square, 4, 1f, 0, 0, 1f, 0f, false, 0);
              return null;
            },
            null),
        new ZeroHandleCase("area polygon",
            () -> {
              GeometryUtil.nativeAddAreaPolygon(square, null, null, 0, 0, false, (byte) 0, 0, 0,
                  0);
              return null;
            },
            null),
        new ZeroHandleCase("float area polygon",
            () -> {
              GeometryUtil.nativeAddAreaPolygonFloat(new float[6], null, null, null, 0, 0, false,
                  (byte) 0, 0, 0, 0);
              return null;
            },
            null),
        new ZeroHandleCase("polygon edges",
            () -> {
              GeometryUtil.nativeAddPolygonEdges(new int[][] {square}, new int[] {4}, 0, 0, 0, 0);
              return null;
            },
            null),
        new ZeroHandleCase("poly edges",
            () -> {
              GeometryUtil.nativeAddPolyEdges(new int[][] {square}, new int[] {4}, 0, 0, (byte) 0,
                  0);
              return null;
            },
            null),
    };
    for (ZeroHandleCase c : geometryReported) {
      runner.test("zero builder, " + c.name() + ": reported", () -> {
        NativeHelper.takeNotInitialized();
        checkEquals(c.expected(), c.call().get(), "result");
        checkEquals(List.of(GeometryUtil.class), NativeHelper.takeNotInitialized(),
            "reported receivers");
      });
    }

    runner.test("zero builders that are skipped or answered with 0 report nothing", () -> {
      NativeHelper.takeNotInitialized();
      NativeVertexDataBuilder.nativeFinalize(0);
      checkEquals(0, GeometryUtil.nativeAddExtrudedRoads(0, 0, square, null, 0, 0, 0f, 0, 0, 0,
          0, false, 0), "roads");
      checkEquals(0, GeometryUtil.nativeAddExtrudedRoadsWithWidths(0, 0, square, null, 0, 0, 0f,
          0, 0, 0, 0, new float[4], false, 0), "roads with widths");
      GeometryUtil.nativeAddPolygon(square, null, 0, 0, false, (byte) 0, 0, 0);
      GeometryUtil.nativeAddIndexedPolygon(square, null, 0, 0, false, 0, 0, 0, 0);
      checkEquals(List.of(), NativeHelper.takeNotInitialized(), "reported receivers");
    });

    runner.test("client vector tiles: never a tile, nothing to free", () -> {
      checkEquals(0L, GeometryUtil.nativeLoadClientVectorTile(null, 0, 0), "null bytes");
      checkEquals(0L, GeometryUtil.nativeLoadClientVectorTile(new byte[] {1, 2, 3}, 7, 9),
          "some bytes");
      checkEquals(false, GeometryUtil.nativeFreeClientVectorTile(0), "free 0");
      checkEquals(false, GeometryUtil.nativeFreeClientVectorTile(12345), "free any");
    });

    String[][] fatal = {
        {"bad-format", "vertex_data_builder_jni", "Check failed: format == format & SUPPORTED_FORMAT "},
        {"no-vertex", "vertex_data_builder.cc", "Check failed: vertex_size > 1 "},
        {"heap-vertices", "vertex_data_builder_jni", "Check failed: vertex_buffer_ptr "},
        {"heap-indices", "vertex_data_builder_jni", "Check failed: index_buffer_ptr "},
    };
    for (String[] f : fatal) {
      runner.test("fatal check, " + f[0], () -> {
        String output = runFatalChild(f[0]);
        check(output.contains(f[2]), "message: " + output);
        check(output.contains(f[1]), "source: " + output);
      });
    }

    runner.finish();
  }
}
