/*
 * Builds the coded columns that the feature decoders read, from raw offsets or from points. Points
 * are first turned into offsets by OffsetUnits, and most columns then zigzag the offsets, so that
 * small negatives stay short, and append them as prefix varints. The conflated addresses instead
 * go into a proto message with their numbers unchanged.
 */
#include "offline/search/testing/feature_column_writer.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature_data_decoders.h"
#include "proto/search/feature_data.pb.h"
#include "util/coding/prefix_varint.h"

namespace zud {

int32_t OffsetUnits(double reference_radians, double point_radians, double units_per_degree) {
  // Both positions are turned into units before the subtraction, so offsets chained from point to
  // point add up without rounding drift. Only the low 32 bits are kept: a difference of 3600000000
  // E7 units, 360 degrees, comes out as -694967296.
  const int64_t diff = RadiansToUnits(point_radians, units_per_degree) -
                       RadiansToUnits(reference_radians, units_per_degree);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(diff)));
}

// Maps 0, -1, 1, -2 to 0, 1, 2, 3. The shift is done unsigned so that large values do not
// overflow; for -3 it gives 0xFFFFFFFA, and the flip by the sign mask gives 5.
uint32_t Zigzag(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

std::string EncodeViewport(int32_t lat_lo, int32_t lng_lo, int32_t lat_hi, int32_t lng_hi) {
  std::string out;
  for (int32_t v : {lat_lo, lng_lo, lat_hi, lng_hi}) PrefixVarint::Append32(&out, Zigzag(v));
  return out;
}

std::string EncodeViewport(const S2LatLng& reference, const S2LatLng& lo, const S2LatLng& hi) {
  const auto lat = [&](const S2LatLng& p) {
    return OffsetUnits(reference.lat().radians(), p.lat().radians(), kUnitsE7);
  };
  const auto lng = [&](const S2LatLng& p) {
    return OffsetUnits(reference.lng().radians(), p.lng().radians(), kUnitsE7);
  };
  return EncodeViewport(lat(lo), lng(lo), lat(hi), lng(hi));
}

AccessPointRecord MakeAccessPoint(const S2LatLng& reference, const S2LatLng& point,
                                  const std::set<int32_t>& types) {
  AccessPointRecord record;
  record.lat = OffsetUnits(reference.lat().radians(), point.lat().radians(), kUnitsE6);
  record.lng = OffsetUnits(reference.lng().radians(), point.lng().radians(), kUnitsE6);
  // Types 1 and 3 give mask 5. A type outside 1 to 32 has no bit, as the shift count would be out
  // of range.
  for (int32_t type : types) record.mask |= uint32_t{1} << (type - 1);
  return record;
}

std::string EncodeAccessPoints(const std::vector<AccessPointRecord>& records) {
  std::string out;
  for (const AccessPointRecord& r : records) {
    PrefixVarint::Append32(&out, Zigzag(r.lat));
    PrefixVarint::Append32(&out, Zigzag(r.lng));
    PrefixVarint::Append32(&out, r.mask);
  }
  return out;
}

std::string EncodeConflatedAddresses(const std::vector<LocatedNumber>& located,
                                     const std::vector<int32_t>& unlocated) {
  lumo_zud_offline::search::FeatureDataProto::PackedConflatedAddress packed;
  for (const LocatedNumber& n : located) {
    // Each number takes two deltas, latitude then longitude, so number i goes with deltas 2i and
    // 2i + 1.
    packed.add_located_numbers(n.number);
    packed.add_location_deltas(n.lat);
    packed.add_location_deltas(n.lng);
  }
  for (int32_t n : unlocated) packed.add_unlocated_numbers(n);
  return packed.SerializeAsString();
}

std::string EncodePolylineDeltas(const std::vector<std::pair<int32_t, int32_t>>& deltas) {
  std::string out;
  for (const auto& [lat, lng] : deltas) {
    PrefixVarint::Append32(&out, Zigzag(lat));
    PrefixVarint::Append32(&out, Zigzag(lng));
  }
  return out;
}

std::string EncodePolyline(const S2LatLng& reference, const std::vector<S2LatLng>& points,
                           bool e6) {
  const double units = e6 ? kUnitsE6 : 1e5;
  std::vector<std::pair<int32_t, int32_t>> deltas;
  S2LatLng previous = reference;
  for (const S2LatLng& p : points) {
    deltas.emplace_back(OffsetUnits(previous.lat().radians(), p.lat().radians(), units),
                        OffsetUnits(previous.lng().radians(), p.lng().radians(), units));
    previous = p;
  }
  return EncodePolylineDeltas(deltas);
}

}  // namespace zud
