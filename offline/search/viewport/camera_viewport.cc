/*
 * Scores a feature by where it lies relative to a viewport: a base boost plus either a flat inside
 * boost or a curve over distance. The viewport's area gives a level and the feature's type a
 * class, which together select each component from the borrowed table. Distance outside is
 * compared on a logarithmic scale with the radius of a disc of equal area, so one curve suits
 * views of different sizes.
 */
#include "offline/search/viewport/camera_viewport.h"

#include <algorithm>
#include <cmath>

#include "offline/search/viewport/viewport_from_camera.h"

namespace zud {

namespace {

using lumo::quality::scoring::viewport::ViewportBoostCategory;

constexpr double kPi = 3.141592653589793;
// A sixth of the sphere's area (4 pi / 6); a level-l cell has a 4^-l share of it.
constexpr double kFaceArea = 2.0943951023931953;
constexpr float kEarthRadiusKm = 6371.01f;
// ln(1.105): distances are compared on a logarithmic scale of base 1.105.
constexpr float kLogBase = 0.0998453522307896f;

constexpr uint32_t kLocalFamily = 212;
constexpr uint32_t kRoadFamily = 1;
constexpr uint32_t kRouteFamily = 9;
constexpr uint32_t kCategoryFamily = 33;

// Solid angle on the unit sphere. An empty latitude interval has inverted bounds, so the product
// alone would not reliably give zero.
double ViewportArea(const S2LatLngRect& viewport) {
  if (viewport.lat().is_empty()) return 0;
  return viewport.lng().GetLength() * (std::sin(viewport.lat().hi()) -
                                       std::sin(viewport.lat().lo()));
}

float LogDistance(float value) { return value >= 1 ? std::log(value) / kLogBase : 0.0f; }

// Each predicate asks the table lookup for one component, so the base, inside and curve parts of
// one score can come from different functions.
bool HasBase(const ViewportBoostFunction& f) { return f.has_base_boost(); }
bool HasInside(const ViewportBoostFunction& f) { return f.has_inside_boost(); }
bool HasCurve(const ViewportBoostFunction& f) { return f.has_outside_sigmoid(); }

bool Inside(const S2LatLngRect& viewport, const S2LatLng& location) {
  const double lat = location.lat().radians();
  double lng = location.lng().radians();
  if (lng == -kPi) lng = kPi;
  return lat >= viewport.lat().lo() && lat <= viewport.lat().hi() && viewport.lng().Contains(lng);
}

}  // namespace

ViewportBoostCategory ViewportFeatureClass(uint32_t type) {
  namespace vb = lumo::quality::scoring::viewport;
  if (IsFeatureTypeInFamily(type, kLocalFamily)) return vb::VIEWPORT_BOOST_CATEGORY_1;
  if (IsFeatureTypeInFamily(type, kRoadFamily) || IsFeatureTypeInFamily(type, kRouteFamily)) {
    return vb::VIEWPORT_BOOST_CATEGORY_2;
  }
  if (IsFeatureTypeInFamily(type, kCategoryFamily)) return vb::VIEWPORT_BOOST_CATEGORY_3;
  return vb::VIEWPORT_BOOST_CATEGORY_0;
}

int32_t ViewportLevel(const S2LatLngRect& viewport) {
  const float half = static_cast<float>(ViewportArea(viewport)) / 2;
  // Finest level first, so the first hit is the largest. An area of 0.02 has half 0.01: a level 4
  // cell (2.0944 / 256 = 0.0082) is too small, a level 3 cell (0.0327) exceeds it, giving 3.
  for (int32_t level = kMaxViewportBoostLevel; level >= 1; --level) {
    if (kFaceArea * std::ldexp(1.0, -2 * level) > half) return level;
  }
  return 0;
}

std::unique_ptr<CameraViewport> CameraViewport::FromCamera(
    const ViewportBoostFunctionTable* table, const lumo_shared::geom::Camera& camera) {
  return std::make_unique<CameraViewport>(table, ViewportFromCamera(camera));
}

std::unique_ptr<CameraViewport> CameraViewport::FromRect(const ViewportBoostFunctionTable* table,
                                                         const S2LatLngRect& rect) {
  if (rect.lat().is_empty()) return nullptr;
  return std::make_unique<CameraViewport>(table, rect);
}

float OutsideBoost(const ViewportBoostFunction::Sigmoid& curve, float x) {
  x = std::min(x, curve.max_input());
  x = std::max(curve.min_input(), x);
  // With far -0.0771, near 0.1443, midpoint 67.53, steepness 0.0536 and no slope, x = 0 gives
  // -0.0771 + 0.2215 / (1 + e^-3.62) = 0.1386; at the midpoint the step is half the gap.
  const double step =
      static_cast<double>(curve.near_value() - curve.far_value()) /
      (1.0 + std::exp(static_cast<double>(curve.steepness() * (x - curve.midpoint()))));
  float y = static_cast<float>(static_cast<double>(curve.far_value() + curve.slope() * x) + step);
  y = std::min(y, curve.max_output());
  return std::max(curve.min_output(), y);
}

double CameraViewport::Score(const Feature& feature) const {
  return ScoreAt(feature.Type(), feature.Location());
}

double CameraViewport::ScoreAt(uint32_t type, const S2LatLng& location) const {
  ViewportBoostBucket bucket;
  bucket.set_key_flag(false);
  bucket.set_category(ViewportFeatureClass(type));
  bucket.set_level(ViewportLevel(viewport_));
  bucket.set_key_prefix(selector_);

  const float base =
      static_cast<float>(FindViewportBoostFunction(*table_, bucket, HasBase).base_boost());
  float score;
  if (Inside(viewport_, location)) {
    const double inside = FindViewportBoostFunction(*table_, bucket, HasInside).inside_boost();
    score = static_cast<float>(static_cast<double>(base) + inside);
  } else {
    const auto& curve = FindViewportBoostFunction(*table_, bucket, HasCurve).outside_sigmoid();
    const float distance =
        kEarthRadiusKm * static_cast<float>(viewport_.GetCenter().GetDistance(location).radians());
    const float radius =
        kEarthRadiusKm *
        std::sqrt(static_cast<float>(ViewportArea(viewport_)) / static_cast<float>(kPi));
    // From 1 km up the difference of logarithms depends on the ratio alone: 100 km from the centre
    // of a view of radius 10 km gives 46.12 - 23.06 = 23.06. A feature past an edge yet within the
    // radius would come out negative and is floored to 0.
    score = base + OutsideBoost(curve, std::max(LogDistance(distance) - LogDistance(radius), 0.0f));
  }
  return score;
}

}  // namespace zud
