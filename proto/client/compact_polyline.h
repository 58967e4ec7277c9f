// The compact polyline of a trip: points in units of 1e-7 degree kept as two lists of
// differences (zud.directions.CompactPolylineProto fields 1 and 2, packed sint32).
//
//   lat_deltas: lat[0], lat[1] - lat[0], lat[2] - lat[1], ...
//   lng_deltas: lng[0], lng[1] - lng[0], ...   each difference brought into
//               [-1,799,999,999, 1,800,000,000] across the 180 degree meridian
//
// The writer skips a point equal to the last one and raises the polyline's field 4 to at least
// 48 when it is opened. Decoding reads the polyline as untrusted data: any deltas decode
// without overflow. Not thread-safe: a writer and its polyline belong to one thread.
#ifndef ZUD_PROTO_CLIENT_COMPACT_POLYLINE_H_
#define ZUD_PROTO_CLIENT_COMPACT_POLYLINE_H_

#include <cstdint>
#include <vector>

#include "proto/client/zud_directions.pb.h"

namespace zud {

// A point in units of 1e-7 degree.
struct PolylinePoint {
  int32_t lat_e7;
  int32_t lng_e7;
  bool operator==(const PolylinePoint&) const = default;
};

// The smallest field 4 of a polyline that a writer has been opened on.
constexpr int32_t kMinPolylineField4 = 48;

class CompactPolylineWriter {
 public:
  // Opens the writer on `polyline` (borrowed; it must outlive the writer): finds the last point
  // already there ((0, 0) when there is none) and sets field 4 to at least 48.
  explicit CompactPolylineWriter(directions::CompactPolylineProto* polyline);

  // Appends a point unless it equals the last one written.
  void Append(int32_t lat_e7, int32_t lng_e7);

 private:
  directions::CompactPolylineProto* polyline_;
  int32_t last_lat_ = 0;
  int32_t last_lng_ = 0;
};

// The number of points: the shorter of the two lists.
int CompactPolylinePointCount(const directions::CompactPolylineProto& polyline);

// Points [first, last] (both included) of the decoded polyline; empty unless
// 0 <= first <= last < CompactPolylinePointCount(polyline).
std::vector<PolylinePoint> DecodeCompactPolyline(const directions::CompactPolylineProto& polyline,
                                                 int first, int last);

// Every point.
std::vector<PolylinePoint> DecodeCompactPolyline(
    const directions::CompactPolylineProto& polyline);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_COMPACT_POLYLINE_H_
