// OpenLocationCode: positions written as base-20 digit pairs with a "+" separator: validation,
// full and short codes, encoding of a point, decoding into the code's area, and completion of
// a short code near a reference point.
//
// Alphabet (digit values 0 to 19): "23456789CFGHJMPQRVWX"; padding "0". The first ten
// significant characters alternate latitude and longitude digits of place values 20, 1, 1/20,
// 1/400 and 1/8000 degrees; each later one splits the cell into 5 rows and 4 columns.
//
// Pure functions; the two patterns they use are compiled once per process on first use.
// Callable from any thread.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_OPEN_LOCATION_CODE_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_OPEN_LOCATION_CODE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "regex/quorl.h"
#include "strings/stringpiece.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace OpenLocationCode {

inline constexpr char kAlphabet[] = "23456789CFGHJMPQRVWX";
inline constexpr char kSeparator = '+';
inline constexpr char kPadding = '0';
inline constexpr size_t kMaxSignificant = 32;
inline constexpr size_t kPairCharacters = 10;
inline constexpr size_t kSeparatorPosition = 8;

// "(?i)[23456789CFGHJMPQRVWX]{2,8}[0]{2,8}\+" and "(?i)[23456789CFGHJMPQRVWX0\+]*", each
// compiled on first use and never freed.
const Quorl& PaddingPattern();
const Quorl& CharsetPattern();

// A well-formed code: one separator at an even position up to 8, padding only in even
// counts straight before a final separator, never exactly one character after the
// separator, at most 32 significant characters and 24 after the separator, letters in
// either case.
bool IsValid(StringPiece code);
// A valid code whose separator stands before position 8 (its leading digits left out).
bool IsShort(StringPiece code);
// The number of significant characters: no separator, nothing from the first padding on.
size_t CodeLength(StringPiece code);
// The value of an upper-case alphabet byte, or -1.
int32_t DigitValue(char c);
// Moves a latitude of 90 or more down into the top cell of a code of `length` characters.
double AdjustLatitude(size_t length, double latitude_degrees);
// The code of `length` significant characters (at most 32) of `point` (radians). Every digit
// stays within the alphabet even where rounding reaches a cell edge.
std::string Encode(const S2LatLng& point, size_t length);
// The area of a code (either case). Meant for valid full codes; other input gives some
// rectangle and never reads past the code.
S2LatLngRect Decode(StringPiece code);
// The full code of a short code, completed with the leading digits that put its area nearest
// to the reference point (degrees).
std::string RecoverNearest(StringPiece short_code, double ref_lat_degrees,
                           double ref_lng_degrees);

}  // namespace OpenLocationCode
}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_OPEN_LOCATION_CODE_H_
