// Test-only encoders of a feature's coded columns, the inverses of the decoders of
// feature_data_decoders.h: viewports (E7 offsets), access points (E6 offsets and kind masks)
// and packed conflated addresses. Offsets are given raw, so tests can reach the 32-bit edges,
// or from points through OffsetUnits.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_FEATURE_COLUMN_WRITER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_FEATURE_COLUMN_WRITER_H_

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "util/geometry/s2latlng.h"

namespace zud {

inline constexpr double kUnitsE6 = 1e6;
inline constexpr double kUnitsE7 = 1e7;

// The offset, in units of 1 / units_per_degree degree, that puts `point` at the decoded
// position nearest to it from `reference` (wrapped to 32 bits as the readers wrap it).
int32_t OffsetUnits(double reference_radians, double point_radians, double units_per_degree);

uint32_t Zigzag(int32_t v);

// E7 offsets of the low corner, then the high corner.
std::string EncodeViewport(int32_t lat_lo, int32_t lng_lo, int32_t lat_hi, int32_t lng_hi);
std::string EncodeViewport(const S2LatLng& reference, const S2LatLng& lo, const S2LatLng& hi);

struct AccessPointRecord {
  int32_t lat = 0;  // E6 offsets
  int32_t lng = 0;
  uint32_t mask = 0;  // bit b: kind b + 1
};
// The record of `point` with `types` (each 1 to 32) seen from `reference`.
AccessPointRecord MakeAccessPoint(const S2LatLng& reference, const S2LatLng& point,
                                  const std::set<int32_t>& types);
std::string EncodeAccessPoints(const std::vector<AccessPointRecord>& records);

struct LocatedNumber {
  int32_t number = 0;
  int32_t lat = 0;  // E6 offsets
  int32_t lng = 0;
};
// A serialized FeatureDataProto.PackedConflatedAddress.
std::string EncodeConflatedAddresses(const std::vector<LocatedNumber>& located,
                                     const std::vector<int32_t>& unlocated);

// The polyline column of `points` seen from `reference`, in units of 1e-5 degree (e6 false)
// or 1e-6 degree: the first delta from the reference rounded to the unit, then vertex to
// vertex. Raw deltas: EncodePolylineDeltas.
std::string EncodePolyline(const S2LatLng& reference, const std::vector<S2LatLng>& points,
                           bool e6);
std::string EncodePolylineDeltas(const std::vector<std::pair<int32_t, int32_t>>& deltas);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_FEATURE_COLUMN_WRITER_H_
