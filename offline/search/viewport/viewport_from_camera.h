// ViewportFromCamera: the latitude-longitude rectangle that a map camera shows, found by
// rebuilding the camera's view and perspective projection and casting five screen points (the
// midpoints of the four screen edges and the centre) onto a spherical earth of radius 6371010 m.
//
// Pure functions without state; thread-safe.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_FROM_CAMERA_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_FROM_CAMERA_H_

#include <cstdint>

#include <Eigen/Core>

#include "proto/client/geom.pb.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {

// Radius of the sphere onto which screen points are cast, metres.
constexpr double kCameraEarthRadius = 6371010;
// The smallest accepted camera altitude, metres (the deepest point below the sphere).
constexpr double kLowestCameraAltitude = -10898;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

// The rectangle shown by `camera`, or the empty rectangle when the camera is unusable: it
// needs a location (latitude in [-90, 90], longitude in [-180, 180], altitude at least
// -10898), a size of at least 1 x 1 and a field of view in [1, 179]; a rotation, when
// present, needs a tilt in [0, 180] and a roll in [0, 360). NaN anywhere fails. Cameras tilted
// beyond 65 degrees get a fixed 0.18 x 0.30 degree rectangle about their location.
S2LatLngRect ViewportFromCamera(const lumo_shared::geom::Camera& camera);

// Casts pixel (x, y) of a width x height screen onto the earth sphere through the inverse of
// the view-projection matrix: the first point where the pixel's ray meets the sphere, or, for
// a ray that misses it or starts inside it, the sphere point nearest to the ray. Latitude and
// longitude in radians. `width` and `height` must not be 0.
S2LatLng ScreenPointToLatLng(int32_t x, int32_t y, int32_t width, int32_t height,
                             const Eigen::Matrix4d& inverse_view_projection);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_VIEWPORT_FROM_CAMERA_H_
