package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.geo.imagery.viewer.jni.AndroidPlatformImageService;
import com.vexora.geo.imagery.viewer.jni.AndroidPlatformTextService;
import com.vexora.geo.imagery.viewer.jni.ApiSwigJNI;
import com.vexora.geo.imagery.viewer.jni.Callback;
import com.vexora.geo.imagery.viewer.jni.ImageRequest;
import com.vexora.geo.imagery.viewer.jni.ImageService;
import com.vexora.geo.imagery.viewer.jni.NetworkRequest;
import com.vexora.geo.imagery.viewer.jni.NetworkService;
import com.vexora.geo.imagery.viewer.jni.PhotoId;
import com.vexora.geo.imagery.viewer.jni.PlatformGlueSwigJNI;
import com.vexora.geo.imagery.viewer.jni.SchedulingService;
import com.vexora.geo.imagery.viewer.jni.Task;
import com.vexora.geo.imagery.viewer.jni.TextRequest;
import com.vexora.geo.imagery.viewer.jni.TextService;
import com.vexora.geo.photo.PhotoMetadata;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/** The viewer's directors: override flags, upcalls, references, threads and destruction. */
public final class ViewerDirectorTest {
  private static final String PURE = "Attempted to invoke pure virtual method geo_imagery_viewer_lib_render::";

  /** A network service that records what reaches it. */
  static class RecordingNetwork extends NetworkService {
    final List<String> calls = new ArrayList<>();
    Thread thread;
    boolean disconnected;

    RecordingNetwork() {}

    RecordingNetwork(boolean memOwn, boolean weakGlobal) {
      super(memOwn, weakGlobal);
    }

    @Override
    public void performRequest(NetworkRequest request) {
      thread = Thread.currentThread();
      calls.add(request == null ? "null"
          : PlatformGlueSwigJNI.NetworkRequest_getUrl(NetworkRequest.getCPtr(request), request));
    }

    @Override
    protected void swigDirectorDisconnect() {
      disconnected = true;
      super.swigDirectorDisconnect();
    }
  }

  static class Uploading extends AndroidPlatformImageService {
    Uploading(boolean memOwn, boolean weakGlobal) {
      super(memOwn, weakGlobal);
    }

    @Override
    public boolean uploadImage(int imageId) {
      return imageId == 7;
    }
  }

  static void expectPure(String operation, TestRunner.Case c) {
    RuntimeException e = Expect.throwsExactly(RuntimeException.class, c);
    checkEquals(PURE + operation + ".", e.getMessage(), "pure-virtual text");
  }

  /** Collects `object`'s referent; false if it is still reachable after many collections. */
  static boolean collected(WeakReference<?> ref) throws InterruptedException {
    for (int i = 0; i < 100 && ref.get() != null; i++) {
      System.gc();
      Thread.sleep(10);
    }
    return ref.get() == null;
  }

  /** A director whose only Java reference is the weak one returned. */
  static WeakReference<Uploading> unreachableUploader(boolean memOwn, boolean weakGlobal,
      long[] address) {
    Uploading service = new Uploading(memOwn, weakGlobal);
    address[0] = AndroidPlatformImageService.getCPtr(service);
    return new WeakReference<>(service);
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();
    ApiSwigJNI.ensureInitialised();
    PlatformGlueSwigJNI.ensureInitialised();

    // Each pure operation a Java class does not override raises its own text (code 8).
    runner.test("every operation not overridden raises its pure-virtual text", () -> {
      NetworkService network = new NetworkService() {};
      ImageService image = new ImageService() {};
      TextService text = new TextService() {};
      SchedulingService scheduling = new SchedulingService() {};
      AndroidPlatformImageService androidImage = new AndroidPlatformImageService() {};
      AndroidPlatformTextService androidText = new AndroidPlatformTextService() {};
      String api = "api::";
      String ai = "AndroidPlatformImageService::";
      String at = "AndroidPlatformTextService::";
      Object[][] cases = {
        {api + "NetworkService::PerformRequest", (TestRunner.Case) () -> network.performRequest(null)},
        {api + "ImageService::PerformImageRequest", (TestRunner.Case) () -> image.performImageRequest(null)},
        {api + "ImageService::PerformImageRequest", (TestRunner.Case) () -> image.performImageRequest(null, 2)},
        {api + "ImageService::CancelImageRequest", (TestRunner.Case) () -> image.cancelImageRequest(null)},
        {api + "TextService::PerformTextRequest", (TestRunner.Case) () -> text.performTextRequest(null)},
        {api + "TextService::SetTextFont", (TestRunner.Case) () -> text.setTextFont(1, "f")},
        {api + "SchedulingService::ScheduleTask", (TestRunner.Case) () -> scheduling.scheduleTask(null, 1)},
        {ai + "PerformImageRequest", (TestRunner.Case) () -> androidImage.performImageRequest(null)},
        {ai + "PerformImageRequest", (TestRunner.Case) () -> androidImage.performImageRequest(null, 2)},
        {ai + "CancelImageRequest", (TestRunner.Case) () -> androidImage.cancelImageRequest(null)},
        {ai + "PerformDecodeRequest", (TestRunner.Case) () -> androidImage.performDecodeRequest(null, new byte[] {1})},
        {ai + "UploadImage", (TestRunner.Case) () -> androidImage.uploadImage(3)},
        {at + "PerformTextRequest", (TestRunner.Case) () -> androidText.performTextRequest(null)},
        {at + "SetTextFont", (TestRunner.Case) () -> androidText.setTextFont(1, "f")},
        {at + "UploadImage", (TestRunner.Case) () -> androidText.uploadImage(3)},
      };
      for (Object[] c : cases) expectPure((String) c[0], (TestRunner.Case) c[1]);
      Object[] upload = ViewerProbe.uploadImage(AndroidPlatformImageService.getCPtr(androidImage), 3);
      checkEquals(Boolean.FALSE, upload[0], "UploadImage's result when not overridden");
      checkEquals(PURE + ai + "UploadImage.", ((Throwable) upload[1]).getMessage(), "its text");
      for (Object s : new Object[] {network, image, text, scheduling, androidImage, androidText}) {
        s.getClass().getMethod("delete").invoke(s);
      }
    });

    runner.test("overridden operations reach Java with their arguments", () -> {
      List<String> seen = new ArrayList<>();
      ImageService image = new ImageService() {
        @Override public void performImageRequest(ImageRequest r) {
          seen.add("image " + PlatformGlueSwigJNI.NetworkRequest_getUrl(ImageRequest.getCPtr(r), null));
        }
        @Override public void performImageRequest(ImageRequest r, int priority) {
          seen.add("image " + priority);
        }
      };
      TextService text = new TextService() {
        @Override public void performTextRequest(TextRequest r) {
          seen.add("text " + PlatformGlueSwigJNI.TextRequest_getText(TextRequest.getCPtr(r), r));
        }
        @Override public void setTextFont(int style, String font) {
          seen.add("font " + style + " " + font);
        }
      };
      SchedulingService scheduling = new SchedulingService() {
        @Override public void scheduleTask(Task task, int n) {
          seen.add("task " + (task == null) + " " + n);
        }
      };
      long request = PlatformGlueSwigJNI.new_ImageRequest("https://tile.invalid/1");
      long textRequest = PlatformGlueSwigJNI.new_TextRequest("Main St", 1, 2, 12.5f);
      long imageAddress = ImageService.getCPtr(image);
      PlatformGlueSwigJNI.ImageService_performImageRequest__SWIG_0(imageAddress, null, request, null);
      PlatformGlueSwigJNI.ImageService_performImageRequest__SWIG_1(imageAddress, null, request, null, 9);
      // Not overridden here: the pure text, although the class overrides its siblings.
      expectPure("api::ImageService::CancelImageRequest",
          () -> PlatformGlueSwigJNI.ImageService_cancelImageRequest(imageAddress, null, request, null));
      PlatformGlueSwigJNI.TextService_performTextRequest(TextService.getCPtr(text), null, textRequest, null);
      PlatformGlueSwigJNI.TextService_setTextFont(TextService.getCPtr(text), null, 3, "Sans \u00e9");
      PlatformGlueSwigJNI.SchedulingService_scheduleTask(
          SchedulingService.getCPtr(scheduling), null, 0, null, 1);
      checkEquals("[image https://tile.invalid/1, image 9, text Main St, font 3 Sans \u00c3\u00a9, task true 1]",
          seen.toString(), "upcalls (a non-ASCII font goes byte for byte)");

      Uploading uploading = new Uploading(true, true);
      Object[] yes = ViewerProbe.uploadImage(AndroidPlatformImageService.getCPtr(uploading), 7);
      Object[] no = ViewerProbe.uploadImage(AndroidPlatformImageService.getCPtr(uploading), 8);
      checkEquals("[true, null, false, null]",
          Arrays.toString(new Object[] {yes[0], yes[1], no[0], no[1]}), "Java's boolean comes back");
      PlatformGlueSwigJNI.delete_ImageRequest(request);
      PlatformGlueSwigJNI.delete_TextRequest(textRequest);
      image.delete();
      text.delete();
      scheduling.delete();
      uploading.delete();
    });

    runner.test("a Java exception from an upcall stays pending for the Java caller", () -> {
      NetworkService failing = new NetworkService() {
        @Override public void performRequest(NetworkRequest r) {
          throw new IllegalStateException("from Java");
        }
      };
      IllegalStateException e = Expect.throwsExactly(IllegalStateException.class,
          () -> PlatformGlueSwigJNI.NetworkService_performRequest(
              NetworkService.getCPtr(failing), null, 0, null));
      checkEquals("from Java", e.getMessage(), "the Java exception");
      failing.delete();
    });

    runner.test("Callback: silent without onComplete; ids and metadata when overridden", () -> {
      Callback silent = new Callback() {};
      long id = ApiSwigJNI.PhotoId_fromQuenbyPanoId("pano");
      ApiSwigJNI.Callback_onComplete(Callback.getCPtr(silent), silent, 0, id, null, null);
      List<String> seen = new ArrayList<>();
      Callback hearing = new Callback() {
        @Override public void onComplete(int status, PhotoId photo, PhotoMetadata metadata) {
          seen.add(status + " " + ApiSwigJNI.PhotoId_getId(PhotoId.getCPtr(photo), photo) + " "
              + (metadata == null ? "null" : Arrays.toString(metadata.toByteArray())));
        }
      };
      long address = Callback.getCPtr(hearing);
      ApiSwigJNI.Callback_onComplete(address, hearing, 3, id, null, null);
      ApiSwigJNI.Callback_onComplete(address, hearing, 0, id, null, Expect.bytes(0x12, 0));
      // The base class's own OnComplete never reaches Java.
      ApiSwigJNI.Callback_onCompleteSwigExplicitCallback(address, hearing, 1, id, null, null);
      checkEquals("[3 pano null, 0 pano [18, 0]]", seen.toString(), "onComplete upcalls");
      ApiSwigJNI.delete_PhotoId(id);
      silent.delete();
      hearing.delete();
    });

    runner.test("memOwn false holds a weak reference: once collected, null upcall object", () -> {
      long[] address = new long[1];
      WeakReference<Uploading> weak = unreachableUploader(false, false, address);
      check(collected(weak), "the Java object was collected");
      Object[] upload = ViewerProbe.uploadImage(address[0], 7);
      checkEquals(Boolean.FALSE, upload[0], "UploadImage's result");
      checkEquals(NullPointerException.class, upload[1].getClass(), "exception class");
      checkEquals("null upcall object", ((Throwable) upload[1]).getMessage(), "text");
      PlatformGlueSwigJNI.delete_AndroidPlatformImageService(address[0]);
    });

    runner.test("a global reference keeps the object; ownership changes switch the kind", () -> {
      long[] address = new long[1];
      WeakReference<Uploading> strong = unreachableUploader(true, false, address);
      check(!collected(strong), "a global reference keeps the Java object alive");
      checkEquals(Boolean.TRUE, ViewerProbe.uploadImage(address[0], 7)[0], "upcall works");
      // Java takes the native object over: the native side now holds it weakly.
      strong.get().swigTakeOwnership();
      check(collected(strong), "a weak reference lets it go");
      PlatformGlueSwigJNI.delete_AndroidPlatformImageService(address[0]);

      RecordingNetwork released = new RecordingNetwork();
      released.swigReleaseOwnership();
      WeakReference<RecordingNetwork> ref = new WeakReference<>(released);
      long networkAddress = NetworkService.getCPtr(released);
      released = null;
      check(!collected(ref), "released to native: held globally");
      PlatformGlueSwigJNI.NetworkService_performRequest(networkAddress, null, 0, null);
      checkEquals("[null]", ref.get().calls.toString(), "still reached");
      PlatformGlueSwigJNI.delete_NetworkService(networkAddress);
    });

    runner.test("a second connect changes nothing", () -> {
      RecordingNetwork first = new RecordingNetwork();
      RecordingNetwork second = new RecordingNetwork();
      long address = NetworkService.getCPtr(first);
      PlatformGlueSwigJNI.NetworkService_director_connect(second, address, true, false);
      PlatformGlueSwigJNI.NetworkService_performRequest(address, null, 0, null);
      checkEquals("[null]", first.calls.toString(), "the first object is called");
      checkEquals("[]", second.calls.toString(), "the second is not");
      // Connecting a non-director address or 0 does nothing.
      long plain = PlatformGlueSwigJNI.new_PlatformContextImpl();
      PlatformGlueSwigJNI.NetworkService_director_connect(second, 0, true, true);
      PlatformGlueSwigJNI.NetworkService_change_ownership(second, 0, true);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(plain);
      first.delete();
      second.delete();
    });

    runner.test("an upcall from a native thread attaches and detaches it", () -> {
      RecordingNetwork network = new RecordingNetwork();
      int[] states = ViewerProbe.performRequestOnNewThread(NetworkService.getCPtr(network));
      checkEquals("[-2, -2]", Arrays.toString(states), "detached before and after the upcall");
      checkEquals("[null]", network.calls.toString(), "the upcall ran");
      check(network.thread != Thread.currentThread(), "on the native thread");
      network.delete();
    });

    runner.test("destruction tells the Java object, which then owns nothing", () -> {
      RecordingNetwork network = new RecordingNetwork(false, false);
      long address = NetworkService.getCPtr(network);
      PlatformGlueSwigJNI.delete_NetworkService(address);
      check(network.disconnected, "swigDirectorDisconnect was called");
      checkEquals(0L, NetworkService.getCPtr(network), "the proxy let go of the address");
      RecordingNetwork owned = new RecordingNetwork();
      owned.delete();
      check(owned.disconnected, "a Java delete goes the same way");
    });

    runner.finish();
  }
}
