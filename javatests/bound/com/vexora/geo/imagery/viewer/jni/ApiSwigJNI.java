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
      Callback self, int status, long photoId, byte[] metadata) {}
}
