/*
 * Converts between points and base-20 position codes. Encode peels digits off a latitude and
 * longitude shifted to start at zero, and Decode adds the same place values back up to get the
 * cell's corners. RecoverNearest chains the two: it borrows leading digits from a reference point,
 * decodes, shifts by one cell if needed and encodes again. Arithmetic is in degrees, while S2
 * points and rectangles hold radians, so values are converted at each boundary. Validation stands
 * apart: neither Encode nor Decode calls IsValid.
 */
#include "offline/search/results/open_location_code.h"

#include <algorithm>
#include <cmath>

#include "offline/search/viewport/viewport_from_camera.h"

namespace zud {
namespace OpenLocationCode {

namespace {

// With the separator at its last position, 8, this limit adds up to exactly kMaxSignificant: 8 +
// 24 = 32.
constexpr size_t kMaxAfterSeparator = 24;
// Height and width of the cell of the ten pair characters, degrees.
constexpr double kPairCellDegrees = 0.000125;
constexpr int kGridRows = 5;
constexpr int kGridColumns = 4;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// floor(value / place) as a digit below `limit`; rounding at a cell edge (or a value that is
// not a number) cannot leave the alphabet.
int DigitOf(double value, double place, int limit) {
  double digit = std::floor(value / place);
  // Written as a negation so that NaN, which fails every comparison, is caught along with negative
  // values. Both checks must come before the cast, since converting an out-of-range double to int
  // is undefined.
  if (!(digit >= 0)) return 0;
  if (digit > limit - 1) return limit - 1;
  return static_cast<int>(digit);
}

// Drops separators first and then cuts at the padding: "8FVC0000+" becomes "8FVC".
std::string SignificantCharacters(StringPiece code) {
  std::string out;
  out.reserve(code.size());
  for (char c : code) {
    if (c != kSeparator) out.push_back(c);
  }
  size_t padding = out.find(kPadding);
  if (padding != std::string::npos && padding != 0) out.resize(padding);
  return out;
}

// Does not normalize; callers either do so themselves or pass the result to Encode, which does.
S2LatLng ToRadians(double lat_degrees, double lng_degrees) {
  return S2LatLng::FromRadians(lat_degrees * kDegreesToRadians, lng_degrees * kDegreesToRadians);
}

}  // namespace

// The pattern ends at the separator, so a full match refuses a padded code with anything after it,
// such as "8FVC0000+6X".
const Quorl& PaddingPattern() {
  static const Quorl* const pattern =
      new Quorl(std::string("(?i)[") + kAlphabet + "]{2,8}[" + kPadding + "]{2,8}\\+");
  return *pattern;
}

const Quorl& CharsetPattern() {
  static const Quorl* const pattern =
      new Quorl(std::string("(?i)[") + kAlphabet + kPadding + "\\+]*");
  return *pattern;
}

bool IsValid(StringPiece code) {
  const std::string text = code.ToString();
  const size_t separator = text.find(kSeparator);
  if (text.empty() || separator == std::string::npos) return false;
  if (text.rfind(kSeparator) != separator) return false;
  // The separator is known to exist here, so a length of one means the text is just "+".
  if (text.size() == 1) return false;
  if (separator > kSeparatorPosition || separator % 2 != 0) return false;
  const size_t padding = text.find(kPadding);
  if (padding != std::string::npos) {
    // With separator and padding both at even positions, the number of padding characters is even
    // as well. "8FV00000+" fails because its padding starts at 3.
    if (padding % 2 != 0) return false;
    if (!Quorl::FullMatch(text, PaddingPattern())) return false;
  }
  const size_t after = text.size() - separator - 1;
  if (after == 1) return false;
  if (text.size() - 1 > kMaxSignificant || after > kMaxAfterSeparator) return false;
  return Quorl::FullMatch(text, CharsetPattern());
}

bool IsShort(StringPiece code) {
  if (!IsValid(code)) return false;
  return code.ToString().find(kSeparator) < kSeparatorPosition;
}

size_t CodeLength(StringPiece code) { return SignificantCharacters(code).size(); }

int32_t DigitValue(char c) {
  // Stops before the terminator, so a NUL byte gives -1 and not 20.
  for (int32_t i = 0; kAlphabet[i] != '\0'; ++i) {
    if (kAlphabet[i] == c) return i;
  }
  return -1;
}

// Latitude 90 would become 180 after the shift and take first digit 9, a cell above the pole. Up
// to ten characters the step down is a twentieth of a cell, for length 4 that is 0.05 of 1 degree;
// beyond ten it is one full grid row. The cast to int keeps 2 - length / 2 signed, as it reaches
// -3.
double AdjustLatitude(size_t length, double latitude_degrees) {
  if (latitude_degrees < 90) return latitude_degrees;
  if (length <= kPairCharacters) {
    return latitude_degrees - std::pow(20.0, 2 - static_cast<int>(length / 2)) / 20;
  }
  return latitude_degrees -
         kPairCellDegrees / std::pow(5.0, static_cast<double>(length - kPairCharacters));
}

std::string Encode(const S2LatLng& point, size_t length) {
  length = std::min(length, kMaxSignificant);
  const S2LatLng normalized = point.Normalized();
  const double lat = AdjustLatitude(length, normalized.lat().radians() * kRadiansToDegrees);
  double lng = normalized.lng().radians() * kRadiansToDegrees;
  // Both values name the same meridian. Left at 180, the shifted value 360 would give first digit
  // 18, while longitudes below 180 reach at most 17.
  if (lng == 180) lng = -180;

  std::string code;
  const size_t pairs = std::min(length, kPairCharacters);
  double a = lat + 90;
  double b = lng + 180;
  double place = 20;
  // Latitude 47.36559 shifts to 137.36559: digit 6 ('8') leaves 17.36559, then 17 ('V') leaves
  // 0.36559, then 7 ('9') at place 1/20. Digits are written in pairs, so an odd count is rounded
  // up.
  for (size_t i = 0; i < pairs; i += 2) {
    int digit = DigitOf(a, place, 20);
    a -= digit * place;
    code.push_back(kAlphabet[digit]);
    digit = DigitOf(b, place, 20);
    b -= digit * place;
    code.push_back(kAlphabet[digit]);
    // Fires once, when digits follow the separator. A code of exactly eight, or a padded one, gets
    // its separator after the loop.
    if (pairs > kSeparatorPosition && code.size() == kSeparatorPosition) {
      code.push_back(kSeparator);
    }
    place /= 20;
  }
  while (code.size() < kSeparatorPosition) code.push_back(kPadding);
  if (code.size() == kSeparatorPosition) code.push_back(kSeparator);

  if (length > kPairCharacters) {
    // Restarts from the full value, so rounding from the pair loop's subtractions does not carry
    // over. For 47.36559, 8.524997 the remainders are about 0.00009 and 0.000122, giving row 3,
    // column 3 and digit 3 * 4 + 3 = 15, 'Q'.
    a = std::fmod(lat + 90, kPairCellDegrees);
    b = std::fmod(lng + 180, kPairCellDegrees);
    double row_place = kPairCellDegrees;
    double column_place = kPairCellDegrees;
    for (size_t i = kPairCharacters; i < length; ++i) {
      row_place /= kGridRows;
      column_place /= kGridColumns;
      const int row = DigitOf(a, row_place, kGridRows);
      const int column = DigitOf(b, column_place, kGridColumns);
      a -= row * row_place;
      b -= column * column_place;
      code.push_back(kAlphabet[row * kGridColumns + column]);
    }
  }
  return code;
}

S2LatLngRect Decode(StringPiece code) {
  std::string digits = SignificantCharacters(code);
  // DigitValue knows upper-case letters only.
  for (char& c : digits) c = Upper(c);
  const size_t count = digits.size();
  // Starting from the whole shifted globe, an empty code decodes to everything.
  double lat_lo = 0;
  double lng_lo = 0;
  double lat_hi = 180;
  double lng_hi = 360;
  double place = 20;
  double last_place = place;
  const size_t pairs = std::min(count, kPairCharacters);
  for (size_t i = 0; i < pairs; i += 2) {
    lat_lo += DigitValue(digits[i]) * place;
    lat_hi = lat_lo + place;
    // An odd count ends on a latitude digit: the longitude keeps the coarser cell.
    if (i + 1 < count) {
      lng_lo += DigitValue(digits[i + 1]) * place;
      lng_hi = lng_lo + place;
    }
    last_place = place;
    place /= 20;
  }
  if (count > kPairCharacters) {
    // place has already been divided once more by now; last_place still holds the size of the
    // tenth character's cell.
    double row_place = last_place;
    double column_place = last_place;
    for (size_t i = kPairCharacters; i < std::min(count, kMaxSignificant); ++i) {
      row_place /= kGridRows;
      column_place /= kGridColumns;
      const int value = DigitValue(digits[i]);
      lat_lo += (value / kGridColumns) * row_place;
      lng_lo += (value % kGridColumns) * column_place;
      lat_hi = lat_lo + row_place;
      lng_hi = lng_lo + column_place;
    }
  }
  return S2LatLngRect(ToRadians(lat_lo - 90, lng_lo - 180).Normalized(),
                      ToRadians(lat_hi - 90, lng_hi - 180).Normalized());
}

std::string RecoverNearest(StringPiece short_code, double ref_lat_degrees,
                           double ref_lng_degrees) {
  const size_t length = CodeLength(short_code);
  const S2LatLng reference = ToRadians(ref_lat_degrees, ref_lng_degrees).Normalized();
  const double ref_lat = AdjustLatitude(length, reference.lat().radians() * kRadiansToDegrees);
  double ref_lng = reference.lng().radians() * kRadiansToDegrees;
  if (ref_lng == 180) ref_lng = -180;

  const std::string text = short_code.ToString();
  // find returns npos without a separator; the minimum keeps the subtraction below from wrapping
  // around.
  const size_t separator = std::min(text.find(kSeparator), kSeparatorPosition);
  const size_t padding = kSeparatorPosition - separator;
  // The size of the cell fixed by the omitted digits: four missing characters give 20^0 = 1
  // degree, six give 0.05.
  const double resolution = std::pow(20.0, 2 - static_cast<double>(padding) / 2);
  const double half = resolution / 2;

  // At most eight characters are taken, so the prefix ends before the separator at index 8.
  const std::string prefix =
      Encode(ToRadians(ref_lat, ref_lng), kPairCharacters).substr(0, padding);
  const S2LatLng centre = Decode(prefix + text).GetCenter();
  double lat = centre.lat().radians() * kRadiansToDegrees;
  double lng = centre.lng().radians() * kRadiansToDegrees;
  // The borrowed digits may name the neighbouring cell. Being more than half a cell away means
  // that the next cell over is nearer, so the centre moves by one whole cell; latitude and
  // longitude are decided separately.
  if (lat - ref_lat > half) {
    lat -= resolution;
  } else if (lat - ref_lat < -half) {
    lat += resolution;
  }
  if (lng - ref_lng > half) {
    lng -= resolution;
  } else if (lng - ref_lng < -half) {
    lng += resolution;
  }
  // Encoding the centre, not a corner, keeps rounding away from cell edges. "9G8F+6X" has 6
  // significant characters, plus 4 restored makes 10.
  return Encode(ToRadians(lat, lng), length + padding);
}

}  // namespace OpenLocationCode
}  // namespace zud
