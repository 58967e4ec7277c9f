#include "offline/search/index/polyline_decoder.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "offline/search/index/feature_data_decoders.h"
#include "util/coding/prefix_varint.h"
#include "util/status.h"

namespace zud {

namespace {

// The nearest 32-bit integer, halves to even; a corrupt reference clamps.
int32_t NearestInt32(double v) {
  const double r = std::nearbyint(v);
  if (!(r > -2147483648.0)) return r < 0 ? INT32_MIN : 0;  // also NaN
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

}  // namespace

StatusOr<std::unique_ptr<S2Polyline>> PolylineDecoder::Decode(std::string_view bytes,
                                                              const S2LatLng& reference) const {
  const double scale = precision_ == kE6 ? 1000000.0 : 100000.0;
  const double unit = precision_ == kE6 ? 1e-6 : 1e-5;
  constexpr double kDegreesPerRadian = 57.29577951308232;
  constexpr double kRadiansPerDegree = 0.017453292519943295;
  // Unsigned, so that the sums wrap as the writer's did.
  const auto start = [&](const S1Angle& angle) {
    return static_cast<uint32_t>(NearestInt32(angle.radians() * kDegreesPerRadian * scale));
  };
  uint32_t lat = start(reference.lat());
  uint32_t lng = start(reference.lng());
  std::vector<S2LatLng> points;
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    uint32_t dlat;
    uint32_t dlng;
    p = PrefixVarint::Decode32WithLimit(p, end, &dlat);
    if (p == nullptr) return Status(kCodeFailure, 0);
    p = PrefixVarint::Decode32WithLimit(p, end, &dlng);
    if (p == nullptr) return Status(kCodeFailure, 0);
    lat += static_cast<uint32_t>(ZigzagDecode32(dlat));
    lng += static_cast<uint32_t>(ZigzagDecode32(dlng));
    points.push_back(S2LatLng::FromRadians(static_cast<int32_t>(lat) * unit * kRadiansPerDegree,
                                           static_cast<int32_t>(lng) * unit * kRadiansPerDegree));
  }
  return std::make_unique<S2Polyline>(points);
}

}  // namespace zud
