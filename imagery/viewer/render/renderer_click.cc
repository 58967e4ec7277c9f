// The renderer's two screen queries: what a tap hits (a neighbour arrow, a target of the
// photo's target map, a rail) and where the rail nearest to a point below the screen centre
// lies. Neither draws, changes GL state, updates the graph or calls the photo's Update.
#include <algorithm>
#include <cmath>
#include <limits>

#include "imagery/viewer/render/overlay_geometry.h"
#include "imagery/viewer/render/renderer_impl.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// The arrow's hit sphere, in the arrow's frame.
constexpr Vector3d kArrowSphereCentre = {0, 0.6, 0};
// The square of a radius of 0.3, the form the sphere equation needs.
constexpr double kArrowSphereRadiusSquared = 0.09;
// Rails count as tapped within this screen distance (normalised device units), and are
// searched up to these distances from the eye (metres).
constexpr double kRailTapDistance = 0.25;
constexpr double kNearRailMeters = 10;
constexpr double kFarRailMeters = 50;
// This limit is inclusive in LocateRail, while the two tap limits above are exclusive.
constexpr double kLocateRailMeters = 5;
// Serves two purposes in LocateRail: the least gain in squared distance that replaces the best
// edge, and the tolerance per coordinate for calling a point the edge's first end.
constexpr double kLocateRailMargin = 0.000001;
// A surface point is kept only on a near-vertical plane.
constexpr double kVerticalNormalZ = 0.25;

// Projects `to` on the line through p and q and clamps to the ends; a segment of zero length gives
// p, which also avoids dividing by zero. For p = (0, 0, 0), q = (4, 0, 0) and to = (1, 3, 0), n /
// ee is 4 / 16, so the result is (1, 0, 0).
Vector3d ClosestOnSegment(const Vector3d& p, const Vector3d& q, const Vector3d& to) {
  const Vector3d e = Subtract(q, p);
  const double ee = Dot(e, e);
  const double n = Dot(Subtract(to, p), e);
  if (ee == 0 || n <= 0) return p;
  if (n >= ee) return q;
  return Add(p, Scale(e, n / ee));
}

// The offset is in the vertices' own units (degrees, degrees, metres), so it must be added before
// World converts the sum.
Vector3d Plus(const std::array<double, 3>& v, const Vector3d& offset) {
  return {v[0] + offset.x, v[1] + offset.y, v[2] + offset.z};
}

Vector3d World(const Vector3d& lngLatAlt) {
  return LngLatAltToWorld(lngLatAlt.x, lngLatAlt.y, lngLatAlt.z);
}

// The screen segment of rail edge (i, j) with its point nearest to the eye, or false when the
// edge is clipped away or its vertices do not exist.
struct ScreenEdge {
  // Taken on the whole edge before clipping, so it can lie off screen; callers use it only for the
  // distance from the eye.
  Vector3d nearest;  // earth-centred
  Vector2d s1, s2;
};
bool ProjectEdge(const LineGeometry& geometry, const std::pair<int32_t, int32_t>& edge,
                 const Vector3d& offset, const ViewCamera& view, ScreenEdge* out) {
  const auto count = static_cast<int64_t>(geometry.vertices.size());
  if (edge.first < 0 || edge.second < 0 || edge.first >= count || edge.second >= count) {
    return false;
  }
  const Vector3d p = World(Plus(geometry.vertices[edge.first], offset));
  const Vector3d q = World(Plus(geometry.vertices[edge.second], offset));
  out->nearest = ClosestOnSegment(p, q, view.eye);
  Vector4d hp = Transform(view.viewProjection, {p.x, p.y, p.z, 1});
  Vector4d hq = Transform(view.viewProjection, {q.x, q.y, q.z, 1});
  // Clipping must come before the division by w: an end behind the eye would otherwise project to
  // a mirrored point, and one level with the eye would divide by zero.
  if (!ClipSegmentToFrustum(hp, hq)) return false;
  out->s1 = {hp.x / hp.w, hp.y / hp.w};
  out->s2 = {hq.x / hq.w, hq.y / hq.w};
  return true;
}

Vector2d ClosestOnScreenSegment(const Vector2d& a, const Vector2d& b, const Vector2d& to) {
  const Vector3d c = ClosestOnSegment({a.x, a.y, 0}, {b.x, b.y, 0}, {to.x, to.y, 0});
  return {c.x, c.y};
}

double ScreenDistance(const Vector2d& a, const Vector2d& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// ContainsPhoto is also true while the set is empty and incomplete, so rails can count as shown
// before there is an edge to tap.
bool RendererImpl::RailsShownFor(const Photo& photo, float railOpacity) const {
  return swipeNavigation && railSet != nullptr && railOpacity > 0 &&
         railSet->ContainsPhoto(PhotoTargetOf(photo));
}

// Tests arrows, then the target map, then rails, as far as the mask asks for them, and returns the
// first that yields a result. A stage that finds nothing, or an empty id, falls through to the
// next; a complete miss returns a default result without the surface location.
api::ClickResult RendererImpl::FindClickTarget(const lumo_shared::geom::Camera& camera,
                                               int intersectionMask,
                                               const api::RenderOptions& options, float x,
                                               float y) {
  Photo* photo = GetDominantPhoto(options);
  if (photo == nullptr || !photo->HasLocation()) return api::ClickResult();
  const PhotoPose& shown = photo->GetPose();
  // Keeps the shown position, heading and tilt but sets the last value to 0; the ray and the arrow
  // anchor below both follow this copy.
  const PhotoPose pose(shown.longitude, shown.latitude, shown.altitude, shown.heading, shown.tilt,
                       0);
  const ViewCamera view(camera);
  const FrameContext frame(view, pose);
  const Vector2d ndc = view.PixelToNdc({x, y});
  const Vector3d origin = frame.eyeInPhoto;
  // The tapped pixel is taken back to photo space at clip depth 1, and the ray runs from the eye
  // through that point.
  const Vector3d direction =
      Normalize(Subtract(TransformPoint(frame.clipToPhoto, {ndc.x, ndc.y, 1}), origin));

  Vector3d hit;
  if (photo->geometry != nullptr &&
      photo->geometry->depth().IsInstanceOf(&DepthMap::kTypeKey)) {
    const Vector3d uvw = photo->geometry->projection().FromPoint(Normalize(direction));
    // A zero third coordinate has no finite (u, v) after the division, so the depth map is not
    // asked.
    if (uvw.z != 0) {
      const double uv[2] = {uvw.x / uvw.z, uvw.y / uvw.z};
      const DepthMap::Hit surface =
          static_cast<const DepthMap&>(photo->geometry->depth()).Intersect(uv);
      // With a unit normal this keeps planes within about 14.5 degrees of vertical: a wall has z
      // near 0, while level ground has z near 1 and is passed over.
      if (std::fabs(surface.normal.z) < kVerticalNormalZ) {
        hit = WorldToLngLatAlt(TransformPoint(shown.photoToWorld, surface.point));
      }
    }
  }
  lumo_shared::geom::Camera clickLocation;
  // A zero `hit` means that no surface point was kept; the result then carries no location.
  if (SquaredNorm(hit) > 0) {
    clickLocation.mutable_location()->set_lng_degrees(hit.x);
    clickLocation.mutable_location()->set_lat_degrees(hit.y);
    clickLocation.mutable_location()->set_altitude(hit.z);
  }
  const bool railsAccepted = RailsShownFor(*photo, options.uiSwipeRailOpacity);

  if ((intersectionMask & kClickArrow) != 0 && options.uiNavArrowOpacity > 0) {
    const Vector3d anchor = ArrowAnchor(frame);
    // The farthest arrow hit wins, because only a greater distance replaces `best`; on a tie the
    // earlier link stays.
    double best = 0;
    const NeighborLink* chosen = nullptr;
    for (const NeighborLink& link : photo->metadataRequest.neighbors) {
      // A neighbour the rails cover is reached by its rail, so its arrow takes no tap. While the
      // rail set is empty or incomplete this holds for every neighbour.
      if (railsAccepted && railSet->CoversTarget(LinkTargetOf(link))) continue;
      Matrix4d inverse;
      if (!Invert(Multiply(Translation(anchor.x, anchor.y, anchor.z), link.rotation), inverse)) {
        continue;
      }
      const Vector3d o = Subtract(TransformPoint(inverse, origin), kArrowSphereCentre);
      // Subtracting the transformed origin cancels the translation, leaving a pure direction. It
      // need not have unit length, hence the factor `a` below.
      const Vector3d d = Subtract(TransformAffine(inverse, direction), TransformAffine(inverse, {}));
      // Solves |o + t d|^2 = r^2 for t. With o = (0, -2, 0) and d = (0, 1, 0): a = 1, b = -4, c =
      // 3.91 and disc = 0.36, so the ray enters at t1 = 1.7 and leaves at t2 = 2.3, and distance2
      // is 2.89.
      const double a = SquaredNorm(d);
      const double b = 2 * Dot(o, d);
      const double c = SquaredNorm(o) - kArrowSphereRadiusSquared;
      const double disc = b * b - 4 * a * c;
      if (disc < 0 || a == 0) continue;
      const double t1 = (-b - std::sqrt(disc)) / (2 * a);
      const double t2 = (std::sqrt(disc) - b) / (2 * a);
      double distance2;
      if (t1 >= 0) {
        distance2 = t1 * t1 * a;
      } else if (t2 >= 0) {
        distance2 = 0;  // the ray starts inside: never chosen
      } else {
        // Both crossings are behind the eye.
        continue;
      }
      if (distance2 > best) {
        best = distance2;
        chosen = &link;
      }
    }
    if (chosen != nullptr && !chosen->id.GetId().empty()) {
      return api::ClickResult(kClickArrow, chosen->id, clickLocation);
    }
  }

  if ((intersectionMask & kClickTarget) != 0 && photo->geometry != nullptr) {
    if (photo->targetOverlay == nullptr &&
        photo->metadataRequest.state == kRequestAnswered) {
      // Decoded at the first tap that needs it and kept on the photo. Waiting for the answered
      // state matters, since an empty map made too early would be kept as well.
      photo->targetOverlay = DecodeTargetOverlay(*photo);
    }
    const Vector3d uvw = photo->geometry->projection().FromPoint(direction);
    const std::string text =
        photo->targetOverlay == nullptr ? std::string() : photo->targetOverlay->TargetAt(uvw.x, uvw.y);
    if (!text.empty()) {
      const api::PhotoId id = api::PhotoId::FromQuenbyPanoId(text);
      if (!id.GetId().empty()) return api::ClickResult(kClickTarget, id, clickLocation);
    }
  }

  if (railsAccepted && (intersectionMask & (kClickRail | kClickFarRail)) != 0) {
    const double maxDistance =
        (intersectionMask & kClickRail) != 0 ? kNearRailMeters : kFarRailMeters;
    const LineGeometry& geometry = railSet->geometry;
    const Vector3d offset = RailGroundOffset(geometry, view);
    // The first edge in list order that passes the tests is taken, not the one closest to the tap.
    for (const auto& edge : geometry.edges) {
      ScreenEdge screen;
      if (!ProjectEdge(geometry, edge, offset, view, &screen)) continue;
      if (Norm(Subtract(screen.nearest, view.eye)) >= maxDistance) continue;
      // Device units span 2 across the view, so 0.25 is an eighth of its width or height: 32
      // pixels in a view of 256.
      if (ScreenDistance(ClosestOnScreenSegment(screen.s1, screen.s2, ndc), ndc) >=
          kRailTapDistance) {
        continue;
      }
      // The edges index `geometry.vertices` and `railSet->vertices` alike, but RailSet::Collect on
      // its own replaces only the latter, so the second list needs its own bound. ProjectEdge has
      // already ruled out negative numbers.
      const auto count = static_cast<int64_t>(railSet->vertices.size());
      if (edge.first >= count || edge.second >= count) continue;
      const PhotoTarget& ti = railSet->vertices[edge.first];
      const PhotoTarget& tj = railSet->vertices[edge.second];
      const double di = Norm(Subtract(shown.position, World({ti.longitude, ti.latitude, ti.altitude})));
      const double dj = Norm(Subtract(shown.position, World({tj.longitude, tj.latitude, tj.altitude})));
      // The tap leads to the end nearer the shown photo, looking along the rail to the other end;
      // at equal distances the edge's second end counts as near.
      const PhotoTarget& nearEnd = di < dj ? ti : tj;
      const PhotoTarget& farEnd = di < dj ? tj : ti;
      const Vector3d farPoint = World({farEnd.longitude, farEnd.latitude, farEnd.altitude});
      const Vector2d along = HeadingAndTiltTowards(
          {nearEnd.longitude, nearEnd.latitude, nearEnd.altitude}, farPoint);
      clickLocation.mutable_rotation()->set_heading(static_cast<float>(along.x));
      clickLocation.mutable_rotation()->set_tilt(static_cast<float>(along.y));
      return api::ClickResult(kClickRail, nearEnd.id, clickLocation);
    }
  }
  return api::ClickResult();
}

// Never returns null: missing metadata, a channel index out of range or an unsupported overlay
// gives an empty map, which the caller stores so that decoding is not tried again.
std::unique_ptr<TargetMap> RendererImpl::DecodeTargetOverlay(const Photo& photo) {
  const PhotoMetadataRequest& request = photo.metadataRequest;
  if (request.metadata == nullptr || request.channelIndex < 0 ||
      request.channelIndex >= request.metadata->navigation_channel_size()) {
    return std::make_unique<TargetMap>();
  }
  const geo_photo_service::Overlays& overlays =
      request.metadata->navigation_channel(request.channelIndex).overlays();
  if (!overlays.has_target_overlay_format() || overlays.target_overlay_format().format() != 2 ||
      !overlays.has_field_4()) {
    return std::make_unique<TargetMap>();
  }
  return std::make_unique<TargetMap>(overlays.field_4().data());
}

// Finds the rail point closest on screen to a fixed target and writes it, then an end of its
// clipped edge, in device units. `out` is written only on success and may be null when just the
// answer matters.
bool RendererImpl::LocateRail(const lumo_shared::geom::Camera& camera,
                              const api::RenderOptions& options, double* out) {
  Photo* photo = GetDominantPhoto(options);
  // Only a rail opacity of exactly 0 hides the rails from this query.
  if (photo == nullptr || !photo->HasLocation() || railSet == nullptr ||
      options.uiSwipeRailOpacity == 0 || !railSet->ContainsPhoto(PhotoTargetOf(*photo))) {
    return false;
  }
  const ViewCamera view(camera);
  // Halfway from the screen centre to the bottom edge.
  const Vector2d target = {0, -0.5};
  const LineGeometry& geometry = railSet->geometry;
  const Vector3d offset = RailGroundOffset(geometry, view);
  // A squared distance, so a rail a full device unit or more from the target is never located.
  double best = 1.0;
  bool found = false;
  Vector2d bestPoint, other;
  for (const auto& edge : geometry.edges) {
    ScreenEdge screen;
    if (!ProjectEdge(geometry, edge, offset, view, &screen)) continue;
    if (Norm(Subtract(screen.nearest, view.eye)) > kLocateRailMeters) continue;
    const Vector2d c = ClosestOnScreenSegment(screen.s1, screen.s2, target);
    const double d2 = (c.x - target.x) * (c.x - target.x) + (c.y - target.y) * (c.y - target.y);
    // The margin keeps the earlier edge on a near tie. A rail can be listed in both directions,
    // and rounding alone must not switch between them.
    if (d2 < std::max(best - kLocateRailMargin, 0.0)) {
      bestPoint = c;
      const bool atFirst = std::fabs(c.x - screen.s1.x) <= kLocateRailMargin &&
                           std::fabs(c.y - screen.s1.y) <= kLocateRailMargin;
      // The far end is reported when the point sits on the first end; for a point inside the
      // segment or on its second end, it is the first end.
      other = atFirst ? screen.s2 : screen.s1;
      best = d2;
      found = true;
    }
  }
  if (!found || out == nullptr) return found;
  out[0] = bestPoint.x;
  out[1] = bestPoint.y;
  out[2] = other.x;
  out[3] = other.y;
  return true;
}

}  // namespace geo_imagery_viewer_lib_render
