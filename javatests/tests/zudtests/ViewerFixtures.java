package zudtests;

import com.vexora.geo.imagery.viewer.jni.AndroidPlatformImageService;
import com.vexora.geo.imagery.viewer.jni.ApiSwigJNI;
import com.vexora.geo.imagery.viewer.jni.Callback;
import com.vexora.geo.imagery.viewer.jni.ImageRequest;
import com.vexora.geo.imagery.viewer.jni.ImageRequestContainer;
import com.vexora.geo.imagery.viewer.jni.NetworkRequest;
import com.vexora.geo.imagery.viewer.jni.NetworkService;
import com.vexora.geo.imagery.viewer.jni.PhotoId;
import com.vexora.geo.imagery.viewer.jni.PlatformGlueSwigJNI;
import com.vexora.geo.imagery.viewer.jni.SchedulingService;
import com.vexora.geo.imagery.viewer.jni.Task;
import com.vexora.geo.imagery.viewer.jni.TextRequest;
import com.vexora.geo.imagery.viewer.jni.TextService;
import com.vexora.geo.photo.PhotoMetadata;
import java.io.IOException;
import java.net.URI;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Base64;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CountDownLatch;

/**
 * The viewer driven through its Java API as an application would: service doubles that answer
 * from the fixture files of the viewer's fixture writer, and one photo prepared and drawn into
 * the probe's offscreen GL context. Shared by the Java tests and the demo.
 */
public final class ViewerFixtures {
  private ViewerFixtures() {}

  /** Runs the fixture writer (system property zud.viewer.writer) into a new temporary directory. */
  public static Path write() throws IOException, InterruptedException {
    Path dir = Files.createTempDirectory("zud-viewer");
    List<String> command = TestRunner.programCommand(System.getProperty("zud.viewer.writer"));
    command.add(dir.toString());
    Process writer = new ProcessBuilder(command).inheritIO().start();
    if (writer.waitFor() != 0) throw new IOException("the fixture writer failed");
    return dir;
  }

  /** Deletes a directory that write() made. */
  public static void remove(Path dir) throws IOException {
    try (java.util.stream.Stream<Path> files = Files.list(dir)) {
      for (Path file : (Iterable<Path>) files::iterator) Files.delete(file);
    }
    Files.delete(dir);
  }

  static Map<String, String[]> table(Path file) throws IOException {
    Map<String, String[]> rows = new HashMap<>();
    for (String line : Files.readAllLines(file)) {
      String[] fields = line.split("\t");
      rows.put(fields[0], fields);
    }
    return rows;
  }

  /**
   * The network double: answers a URL only when its bpb decodes to the expected request,
   * through a container, or (direct) straight to the request from two Java threads at once.
   */
  public static final class FixtureNetwork extends NetworkService {
    private final Path dir;
    private final Map<String, String[]> answers;
    private final boolean direct;
    public final List<String> log = new ArrayList<>();

    FixtureNetwork(Path dir) throws IOException {
      this(dir, false);
    }

    FixtureNetwork(Path dir, boolean direct) throws IOException {
      this.dir = dir;
      this.answers = table(dir.resolve("network.tsv"));
      this.direct = direct;
    }

    static byte[] bpb(String url) {
      String query = URI.create(url).getRawQuery();
      if (query == null) return null;
      for (String parameter : query.split("&")) {
        if (parameter.startsWith("bpb=")) return Base64.getUrlDecoder().decode(parameter.substring(4));
      }
      return null;
    }

    @Override
    public void performRequest(NetworkRequest request) {
      if (direct) {
        answerDirectly(this, request);
        return;
      }
      long address = NetworkRequest.getCPtr(request);
      long container = PlatformGlueSwigJNI.new_NetworkRequestContainer(address, request);
      String url = PlatformGlueSwigJNI.NetworkRequestContainer_getUrl(container, null);
      PlatformGlueSwigJNI.NetworkRequestContainer_onRequestScheduled(container, null);
      try {
        String[] row = answers.get(url);
        boolean expected = row != null && (row[2].equals("-") ? bpb(url) == null
            : Arrays.equals(Files.readAllBytes(dir.resolve(row[2])), bpb(url)));
        if (expected) {
          byte[] answer = Files.readAllBytes(dir.resolve(row[1]));
          PlatformGlueSwigJNI.NetworkRequestContainer_onSuccess(container, null, answer, answer.length);
          log.add("answered " + url);
        } else {
          PlatformGlueSwigJNI.NetworkRequestContainer_onFailure(container, null, 404);
          log.add("refused " + url);
        }
      } catch (IOException e) {
        PlatformGlueSwigJNI.NetworkRequestContainer_onFailure(container, null, 500);
      } finally {
        PlatformGlueSwigJNI.delete_NetworkRequestContainer(container);
      }
    }
  }

  /**
   * The answer of FixtureNetwork in its direct form: two Java threads report the request
   * scheduled and answer it at the same time through the request's own natives (failure for
   * an unexpected URL), then are joined.
   */
  private static void answerDirectly(FixtureNetwork network, NetworkRequest request) {
    long address = NetworkRequest.getCPtr(request);
    String url = PlatformGlueSwigJNI.NetworkRequest_getUrl(address, request);
    byte[] answer = null;
    try {
      String[] row = network.answers.get(url);
      if (row != null && (row[2].equals("-") ? FixtureNetwork.bpb(url) == null
          : Arrays.equals(Files.readAllBytes(network.dir.resolve(row[2])), FixtureNetwork.bpb(url)))) {
        answer = Files.readAllBytes(network.dir.resolve(row[1]));
      }
    } catch (IOException e) {
      answer = null;
    }
    network.log.add((answer != null ? "answered " : "refused ") + url);
    final byte[] bytes = answer;
    CountDownLatch start = new CountDownLatch(1);
    Thread[] threads = new Thread[2];
    for (int t = 0; t < threads.length; t++) {
      threads[t] = new Thread(() -> {
        try {
          start.await();
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
        }
        PlatformGlueSwigJNI.NetworkRequest_onRequestScheduled(address, request);
        if (bytes != null) {
          PlatformGlueSwigJNI.NetworkRequest_onSuccess(address, request, bytes, bytes.length);
        } else {
          PlatformGlueSwigJNI.NetworkRequest_onFailure(address, request, 404);
        }
      });
      threads[t].start();
    }
    start.countDown();
    for (Thread thread : threads) {
      try {
        thread.join();
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    }
  }

  /**
   * The Android image double: a tile URL becomes a Java-side image id; uploadImage fills the
   * bound texture with the tile's pixels through the probe.
   */
  public static final class FixtureImages extends AndroidPlatformImageService {
    private final Path dir;
    private final Map<String, String[]> tiles;
    private final Map<String, String[]> decoded;
    private final Map<Integer, byte[]> images = new HashMap<>();
    private final Map<Integer, int[]> sizes = new HashMap<>();
    public int uploads;
    public int decodes;

    FixtureImages(Path dir) throws IOException {
      this.dir = dir;
      this.tiles = table(dir.resolve("images.tsv"));
      this.decoded = table(dir.resolve("decode.tsv"));
    }

    @Override
    public void performImageRequest(ImageRequest request) {
      long container = PlatformGlueSwigJNI.new_ImageRequestContainer(ImageRequest.getCPtr(request), request);
      answer(container, tiles.get(PlatformGlueSwigJNI.NetworkRequestContainer_getUrl(container, null)));
    }

    /** A decode request: its bytes name the image (decode.tsv). */
    @Override
    public void performDecodeRequest(ImageRequest request, byte[] data) {
      long container = PlatformGlueSwigJNI.new_ImageRequestContainer(ImageRequest.getCPtr(request), request);
      decodes++;
      answer(container, decoded.get(new String(data, java.nio.charset.StandardCharsets.ISO_8859_1)));
    }

    /** Hands the image of `row` (or a failure) to the container's request, then deletes it. */
    private void answer(long container, String[] row) {
      try {
        if (row == null) {
          PlatformGlueSwigJNI.NetworkRequestContainer_onFailure(container, null, 404);
          return;
        }
        byte[] tile = Files.readAllBytes(dir.resolve(row[1]));
        ByteBuffer header = ByteBuffer.wrap(tile, 0, 8);
        int width = header.getInt();
        int height = header.getInt();
        int id = images.size() + 1;
        images.put(id, Arrays.copyOfRange(tile, 8, tile.length));
        sizes.put(id, new int[] {width, height});
        setAndroidImageForRequest(new ImageRequestContainer(container), id, width, height);
        PlatformGlueSwigJNI.ImageRequestContainer_onDecodeComplete(container, null);
      } catch (IOException e) {
        PlatformGlueSwigJNI.NetworkRequestContainer_onFailure(container, null, 500);
      } finally {
        PlatformGlueSwigJNI.delete_ImageRequestContainer(container);
      }
    }

    @Override
    public void performImageRequest(ImageRequest request, int priority) {
      performImageRequest(request);
    }

    @Override
    public void cancelImageRequest(ImageRequest request) {}

    @Override
    public boolean uploadImage(int imageId) {
      byte[] rgba = images.get(imageId);
      if (rgba == null) return false;
      uploads++;
      return ViewerProbe.fillBoundTexture(sizes.get(imageId)[0], sizes.get(imageId)[1], rgba);
    }
  }

  /** Keeps scheduled tasks until runAll, as a GL thread's queue would. */
  public static final class QueuedScheduling extends SchedulingService {
    private final List<Long> containers = new ArrayList<>();

    @Override
    public void scheduleTask(Task task, int n) {
      containers.add(PlatformGlueSwigJNI.new_TaskContainer(Task.getCPtr(task), task));
    }

    /** Deletes the containers of tasks that never ran. */
    void dropAll() {
      for (long container : containers) PlatformGlueSwigJNI.delete_TaskContainer(container);
      containers.clear();
    }

    void runAll() {
      List<Long> due = new ArrayList<>(containers);
      containers.clear();
      for (long container : due) {
        PlatformGlueSwigJNI.TaskContainer_run(container, null);
        PlatformGlueSwigJNI.delete_TaskContainer(container);
      }
    }
  }

  /** Renders no text: road labels stay unanswered. */
  static final class QuietText extends TextService {
    @Override
    public void performTextRequest(TextRequest request) {}

    @Override
    public void setTextFont(int style, String font) {}
  }

  static final class RecordingCallback extends Callback {
    final List<Integer> statuses = new ArrayList<>();
    final List<String> ids = new ArrayList<>();
    final List<Boolean> withMetadata = new ArrayList<>();

    @Override
    public void onComplete(int status, PhotoId id, PhotoMetadata metadata) {
      statuses.add(status);
      ids.add(ApiSwigJNI.PhotoId_getId(PhotoId.getCPtr(id), id));
      withMetadata.add(metadata != null);
    }
  }

  /**
   * Pushes the fixture mesh node and draws it: {the centre pixel, the mesh image's colour,
   * decode requests, uploads}.
   */
  public static int[] drawMesh(Path dir) throws Exception {
    ApiSwigJNI.ensureInitialised();
    PlatformGlueSwigJNI.ensureInitialised();
    long gl = ViewerProbe.createGlContext(SURFACE, SURFACE);
    if (gl == 0) throw new IllegalStateException("no EGL context");
    FixtureNetwork network = new FixtureNetwork(dir);
    FixtureImages images = new FixtureImages(dir);
    QueuedScheduling scheduling = new QueuedScheduling();
    long context = PlatformGlueSwigJNI.new_PlatformContextImpl();
    PlatformGlueSwigJNI.PlatformContextImpl_setNetworkService(context, null, NetworkService.getCPtr(network), network);
    PlatformGlueSwigJNI.PlatformContextImpl_setImageService(
        context, null, AndroidPlatformImageService.getCPtr(images), null);
    PlatformGlueSwigJNI.PlatformContextImpl_setSchedulingService(
        context, null, SchedulingService.getCPtr(scheduling), scheduling);
    long mesh = ApiSwigJNI.Quillmesh_create(context, null);
    byte[] located = Files.readAllBytes(dir.resolve("camera.located"));
    try {
      ApiSwigJNI.Quillmesh_onSurfaceCreated(mesh, null);
      ApiSwigJNI.Quillmesh_pushBackNode(mesh, null, Files.readAllLines(dir.resolve("mesh.tsv")).get(0));
      for (int i = 0; i < 3; i++) {
        ApiSwigJNI.Quillmesh_onDrawFrame(mesh, null, located, 0.1, 100);
        scheduling.runAll();
      }
      return new int[] {ViewerProbe.pixelAt(gl, SURFACE / 2, SURFACE / 2),
          firstPixel(dir.resolve("mesh.rgba")), images.decodes, images.uploads};
    } finally {
      scheduling.dropAll();
      ApiSwigJNI.delete_Quillmesh(mesh);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
      for (Object service : new Object[] {network, images, scheduling}) {
        service.getClass().getMethod("delete").invoke(service);
      }
      ViewerProbe.destroyGlContext(gl);
    }
  }

  /** What drawing the fixture photo did. */
  public static final class Drawing {
    public List<Integer> statuses;
    /** The search's callback: statuses, ids found, whether metadata came with them. */
    public List<Integer> searchStatuses;
    public List<String> searchIds;
    public List<Boolean> searchMetadata;
    public List<String> network;
    public int uploads;
    /** The centre pixel of the surface as 0xRRGGBBAA, and the fixture tile's colour. */
    public int centre;
    public int tileColour;
    /** locateRail's answer and its array (five elements, 9 before the call). */
    public boolean railLocated;
    public double[] rail;
  }

  static final int SURFACE = 16;

  /** The first pixel of a fixture image file, as 0xRRGGBBAA. */
  static int firstPixel(Path file) throws IOException {
    return ByteBuffer.wrap(Files.readAllBytes(file), 8, 4).getInt();
  }

  /** Adds the fixture icon ahead of the camera and draws it: the centre pixel and the icon's colour. */
  public static int[] drawIcon(Path dir) throws Exception {
    ApiSwigJNI.ensureInitialised();
    PlatformGlueSwigJNI.ensureInitialised();
    long gl = ViewerProbe.createGlContext(SURFACE, SURFACE);
    if (gl == 0) throw new IllegalStateException("no EGL context");
    FixtureImages images = new FixtureImages(dir);
    long context = PlatformGlueSwigJNI.new_PlatformContextImpl();
    PlatformGlueSwigJNI.PlatformContextImpl_setImageService(
        context, null, AndroidPlatformImageService.getCPtr(images), null);
    long icons = ApiSwigJNI.IconRenderer_createRenderer(context, null);
    byte[] located = Files.readAllBytes(dir.resolve("camera.located"));
    String[] icon = Files.readAllLines(dir.resolve("icon.tsv")).get(0).split("\t");
    try {
      ApiSwigJNI.IconRenderer_onSurfaceCreated(icons, null);
      long handle = ApiSwigJNI.IconRenderer_addIcon__SWIG_0(icons, null, icon[0],
          Double.parseDouble(icon[1]), Double.parseDouble(icon[2]), Double.parseDouble(icon[3]));
      ApiSwigJNI.delete_IconHandle(handle);
      for (int i = 0; i < 3; i++) ApiSwigJNI.IconRenderer_onDrawFrame(icons, null, located);
      return new int[] {ViewerProbe.pixelAt(gl, SURFACE / 2, SURFACE / 2),
          firstPixel(dir.resolve(table(dir.resolve("images.tsv")).get(icon[0])[1])), images.uploads};
    } finally {
      ApiSwigJNI.delete_IconRenderer(icons);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
      images.delete();
      ViewerProbe.destroyGlContext(gl);
    }
  }

  /**
   * Prepares the fixture photo, shows it and draws frames into a new offscreen context, on the
   * calling thread (the GL thread).
   */
  public static Drawing drawPhoto(Path dir) throws Exception {
    return drawPhoto(dir, false);
  }

  /** As drawPhoto; with `directAnswers` the network answers as FixtureNetwork's direct form. */
  public static Drawing drawPhoto(Path dir, boolean directAnswers) throws Exception {
    ApiSwigJNI.ensureInitialised();
    PlatformGlueSwigJNI.ensureInitialised();
    long gl = ViewerProbe.createGlContext(SURFACE, SURFACE);
    if (gl == 0) throw new IllegalStateException("no EGL context");
    FixtureNetwork network = new FixtureNetwork(dir, directAnswers);
    FixtureImages images = new FixtureImages(dir);
    QueuedScheduling scheduling = new QueuedScheduling();
    QuietText text = new QuietText();
    long context = PlatformGlueSwigJNI.new_PlatformContextImpl();
    PlatformGlueSwigJNI.PlatformContextImpl_setNetworkService(context, null, NetworkService.getCPtr(network), network);
    PlatformGlueSwigJNI.PlatformContextImpl_setImageService(
        context, null, AndroidPlatformImageService.getCPtr(images), null);
    PlatformGlueSwigJNI.PlatformContextImpl_setSchedulingService(
        context, null, SchedulingService.getCPtr(scheduling), scheduling);
    PlatformGlueSwigJNI.PlatformContextImpl_setTextService(context, null, TextService.getCPtr(text), text);
    long config = ApiSwigJNI.new_ServicesConfig();
    for (String[] row : table(dir.resolve("config.tsv")).values()) {
      ApiSwigJNI.class.getMethod("ServicesConfig_set" + row[0], long.class,
          com.vexora.geo.imagery.viewer.jni.ServicesConfig.class, String.class)
          .invoke(null, config, null, row.length > 1 ? row[1] : "");
    }
    long renderer = ApiSwigJNI.Renderer_createRenderer(config, null, context, null, true, 8);
    long options = ApiSwigJNI.new_RenderOptions();
    ApiSwigJNI.RenderOptions_setPhotoAOpacity(options, null, 1);
    ApiSwigJNI.RenderOptions_setPhotoBOpacity(options, null, 0);
    byte[] unlocated = Files.readAllBytes(dir.resolve("camera.unlocated"));
    byte[] located = Files.readAllBytes(dir.resolve("camera.located"));
    long photo = ApiSwigJNI.PhotoId_fromImageKey(Files.readAllBytes(dir.resolve("photo.key")));
    RecordingCallback callback = new RecordingCallback();
    Drawing drawing = new Drawing();
    try {
      ApiSwigJNI.Renderer_onSurfaceCreated(renderer, null);
      if (!ApiSwigJNI.Renderer_preparePhoto(renderer, null, photo, null, Callback.getCPtr(callback), callback)) {
        throw new IllegalStateException("preparePhoto refused");
      }
      for (int i = 0; i < 4 && callback.statuses.isEmpty(); i++) {
        ApiSwigJNI.Renderer_onDrawFrame(renderer, null, unlocated, options, null);
        scheduling.runAll();
      }
      // A search near the photo under another id finds it.
      String[] search = Files.readAllLines(dir.resolve("search.tsv")).get(0).split("\t");
      long query = ApiSwigJNI.PhotoId_fromImageKey(Files.readAllBytes(dir.resolve(search[0])));
      RecordingCallback found = new RecordingCallback();
      ApiSwigJNI.Renderer_search(renderer, null, query, null, Callback.getCPtr(found), found,
          Double.parseDouble(search[1]), Double.parseDouble(search[2]), Double.parseDouble(search[3]));
      for (int i = 0; i < 4 && found.statuses.isEmpty(); i++) {
        ApiSwigJNI.Renderer_onDrawFrame(renderer, null, unlocated, options, null);
        scheduling.runAll();
      }
      drawing.searchStatuses = found.statuses;
      drawing.searchIds = found.ids;
      drawing.searchMetadata = found.withMetadata;
      ApiSwigJNI.delete_PhotoId(query);
      found.delete();
      ApiSwigJNI.Renderer_setPhotos__SWIG_0(renderer, null, photo, null);
      for (int i = 0; i < 4; i++) {
        ApiSwigJNI.Renderer_onDrawFrame(renderer, null, located, options, null);
        scheduling.runAll();
      }
      drawing.statuses = callback.statuses;
      drawing.network = network.log;
      drawing.uploads = images.uploads;
      drawing.centre = ViewerProbe.pixelAt(gl, SURFACE / 2, SURFACE / 2);
      drawing.tileColour = firstPixel(dir.resolve("tile0.rgba"));

      // With the rails shown, the area pages come and a rail is located below the camera.
      ApiSwigJNI.RenderOptions_setUiSwipeRailOpacity(options, null, 1);
      ApiSwigJNI.RenderOptions_setRailWidthMeters(options, null, 1);
      byte[] rail = Files.readAllBytes(dir.resolve("camera.rail"));
      for (int i = 0; i < 4; i++) {
        ApiSwigJNI.Renderer_onDrawFrame(renderer, null, rail, options, null);
        scheduling.runAll();
      }
      drawing.rail = new double[] {9, 9, 9, 9, 9};
      drawing.railLocated = ApiSwigJNI.Renderer_locateRail(renderer, null, rail, options, null, drawing.rail);
    } finally {
      scheduling.dropAll();
      ApiSwigJNI.delete_Renderer(renderer);
      ApiSwigJNI.delete_PhotoId(photo);
      ApiSwigJNI.delete_RenderOptions(options);
      ApiSwigJNI.delete_ServicesConfig(config);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
      for (Object service : new Object[] {network, images, scheduling, text, callback}) {
        service.getClass().getMethod("delete").invoke(service);
      }
      ViewerProbe.destroyGlContext(gl);
    }
    return drawing;
  }
}
