// DegreesToDms: an angle in decimal degrees as whole degrees, whole minutes and seconds in
// hundredths, for the titles of coordinate places. Pure; thread-safe.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_DEGREE_TEXT_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_DEGREE_TEXT_H_

#include <cstdint>

namespace zud {

struct DegreesMinutesSeconds {
  int32_t degrees = 0;
  int32_t minutes = 0;  // 0 to 59
  double seconds = 0;   // 0 to 59.99, in hundredths
};

// The sign is dropped. The angle is rounded to hundredths of an arc-second (halves away from
// zero) before the split, so carries reach the minutes and degrees; angles beyond the int32
// range of hundredths saturate, and one that is not a number gives all zeros.
DegreesMinutesSeconds DegreesToDms(double angle_degrees);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_DEGREE_TEXT_H_
