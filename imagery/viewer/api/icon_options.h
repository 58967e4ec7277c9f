// IconOptions: the optional parameters of one screen icon with a mask of those that are set,
// and IconHandle, the opaque name of an added icon. Plain values; not synchronised.
#ifndef ZUD_IMAGERY_VIEWER_API_ICON_OPTIONS_H_
#define ZUD_IMAGERY_VIEWER_API_ICON_OPTIONS_H_

#include <cstdint>
#include <string>

namespace geo_imagery_viewer_lib_render {
namespace api {

struct IconOptions {
  // Mask bits of fieldsSet.
  static constexpr uint8_t kLocationSet = 1;
  static constexpr uint8_t kOpacitySet = 2;
  static constexpr uint8_t kUrlSet = 4;
  static constexpr uint8_t kResourceIdSet = 8;
  static constexpr uint8_t kScaleSet = 16;
  static constexpr uint8_t kAnchorOffsetSet = 32;

  // Each setter stores its value (or values) and sets its bit.
  void SetLocation(double lat, double lng, double alt) {
    latitude = lat;
    longitude = lng;
    altitude = alt;
    fieldsSet |= kLocationSet;
  }
  void SetOpacity(float value) {
    opacity = value;
    fieldsSet |= kOpacitySet;
  }
  void SetUrl(const std::string& value) {
    url = value;
    fieldsSet |= kUrlSet;
  }
  void SetResourceId(int64_t value) {
    resourceId = value;
    fieldsSet |= kResourceIdSet;
  }
  void SetScale(float value) {
    scale = value;
    fieldsSet |= kScaleSet;
  }
  void SetAnchorOffset(float x, float y) {
    anchorOffsetX = x;
    anchorOffsetY = y;
    fieldsSet |= kAnchorOffsetSet;
  }
  // Clears the mask only; the stored values stay.
  void ClearFields() { fieldsSet = 0; }

  uint8_t fieldsSet = 0;
  // Latitude and longitude in degrees, altitude in metres.
  double latitude = 0, longitude = 0, altitude = 0;
  float opacity = 1.0f;
  std::string url;
  int64_t resourceId = 0;
  float scale = 1.0f;
  // Public: writing them directly leaves the mask alone.
  float anchorOffsetX = 0.5f;
  float anchorOffsetY = 0.5f;
};

// Names one added icon; handed out and taken back by the icon renderer.
struct IconHandle {
  uint64_t value = 0;
  bool operator==(const IconHandle& other) const = default;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_ICON_OPTIONS_H_
