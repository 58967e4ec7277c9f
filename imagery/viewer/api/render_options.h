// RenderOptions: the per-frame drawing options the Java side sets. A plain value whose members
// are all 0 or false after construction; not synchronised.
#ifndef ZUD_IMAGERY_VIEWER_API_RENDER_OPTIONS_H_
#define ZUD_IMAGERY_VIEWER_API_RENDER_OPTIONS_H_

namespace geo_imagery_viewer_lib_render {
namespace api {

struct RenderOptions {
  void SetPhotoAOpacity(float value) { photoAOpacity = value; }
  void SetPhotoBOpacity(float value) { photoBOpacity = value; }
  void SetRoadLabelOpacity(float value) { roadLabelOpacity = value; }
  void SetUiOverlayOpacity(float value) { uiOverlayOpacity = value; }
  void SetUiSwipeRailOpacity(float value) { uiSwipeRailOpacity = value; }
  void SetUiNavArrowOpacity(float value) { uiNavArrowOpacity = value; }
  void SetRailWidthMeters(float value) { railWidthMeters = value; }
  void SetPhotoAHiResFetchDisabled(bool value) { photoAHiResFetchDisabled = value; }
  void SetPhotoBHiResFetchDisabled(bool value) { photoBHiResFetchDisabled = value; }
  void SetDisplayDensity(float value) { displayDensity = value; }

  float photoAOpacity = 0;
  float photoBOpacity = 0;
  float roadLabelOpacity = 0;
  float uiOverlayOpacity = 0;
  float uiSwipeRailOpacity = 0;
  float uiNavArrowOpacity = 0;
  float railWidthMeters = 0;
  bool photoAHiResFetchDisabled = false;
  bool photoBHiResFetchDisabled = false;
  float displayDensity = 0;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_RENDER_OPTIONS_H_
