package zudtests;

import static zudtests.TestRunner.check;
import static zudtests.TestRunner.checkEquals;

import com.vexora.geo.imagery.viewer.jni.ApiSwigJNI;
import com.vexora.geo.imagery.viewer.jni.PlatformGlueSwigJNI;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.charset.StandardCharsets;
import java.util.Arrays;
import java.util.TreeSet;

/** The viewer's JNI modules: exported names, module init, failure texts and the value natives. */
public final class ViewerJniTest {
  private static final String PREFIX = "Java_com_vexora_geo_imagery_viewer_jni_";
  private static final String NULL_PHOTO_ID =
      "geo_imagery_viewer_lib_render::api::PhotoId const & reference is null";

  /** The JNI short name of a native: underscores escaped as _1 (the names here are ASCII). */
  static String mangle(Class<?> module, Method method) {
    return PREFIX + module.getSimpleName() + "_" + method.getName().replace("_", "_1");
  }

  static TreeSet<String> declaredNatives() {
    TreeSet<String> names = new TreeSet<>();
    for (Class<?> module : Arrays.asList(ApiSwigJNI.class, PlatformGlueSwigJNI.class)) {
      for (Method method : module.getDeclaredMethods()) {
        if (Modifier.isNative(method.getModifiers())) names.add(mangle(module, method));
      }
    }
    return names;
  }

  static TreeSet<String> exportedNatives(String library) throws Exception {
    Process nm = new ProcessBuilder("nm", "-D", "--defined-only", library)
        .redirectErrorStream(true).start();
    TreeSet<String> names = new TreeSet<>();
    try (BufferedReader in = new BufferedReader(
        new InputStreamReader(nm.getInputStream(), StandardCharsets.UTF_8))) {
      for (String line; (line = in.readLine()) != null; ) {
        String[] fields = line.trim().split("\\s+");
        String name = fields[fields.length - 1];
        if (name.startsWith(PREFIX)) names.add(name);
      }
    }
    checkEquals(0, nm.waitFor(), "nm exit code");
    return names;
  }

  static void expectNpe(String message, TestRunner.Case c) {
    checkEquals(message, Expect.throwsExactly(NullPointerException.class, c).getMessage(),
        "NullPointerException text");
  }

  public static void main(String[] args) {
    TestRunner runner = new TestRunner();
    TestRunner.loadLibrary();

    runner.test("exports equal the declared natives, both ways", () -> {
      TreeSet<String> declared = declaredNatives();
      TreeSet<String> exported = exportedNatives(System.getProperty("zud.library"));
      TreeSet<String> missing = new TreeSet<>(declared);
      missing.removeAll(exported);
      TreeSet<String> undeclared = new TreeSet<>(exported);
      undeclared.removeAll(declared);
      checkEquals("[]", missing.toString(), "declared but not exported");
      checkEquals("[]", undeclared.toString(), "exported but not declared");
      check(declared.contains(PREFIX + "ApiSwigJNI_new_1PhotoId_1_1SWIG_10"), "escaping of _");
    });

    // Module init looks up every static callback; a wrong name or signature would leave
    // NoSuchMethodError pending and fail the class's initialisation.
    runner.test("both modules initialise with all their callbacks", () -> {
      ApiSwigJNI.ensureInitialised();
      PlatformGlueSwigJNI.ensureInitialised();
    });

    runner.test("PhotoId from a pano id, a key, and copies", () -> {
      long pano = ApiSwigJNI.PhotoId_fromQuenbyPanoId("abc");
      check(pano != 0, "new id");
      checkEquals("abc", ApiSwigJNI.PhotoId_getId(pano, null), "id");
      check(!ApiSwigJNI.PhotoId_isEmpty(pano, null), "not empty");
      byte[] key = ApiSwigJNI.PhotoId_getImageKey(pano, null);
      checkEquals(Arrays.toString(Expect.bytes(0x08, 0x02, 0x12, 3, 'a', 'b', 'c')),
          Arrays.toString(key), "image key bytes");
      long fromKey = ApiSwigJNI.PhotoId_fromImageKey(key);
      checkEquals("abc", ApiSwigJNI.PhotoId_getId(fromKey, null), "id from key");
      long copy = ApiSwigJNI.new_PhotoId__SWIG_1(fromKey, null);
      checkEquals("abc", ApiSwigJNI.PhotoId_getId(copy, null), "copied id");
      long empty = ApiSwigJNI.new_PhotoId__SWIG_0();
      check(ApiSwigJNI.PhotoId_isEmpty(empty, null), "default id is empty");
      long noKey = ApiSwigJNI.PhotoId_fromImageKey(null);
      check(ApiSwigJNI.PhotoId_isEmpty(noKey, null), "a null key gives the empty id");
      for (long id : new long[] {pano, fromKey, copy, empty, noKey}) ApiSwigJNI.delete_PhotoId(id);
    });

    runner.test("a non-ASCII id keeps its bytes", () -> {
      // The pano id arrives as modified UTF-8 bytes; the id comes back byte for byte.
      long id = ApiSwigJNI.PhotoId_fromQuenbyPanoId("\u00e9");
      checkEquals("\u00c3\u00a9", ApiSwigJNI.PhotoId_getId(id, null), "bytes as Latin-1 units");
      ApiSwigJNI.delete_PhotoId(id);
    });

    runner.test("failure texts and results", () -> {
      expectNpe("null string", () -> ApiSwigJNI.PhotoId_fromQuenbyPanoId(null));
      expectNpe(NULL_PHOTO_ID, () -> ApiSwigJNI.new_PhotoId__SWIG_1(0, null));
      expectNpe("null PhotoId receiver", () -> ApiSwigJNI.PhotoId_getId(0, null));
      expectNpe("null IconOptions receiver", () -> ApiSwigJNI.IconOptions_anchorOffsetX_get(0, null));
      RuntimeException parse = Expect.throwsExactly(RuntimeException.class,
          () -> ApiSwigJNI.PhotoId_fromImageKey(Expect.bytes(0xff)));
      checkEquals("Unable to parse geo_photo_service::ImageKey protocol message.",
          parse.getMessage(), "parse text");
    });

    runner.test("IconOptions anchor offsets; setters ignore address 0; deletes of 0", () -> {
      long options = ApiSwigJNI.new_IconOptions();
      checkEquals(0.5f, ApiSwigJNI.IconOptions_anchorOffsetX_get(options, null), "default x");
      ApiSwigJNI.IconOptions_anchorOffsetX_set(options, null, 0.25f);
      ApiSwigJNI.IconOptions_anchorOffsetY_set(options, null, 0.75f);
      checkEquals(0.25f, ApiSwigJNI.IconOptions_anchorOffsetX_get(options, null), "x");
      checkEquals(0.75f, ApiSwigJNI.IconOptions_anchorOffsetY_get(options, null), "y");
      ApiSwigJNI.IconOptions_anchorOffsetX_set(0, null, 1.0f);
      ApiSwigJNI.IconOptions_anchorOffsetY_set(0, null, 1.0f);
      ApiSwigJNI.delete_IconOptions(options);
      ApiSwigJNI.delete_IconOptions(0);
      ApiSwigJNI.delete_PhotoId(0);
    });

    // Every setter of the two classes, found by reflection: a value is taken, address 0 reaches
    // no object, and a null string is refused before the receiver is used.
    runner.test("RenderOptions and ServicesConfig setters", () -> {
      long options = ApiSwigJNI.new_RenderOptions();
      long config = ApiSwigJNI.new_ServicesConfig();
      int setters = 0;
      for (Method method : ApiSwigJNI.class.getDeclaredMethods()) {
        String name = method.getName();
        boolean render = name.startsWith("RenderOptions_set");
        if (!render && !name.startsWith("ServicesConfig_set")) continue;
        setters++;
        Class<?> type = method.getParameterTypes()[2];
        Object value = type == float.class ? (Object) 0.5f
            : type == boolean.class ? (Object) true : (Object) "https://example.invalid/";
        method.invoke(null, render ? options : config, null, value);
        String receiver = render ? "null RenderOptions receiver" : "null ServicesConfig receiver";
        Throwable zero = Expect.throwsExactly(java.lang.reflect.InvocationTargetException.class,
            () -> method.invoke(null, 0L, null, value)).getCause();
        checkEquals(receiver, zero.getMessage(), name + " at address 0");
        if (type == String.class) {
          Throwable nul = Expect.throwsExactly(java.lang.reflect.InvocationTargetException.class,
              () -> method.invoke(null, config, null, null)).getCause();
          checkEquals(NullPointerException.class, nul.getClass(), name + " with null");
          checkEquals("null string", nul.getMessage(), name + " with null");
        }
      }
      checkEquals(18, setters, "setters");
      ApiSwigJNI.delete_RenderOptions(options);
      ApiSwigJNI.delete_ServicesConfig(config);
      ApiSwigJNI.delete_RenderOptions(0);
      ApiSwigJNI.delete_ServicesConfig(0);
    });

    runner.test("PhotoTransition values, photo and camera", () -> {
      long t = ApiSwigJNI.new_PhotoTransition();
      ApiSwigJNI.PhotoTransition_setProgressFraction(t, null, 0.25f);
      ApiSwigJNI.PhotoTransition_setThrowDuration(t, null, 1.5f);
      checkEquals(0.25f, ApiSwigJNI.PhotoTransition_getProgressFraction(t, null), "progress");
      checkEquals(1.5f, ApiSwigJNI.PhotoTransition_getThrowDuration(t, null), "throw");
      long id = ApiSwigJNI.PhotoId_fromQuenbyPanoId("p");
      ApiSwigJNI.PhotoTransition_setAnimationFinalPhoto(t, null, id, null);
      expectNpe(NULL_PHOTO_ID, () -> ApiSwigJNI.PhotoTransition_setAnimationFinalPhoto(t, null, 0, null));
      long back = ApiSwigJNI.PhotoTransition_getAnimationFinalPhoto(t, null);
      check(back != id, "a new copy");
      checkEquals("p", ApiSwigJNI.PhotoId_getId(back, null), "final photo kept");
      byte[] camera = Expect.bytes(0x25, 0, 0, 0x80, 0x3f);  // field of view 1.0
      ApiSwigJNI.PhotoTransition_setCamera(t, null, camera);
      RuntimeException parse = Expect.throwsExactly(RuntimeException.class,
          () -> ApiSwigJNI.PhotoTransition_setCamera(t, null, Expect.bytes(0x25, 0)));
      checkEquals("Unable to parse lumo_shared::geom::Camera protocol message.",
          parse.getMessage(), "camera parse text");
      checkEquals(Arrays.toString(camera),
          Arrays.toString(ApiSwigJNI.PhotoTransition_getCamera(t, null)),
          "an unparsable camera does not reach the setter");
      ApiSwigJNI.PhotoTransition_setCamera(t, null, null);
      checkEquals(0, ApiSwigJNI.PhotoTransition_getCamera(t, null).length, "a null camera is empty");
      expectNpe("null PhotoTransition receiver",
          () -> ApiSwigJNI.PhotoTransition_getCamera(0, null));
      for (long a : new long[] {id, back}) ApiSwigJNI.delete_PhotoId(a);
      ApiSwigJNI.delete_PhotoTransition(t);
      ApiSwigJNI.delete_PhotoTransition(0);
    });

    runner.test("IconOptions setters at address 0 and with a null url", () -> {
      long o = ApiSwigJNI.new_IconOptions();
      ApiSwigJNI.IconOptions_setLocation(o, null, 1, 2, 3);
      ApiSwigJNI.IconOptions_setAnchorOffset(o, null, 0.1f, 0.9f);
      checkEquals(0.9f, ApiSwigJNI.IconOptions_anchorOffsetY_get(o, null), "anchor y");
      ApiSwigJNI.IconOptions_setUrl(o, null, "u");
      ApiSwigJNI.IconOptions_clearFields(o, null);
      expectNpe("null string", () -> ApiSwigJNI.IconOptions_setUrl(o, null, null));
      expectNpe("null IconOptions receiver", () -> ApiSwigJNI.IconOptions_setScale(0, null, 1));
      ApiSwigJNI.delete_IconOptions(o);
    });

    runner.test("ClickResult values; a null camera for the relative orientation", () -> {
      long id = ApiSwigJNI.PhotoId_fromQuenbyPanoId("hit");
      byte[] camera = Expect.bytes(0x25, 0, 0, 0x80, 0x3f);
      long hit = ApiSwigJNI.new_ClickResult__SWIG_1(7, id, null, camera);
      checkEquals(7, ApiSwigJNI.ClickResult_getIntersection(hit, null), "intersection");
      check(ApiSwigJNI.ClickResult_didHit(hit, null), "hit");
      long got = ApiSwigJNI.ClickResult_getId(hit, null);
      checkEquals("hit", ApiSwigJNI.PhotoId_getId(got, null), "id");
      checkEquals(Arrays.toString(camera),
          Arrays.toString(ApiSwigJNI.ClickResult_getClickLocation(hit, null)), "location");
      check(ApiSwigJNI.ClickResult_computeRelativeOrientation(hit, null, null) != null,
          "a null camera still gives an orientation");
      long miss = ApiSwigJNI.new_ClickResult__SWIG_0();
      check(!ApiSwigJNI.ClickResult_didHit(miss, null), "default is a miss");
      expectNpe(NULL_PHOTO_ID, () -> ApiSwigJNI.new_ClickResult__SWIG_1(1, 0, null, camera));
      // The photo id comes before the camera: its failed check ends the call unparsed.
      expectNpe(NULL_PHOTO_ID,
          () -> ApiSwigJNI.new_ClickResult__SWIG_1(1, 0, null, Expect.bytes(0x25)));
      for (long a : new long[] {id, got}) ApiSwigJNI.delete_PhotoId(a);
      ApiSwigJNI.delete_ClickResult(hit);
      ApiSwigJNI.delete_ClickResult(miss);
      ApiSwigJNI.delete_ClickResult(0);
      ApiSwigJNI.delete_IconHandle(0);
    });


    // A renderer over a context whose services are Java directors; nothing here needs GL.
    runner.test("Renderer natives: null checks in parameter order, rail array", () -> {
      long context = PlatformGlueSwigJNI.new_PlatformContextImpl();
      long config = ApiSwigJNI.new_ServicesConfig();
      expectNpe("geo_imagery_viewer_lib_render::api::ServicesConfig const & reference is null",
          () -> ApiSwigJNI.Renderer_createRenderer(0, null, context, null, true, 4));
      long renderer = ApiSwigJNI.Renderer_createRenderer(config, null, context, null, true, 4);
      check(renderer != 0, "a renderer");
      check(ApiSwigJNI.Renderer_getSwipe(renderer, null) != 0, "a swipe with swipe navigation");
      long a = ApiSwigJNI.PhotoId_fromQuenbyPanoId("a");
      expectNpe(NULL_PHOTO_ID, () -> ApiSwigJNI.Renderer_setPhotos__SWIG_1(renderer, null, a, null, 0, null));
      expectNpe(NULL_PHOTO_ID, () -> ApiSwigJNI.Renderer_setPhotos__SWIG_0(renderer, null, 0, null));
      // The unparsable camera raises first; the null options then replace its exception.
      expectNpe("geo_imagery_viewer_lib_render::api::RenderOptions const & reference is null",
          () -> ApiSwigJNI.Renderer_onDrawFrame(renderer, null, Expect.bytes(0xff), 0, null));
      long options = ApiSwigJNI.new_RenderOptions();
      RuntimeException parse = Expect.throwsExactly(RuntimeException.class,
          () -> ApiSwigJNI.Renderer_onDrawFrame(renderer, null, Expect.bytes(0xff), options, null));
      checkEquals("Unable to parse lumo_shared::geom::Camera protocol message.", parse.getMessage(),
          "camera text");
      expectNpe("null array",
          () -> ApiSwigJNI.Renderer_locateRail(renderer, null, new byte[0], options, null, null));
      // No rail is shown: false, and the elements come back as they went in, short or long.
      double[] shortArray = {1, 2};
      double[] longArray = {1, 2, 3, 4, 5, 6};
      check(!ApiSwigJNI.Renderer_locateRail(renderer, null, new byte[0], options, null, shortArray),
          "no rail");
      check(!ApiSwigJNI.Renderer_locateRail(renderer, null, new byte[0], options, null, longArray),
          "no rail");
      checkEquals("[1.0, 2.0] [1.0, 2.0, 3.0, 4.0, 5.0, 6.0]",
          Arrays.toString(shortArray) + " " + Arrays.toString(longArray), "arrays");
      RuntimeException metadata = Expect.throwsExactly(RuntimeException.class,
          () -> ApiSwigJNI.Renderer_createPhoto(renderer, null, Expect.bytes(0xff), 0, null));
      checkEquals("Unable to parse geo_photo_service::PhotoMetadata protocol message.",
          metadata.getMessage(), "metadata text");
      long empty = ApiSwigJNI.Renderer_createPhoto(renderer, null, new byte[0], 0, null);
      check(ApiSwigJNI.PhotoId_isEmpty(empty, null), "metadata without a key gives the empty id");
      long click = ApiSwigJNI.Renderer_findClickTarget(renderer, null, new byte[0], -1, options, null, 1, 1);
      check(!ApiSwigJNI.ClickResult_didHit(click, null), "nothing to click");
      expectNpe("null Renderer receiver", () -> ApiSwigJNI.Renderer_clearCache(0, null));
      for (long id : new long[] {a, empty}) ApiSwigJNI.delete_PhotoId(id);
      ApiSwigJNI.delete_ClickResult(click);
      ApiSwigJNI.delete_Renderer(renderer);
      ApiSwigJNI.delete_RenderOptions(options);
      ApiSwigJNI.delete_ServicesConfig(config);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
    });

    runner.test("icon renderer and mesh layer: null checks", () -> {
      long context = PlatformGlueSwigJNI.new_PlatformContextImpl();
      long icons = ApiSwigJNI.IconRenderer_createRenderer(context, null);
      long handle = ApiSwigJNI.IconRenderer_addIcon__SWIG_1(icons, null, 42, 1, 2, 3);
      check(handle != 0, "a handle");
      expectNpe("null string", () -> ApiSwigJNI.IconRenderer_addIcon__SWIG_0(icons, null, null, 1, 2, 3));
      // The handle is checked before the options.
      expectNpe("geo_imagery_viewer_lib_render::api::IconHandle const & reference is null",
          () -> ApiSwigJNI.IconRenderer_updateIcon(icons, null, 0, null, 0, null));
      expectNpe("geo_imagery_viewer_lib_render::api::IconOptions const & reference is null",
          () -> ApiSwigJNI.IconRenderer_updateIcon(icons, null, handle, null, 0, null));
      ApiSwigJNI.IconRenderer_deleteIcon(icons, null, handle, null);
      long picked = ApiSwigJNI.IconRenderer_pick(icons, null, new byte[0], 0, 0);
      check(picked != 0, "a new handle copy");
      long mesh = ApiSwigJNI.Quillmesh_create(context, null);
      expectNpe("null string", () -> ApiSwigJNI.Quillmesh_pushBackNode(mesh, null, null));
      ApiSwigJNI.Quillmesh_pushBackNode(mesh, null, "https://mesh.invalid/n");
      ApiSwigJNI.Quillmesh_clearNodes(mesh, null);
      ApiSwigJNI.delete_Quillmesh(mesh);
      for (long h : new long[] {handle, picked}) ApiSwigJNI.delete_IconHandle(h);
      ApiSwigJNI.delete_IconRenderer(icons);
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
    });

    runner.test("platform context: services, tile service 0, upcasts keep the address", () -> {
      long context = PlatformGlueSwigJNI.new_PlatformContextImpl();
      checkEquals(0L, PlatformGlueSwigJNI.PlatformContext_getTileService(context, null), "tile service");
      checkEquals(context, PlatformGlueSwigJNI.PlatformContextImpl_SWIGUpcast(context), "upcast");
      long network = PlatformGlueSwigJNI.new_NetworkService();
      PlatformGlueSwigJNI.PlatformContextImpl_setNetworkService(context, null, network, null);
      checkEquals(network, PlatformGlueSwigJNI.PlatformContext_getNetworkService(context, null), "network");
      checkEquals(network, PlatformGlueSwigJNI.PlatformContextImpl_getNetworkService(context, null), "network");
      checkEquals(0L, PlatformGlueSwigJNI.PlatformContext_getImageService(context, null), "image unset");
      PlatformGlueSwigJNI.PlatformContextImpl_nativeInitSystrace();
      PlatformGlueSwigJNI.PlatformContextImpl_nativeSyspropCallback();
      PlatformGlueSwigJNI.delete_PlatformContextImpl(context);
      PlatformGlueSwigJNI.delete_NetworkService(network);
    });

    runner.test("requests and containers: answers, lengths, gone requests", () -> {
      long request = PlatformGlueSwigJNI.new_NetworkRequest("https://a.invalid/x");
      long container = PlatformGlueSwigJNI.new_NetworkRequestContainer(request, null);
      checkEquals("https://a.invalid/x", PlatformGlueSwigJNI.NetworkRequestContainer_getUrl(container, null), "url");
      byte[] data = {1, 2, 3};
      PlatformGlueSwigJNI.NetworkRequestContainer_onSuccess(container, null, data, 3);
      PlatformGlueSwigJNI.NetworkRequest_onSuccess(request, null, data, 0);
      for (long length : new long[] {-1, 4, Long.MAX_VALUE}) {
        IndexOutOfBoundsException e = Expect.throwsExactly(IndexOutOfBoundsException.class,
            () -> PlatformGlueSwigJNI.NetworkRequestContainer_onSuccess(container, null, data, length));
        checkEquals("length outside the array", e.getMessage(), "length " + length);
      }
      expectNpe("null array", () -> PlatformGlueSwigJNI.NetworkRequest_onSuccess(request, null, null, 0));
      expectNpe("null string", () -> PlatformGlueSwigJNI.new_NetworkRequest(null));
      PlatformGlueSwigJNI.delete_NetworkRequest(request);
      // The request is gone: the container forwards nothing and its url is empty.
      checkEquals("", PlatformGlueSwigJNI.NetworkRequestContainer_getUrl(container, null), "url after");
      PlatformGlueSwigJNI.NetworkRequestContainer_onSuccess(container, null, data, 3);
      PlatformGlueSwigJNI.NetworkRequestContainer_onFailure(container, null, 5);
      PlatformGlueSwigJNI.delete_NetworkRequestContainer(container);

      long text = PlatformGlueSwigJNI.new_TextRequest("Main St", 2, 1, 14.5f);
      checkEquals("Main St 2 1 14.5", PlatformGlueSwigJNI.TextRequest_getText(text, null) + " "
          + PlatformGlueSwigJNI.TextRequest_getNumLines(text, null) + " "
          + PlatformGlueSwigJNI.TextRequest_getFontStyle(text, null) + " "
          + PlatformGlueSwigJNI.TextRequest_getFontSize(text, null), "text request");
      checkEquals(text, PlatformGlueSwigJNI.TextRequest_SWIGUpcast(text), "upcast");
      long textContainer = PlatformGlueSwigJNI.new_TextRequestContainer(text, null);
      checkEquals("Main St", PlatformGlueSwigJNI.TextRequestContainer_getText(textContainer, null), "text");
      check(!PlatformGlueSwigJNI.ImageRequest_isRootTileRequest(text, null), "not a root tile");
      check(PlatformGlueSwigJNI.ImageRequest_getImage(text, null) != 0, "the image holder");
      PlatformGlueSwigJNI.delete_TextRequestContainer(textContainer);
      PlatformGlueSwigJNI.delete_TextRequest(text);
      // A container around nothing does nothing.
      long none = PlatformGlueSwigJNI.new_ImageRequestContainer(0, null);
      PlatformGlueSwigJNI.ImageRequestContainer_onDecodeComplete(none, null);
      PlatformGlueSwigJNI.delete_ImageRequestContainer(none);
      long noTask = PlatformGlueSwigJNI.new_TaskContainer(0, null);
      PlatformGlueSwigJNI.TaskContainer_run(noTask, null);
      PlatformGlueSwigJNI.delete_TaskContainer(noTask);
      long service = PlatformGlueSwigJNI.new_AndroidPlatformImageService();
      expectNpe("null array", () -> PlatformGlueSwigJNI.AndroidPlatformImageService_performDecodeRequest(
          service, null, 0, null, null));
      PlatformGlueSwigJNI.delete_AndroidPlatformImageService(service);
    });

    runner.test("images: data as a string or null, GLenum addresses", () -> {
      long format = ViewerProbe.newGlEnum(0x1908);  // GL_RGBA
      long type = ViewerProbe.newGlEnum(0x1401);  // GL_UNSIGNED_BYTE
      expectNpe("Attempt to dereference null GLenum",
          () -> PlatformGlueSwigJNI.new_Image("abc", 1, 1, 0, type));
      expectNpe("Attempt to dereference null GLenum",
          () -> PlatformGlueSwigJNI.new_Image("abc", 1, 1, format, 0));
      long none = PlatformGlueSwigJNI.new_Image(null, 2, 3, format, type);
      checkEquals(null, PlatformGlueSwigJNI.Image_data(none, null), "no data is null");
      checkEquals(2, PlatformGlueSwigJNI.Image_width(none, null), "width");
      checkEquals(3, PlatformGlueSwigJNI.Image_height(none, null), "height");
      long image = PlatformGlueSwigJNI.new_Image("abc", 1, 1, format, type);
      checkEquals("abc", PlatformGlueSwigJNI.Image_data(image, null), "data");
      long copy = PlatformGlueSwigJNI.Image_format(image, null);
      check(copy != format, "a new GLenum");
      checkEquals(0x1908, ViewerProbe.readGlEnum(copy), "format");
      checkEquals(0x1401, ViewerProbe.readGlEnum(PlatformGlueSwigJNI.Image_type(image, null)), "type");
      PlatformGlueSwigJNI.Image_resetData(image, null);
      checkEquals(null, PlatformGlueSwigJNI.Image_data(image, null), "data after resetData");
      expectNpe("null Image receiver", () -> PlatformGlueSwigJNI.Image_data(0, null));
      PlatformGlueSwigJNI.delete_Image(none);
      PlatformGlueSwigJNI.delete_Image(image);
    });

    // Every delete native ignores address 0.
    runner.test("deletes of 0", () -> {
      int deletes = 0;
      for (Class<?> module : Arrays.asList(ApiSwigJNI.class, PlatformGlueSwigJNI.class)) {
        for (Method method : module.getDeclaredMethods()) {
          if (!Modifier.isNative(method.getModifiers()) || !method.getName().startsWith("delete_")) continue;
          method.invoke(null, 0L);
          deletes++;
        }
      }
      checkEquals(31, deletes, "delete natives");
    });

    runner.finish();
  }
}
