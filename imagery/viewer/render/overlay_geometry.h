// The placement helpers of the overlays drawn over the dominant photo (rails, neighbour arrows,
// the route arrow) and of the click and rail queries: the rails' ground offset, the segment
// clip against the view frustum, the arrow anchor, and the route arrow's mesh. Pure functions.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_OVERLAY_GEOMETRY_H_
#define ZUD_IMAGERY_VIEWER_RENDER_OVERLAY_GEOMETRY_H_

#include <cstdint>
#include <vector>

#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/render/line_geometry.h"
#include "imagery/viewer/render/photo.h"

namespace geo_imagery_viewer_lib_render {

// The arrow anchor lies this far along the view direction (the single-precision 1.9).
inline constexpr double kArrowAnchorDistance = 1.899999976158142;

// (longitude, latitude) displacement of the point `height` metres ahead of the eye from the
// camera message's location, and a drop of 0.875 x height: where rail vertices are drawn.
Vector3d RailGroundOffset(const LineGeometry& geometry, const ViewCamera& view);

// Clips the homogeneous segment a-b against the left, right, bottom, top and near planes (no
// far plane), in that order. False at the first plane that has it wholly outside; otherwise
// true with a and b clipped in place.
bool ClipSegmentToFrustum(Vector4d& a, Vector4d& b);

// -1.9 c2 - c1 for the columns 1 and 2 of the frame's cameraToPhoto: 1.9 m along the view
// direction and 1 m against the camera's up axis from the photo's origin, in its frame.
Vector3d ArrowAnchor(const FrameContext& frame);

// (heading, tilt) in degrees under which a pose at `from` (longitude, latitude, altitude) sees
// the earth-centred point `to`: the heading in the level pose's frame, then the tilt in the
// frame of the pose with that heading and tilt 0.
Vector2d HeadingAndTiltTowards(const Vector3d& from, const Vector3d& to);

// The route arrow of a turn (radians): (x, y, edge) triples and three uint8 indices per
// triangle. The turn is brought into [-pi, pi]; a negative turn is built positive and
// mirrored in x. The bend adds one vertex per pi/32 step below the turn.
struct RouteArrowMesh {
  std::vector<float> vertices;
  std::vector<uint8_t> indices;
};
RouteArrowMesh BuildRouteArrowMesh(float turn);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_OVERLAY_GEOMETRY_H_
