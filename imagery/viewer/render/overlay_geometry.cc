#include "imagery/viewer/render/overlay_geometry.h"

#include <cmath>

#include "imagery/viewer/gl/math/photo_pose.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// The head and shaft of the route arrow, 33 triangles over its first 31 vertices.
constexpr uint8_t kRouteArrowBaseIndices[99] = {
    0,  4,  1,  1,  4,  3,  1,  2,  3,  0,  5,  1,  1,  5,  6,  10, 5,  6,  10, 5,
    0,  10, 6,  7,  10, 0,  8,  11, 7,  10, 11, 20, 9,  11, 9,  10, 7,  12, 11, 12,
    13, 11, 13, 14, 11, 14, 15, 11, 15, 16, 11, 16, 17, 11, 17, 18, 11, 18, 19, 11,
    19, 20, 11, 21, 8,  10, 21, 30, 9,  21, 9,  10, 8,  22, 21, 22, 23, 21, 23, 24,
    21, 24, 25, 21, 25, 26, 21, 26, 27, 21, 27, 28, 21, 28, 29, 21, 29, 30, 21};
constexpr int kRouteArrowBaseVertices = 31;
// The bend of the shaft: its radius and angular step.
constexpr float kBendRadius = 0.2f;
constexpr float kBendStep = static_cast<float>(kPi / 32);
// The turn is normalised in single precision, like the turn itself.
constexpr float kPiFloat = static_cast<float>(kPi);
constexpr float kTwoPiFloat = static_cast<float>(kTwoPi);
// The radius of the head's rounded wing corners.
constexpr float kCornerRadius = 0.03f;

}  // namespace

Vector3d RailGroundOffset(const LineGeometry& geometry, const ViewCamera& view) {
  const Vector3d ahead = WorldToLngLatAlt(Add(view.eye, Scale(view.forward, geometry.height)));
  const Vector3d camera = view.Location();
  return {ahead.x - camera.x, ahead.y - camera.y, -0.875 * geometry.height};
}

bool ClipSegmentToFrustum(Vector4d& a, Vector4d& b) {
  static constexpr struct {
    int axis;
    double sign;
  } kPlanes[] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}, {2, -1}};
  for (const auto& plane : kPlanes) {
    if (!ClipSegment(plane.axis, plane.sign, a, b)) return false;
  }
  return true;
}

Vector2d HeadingAndTiltTowards(const Vector3d& from, const Vector3d& to) {
  const PhotoPose level(from.x, from.y, from.z);
  const Vector3d l = TransformPoint(level.worldToPhoto, to);
  const double heading = std::atan2(l.x, l.y) * 180 / kPi;
  const PhotoPose turned(from.x, from.y, from.z, heading, 0, 0);
  const Vector3d l2 = TransformPoint(turned.worldToPhoto, to);
  return {heading, std::atan2(l2.z, l2.y) * 180 / kPi};
}

Vector3d ArrowAnchor(const FrameContext& frame) {
  const Vector3d c1 = Column(frame.cameraToPhoto, 1);
  const Vector3d c2 = Column(frame.cameraToPhoto, 2);
  return Subtract(Scale(c2, -kArrowAnchorDistance), c1);
}

RouteArrowMesh BuildRouteArrowMesh(float turn) {
  float angle = turn;
  // A turn that is not finite is drawn straight.
  if (!std::isfinite(angle)) angle = 0;
  while (angle > kPiFloat) angle -= kTwoPiFloat;
  while (angle < -kPiFloat) angle += kTwoPiFloat;
  const bool mirrored = angle < 0;
  if (mirrored) angle = -angle;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  RouteArrowMesh mesh;
  std::vector<float>& v = mesh.vertices;
  const auto add = [&v](float x, float y, float edge) { v.insert(v.end(), {x, y, edge}); };
  add(0, 0, 0);
  add(0.1f, 0, 1);
  add(0.2f, 0, 0);
  add(0.2f, -1, 0);
  add(0, -1, 0);
  add(0.1f * c, 0.1f * s, 1);
  add(0.2f * c, 0.2f * s, 0);
  add(0.2f * c - 0.5f * s, 0.2f * s + 0.5f * c, 0);
  add(-0.5f * s, 0.5f * c, 0);
  add(0.1f * c - 0.9f * s, 0.1f * s + 0.9f * c, 0);
  add(0.1f * c - 0.82f * s, 0.1f * s + 0.82f * c, 1);
  // The two wing corners, each with nine rim points a tenth of pi apart.
  const auto wing = [&](float x, float y, double start, double step) {
    add(x, y, 1);
    for (int k = 0; k < 9; ++k) {
      const double theta = angle + start + k * step;
      add(x + kCornerRadius * static_cast<float>(std::cos(theta)),
          y + kCornerRadius * static_cast<float>(std::sin(theta)), 0);
    }
  };
  wing(0.3f * c - 0.48f * s, 0.3f * s + 0.48f * c, -5 * kPi / 8, kPi / 10);
  wing(-0.1f * c - 0.48f * s, -0.1f * s + 0.48f * c, -3 * kPi / 8, -kPi / 10);
  mesh.indices.assign(std::begin(kRouteArrowBaseIndices), std::end(kRouteArrowBaseIndices));
  int n = kRouteArrowBaseVertices;
  mesh.indices.insert(mesh.indices.end(), {1, 2, static_cast<uint8_t>(n)});
  // At most 33 steps below pi: the indices stay below 256.
  for (int step = 0; static_cast<float>(step) * kBendStep < angle; ++step) {
    const float t = static_cast<float>(step) * kBendStep;
    add(kBendRadius * std::cos(t), kBendRadius * std::sin(t), 0);
    mesh.indices.insert(mesh.indices.end(),
                        {1, static_cast<uint8_t>(n), static_cast<uint8_t>(n + 1)});
    ++n;
  }
  // The last triangle ends on vertex 6, the end of the bend at exactly the turn.
  mesh.indices.back() = 6;
  if (mirrored) {
    for (size_t i = 0; i < v.size(); i += 3) v[i] = -v[i];
  }
  return mesh;
}

}  // namespace geo_imagery_viewer_lib_render
