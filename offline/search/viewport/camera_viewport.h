// CameraViewport: one viewport of a request bound to the viewport boost table, scoring
// features by where they lie relative to it: a base boost by viewport size and feature class,
// plus an inside boost for features in the viewport or a curve over the distance for those
// outside.
//
// Immutable after construction; Score may be called from any thread while the table lives.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_CAMERA_VIEWPORT_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_CAMERA_VIEWPORT_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/search/index/feature.h"
#include "proto/client/geom.pb.h"
#include "proto/client/viewport_boost.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {

// The class of a feature type for the boost model: 1 (letter L) in the family of 212, 2 (R)
// in those of 1 or 9, 3 (C) in that of 33, else 0 (A).
lumo::quality::scoring::viewport::ViewportBoostCategory ViewportFeatureClass(uint32_t type);

// The size level of a viewport: the largest l in 1..12 for which a level-l cell's area
// (4 pi / 6 * 4^-l) exceeds half the viewport's area, else 0. Empty viewports are level 12.
int32_t ViewportLevel(const S2LatLngRect& viewport);

// The outside curve at x, the distance past the viewport's radius on the logarithmic scale of
// base 1.105 (0 within it): x is held to [s5, s6], the sigmoid from s2 (near) to s1 (far)
// around s3 with steepness s4 (plus the slope s9) is taken, and the result held to [s7, s8].
float OutsideBoost(const ViewportBoostFunction::Sigmoid& curve, float x);

class CameraViewport {
 public:
  // `table` is borrowed and must outlive the viewport. An unusable camera gives the empty
  // viewport, which scores every feature as outside.
  static std::unique_ptr<CameraViewport> FromCamera(const ViewportBoostFunctionTable* table,
                                                    const lumo_shared::geom::Camera& camera);
  // Null when the rectangle's latitude interval is empty.
  static std::unique_ptr<CameraViewport> FromRect(const ViewportBoostFunctionTable* table,
                                                  const S2LatLngRect& rect);

  CameraViewport(const ViewportBoostFunctionTable* table, const S2LatLngRect& viewport)
      : table_(table), viewport_(viewport) {}
  virtual ~CameraViewport() = default;

  // The boost of `feature`, computed in single precision and widened.
  virtual double Score(const Feature& feature) const;
  // The same for a feature of type `type` at `location` (radians).
  double ScoreAt(uint32_t type, const S2LatLng& location) const;

  const S2LatLngRect& viewport() const { return viewport_; }

 private:
  const ViewportBoostFunctionTable* table_;
  S2LatLngRect viewport_;
  std::string selector_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_CAMERA_VIEWPORT_H_
