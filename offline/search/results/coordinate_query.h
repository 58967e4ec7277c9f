// Coordinate queries: a search query that is a position, written as a latitude/longitude pair
// (decimal degrees or degrees, minutes and seconds; signs or hemisphere letters) or as an open
// location code (full, or short and completed near the camera), answered by one synthetic
// place at that position.
//
// The pattern sets are compiled once per process on first use and only read afterwards; the
// functions may be called from any thread.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_COORDINATE_QUERY_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_COORDINATE_QUERY_H_

#include <cstddef>
#include <memory>
#include <string>

#include "offline/search/viewport/response_camera_builder.h"
#include "proto/client/geom.pb.h"
#include "proto/client/zud_place.pb.h"
#include "regex/quorl.h"
#include "strings/stringpiece.h"

namespace zud {

// The three forms of one degree value, in the order the reader tries them.
struct DegreePatterns {
  DegreePatterns();
  std::unique_ptr<Quorl> degrees_minutes_seconds;
  std::unique_ptr<Quorl> degrees_minutes;
  std::unique_ptr<Quorl> degrees;
};

// The pair patterns, and the pattern of plain numbers that are never read as positions.
struct CoordinatePatterns {
  CoordinatePatterns();
  std::unique_ptr<Quorl> plain_number;
  std::unique_ptr<Quorl> hemisphere_after;
  std::unique_ptr<Quorl> hemisphere_before;
  std::unique_ptr<Quorl> signed_pair;
};

// Compiled on first use, never freed.
const DegreePatterns& GetDegreePatterns();
const CoordinatePatterns& GetCoordinatePatterns();

// The capture argument that hands one captured degree value to ParseDegreeValue.
struct DegreeValueArg {
  double* destination = nullptr;  // may be null
  double value = 0.0;
  const DegreePatterns* patterns = nullptr;
};

// The capture parser of a DegreeValueArg (`arg`, may be null: then any text is accepted):
// degrees 0-180, minutes 0-60 and seconds 0-60 (bounds included) as one value in degrees,
// stored into the argument's value and destination. False when no form fits.
bool ParseDegreeValue(const char* text, size_t length, void* arg);

// On the first character of a captured text; false for an empty capture.
bool IsHemisphereLetter(StringPiece capture);
bool IsNegativeHemisphere(StringPiece capture);  // S s W w and '-'
bool IsLatitudeHemisphere(StringPiece capture);
bool IsLongitudeHemisphere(StringPiece capture);

// Whether the whole, untrimmed `query` is a position; if so fills `place` through
// BuildCoordinatePlace and returns true, else leaves `place` untouched. Short location codes
// need `camera` (may be null) with a location. Pairs need a latitude within +-90 and a
// longitude within +-180; others go on as location codes.
bool ParseCoordinateQuery(const std::string& query, const ResponseCameraBuilder& camera_builder,
                          const lumo_shared::geom::Camera* camera, zud::VelkinPlaceProto* place);

// Fills `place` for the position (degrees): its location, the degree title, fields 16 and 39,
// and the camera framing a 0.0075 degree margin about the point (`camera` may be null).
void BuildCoordinatePlace(const ResponseCameraBuilder& camera_builder,
                          const lumo_shared::geom::Camera* camera, zud::VelkinPlaceProto* place,
                          double lat, double lng);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_COORDINATE_QUERY_H_
