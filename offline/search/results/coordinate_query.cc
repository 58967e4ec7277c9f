/*
 * Reads a query as a position on the globe and fills a place from it. ParseCoordinateQuery tries
 * the notations in turn: a pair of degree values with hemisphere letters or signs, then a full
 * Open Location Code, then a short code completed around the camera's location. The pair patterns
 * hand their value captures to ParseDegreeValue, which turns each into degrees, and the letter
 * helpers decide sign and axis. Each success ends in BuildCoordinatePlace; on false the place has
 * not been touched. The compiled patterns sit in two process-wide objects made at first use.
 */
#include "offline/search/results/coordinate_query.h"

#include <vector>

#include "offline/search/results/degree_text.h"
#include "offline/search/results/open_location_code.h"
#include "offline/search/viewport/viewport_from_camera.h"
#include "strings/stringprintf.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {

namespace {

// 0.0075 degrees: the margin of a coordinate place's viewport on every side.
constexpr double kPlaceMarginRadians = 0.0001308996938995747;
// A short code completes at most this many characters after its separator.
constexpr size_t kMaxShortCodeTail = 6;
// Compared with the separator's index: a separator at index 0 or 1 is refused, one at index 2 or
// later goes on to the validity check.
constexpr size_t kMinShortCodeSeparator = 2;

// The pieces of one degree value: degree, minute and second marks, and the three forms.
#define ZUD_DEGREE_MARK "(?:°|º)"
#define ZUD_MINUTE_MARK "(?:`|'|′|’|´)"
// The question mark is part of this macro, so seconds may go unmarked wherever it is used. The
// degree and minute marks get theirs, or a whitespace alternative, at the place of use.
#define ZUD_SECOND_MARK "(?:\"|″|”|''|``)?"

// The groups in these three forms do not capture. ValueGroup therefore adds exactly one capture,
// and the four arguments of each pair match stay lined up with the groups.
constexpr char kDecimalDegrees[] = "(?:\\d+\\.?\\d*)" ZUD_DEGREE_MARK "?";
constexpr char kDegreesMinutes[] =
    "(?:\\d+)(?:" ZUD_DEGREE_MARK "|\\s)\\s*(?:\\d+\\.?\\d*)" ZUD_MINUTE_MARK "?";
constexpr char kDegreesMinutesSeconds[] =
    "(?:\\d+)(?:" ZUD_DEGREE_MARK "|\\s)\\s*(?:\\d+)(?:" ZUD_MINUTE_MARK
    "|\\s)\\s*\\s*(?:\\d+\\.?\\d*)" ZUD_SECOND_MARK;

// Number-like texts that must not be taken for a pair of coordinates: "12.5", "10 20", "7-12", "1
// 1/2", "10 20 30". A comma or a decimal point in a spaced pair is enough to escape it, so "10,
// 20" and "10.5 20.5" are still read as pairs.
constexpr char kPlainNumberPattern[] =
    "((?:\\d+)\\s+(?:\\d+)|(?:\\d+)\\s*[-+]?\\s*(?:\\d+)|(?:\\d+)\\s*/\\s*(?:\\d+)|"
    "(?:\\d+)\\s*(?:\\d+)\\s*/\\s*(?:\\d+)|(?:\\d+)\\s*(?:\\d+)\\s*(?:\\d+)|(?:\\d+\\.?\\d*)|"
    "[-+]?(?:\\d+\\.?\\d*)|(?:\\d+\\.?\\d*)[-+]?(?:\\d+\\.?\\d*))";

// The next three patterns repeat the forms above with one capture per number, for
// ParseDegreeValue. Change both sets together: a text that ValueGroup accepts and none of these
// parses makes the whole pair fail.
constexpr char kDmsValuePattern[] =
    "(\\d+)(?:" ZUD_DEGREE_MARK "|\\s)\\s*(\\d+)(?:" ZUD_MINUTE_MARK
    "|\\s)\\s*(\\d+\\.?\\d*)" ZUD_SECOND_MARK;
constexpr char kDmValuePattern[] =
    "(\\d+)(?:" ZUD_DEGREE_MARK "|\\s)\\s*(\\d+\\.?\\d*)" ZUD_MINUTE_MARK "?";
constexpr char kDegreeValuePattern[] = "(\\d+\\.?\\d*)" ZUD_DEGREE_MARK "?";

#undef ZUD_DEGREE_MARK
#undef ZUD_MINUTE_MARK
#undef ZUD_SECOND_MARK

// One degree value as one capture group.
std::string ValueGroup() {
  return std::string("(") + kDecimalDegrees + "|" + kDegreesMinutes + "|" +
         kDegreesMinutesSeconds + ")";
}

bool InRange(double value, double low, double high) { return value >= low && value <= high; }

// An empty capture gives a null character, which no letter test below accepts, so the tests need
// no check for emptiness.
char FirstOf(StringPiece capture) { return capture.empty() ? '\0' : capture[0]; }

// A pair of values with their hemisphere letters, in either order of latitude and longitude.
struct LetteredPair {
  // The values carry no sign of their own; ResolveLetters takes it from the letters.
  double value1 = 0;
  double value2 = 0;
  std::string letter1;
  std::string letter2;
};

// Sorts the two values into latitude and longitude by their letters and writes the outputs only on
// success. "151.2 E, 33.9 S" gives v1 = 151.2 and v2 = -33.9, and the second branch swaps them
// into lat -33.9, lng 151.2. Two letters of the same axis, as in "10 N 20 S", are refused.
bool ResolveLetters(const LetteredPair& pair, double* lat, double* lng) {
  if (!IsHemisphereLetter(pair.letter1) || !IsHemisphereLetter(pair.letter2)) return false;
  const double v1 = IsNegativeHemisphere(pair.letter1) ? -pair.value1 : pair.value1;
  const double v2 = IsNegativeHemisphere(pair.letter2) ? -pair.value2 : pair.value2;
  if (IsLatitudeHemisphere(pair.letter1) && IsLongitudeHemisphere(pair.letter2)) {
    *lat = v1;
    *lng = v2;
    return true;
  }
  if (IsLongitudeHemisphere(pair.letter1) && IsLatitudeHemisphere(pair.letter2)) {
    *lat = v2;
    *lng = v1;
    return true;
  }
  return false;
}

// A pair with hemisphere letters, the letters after the values or (`letters_first`) before.
bool MatchLetteredPair(const std::string& query, const Quorl& pattern, bool letters_first,
                       double* lat, double* lng) {
  DegreeValueArg value1{nullptr, 0.0, &GetDegreePatterns()};
  DegreeValueArg value2{nullptr, 0.0, &GetDegreePatterns()};
  LetteredPair pair;
  const Quorl::Arg v1(&value1, ParseDegreeValue);
  const Quorl::Arg l1(&pair.letter1);
  const Quorl::Arg v2(&value2, ParseDegreeValue);
  const Quorl::Arg l2(&pair.letter2);
  // Arguments bind to capture groups by position, so each array must follow the group order of the
  // pattern it is used with; a mismatch would send letters to the degree parser.
  const Quorl::Arg* const values_first[] = {&v1, &l1, &v2, &l2};
  const Quorl::Arg* const letters_before[] = {&l1, &v1, &l2, &v2};
  if (!Quorl::FullMatchN(query, pattern, letters_first ? letters_before : values_first, 4)) {
    return false;
  }
  // The parsed degrees are left in the two value arguments and are meaningful only after a
  // successful match.
  pair.value1 = value1.value;
  pair.value2 = value2.value;
  return ResolveLetters(pair, lat, lng);
}

// Without letters the order is fixed: latitude first, then longitude. The pair is never swapped,
// so "100, 20" gives latitude 100, which the caller's range check turns down.
bool MatchSignedPair(const std::string& query, double* lat, double* lng) {
  DegreeValueArg value1{nullptr, 0.0, &GetDegreePatterns()};
  DegreeValueArg value2{nullptr, 0.0, &GetDegreePatterns()};
  std::string sign1;
  std::string sign2;
  const Quorl::Arg a1(&sign1);
  const Quorl::Arg a2(&value1, ParseDegreeValue);
  const Quorl::Arg a3(&sign2);
  const Quorl::Arg a4(&value2, ParseDegreeValue);
  const Quorl::Arg* const args[] = {&a1, &a2, &a3, &a4};
  if (!Quorl::FullMatchN(query, *GetCoordinatePatterns().signed_pair, args, 4)) return false;
  *lat = sign1 == "-" ? -value1.value : value1.value;
  *lng = sign2 == "-" ? -value2.value : value2.value;
  return true;
}

double CentreLat(const S2LatLngRect& rect) {
  return rect.GetCenter().lat().radians() * kRadiansToDegrees;
}
double CentreLng(const S2LatLngRect& rect) {
  return rect.GetCenter().lng().radians() * kRadiansToDegrees;
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A full code whose first two characters name a real latitude and longitude band.
bool HasRealLeadingDigits(const std::string& code) {
  // Each step of a leading digit spans 20 degrees. For the first, values 0 to 8 pass (8 * 20 = 160
  // is below 180) and 9 is refused; for the second, values 0 to 17 pass (340 is below 360). A
  // negative value means the character is no code digit.
  const int32_t first = OpenLocationCode::DigitValue(UpperAscii(code[0]));
  if (first < 0 || first * 20 >= 180) return false;
  if (code.size() > 1) {
    const int32_t second = OpenLocationCode::DigitValue(UpperAscii(code[1]));
    if (second < 0 || second * 20 >= 360) return false;
  }
  return true;
}

}  // namespace

DegreePatterns::DegreePatterns()
    : degrees_minutes_seconds(std::make_unique<Quorl>(kDmsValuePattern)),
      degrees_minutes(std::make_unique<Quorl>(kDmValuePattern)),
      degrees(std::make_unique<Quorl>(kDegreeValuePattern)) {}

// Capture order is value, letter, value, letter in hemisphere_after; letter, value, letter, value
// in hemisphere_before; and sign, value, sign, value in signed_pair. The match helpers rely on it.
// Brackets are optional one by one and need not balance, and the separator may be a comma, a
// slash, or nothing but spaces.
CoordinatePatterns::CoordinatePatterns()
    : plain_number(std::make_unique<Quorl>(kPlainNumberPattern)),
      hemisphere_after(std::make_unique<Quorl>("\\(?" + ValueGroup() +
                                               "\\s*([NSEWnsew])\\)?\\s*[,/]?\\s*\\(?" +
                                               ValueGroup() + "\\s*([NSEWnsew])\\)?")),
      hemisphere_before(std::make_unique<Quorl>("\\(?([NSEWnsew])\\s*" + ValueGroup() +
                                                "\\)?\\s*[,/]?\\s*\\(?([NSEWnsew])\\s*" +
                                                ValueGroup() + "\\)?")),
      signed_pair(std::make_unique<Quorl>("\\(?([-+])?\\s*" + ValueGroup() +
                                          "\\)?\\s*[,/]?\\s*\\(?([-+])?\\s*" + ValueGroup() +
                                          "\\)?")) {}

const DegreePatterns& GetDegreePatterns() {
  // Initialised once even when several threads arrive together, and never deleted, so the
  // reference stays valid during static destruction at exit.
  static const DegreePatterns* const patterns = new DegreePatterns();
  return *patterns;
}

const CoordinatePatterns& GetCoordinatePatterns() {
  static const CoordinatePatterns* const patterns = new CoordinatePatterns();
  return *patterns;
}

// Callback for a pattern argument: returning false rejects the capture. `text` is read by its
// length and need not end in a null. A null `arg` accepts any text without parsing it.
bool ParseDegreeValue(const char* text, size_t length, void* arg) {
  if (arg == nullptr) return true;
  auto* value_arg = static_cast<DegreeValueArg*>(arg);
  const DegreePatterns& patterns =
      value_arg->patterns != nullptr ? *value_arg->patterns : GetDegreePatterns();
  const StringPiece capture(text, length);
  double value = 0;
  bool found = false;
  int degrees = 0;
  int minutes = 0;
  double fraction = 0;
  // Tries the longest form first, and a form whose numbers are out of range falls through to the
  // next. "12 30 36" gives 12 + 30/60 + 36/3600 = 12.51 and "12 30" gives 12.5. "12 75" fails on
  // its minutes, and the plain degree form does not take two numbers, so it is rejected.
  if (Quorl::FullMatch(capture, *patterns.degrees_minutes_seconds, &degrees, &minutes,
                       &fraction) &&
      InRange(degrees, 0, 180) && InRange(minutes, 0, 60) && InRange(fraction, 0.0, 60.0)) {
    value = degrees + minutes / 60.0 + fraction / 3600.0;
    found = true;
  } else if (Quorl::FullMatch(capture, *patterns.degrees_minutes, &degrees, &fraction) &&
             InRange(degrees, 0, 180) && InRange(fraction, 0.0, 60.0)) {
    value = degrees + fraction / 60.0;
    found = true;
  } else if (Quorl::FullMatch(capture, *patterns.degrees, &fraction) &&
             InRange(fraction, 0.0, 180.0)) {
    value = fraction;
    found = true;
  }
  if (!found) return false;
  value_arg->value = value;
  // The destination is optional; the result is also kept in `value`, which is where the pair
  // matchers read it.
  if (value_arg->destination != nullptr) *value_arg->destination = value;
  return true;
}

bool IsHemisphereLetter(StringPiece capture) {
  switch (FirstOf(capture)) {
    case 'N': case 'S': case 'E': case 'W': case 'n': case 's': case 'e': case 'w':
      return true;
    default:
      return false;
  }
}

bool IsNegativeHemisphere(StringPiece capture) {
  switch (FirstOf(capture)) {
    // A minus sign counts as negative here, although IsHemisphereLetter does not accept it as a
    // letter.
    case 'S': case 's': case 'W': case 'w': case '-':
      return true;
    default:
      return false;
  }
}

bool IsLatitudeHemisphere(StringPiece capture) {
  switch (FirstOf(capture)) {
    case 'N': case 'S': case 'n': case 's':
      return true;
    default:
      return false;
  }
}

bool IsLongitudeHemisphere(StringPiece capture) {
  switch (FirstOf(capture)) {
    case 'E': case 'W': case 'e': case 'w':
      return true;
    default:
      return false;
  }
}

bool ParseCoordinateQuery(const std::string& query, const ResponseCameraBuilder& camera_builder,
                          const lumo_shared::geom::Camera* camera, zud::VelkinPlaceProto* place) {
  const CoordinatePatterns& patterns = GetCoordinatePatterns();
  // A plain number skips the pair patterns but not the location codes further down.
  if (!Quorl::FullMatch(query, *patterns.plain_number)) {
    double lat = 0;
    double lng = 0;
    bool found =
        MatchLetteredPair(query, *patterns.hemisphere_after, false, &lat, &lng) ||
        MatchLetteredPair(query, *patterns.hemisphere_before, true, &lat, &lng) ||
        MatchSignedPair(query, &lat, &lng);
    // Degree values reach 181 1/60 (180 degrees 60 minutes 60 seconds); a longitude beyond
    // 180 names no position, and the text goes on as a location code.
    if (found && InRange(lat, -90, 90) && InRange(lng, -180, 180)) {
      BuildCoordinatePlace(camera_builder, camera, place, lat, lng);
      return true;
    }
  }
  // Short codes are held back for the branch below, since Decode needs a full code. The leading
  // digits are checked separately so that a code starting outside the globe's bands is not
  // decoded.
  if (OpenLocationCode::IsValid(query) && !OpenLocationCode::IsShort(query) &&
      HasRealLeadingDigits(query)) {
    const S2LatLngRect area = OpenLocationCode::Decode(query);
    BuildCoordinatePlace(camera_builder, camera, place, CentreLat(area), CentreLng(area));
    return true;
  }
  // The cheap shape checks come before the code is validated. In "8Q+GF" the separator is at index
  // 2 and 5 - 2 - 1 = 2 characters follow, so both limits are met.
  const size_t separator = query.find(OpenLocationCode::kSeparator);
  if (separator == std::string::npos) return false;
  if (query.size() - separator - 1 > kMaxShortCodeTail) return false;
  if (separator < kMinShortCodeSeparator) return false;
  if (!OpenLocationCode::IsShort(query)) return false;
  // A short code names a spot only relative to a reference point, so without a camera location
  // there is no answer. The other notations do not need the camera to find their position.
  if (camera == nullptr || !camera->has_location()) return false;
  const std::string full = OpenLocationCode::RecoverNearest(
      query, camera->location().lat_degrees(), camera->location().lng_degrees());
  const S2LatLngRect area = OpenLocationCode::Decode(full);
  BuildCoordinatePlace(camera_builder, camera, place, CentreLat(area), CentreLng(area));
  return true;
}

// Sets the location, title, two flags and camera on `place` without clearing it first, so other
// fields keep what they held. Expects degrees already within the latitude and longitude limits.
void BuildCoordinatePlace(const ResponseCameraBuilder& camera_builder,
                          const lumo_shared::geom::Camera* camera, zud::VelkinPlaceProto* place,
                          double lat, double lng) {
  place->mutable_location()->set_lat_degrees(lat);
  place->mutable_location()->set_lng_degrees(lng);
  // The magnitude is split without its sign, because the title shows the sign as a hemisphere
  // letter. Zero counts as N and E.
  const DegreesMinutesSeconds lat_dms = DegreesToDms(std::fabs(lat));
  const DegreesMinutesSeconds lng_dms = DegreesToDms(std::fabs(lng));
  // Seconds are padded to four characters with one decimal, so 5 seconds print as 05.0. Latitude
  // -33.5 with longitude 151.25 reads 33°30'00.0"S 151°15'00.0"E.
  place->set_title(StringPrintf("%d°%02d'%04.1f\"%c %d°%02d'%04.1f\"%c", lat_dms.degrees,
                                lat_dms.minutes, lat_dms.seconds, lat >= 0 ? 'N' : 'S',
                                lng_dms.degrees, lng_dms.minutes, lng_dms.seconds,
                                lng >= 0 ? 'E' : 'W'));
  place->set_field_16(true);
  place->set_field_39(true);
  const S2LatLng point = S2LatLng::FromDegrees(lat, lng);
  // Starts from a rectangle of zero size and grows it by the margin on both sides, which makes it
  // 0.015 degrees across. Near a pole the latitude is clipped at 90 degrees.
  const S2LatLngRect viewport = S2LatLngRect(point, point).Expanded(
      S2LatLng::FromRadians(kPlaceMarginRadians, kPlaceMarginRadians));
  *place->mutable_camera() = camera_builder.BuildCamera({viewport}, camera);
}

}  // namespace zud
