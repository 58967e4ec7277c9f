package com.vexora.geo.imagery.viewer.jni;

/**
 * The natives of the viewer API: renderer, icon renderer, mesh layer, swipe, completion callback
 * and the value types. Initialises its module once, when the class is initialised.
 */
public final class ApiSwigJNI {
  private ApiSwigJNI() {}

  static {
    swig_module_init();
  }

  /** Runs this class's static initialisation (the module init) once. */
  public static void ensureInitialised() {}

  private static native void swig_module_init();

  // Renderer.
  public static native long Renderer_createRenderer(long config, ServicesConfig configProxy,
      long context, PlatformContext contextProxy, boolean swipeNavigation, int pendingLimit);
  public static native void delete_Renderer(long address);
  public static native void Renderer_onSurfaceCreated(long self, Renderer selfProxy);
  public static native void Renderer_onDrawFrame(
      long self, Renderer selfProxy, byte[] camera, long options, RenderOptions optionsProxy);
  public static native void Renderer_setPhotos__SWIG_0(
      long self, Renderer selfProxy, long a, PhotoId aProxy);
  public static native void Renderer_setPhotos__SWIG_1(
      long self, Renderer selfProxy, long a, PhotoId aProxy, long b, PhotoId bProxy);
  public static native void Renderer_pushBackRouteVertex(
      long self, Renderer selfProxy, double x, double y, double z);
  public static native void Renderer_insertRouteEdge(long self, Renderer selfProxy, int from, int to);
  public static native void Renderer_clearRoute(long self, Renderer selfProxy);
  public static native void Renderer_setRouteArrow(
      long self, Renderer selfProxy, double arrowHeading, double referenceHeading);
  public static native void Renderer_clearRouteArrow(long self, Renderer selfProxy);
  public static native void Renderer_setServicesConfig(
      long self, Renderer selfProxy, long config, ServicesConfig configProxy);
  public static native void Renderer_clearCache(long self, Renderer selfProxy);
  public static native boolean Renderer_preparePhoto(
      long self, Renderer selfProxy, long id, PhotoId idProxy, long callback, Callback callbackProxy);
  public static native void Renderer_search(long self, Renderer selfProxy, long id, PhotoId idProxy,
      long callback, Callback callbackProxy, double latitude, double longitude, double radius);
  public static native void Renderer_abandonPendingCallbacks(long self, Renderer selfProxy);
  public static native long Renderer_getSwipe(long self, Renderer selfProxy);
  public static native long Renderer_findClickTarget(long self, Renderer selfProxy, byte[] camera,
      int intersectionMask, long options, RenderOptions optionsProxy, float x, float y);
  public static native long Renderer_createPhoto(
      long self, Renderer selfProxy, byte[] metadata, long callback, Callback callbackProxy);
  public static native boolean Renderer_locateRail(long self, Renderer selfProxy, byte[] camera,
      long options, RenderOptions optionsProxy, double[] inOut);

  // Swipe.
  public static native void delete_Swipe(long address);
  public static native void Swipe_dragStarted(long self, Swipe selfProxy, boolean resume,
      long options, RenderOptions optionsProxy, byte[] camera, double x, double y);
  public static native long Swipe_dragMoved(
      long self, Swipe selfProxy, byte[] camera, double x, double y);
  public static native long Swipe_dragEnded(
      long self, Swipe selfProxy, long options, RenderOptions optionsProxy, byte[] camera);
  public static native long Swipe_dragThrow(long self, Swipe selfProxy, byte[] camera, double t);

  // IconRenderer.
  public static native long IconRenderer_createRenderer(long context, PlatformContext contextProxy);
  public static native void delete_IconRenderer(long address);
  public static native void IconRenderer_onSurfaceCreated(long self, IconRenderer selfProxy);
  public static native void IconRenderer_onDrawFrame(long self, IconRenderer selfProxy, byte[] camera);
  public static native long IconRenderer_addIcon__SWIG_0(long self, IconRenderer selfProxy,
      String url, double latitude, double longitude, double altitude);
  public static native long IconRenderer_addIcon__SWIG_1(long self, IconRenderer selfProxy,
      long resourceId, double latitude, double longitude, double altitude);
  public static native void IconRenderer_updateIcon(long self, IconRenderer selfProxy, long handle,
      IconHandle handleProxy, long options, IconOptions optionsProxy);
  public static native void IconRenderer_deleteIcon(
      long self, IconRenderer selfProxy, long handle, IconHandle handleProxy);
  public static native void IconRenderer_clearIcons(long self, IconRenderer selfProxy);
  public static native void IconRenderer_clearCache(long self, IconRenderer selfProxy);
  public static native long IconRenderer_pick(
      long self, IconRenderer selfProxy, byte[] camera, float x, float y);

  // Quillmesh.
  public static native long Quillmesh_create(long context, PlatformContext contextProxy);
  public static native void delete_Quillmesh(long address);
  public static native void Quillmesh_onSurfaceCreated(long self, Quillmesh selfProxy);
  public static native void Quillmesh_onDrawFrame(
      long self, Quillmesh selfProxy, byte[] camera, double nearPlane, double farPlane);
  public static native void Quillmesh_pushBackNode(long self, Quillmesh selfProxy, String url);
  public static native void Quillmesh_clearNodes(long self, Quillmesh selfProxy);

  // Callback.
  public static native long new_Callback();
  public static native void delete_Callback(long address);
  public static native void Callback_director_connect(
      Callback self, long address, boolean memOwn, boolean weakGlobal);
  public static native void Callback_change_ownership(
      Callback self, long address, boolean takeOrRelease);
  public static native void Callback_onComplete(long self, Callback selfProxy, int status, long id,
      PhotoId idProxy, byte[] metadata);
  public static native void Callback_onCompleteSwigExplicitCallback(long self, Callback selfProxy,
      int status, long id, PhotoId idProxy, byte[] metadata);

  // PhotoId.
  public static native long new_PhotoId__SWIG_0();
  public static native long new_PhotoId__SWIG_1(long other, PhotoId otherProxy);
  public static native void delete_PhotoId(long address);
  public static native long PhotoId_fromImageKey(byte[] key);
  public static native long PhotoId_fromQuenbyPanoId(String panoId);
  public static native String PhotoId_getId(long self, PhotoId selfProxy);
  public static native byte[] PhotoId_getImageKey(long self, PhotoId selfProxy);
  public static native boolean PhotoId_isEmpty(long self, PhotoId selfProxy);

  // IconOptions.
  public static native long new_IconOptions();
  public static native void delete_IconOptions(long address);
  public static native void IconOptions_anchorOffsetX_set(long self, IconOptions selfProxy, float value);
  public static native float IconOptions_anchorOffsetX_get(long self, IconOptions selfProxy);
  public static native void IconOptions_anchorOffsetY_set(long self, IconOptions selfProxy, float value);
  public static native float IconOptions_anchorOffsetY_get(long self, IconOptions selfProxy);
  public static native void IconOptions_setLocation(
      long self, IconOptions selfProxy, double latitude, double longitude, double altitude);
  public static native void IconOptions_setOpacity(long self, IconOptions selfProxy, float value);
  public static native void IconOptions_setUrl(long self, IconOptions selfProxy, String value);
  public static native void IconOptions_setResourceId(long self, IconOptions selfProxy, long value);
  public static native void IconOptions_setScale(long self, IconOptions selfProxy, float value);
  public static native void IconOptions_setAnchorOffset(
      long self, IconOptions selfProxy, float x, float y);
  public static native void IconOptions_clearFields(long self, IconOptions selfProxy);

  // ClickResult and IconHandle.
  public static native long new_ClickResult__SWIG_0();
  public static native long new_ClickResult__SWIG_1(
      int intersection, long id, PhotoId idProxy, byte[] clickLocation);
  public static native void delete_ClickResult(long address);
  public static native int ClickResult_getIntersection(long self, ClickResult selfProxy);
  public static native long ClickResult_getId(long self, ClickResult selfProxy);
  public static native byte[] ClickResult_getClickLocation(long self, ClickResult selfProxy);
  public static native boolean ClickResult_didHit(long self, ClickResult selfProxy);
  public static native byte[] ClickResult_computeRelativeOrientation(
      long self, ClickResult selfProxy, byte[] camera);
  public static native void delete_IconHandle(long address);

  // PhotoTransition.
  public static native long new_PhotoTransition();
  public static native void delete_PhotoTransition(long address);
  public static native void PhotoTransition_setProgressFraction(
      long self, PhotoTransition selfProxy, float value);
  public static native float PhotoTransition_getProgressFraction(
      long self, PhotoTransition selfProxy);
  public static native void PhotoTransition_setThrowDuration(
      long self, PhotoTransition selfProxy, float value);
  public static native float PhotoTransition_getThrowDuration(long self, PhotoTransition selfProxy);
  public static native void PhotoTransition_setAnimationFinalPhoto(
      long self, PhotoTransition selfProxy, long photoId, PhotoId photoIdProxy);
  public static native long PhotoTransition_getAnimationFinalPhoto(
      long self, PhotoTransition selfProxy);
  public static native void PhotoTransition_setCamera(
      long self, PhotoTransition selfProxy, byte[] camera);
  public static native byte[] PhotoTransition_getCamera(long self, PhotoTransition selfProxy);

  // RenderOptions.
  public static native long new_RenderOptions();
  public static native void delete_RenderOptions(long address);
  public static native void RenderOptions_setPhotoAOpacity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setPhotoBOpacity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setRoadLabelOpacity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setUiOverlayOpacity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setUiSwipeRailOpacity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setUiNavArrowOpacity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setRailWidthMeters(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setDisplayDensity(long self, RenderOptions selfProxy, float value);
  public static native void RenderOptions_setPhotoAHiResFetchDisabled(long self, RenderOptions selfProxy, boolean value);
  public static native void RenderOptions_setPhotoBHiResFetchDisabled(long self, RenderOptions selfProxy, boolean value);

  // ServicesConfig.
  public static native long new_ServicesConfig();
  public static native void delete_ServicesConfig(long address);
  public static native void ServicesConfig_setProductId(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setLanguage(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setCountry(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setGeoPhotoMetadataUrl(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setGeoPhotoSingleImageUrl(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setGeoPhotoAreaConnectivityUrl(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setQuenbyUrl(long self, ServicesConfig selfProxy, String value);
  public static native void ServicesConfig_setMorrelUrl(long self, ServicesConfig selfProxy, String value);

  /** The upcall of a native completion to its Java callback. */
  public static void SwigDirector_Callback_onComplete(
      Callback self, int status, long photoId, byte[] metadata) {
    self.onComplete(status, new PhotoId(photoId),
        metadata == null ? null : com.vexora.geo.photo.PhotoMetadata.parseFrom(metadata));
  }
}
