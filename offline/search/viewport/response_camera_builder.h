// ResponseCameraBuilder: the camera of a search response, framing the viewports of the written
// results (the first ten) and, for results close together, keeping the zoom of the request's
// camera when that camera already shows them all.
//
// The builder holds no state; one instance may serve any number of threads.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_RESPONSE_CAMERA_BUILDER_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_RESPONSE_CAMERA_BUILDER_H_

#include <vector>

#include "proto/client/geom.pb.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {

class ResponseCameraBuilder {
 public:
  // At most this many result viewports shape the camera.
  static constexpr int kMaxViewports = 10;
  // Field of view written into every response camera, degrees.
  static constexpr float kFieldOfView = 13.1f;

  virtual ~ResponseCameraBuilder() = default;

  // The camera framing `viewports` (in response order) on the screen of `request_camera`
  // (null when the request has none, which assumes 1024 x 768). A camera with nothing set
  // when there are no viewports or their union has no latitude extent. Results within about
  // 300 m get zoom 17 to 19 and no rotation; wider ones a whole zoom level that fits them,
  // a zero rotation and an altitude raised for screens above 1024 x 768.
  virtual lumo_shared::geom::Camera BuildCamera(
      const std::vector<S2LatLngRect>& viewports,
      const lumo_shared::geom::Camera* request_camera) const;
};

// The Mercator y of a latitude on a 256-pixel world, growing northward; latitudes beyond
// 85.0511 degrees are clamped.
double LatitudeToMercatorPixelY(double latitude_degrees);

// The request camera's screen size (0 x 0 when its size is absent), or 1024 x 768 without a
// request camera. Both fields are always set.
lumo_shared::geom::Size SizeOrDefault(const lumo_shared::geom::Camera* request_camera);

// 1 at or below `low`, 1.7 at or above `high`, a smooth step between.
double ScreenSizeFactor(double low, double high, double value);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_RESPONSE_CAMERA_BUILDER_H_
