package zudtests;

import static zudtests.TestRunner.checkEquals;

import com.vexora.geo.imagery.viewer.jni.AndroidPlatformImageService;
import com.vexora.geo.imagery.viewer.jni.ApiSwigJNI;
import com.vexora.geo.imagery.viewer.jni.Callback;
import com.vexora.geo.imagery.viewer.jni.ImageRequest;
import com.vexora.geo.imagery.viewer.jni.NetworkRequest;
import com.vexora.geo.imagery.viewer.jni.NetworkService;
import com.vexora.geo.imagery.viewer.jni.PhotoId;
import com.vexora.geo.imagery.viewer.jni.PlatformGlueSwigJNI;
import com.vexora.geo.imagery.viewer.jni.SchedulingService;
import com.vexora.geo.imagery.viewer.jni.Task;
import com.vexora.geo.photo.PhotoMetadata;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/**
 * Upcalls after a Java exception: once one upcall of a native call has raised (a service
 * method Java does not override, or one that throws), the exception stays pending for the Java
 * caller and no later upcall of that native call reaches Java. Each case drives the renderer
 * as an application would; a JNI call made with the exception pending shows as a warning of
 * -Xcheck:jni, which fails the test.
 */
public final class ViewerUpcallExceptionTest {
  /** What reached Java, in order, across the services of one case. */
  static final List<String> log = new ArrayList<>();

  /** The fixture network, logging each request it is asked for. */
  static final class LoggingNetwork extends NetworkService {
    private final ViewerFixtures.FixtureNetwork answers;

    LoggingNetwork(Path dir) throws Exception {
      answers = new ViewerFixtures.FixtureNetwork(dir);
    }

    @Override
    public void performRequest(NetworkRequest request) {
      log.add("performRequest");
      answers.performRequest(request);
    }

    @Override
    public synchronized void delete() {
      answers.delete();
      super.delete();
    }
  }

  /** An image service that logs every call and throws from image requests when asked to. */
  static final class LoggingImages extends AndroidPlatformImageService {
    private final boolean throwing;

    LoggingImages(boolean throwing) {
      this.throwing = throwing;
    }

    @Override
    public void performImageRequest(ImageRequest request) {
      log.add("performImageRequest");
      if (throwing) throw new IllegalStateException("image request refused");
    }

    @Override
    public void performImageRequest(ImageRequest request, int priority) {
      performImageRequest(request);
    }

    @Override
    public void cancelImageRequest(ImageRequest request) {
      log.add("cancelImageRequest");
    }

    @Override
    public boolean uploadImage(int imageId) {
      log.add("uploadImage");
      return false;
    }
  }

  static final class LoggingScheduling extends SchedulingService {
    @Override
    public void scheduleTask(Task task, int n) {
      log.add("scheduleTask");
    }
  }

  /** A callback that logs and throws. */
  static final class ThrowingCallback extends Callback {
    private final String name;

    ThrowingCallback(String name) {
      this.name = name;
    }

    @Override
    public void onComplete(int status, PhotoId id, PhotoMetadata metadata) {
      log.add("onComplete " + name);
      throw new IllegalStateException("callback " + name);
    }
  }

  /** A renderer over the given services on an offscreen surface, and what it needs. */
  static final class Viewer implements AutoCloseable {
    final long gl;
    final long context;
    final long config;
    final long renderer;
    final long options;
    final NetworkService network;
    final AndroidPlatformImageService images;
    final SchedulingService scheduling;

    Viewer(Path dir, NetworkService network, AndroidPlatformImageService images,
        SchedulingService scheduling) throws Exception {
      gl = ViewerProbe.createGlContext(ViewerFixtures.SURFACE, ViewerFixtures.SURFACE);
      if (gl == 0) throw new IllegalStateException("no EGL context");
      this.network = network;
      this.images = images;
      this.scheduling = scheduling;
      context = PlatformGlueSwigJNI.new_PlatformContextImpl();
      PlatformGlueSwigJNI.PlatformContextImpl_setNetworkService(
          context, null, NetworkService.getCPtr(network), network);
      PlatformGlueSwigJNI.PlatformContextImpl_setImageService(
          context, null, AndroidPlatformImageService.getCPtr(images), null);
      PlatformGlueSwigJNI.PlatformContextImpl_setSchedulingService(
          context, null, SchedulingService.getCPtr(scheduling), scheduling);
      config = ApiSwigJNI.new_ServicesConfig();
      for (String[] row : ViewerFixtures.table(dir.resolve("config.tsv")).values()) {
        ApiSwigJNI.class.getMethod("ServicesConfig_set" + row[0], long.class,
            com.vexora.geo.imagery.viewer.jni.ServicesConfig.class, String.class)
            .invoke(null, config, null, row.length > 1 ? row[1] : "");
      }
      renderer = ApiSwigJNI.Renderer_createRenderer(config, null, context, null, true, 8);
      options = ApiSwigJNI.new_RenderOptions();
      ApiSwigJNI.RenderOptions_setPhotoAOpacity(options, null, 1);
      ApiSwigJNI.Renderer_onSurfaceCreated(renderer, null);
    }

    boolean prepare(long photo, Callback callback) {
      return ApiSwigJNI.Renderer_preparePhoto(
          renderer, null, photo, null, Callback.getCPtr(callback), callback);
    }

    void draw(byte[] camera) {
      ApiSwigJNI.Renderer_onDrawFrame(renderer, null, camera, options, null);
    }

    @Override
    public void close() {
      ApiSwigJNI.delete_Renderer(renderer);
      ApiSwigJNI.delete_RenderOptions(options);
      ApiSwigJNI.delete_ServicesConfig(config);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
      network.delete();
      images.delete();
      scheduling.delete();
      ViewerProbe.destroyGlContext(gl);
    }
  }

  /** The entries of the log from the first that starts with `first` on. */
  static List<String> from(String first) {
    for (int i = 0; i < log.size(); i++) {
      if (log.get(i).startsWith(first)) return new ArrayList<>(log.subList(i, log.size()));
    }
    return List.of();
  }

  public static void main(String[] args) throws Exception {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    ApiSwigJNI.ensureInitialised();
    PlatformGlueSwigJNI.ensureInitialised();
    Path dir = ViewerFixtures.write();
    byte[] unlocated = Files.readAllBytes(dir.resolve("camera.unlocated"));

    // The metadata request meets the pure-virtual exception; preparing the photo must not go on
    // to its tile requests and uploads.
    runner.test("a network service without performRequest: nothing reaches Java after it", () -> {
      log.clear();
      long photo = ApiSwigJNI.PhotoId_fromImageKey(Files.readAllBytes(dir.resolve("photo.key")));
      Callback quiet = new Callback() {};
      try (Viewer viewer = new Viewer(dir, new NetworkService() {}, new LoggingImages(false),
          new LoggingScheduling())) {
        RuntimeException e = Expect.throwsExactly(RuntimeException.class,
            () -> viewer.prepare(photo, quiet));
        checkEquals("Attempted to invoke pure virtual method "
            + "geo_imagery_viewer_lib_render::api::NetworkService::PerformRequest.",
            e.getMessage(), "the first exception is the one pending");
        checkEquals(List.of(), log, "Java calls after the exception");
      } finally {
        ApiSwigJNI.delete_PhotoId(photo);
        quiet.delete();
      }
    });

    // The metadata is answered at once; the first tile request throws in Java, and the redraw
    // it would schedule must not reach Java.
    runner.test("an image request that throws: no later upcall reaches Java", () -> {
      log.clear();
      long photo = ApiSwigJNI.PhotoId_fromImageKey(Files.readAllBytes(dir.resolve("photo.key")));
      Callback quiet = new Callback() {};
      try (Viewer viewer = new Viewer(dir, new LoggingNetwork(dir), new LoggingImages(true),
          new LoggingScheduling())) {
        IllegalStateException e = null;
        for (int i = 0; i < 4 && e == null; i++) {
          try {
            if (i == 0) {
              viewer.prepare(photo, quiet);
            } else {
              viewer.draw(unlocated);
            }
          } catch (IllegalStateException thrown) {
            e = thrown;
          }
        }
        checkEquals("image request refused", e == null ? null : e.getMessage(), "pending");
        checkEquals(List.of("performImageRequest"), from("performImageRequest"),
            "Java calls from the throwing one on");
      } finally {
        ApiSwigJNI.delete_PhotoId(photo);
        quiet.delete();
      }
    });

    // Two photos the network refuses at once: both fail in the next frame, whose first callback
    // throws; the second must not run.
    runner.test("two completions in one native call: the second callback never runs", () -> {
      log.clear();
      long first = ApiSwigJNI.PhotoId_fromQuenbyPanoId("nowhere-a");
      long second = ApiSwigJNI.PhotoId_fromQuenbyPanoId("nowhere-b");
      ThrowingCallback a = new ThrowingCallback("a");
      ThrowingCallback b = new ThrowingCallback("b");
      try (Viewer viewer = new Viewer(dir, new LoggingNetwork(dir), new LoggingImages(false),
          new LoggingScheduling())) {
        IllegalStateException e = null;
        for (int i = 0; i < 5 && e == null; i++) {
          try {
            if (i == 0) {
              viewer.prepare(first, a);
            } else if (i == 1) {
              viewer.prepare(second, b);
            } else {
              viewer.draw(unlocated);
            }
          } catch (IllegalStateException thrown) {
            e = thrown;
          }
        }
        String thrown = e == null ? null : e.getMessage();
        checkEquals(true, thrown != null && thrown.startsWith("callback "), "pending: " + thrown);
        List<String> after = from("onComplete");
        checkEquals(1, after.size(), "Java calls from the first completion on: " + after);
      } finally {
        ApiSwigJNI.delete_PhotoId(first);
        ApiSwigJNI.delete_PhotoId(second);
        a.delete();
        b.delete();
      }
    });

    ViewerFixtures.remove(dir);
    runner.finish();
  }
}
