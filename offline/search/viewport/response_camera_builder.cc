/*
 * Unites the first ten result viewports into one rectangle and frames it by one of two paths,
 * chosen by its extent. A small extent borrows the request camera's zoom, held between 17 and 19,
 * if that camera contains the whole rectangle; a large one gets a whole zoom fitted to the tighter
 * axis. Both paths take the screen from SizeOrDefault and express the zoom as an altitude through
 * AltitudeForZoom.
 */
#include "offline/search/viewport/response_camera_builder.h"

#include <algorithm>
#include <cmath>

#include "offline/search/viewport/viewport_from_camera.h"

namespace zud {

namespace {

using lumo_shared::geom::Camera;
using lumo_shared::geom::Size;

constexpr double kPi = 3.141592653589793;
// 300 m on the earth sphere: below this extent the results count as one spot.
constexpr double kSmallExtentRadians = 4.7088295262446614e-05;
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
constexpr double kMinSmallZoom = 17;
constexpr double kMaxSmallZoom = 19;
constexpr double kMaxSmallLatDegrees = 85;
constexpr double kWorldPixels = 256;
constexpr double kMercatorLatLimit = 1.48442222974533;
// Cotangent of half the 13.1 degree field of view, from the double 13.1 and from the float.
constexpr double kCotHalfFov = 8.709307656780231;
constexpr double kCotHalfFovFromFloat = 8.709307400943535;
// A fit less than 0.01 short of a whole level still gets that level: 8.995 becomes 9, 8.98 stays
// 8. The overshoot stays below 0.7 percent of the screen.
constexpr double kZoomRounding = 0.01;
// Whole zoom levels far beyond any screen; keeps the conversion of an infinite zoom (a
// zero-sized screen or extent) defined.
constexpr double kZoomLimit = 2000;

// Radians per pixel times half the screen height, times the cotangent, gives the distance. Zoom 17
// with height 768 at the equator: 1.193 m per pixel * 384 * 8.709 = about 3990 m.
double AltitudeForZoom(double zoom, double cot_half_fov, int height, double lat_radians) {
  return (2 * kPi / (kWorldPixels * std::pow(2.0, zoom))) * cot_half_fov * height * 0.5 *
         kCameraEarthRadius * std::cos(lat_radians);
}

// Stays linear past 180 degrees (180 gives 256, 181 about 256.7), which LargeExtentCamera needs
// for an unwrapped east edge.
double MercatorPixelX(double lng_degrees) {
  return ((lng_degrees * kDegreesToRadians) / kPi + 1) * 0.5 * kWorldPixels;
}

bool ContainsRect(const S2LatLngRect& outer, const S2LatLngRect& inner) {
  return inner.lat().lo() >= outer.lat().lo() && inner.lat().hi() <= outer.lat().hi() &&
         outer.lng().Contains(inner.lng());
}

// The zoom of the request camera itself: the one at which its altitude shows its screen.
double RequestCameraZoom(const Camera& camera) {
  // Zero, negative and NaN altitudes become 0, so a screen with height yields an infinite zoom,
  // which the caller caps at 19.
  double altitude = camera.location().altitude();
  if (!(altitude > 0)) altitude = 0;
  const double lat = camera.location().lat_degrees() * kDegreesToRadians;
  const double half_fov = static_cast<double>(camera.field_of_view()) * kDegreesToRadians / 2;
  const double height = camera.size().height();
  // Inverse of AltitudeForZoom, but with the request's own field of view. 30 degrees, height 1600
  // and 1200 m at latitude 52.52 give about 17.85.
  return std::log2((2 * kPi * (height / 2) / std::tan(half_fov)) /
                   (kWorldPixels * altitude / (kCameraEarthRadius * std::cos(lat))));
}

int WholeZoom(double zoom) {
  // NaN arises from 0 / 0, a zero-sized screen over a zero extent; casting it to int would be
  // undefined.
  if (std::isnan(zoom)) return 0;
  return static_cast<int>(std::clamp(zoom, -kZoomLimit, kZoomLimit));
}

Camera SmallExtentCamera(const S2LatLngRect& united, const Camera* request_camera) {
  double zoom = kMinSmallZoom;
  if (request_camera != nullptr && ContainsRect(ViewportFromCamera(*request_camera), united)) {
    double z = RequestCameraZoom(*request_camera);
    // Negated so that a NaN zoom also lands on 17.
    if (!(z > kMinSmallZoom)) {
      zoom = kMinSmallZoom;
    } else if (z < kMaxSmallZoom) {
      zoom = z;
    } else {
      zoom = kMaxSmallZoom;
    }
  }
  Camera camera;
  camera.set_field_of_view(ResponseCameraBuilder::kFieldOfView);
  *camera.mutable_size() = SizeOrDefault(request_camera);
  const S2LatLng centre = united.GetCenter();
  // Near a pole the cosine in AltitudeForZoom would pull the altitude towards 0, so position and
  // altitude both use the clamped latitude.
  const double lat_degrees = std::clamp(centre.lat().radians() * kRadiansToDegrees,
                                        -kMaxSmallLatDegrees, kMaxSmallLatDegrees);
  auto* location = camera.mutable_location();
  location->set_lng_degrees(centre.lng().radians() * kRadiansToDegrees);
  location->set_lat_degrees(lat_degrees);
  location->set_altitude(AltitudeForZoom(zoom, kCotHalfFov, camera.size().height(),
                                         lat_degrees * kDegreesToRadians));
  return camera;
}

Camera LargeExtentCamera(const S2LatLngRect& united, const Camera* request_camera) {
  const Size size = SizeOrDefault(request_camera);
  const int w = size.width();
  const int h = size.height();
  const double lo = united.lng().lo() * kRadiansToDegrees;
  // Across the antimeridian lo exceeds hi: 179 and -179 become 179 and 181, a width of 2 degrees.
  double hi = united.lng().hi() * kRadiansToDegrees;
  while (hi < lo) hi += 360;
  const double dx = MercatorPixelX(hi) - MercatorPixelX(lo);
  const double zoom_x = std::log2(w / dx);
  const double dy = std::fabs(LatitudeToMercatorPixelY(united.lat().hi() * kRadiansToDegrees) -
                              LatitudeToMercatorPixelY(united.lat().lo() * kRadiansToDegrees));
  const double zoom_y = std::log2(h / dy);
  // The smaller zoom fits both axes. An axis without extent gives an infinite zoom, leaving the
  // choice to the other.
  const int zoom = WholeZoom(std::floor((zoom_y < zoom_x ? zoom_y : zoom_x) + kZoomRounding));

  Camera camera;
  const S2LatLng centre = united.GetCenter();
  auto* location = camera.mutable_location();
  location->set_lng_degrees(centre.lng().radians() * kRadiansToDegrees);
  location->set_lat_degrees(centre.lat().radians() * kRadiansToDegrees);
  location->set_altitude(AltitudeForZoom(zoom, kCotHalfFovFromFloat, h, centre.lat().radians()));
  auto* rotation = camera.mutable_rotation();
  // Explicit zeros mark the rotation fields as present; the small-extent camera leaves them unset.
  rotation->set_heading(0);
  rotation->set_tilt(0);
  rotation->set_roll(0);
  *camera.mutable_size() = size;
  camera.set_field_of_view(ResponseCameraBuilder::kFieldOfView);

  const double factor =
      std::max(ScreenSizeFactor(kDefaultWidth, 2560, camera.size().width()),
               ScreenSizeFactor(kDefaultHeight, 1600, camera.size().height()));
  // Applied after the zoom is chosen, so a large screen shows up to 1.7 times the ground of that
  // level.
  location->set_altitude(location->altitude() * factor);
  return camera;
}

}  // namespace

double LatitudeToMercatorPixelY(double latitude_degrees) {
  // Without the clamp, the logarithm below would diverge at the poles.
  const double lat =
      std::clamp(latitude_degrees * kDegreesToRadians, -kMercatorLatLimit, kMercatorLatLimit);
  const double s = std::sin(lat);
  return (0.5 * std::log((1 + s) / (1 - s)) / kPi + 1) * 0.5 * kWorldPixels;
}

Size SizeOrDefault(const Camera* request_camera) {
  Size size;
  if (request_camera == nullptr) {
    size.set_width(kDefaultWidth);
    size.set_height(kDefaultHeight);
  } else {
    size.set_width(request_camera->size().width());
    size.set_height(request_camera->size().height());
  }
  return size;
}

double ScreenSizeFactor(double low, double high, double value) {
  // Requires low < high. A value halfway gives t = 0.5 and a polynomial of 0.5, hence 1.35.
  const double t = std::clamp((value - low) / (high - low), 0.0, 1.0);
  return 1 + 0.7 * (6 * std::pow(t, 5) - 15 * std::pow(t, 4) + 10 * std::pow(t, 3));
}

Camera ResponseCameraBuilder::BuildCamera(const std::vector<S2LatLngRect>& viewports,
                                          const Camera* request_camera) const {
  S2LatLngRect united = S2LatLngRect::Empty();
  // Empty viewports also use up places among the ten.
  const size_t count = std::min(viewports.size(), static_cast<size_t>(kMaxViewports));
  for (size_t i = 0; i < count; ++i) united = united.Union(viewports[i]);
  if (count == 0 || united.lat().is_empty()) return Camera();
  // Longitude is compared as an angle, not scaled by latitude: at 60 degrees about 150 m east to
  // west already takes the large path.
  if (united.lat().hi() - united.lat().lo() >= kSmallExtentRadians ||
      united.lng().GetLength() >= kSmallExtentRadians) {
    return LargeExtentCamera(united, request_camera);
  }
  return SmallExtentCamera(united, request_camera);
}

}  // namespace zud
