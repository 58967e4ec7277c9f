/*
 * Writes and reads polylines stored as running differences, where each point depends on all deltas
 * before it. The writer decodes the existing last point when opened, so later appends continue
 * from it. Writer and decoder apply the same one-turn longitude correction and the same 32-bit
 * wrapping, which lets the decoder undo what the writer did.
 */
#include "proto/client/compact_polyline.h"

#include <algorithm>

namespace zud {
namespace {

// A full turn exceeds the int32 range, hence the 64-bit constants. The two limits span exactly one
// turn, with -180 degrees left out and +180 kept.
constexpr int64_t kFullTurn = 3600000000;
constexpr int64_t kLowestLongitude = -1799999999;
constexpr int64_t kHighestLongitude = 1800000000;

// The two's complement low 32 bits, as the 32-bit arithmetic of the format keeps them.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// One step of the decoder: the running point after adding deltas i.
void Advance(const directions::CompactPolylineProto& polyline, int i, int64_t* lat,
             int64_t* lng) {
  *lat = Low32(*lat + polyline.lat_deltas(i));
  // Both addends fit in 32 bits, so the sum cannot overflow and a single turn always brings it
  // into range. For example, 1799999999 + 2 gives 1800000001, which becomes -1799999999.
  int64_t sum = *lng + polyline.lng_deltas(i);
  if (sum < kLowestLongitude) {
    sum += kFullTurn;
  } else if (sum > kHighestLongitude) {
    sum -= kFullTurn;
  }
  *lng = Low32(sum);
}

}  // namespace

CompactPolylineWriter::CompactPolylineWriter(directions::CompactPolylineProto* polyline)
    : polyline_(polyline) {
  const int count = CompactPolylinePointCount(*polyline);
  if (count > 0) {
    // Even for one point this walks every delta, so opening a writer takes time proportional to
    // the polyline's length.
    const PolylinePoint last = DecodeCompactPolyline(*polyline, count - 1, count - 1)[0];
    last_lat_ = last.lat_e7;
    last_lng_ = last.lng_e7;
  }
  polyline->set_field_4(std::max(polyline->field_4(), kMinPolylineField4));
}

void CompactPolylineWriter::Append(int32_t lat_e7, int32_t lng_e7) {
  // The first point is stored as absolute values and skips the duplicate check, so a leading (0,
  // 0) is kept.
  if (polyline_->lat_deltas_size() == 0) {
    polyline_->add_lat_deltas(lat_e7);
    polyline_->add_lng_deltas(lng_e7);
  } else {
    // Going from 1799999990 to -1799999990 gives -3599999980, which the added turn makes 20, the
    // short way across the meridian.
    int64_t d = static_cast<int64_t>(lng_e7) - last_lng_;
    if (d < kLowestLongitude) {
      d += kFullTurn;
    } else if (d > kHighestLongitude) {
      d -= kFullTurn;
    }
    // Tested after the correction, so -1800000000 and 1800000000 count as the same longitude.
    if (lat_e7 == last_lat_ && d == 0) return;
    polyline_->add_lat_deltas(Low32(static_cast<int64_t>(lat_e7) - last_lat_));
    polyline_->add_lng_deltas(Low32(d));
  }
  last_lat_ = lat_e7;
  last_lng_ = lng_e7;
}

int CompactPolylinePointCount(const directions::CompactPolylineProto& polyline) {
  return std::min(polyline.lat_deltas_size(), polyline.lng_deltas_size());
}

std::vector<PolylinePoint> DecodeCompactPolyline(const directions::CompactPolylineProto& polyline,
                                                 int first, int last) {
  std::vector<PolylinePoint> points;
  if (first < 0 || first > last || last >= CompactPolylinePointCount(polyline)) return points;
  points.reserve(static_cast<size_t>(last - first) + 1);
  int64_t lat = 0;
  int64_t lng = 0;
  // Starts at 0 even when first is larger, because the earlier deltas are needed to build up the
  // running point.
  for (int i = 0; i <= last; ++i) {
    Advance(polyline, i, &lat, &lng);
    if (i >= first) points.push_back({static_cast<int32_t>(lat), static_cast<int32_t>(lng)});
  }
  return points;
}

std::vector<PolylinePoint> DecodeCompactPolyline(
    const directions::CompactPolylineProto& polyline) {
  // An empty polyline passes last = -1, which the range check rejects, giving an empty result.
  return DecodeCompactPolyline(polyline, 0, CompactPolylinePointCount(polyline) - 1);
}

}  // namespace zud
