// InterpolateHouseNumber: the place of a house number along a street's polyline, from the
// street's number range (its listed numbers and their distances along the street).
#ifndef ZUD_OFFLINE_SEARCH_QUERY_HOUSE_NUMBER_INTERPOLATION_H_
#define ZUD_OFFLINE_SEARCH_QUERY_HOUSE_NUMBER_INTERPOLATION_H_

#include <cstdint>

#include "offline/search/index/feature.h"
#include "util/geometry/s2latlng.h"

namespace zud {

// The earth radius that turns polyline angles into metres.
constexpr double kHouseNumberEarthRadiusMeters = 6371010.0;

// The point of `n` on the feature's polyline: at a listed number's distance, or linearly
// between the distances of the last listed pair that brackets it (the first and last numbers
// over the whole street when the two lists differ in length). The feature's location when it
// has no polyline, the range no numbers, `n` lies outside the bracket, or the placement is
// undefined (a street of length 0, a bracket of two equal numbers).
S2LatLng InterpolateHouseNumber(const Feature& feature, const NumberRangeRecord& range, int32_t n);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_HOUSE_NUMBER_INTERPOLATION_H_
