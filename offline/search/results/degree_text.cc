/*
 * Rounds an angle once to a whole count of hundredths of an arc-second, then splits that count by
 * integer division.
 */
#include "offline/search/results/degree_text.h"

#include <cmath>
#include <limits>

namespace zud {

namespace {

int32_t SaturatingInt32(double value) {
  // NaN fails both comparisons below, and casting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(value);
}

}  // namespace

DegreesMinutesSeconds DegreesToDms(double angle_degrees) {
  // 40.7128 gives 14656608: 146566 seconds and 8 hundredths, hence 40°42'46.08".
  const int32_t hundredths = SaturatingInt32(std::fabs(std::round(angle_degrees * 60 * 60 * 100)));
  const int32_t seconds = hundredths / 100;
  const int32_t minutes = seconds / 60;
  DegreesMinutesSeconds dms;
  dms.seconds = (seconds % 60) + (hundredths % 100) / 100.0;
  dms.minutes = minutes % 60;
  dms.degrees = minutes / 60;
  return dms;
}

}  // namespace zud
