/*
 * Turns a house number into metres along the street, then into the fraction of its length at which
 * S2 finds the point. Input that allows no placement gives the feature's own location.
 */
#include "offline/search/query/house_number_interpolation.h"

#include <cmath>
#include <memory>
#include <vector>

namespace zud {
namespace {

S2LatLng PointAt(const S2Polyline& line, double fraction) {
  int next = 0;
  return S2LatLng::FromPoint(line.GetSuffix(fraction, &next));
}

}  // namespace

S2LatLng InterpolateHouseNumber(const Feature& feature, const NumberRangeRecord& range,
                                int32_t n) {
  const std::unique_ptr<S2Polyline> line = feature.Polyline();
  const std::vector<int32_t>& numbers = range.house_numbers;
  const std::vector<int32_t>& distances = range.distances;
  if (line == nullptr || line->num_vertices() == 0 || numbers.empty()) return feature.Location();
  double length = 0.0;
  for (int i = 1; i < line->num_vertices(); ++i) {
    length += line->vertex(i - 1).Angle(line->vertex(i));
  }
  length *= kHouseNumberEarthRadiusMeters;
  // Every placement divides by the length: a street of length 0 has no points to offer.
  if (!(length > 0.0)) return feature.Location();

  // Without a bracket both stay -1, and each n then ends at the location: by the range check, or
  // for n == -1 by the equality check.
  int64_t low = -1;
  int64_t high = -1;
  double low_distance = 0.0;
  double high_distance = 0.0;
  if (numbers.size() == distances.size()) {
    if (numbers[0] == n) return PointAt(*line, distances[0] / length);
    for (size_t i = 1; i < numbers.size(); ++i) {
      if (numbers[i] == n) return PointAt(*line, distances[i] / length);
      const int32_t a = numbers[i - 1];
      const int32_t b = numbers[i];
      const bool brackets = a > b ? (b <= n && n < a) : (a <= n && n <= b);
      // The loop goes on after a bracket, because a later exact match must still win.
      if (brackets) {
        low = a;
        high = b;
        low_distance = distances[i - 1];
        high_distance = distances[i];
      }
    }
  } else {
    low = numbers.front();
    high = numbers.back();
    high_distance = static_cast<double>(static_cast<int64_t>(length));
  }
  if ((n < low && n < high) || (n > low && n > high)) return feature.Location();
  if (low == high) return feature.Location();  // no slope to place along
  // For numbers 10 and 20 at 500 and 1500 metres, n = 15 gives f = -5 / -10 = 0.5 and d = 1000.
  // The 64-bit bounds keep the subtractions from overflowing.
  const double f = static_cast<double>(low - n) / static_cast<double>(low - high);
  const double d = low_distance + (high_distance - low_distance) * f;
  return PointAt(*line, d / length);
}

}  // namespace zud
