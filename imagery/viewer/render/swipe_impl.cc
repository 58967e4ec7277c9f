/*
 * Moves the camera along the rails between photos while the user drags, and works out the throw
 * that follows the release. DragStarted fixes the starting photo and the swipe scale, DragMoved
 * turns pointer travel into a walk by MoveAlongRail and a smoothed velocity, DragEnded plans a
 * throw from that velocity to a final photo, and DragThrow gives the camera at any fraction of it.
 * All of them share `state`, whose from, to and progress name the current rail edge; an empty `to`
 * means the camera stands at `from` with no edge chosen. AutoTurnHeading turns the view towards
 * the motion in both phases.
 */
#include "imagery/viewer/render/swipe_impl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "imagery/viewer/render/renderer_impl.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr double kRadiansToDegrees = 180 / kPi;
// Below this squared pointer travel (normalised device units) a move only turns the view.
constexpr double kDeadZone = 1e-6;
// Guards of the divisions along a rail edge.
constexpr double kEdgeEpsilon = 1e-9;
// The smoothing of the velocity per millisecond, and the views too steep to turn.
constexpr double kVelocitySmoothing = 0.03125;
constexpr double kSteepView = 0.9;
// The cosine of 135 degrees.
constexpr double kReverseMotionCosine = -0.7071067811865475;
constexpr double kNewBlendDegrees = 170;
constexpr double kTurnGain = 0.25;
// The swipe scale: rows 0.05 above and below the probe row, and the largest vertical scale.
constexpr double kProbeOffset = 0.05;
constexpr double kMaxVerticalScale = 12;
constexpr double kShownPhotoThreshold = 0.05;
constexpr double kNextPhotoThreshold = 0.95;
constexpr double kMinRetimedDuration = 0.875;

Vector3d World(const PhotoTarget& target) {
  return LngLatAltToWorld(target.longitude, target.latitude, target.altitude);
}

Vector3d Cross(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The component of v across `up` (a unit vector).
Vector3d Horizontal(const Vector3d& v, const Vector3d& up) {
  return Subtract(v, Scale(up, Dot(v, up)));
}

// Rises from 0 at a to 1 at b with zero slope at both ends; a and b must differ, since their
// difference is the divisor.
double SmoothStep(double a, double b, double x) {
  const double r = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return r * r * (3 - 2 * r);
}

void SetLocation(ViewCamera& view, const Vector3d& world) {
  const Vector3d at = WorldToLngLatAlt(world);
  view.SetLocation(at.x, at.y, at.z);
}

}  // namespace

// Coordinates are compared bit by bit, so a NaN equals the same NaN, while 0.0 and -0.0 differ.
bool SameTarget(const PhotoTarget& a, const PhotoTarget& b) {
  return a.id == b.id && a.id.GetId() == b.id.GetId() &&
         std::memcmp(&a.longitude, &b.longitude, sizeof(double)) == 0 &&
         std::memcmp(&a.latitude, &b.latitude, sizeof(double)) == 0 &&
         std::memcmp(&a.altitude, &b.altitude, sizeof(double)) == 0;
}

void SwipeImpl::ResetTarget() {
  state.to = PhotoTarget();
  state.progress = 0;
}

api::PhotoTransition SwipeImpl::MakeTransition(const ViewCamera& view) const {
  api::PhotoTransition transition;
  transition.SetProgressFraction(state.progress);
  transition.SetCamera(view.camera);
  return transition;
}

// How far the camera moves for one normalised device unit of pointer travel, sideways (x) and up
// or down (y), measured on the ground plane of the photo. {0, 0} means no usable scale, and a drag
// then leaves the camera where it is on the rail.
Vector2d SwipeImpl::SwipeScale(const ViewCamera& view, const Photo& photo) {
  const PhotoPose& p = photo.GetPose();
  // Written as a negation so that a NaN altitude is turned away too.
  if (!(p.altitude > -kEarthRadiusMeters)) return {0, 0};
  const FrameContext frame(view, PhotoPose(p.longitude, p.latitude, p.altitude, p.heading,
                                           p.tilt, 0));
  const double g = photo.swipeGroundDistance;
  // The plane lies swipeGroundDistance below the photo's origin on its own z axis; its normal is
  // the difference of two points one unit apart on that axis.
  const Vector3d ground = TransformAffine(p.photoToWorld, {0, 0, -g});
  const Vector3d n = Normalize(Subtract(TransformAffine(p.photoToWorld, {0, 0, 1 - g}), ground));
  const Vector4d plane = {n.x, n.y, n.z, -Dot(n, ground)};
  Vector3d h = frame.forwardInPhoto;
  const double upSquared = SquaredNorm(frame.upInPhoto);
  if (upSquared != 0) {
    h = Subtract(h, Scale(frame.upInPhoto, Dot(h, frame.upInPhoto) / upSquared));
  }
  const Vector3d q = TransformPoint(frame.photoToClip, Add(frame.eyeInPhoto, h));
  // Halfway between the level line of sight and the bottom edge of the view. With that line at y =
  // 0, m is -0.5 and the probes sit at -0.55 and -0.45.
  const double m = (std::clamp(q.y, -1.0, 1.0) - 1) * 0.5;
  const Vector3d a = view.IntersectPlane({0, m - kProbeOffset}, plane);
  const Vector3d b = view.IntersectPlane({0, m + kProbeOffset}, plane);
  if (SquaredNorm(a) == 0 || SquaredNorm(b) == 0) return {0, 0};
  // The probes are 0.1 units apart, so the ground distance between them is divided by 0.1. Near
  // the horizon that grows without bound, hence the cap.
  const double vertical = std::min(Norm(Subtract(b, a)) / (2 * kProbeOffset), kMaxVerticalScale);
  const double d = Norm(Subtract(Scale(Add(a, b), 0.5), view.eye));
  const int height = view.ViewportHeight();
  if (height <= 0) return {0, vertical};
  // The field of view as the message gives it, not clamped.
  const double half = std::atan(static_cast<double>(view.ViewportWidth()) / height *
                                std::tan(view.camera.field_of_view() * 0.017453292 / 2));
  // Half the width of the view at distance d, which is what one unit from the centre to the side
  // edge covers.
  return {d * std::tan(half), vertical};
}

// Without a dominant photo the state stays as it was. With `resume` the edge, the progress and the
// timing of the turn survive; the velocity and the scale start afresh either way.
void SwipeImpl::DragStarted(bool resume, const api::RenderOptions& options,
                            const lumo_shared::geom::Camera& camera, double x, double y) {
  Photo* photo = dominantPhotoSource->GetDominantPhoto(options);
  if (photo == nullptr) return;
  const ViewCamera view(camera);
  if (!resume) {
    state.from = PhotoTargetOf(*photo);
    ResetTarget();
    state.turnStartTime = Now();
    state.turnAngle = 0;
    state.turnInitialized = false;
  }
  state.dragging = true;
  state.lastNdc = view.PixelToNdc({static_cast<float>(x), static_cast<float>(y)});
  state.velocity = Vector3d();
  state.swipeScale = SwipeScale(view, *photo);
}

api::PhotoTransition SwipeImpl::DragMoved(const lumo_shared::geom::Camera& camera, double x,
                                          double y) {
  ViewCamera view(camera);
  const Vector2d current = view.PixelToNdc({static_cast<float>(x), static_cast<float>(y)});
  if (!state.dragging) {
    state.lastMoveTime = Now();
    return MakeTransition(view);
  }
  const double dx = current.x - state.lastNdc.x;
  const double dy = current.y - state.lastNdc.y;
  // 1e-6 is a squared length, so the limit is 0.001 units, half a pixel in a view 1000 pixels
  // wide.
  if (dx * dx + dy * dy > kDeadZone) {
    const Vector2d& last = state.lastNdc;
    const Vector3d p0 = TransformPoint(view.inverseViewProjection, {last.x, last.y, last.y});
    const Vector3d p1 = TransformPoint(view.inverseViewProjection, {current.x, current.y, current.y});
    const Vector3d up = Normalize(view.eye);
    // The unprojected points supply only the direction, from the new point back to the old one so
    // that the scene follows the pointer; the length comes from swipeScale.
    const Vector3d direction = Normalize(Horizontal(Subtract(p0, p1), up));
    const double distance =
        std::fabs(dx * state.swipeScale.x) + std::fabs(dy * state.swipeScale.y);
    Vector3d move = Scale(direction, distance);
    // Copies, because MoveAlongRail rewrites state.from and state.to and the result is compared
    // with them below.
    const PhotoTarget from = state.from;
    const PhotoTarget to = state.to;
    const Vector3d oldEye = view.eye;
    Vector3d pos = view.eye;
    MoveAlongRail(pos, move);
    SetLocation(view, pos);
    // Turning round on an edge swaps its ends without reaching a photo, so it must not count as an
    // arrival.
    const bool swapped = SameTarget(state.from, to) && SameTarget(state.to, from);
    const bool same = SameTarget(state.from, from) && SameTarget(state.to, to);
    if (!to.id.IsEmpty() && !same && !swapped) {
      // The camera has reached a photo: it stops there.
      ResetTarget();
      SetLocation(view, World(state.from));
    }
    // In milliseconds, from a clock in nanoseconds.
    const double dt = static_cast<double>(Now() - state.lastMoveTime) / 1000000.0;
    if (dt > 0) {
      const Vector3d v = Scale(Subtract(view.eye, oldEye), 1000 / dt);
      // The weight of the old velocity fades with elapsed time rather than per event: after 16 ms
      // it is about 0.61, after 32 ms about 0.37.
      const double a = std::exp(-dt * kVelocitySmoothing);
      state.velocity = Add(Scale(state.velocity, a), Scale(v, 1 - a));
    }
  }
  state.lastNdc = current;
  AutoTurnHeading(view, false, 0);
  state.lastMoveTime = Now();
  return MakeTransition(view);
}

// Walks `pos` by `move` along the edges and updates from, to and progress on the way. On return
// `move` holds what could not be used: zero when the walk ends within an edge, the rest when the
// rail or the edge limit ends it.
void SwipeImpl::MoveAlongRail(Vector3d& pos, Vector3d& move) {
  // The recursive walk of the rails as a loop with a bound on the edges passed.
  for (int edges = 1;; ++edges) {
    Vector3d pf = World(state.from);
    if (state.to.id.IsEmpty()) {
      const PhotoTarget candidate = graph->FindRailTarget(state.from, move);
      if (candidate.IsValid()) {
        state.to = candidate;
      } else {
        ResetTarget();
      }
    }
    Vector3d pt = state.to.id.IsEmpty() ? pf : World(state.to);
    Vector3d e = Subtract(pt, pf);
    // Moving back along the edge swaps its ends, so the code below handles forward motion only. On
    // an edge of 10, at 4 and moving -6, the camera is 6 from the new start and reaches 12, past
    // the old one. With no target e is zero, so an empty target is not swapped into `from`.
    if (SquaredNorm(Subtract(pf, pos)) > 0 && Dot(move, e) < 0) {
      std::swap(state.from, state.to);
      state.progress = 1 - state.progress;
      std::swap(pf, pt);
      e = Scale(e, -1);
    }
    // The position along the edge as a fraction: at 4 of 10, a move of 3 gives 0.7. Without a
    // target e is zero, so t is 0 and the camera is held at `from`; the epsilon avoids 0 / 0.
    double t = Dot(Subtract(Add(pos, move), pf), e) / (SquaredNorm(e) + kEdgeEpsilon);
    if (t < 1) {
      t = std::max(t, 0.0);
      pos = Add(pf, Scale(e, t));
      move = Vector3d();
      state.progress = static_cast<float>(t);
      return;
    }
    const double length = Norm(move);
    const Vector3d u = length == 0 ? Vector3d() : Scale(move, 1 / length);
    // Takes off the part of the move spent on reaching pt, measured along the move itself: 6 units
    // of edge cost 6 of a parallel move but 12 of one at 60 degrees.
    const double remaining = std::max(
        0.0, length - Norm(Subtract(pos, pt)) / (Dot(u, Normalize(e)) + kEdgeEpsilon));
    move = Scale(u, remaining);
    pos = pt;
    if (edges >= kMaxEdgesPerMove) return;
    const PhotoTarget next = graph->FindRailTarget(state.to, move);
    if (!next.IsValid()) return;
    state.from = state.to;
    state.to = next;
    state.progress = static_cast<float>(t);
  }
}

// Turns the heading a fraction of the way towards the direction of motion on each call. It leaves
// the view alone when there is hardly any motion, or when the view is too steep for a horizontal
// direction to mean much.
void SwipeImpl::AutoTurnHeading(ViewCamera& view, bool throwing, double t) {
  if (Norm(state.velocity) < 1e-6) return;
  const Vector3d up = Normalize(view.eye);
  const Vector3d f = view.forward;
  if (std::fabs(Dot(f, up)) > kSteepView) return;
  const Vector3d fh = Normalize(Horizontal(f, up));
  Vector3d vh = Normalize(Horizontal(Normalize(state.velocity), up));
  // Motion more than 135 degrees off the view counts as going backwards and is flipped, so that
  // reversing does not spin the view round.
  if (Dot(vh, fh) < kReverseMotionCosine) vh = Scale(vh, -1);
  const Vector3d c = Cross(vh, fh);
  // Makes the angle negative when the motion points to the right of the view, seen from above;
  // subtracting it below then increases the heading.
  const double sign = Dot(up, c) >= 0 ? -1 : 1;
  // Rounding of unit vectors may take |c| a little past 1: clamped, never NaN.
  const double angle = std::asin(std::clamp(Norm(c) * sign, -1.0, 1.0)) * kRadiansToDegrees;
  if (!state.turnInitialized) {
    state.turnAngle = angle;
    state.turnInitialized = true;
  } else if (std::fabs(angle - state.turnAngle) > kNewBlendDegrees) {
    state.turnAngle = angle;
    state.turnStartTime = Now();
  }
  // For the first second only the change since turnAngle counts, after two the whole angle. With a
  // first angle of 40 and now 50, the turn is 2.5 degrees at first, 7.5 at 1.5 seconds and 12.5
  // from two seconds on.
  const double k =
      SmoothStep(1.0, 2.0, static_cast<double>(Now() - state.turnStartTime) / 1e9);
  // In a throw the turning fades out over the last fifth, so the heading is at rest on landing.
  const double gain = throwing ? kTurnGain * (1 - SmoothStep(0.8, 1.0, t)) : kTurnGain;
  const double heading = view.camera.rotation().heading() -
                         gain * (k * angle + (1 - k) * (angle - state.turnAngle));
  view.camera.mutable_rotation()->set_heading(static_cast<float>(heading));
  view.Update();
}

// Plans the throw with a trial walk: it lets the speed decay freely, sees where that ends on the
// rails, picks the nearer or preferred photo and adjusts the decay to stop there.
api::PhotoTransition SwipeImpl::DragEnded(const api::RenderOptions& options,
                                          const lumo_shared::geom::Camera& camera) {
  Photo* photo = dominantPhotoSource->GetDominantPhoto(options);
  PhotoTarget shown;
  if (photo != nullptr && photo->GetPose().altitude > -kEarthRadiusMeters) {
    shown = PhotoTargetOf(*photo);
  }
  const ViewCamera view(camera);
  state.dragging = false;
  // Kept from before the trial walk, which changes from, to and progress; DragThrow starts from
  // these each time.
  state.throwFrom = state.from;
  state.throwTo = state.to;
  state.throwProgress = state.progress;
  const double speed = Norm(state.velocity);
  state.throwSpeed = std::max(speed, kMinThrowSpeed);
  state.throwDirection = speed > 1e-6 ? Scale(state.velocity, 1 / speed) : Vector3d();
  state.throwDecay = kThrowDecay;
  // The time in which speed * exp(-decay * time) falls to kThrowStopSpeed; it is positive only
  // while throwSpeed is above that.
  state.throwDuration = -std::log(kThrowStopSpeed / state.throwSpeed) / state.throwDecay;
  state.throwStart = view.eye;
  const double distance = (state.throwSpeed / state.throwDecay) *
                          (1 - std::exp(-state.throwDecay * state.throwDuration));
  Vector3d pos = state.throwStart;
  Vector3d move = Scale(state.throwDirection, distance);
  MoveAlongRail(pos, move);
  const double rest = Norm(move);
  double over;
  if (state.to.id.IsEmpty()) {
    state.finalTarget = state.from;
    over = rest;
  } else {
    const Vector3d pf = World(state.from);
    const Vector3d e = Subtract(World(state.to), pf);
    const double length = Norm(e);
    const double e2 = SquaredNorm(e);
    double s = length == 0 || e2 == 0 ? 0 : Dot(Subtract(pos, pf), e) / e2;
    // Favours leaving the photo on show: 5 percent of the edge is enough to go on from it, while
    // landing on it from the other end takes more than 95 percent.
    const double threshold = SameTarget(state.from, shown) ? kShownPhotoThreshold
                             : SameTarget(state.to, shown) ? kNextPhotoThreshold
                                                           : 0.5;
    if (s > threshold) {
      state.finalTarget = state.to;
      s -= 1;
    } else {
      state.finalTarget = state.from;
    }
    // Signed distance past the chosen photo along the edge. On an edge of 10 with nothing left
    // over, 0.8 towards `to` gives -2 and 0.3 back to `from` gives 3; the division by c converts
    // it to length along the throw.
    const double r = s * length + rest;
    const double c = length == 0 ? 0 : std::fabs(Dot(Scale(e, 1 / length), state.throwDirection));
    over = c > 1e-6 ? r / c : 0;
  }
  const double landing = distance - over;
  state.throwEases = true;
  if (landing > 0) {
    // The free distance is (throwSpeed - kThrowStopSpeed) / decay, solved here for the decay that
    // covers exactly `landing`. From speed 10 to stop speed 1, a landing of 3 needs a decay of 3.
    state.throwDecay = (state.throwSpeed - kThrowStopSpeed) / landing;
    const double retimed = -std::log(kThrowStopSpeed / state.throwSpeed) / state.throwDecay;
    // The new timing is used only within half to twice the free duration; otherwise throwEases
    // stays set and DragThrow blends towards the target over the whole throw.
    if (speed > 0 && retimed > 0.5 * state.throwDuration && retimed < 2 * state.throwDuration) {
      state.throwDuration = retimed;
      state.throwEases = false;
    } else {
      state.throwDuration = std::max(state.throwDuration, kMinRetimedDuration);
    }
  }
  state.throwTargetPoint = World(state.finalTarget);
  // A release without speed has no direction, so the throw heads straight for the target.
  if (SquaredNorm(state.throwDirection) == 0) {
    state.throwDirection = Normalize(Subtract(state.throwTargetPoint, state.throwStart));
  }
  api::PhotoTransition transition = MakeTransition(view);
  transition.SetAnimationFinalPhoto(state.finalTarget.id);
  transition.SetThrowDuration(static_cast<float>(state.throwDuration));
  return transition;
}

api::PhotoTransition SwipeImpl::DragThrow(const lumo_shared::geom::Camera& camera, double t) {
  // Before any DragEnded there is no decay: the throw stays where it starts.
  const double distance =
      state.throwDecay == 0
          ? 0
          : (state.throwSpeed / state.throwDecay) *
                (1 - std::exp(-state.throwDecay * t * state.throwDuration));
  // Each call replays the whole throw from its start, so the position does not depend on the order
  // of t. The heading is turned from that of the camera passed in.
  state.from = state.throwFrom;
  state.to = state.throwTo;
  state.progress = state.throwProgress;
  Vector3d pos = state.throwStart;
  Vector3d move = Scale(state.throwDirection, distance);
  MoveAlongRail(pos, move);
  // Both weights are 1 at t = 1, where the full remaining vector to the target is applied. A throw
  // timed to land there needs correcting only from 0.7 on.
  const double w = state.throwEases ? 3 * t * t - 2 * t * t * t : SmoothStep(0.7, 1.0, t);
  Vector3d correction = Scale(Subtract(state.throwTargetPoint, pos), w);
  // The correction also runs along the rails, so the camera stays on an edge while it is pulled
  // in.
  MoveAlongRail(pos, correction);
  ViewCamera view(camera);
  SetLocation(view, pos);
  AutoTurnHeading(view, true, t);
  state.lastMoveTime = Now();
  return MakeTransition(view);
}

}  // namespace geo_imagery_viewer_lib_render
