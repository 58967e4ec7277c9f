/*
 * Table-driven tests of the degree splitter, the query parser, the place builder and the capture
 * parser of a single degree value. Parser tests go through a fixture whose Parse helper turns the
 * out-parameter call into an optional, so a table row states a refusal as nullopt. Locations are
 * compared with a tolerance because minutes and seconds enter as divisions by 60 and 3600, while
 * titles must match as exact text.
 */
#include "offline/search/results/coordinate_query.h"

#include <cmath>
#include <optional>
#include <string>

#include "gtest/gtest.h"
#include "offline/search/results/degree_text.h"

namespace zud {
namespace {

using lumo_shared::geom::Camera;

TEST(DegreesToDmsTest, SplitsIntoHundredthsOfASecond) {
  struct Case {
    double angle;
    int degrees;
    int minutes;
    double seconds;
  };
  // The expected parts follow from a whole count of hundredths. For 48.858093 the product with
  // 360000 is 17588913.48, rounded to 17588913: 175889 seconds and 13 hundredths, then 2931
  // minutes and 29 seconds, then 48 degrees and 51 minutes.
  const Case cases[] = {
      {0, 0, 0, 0.0},
      {-33.5, 33, 30, 0.0},
      {1.9999999, 2, 0, 0.0},  // 7199.99964 seconds round up to a whole degree
      {48.858093, 48, 51, 29.13},
      {89.99999, 89, 59, 59.96},
      // 2147483647 hundredths: the int32 ceiling.
      {1e10, 5965, 13, 56.47},
      {-1e10, 5965, 13, 56.47},
      {NAN, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    DegreesMinutesSeconds dms = DegreesToDms(c.angle);
    EXPECT_EQ(dms.degrees, c.degrees) << c.angle;
    EXPECT_EQ(dms.minutes, c.minutes) << c.angle;
    // Seconds are a sum of doubles such as 29 + 0.13, so an exact comparison could fail on the
    // last bit.
    EXPECT_NEAR(dms.seconds, c.seconds, 1e-9) << c.angle;
  }
}

struct Position {
  double lat;
  double lng;
  const char* title;  // null: not checked
};

// A missing position means that the query must be refused, not that the check is skipped.
struct QueryCase {
  std::string query;
  std::optional<Position> position;
};

class CoordinateQueryTest : public ::testing::Test {
 protected:
  // A refusal also has to leave the place untouched: a serialized size of zero shows that no field
  // was set before the parser gave up.
  std::optional<zud::VelkinPlaceProto> Parse(const std::string& query,
                                             const Camera* camera = nullptr) {
    zud::VelkinPlaceProto place;
    if (!ParseCoordinateQuery(query, builder_, camera, &place)) {
      EXPECT_EQ(place.ByteSizeLong(), 0u) << query;
      return std::nullopt;
    }
    return place;
  }

  ResponseCameraBuilder builder_;
};

TEST_F(CoordinateQueryTest, QueriesAndTheirPositions) {
  // Written as sums so that the expected values keep full precision: 40°42'46" is 40.71277..., and
  // 74°0'22" west is -74.00611....
  const double nyc_lat = 40 + 42 / 60.0 + 46 / 3600.0;
  const double nyc_lng = -(74 + 22 / 3600.0);
  // The accepted rows vary separators, brackets, quote marks and hemisphere letters; "74.006W
  // 40.7128N" shows that letters, not order, decide which value is the latitude. The refused rows
  // include a sign together with a letter, two values on one axis, whole numbers parted only by a
  // blank, and values out of range. In the titles seconds have one decimal, so the 59.96 seconds
  // of 89.99999 print as 60.0 while the minutes stay 59.
  const QueryCase cases[] = {
      {"40.7128, -74.0060", Position{40.7128, -74.006, "40°42'46.1\"N 74°00'21.6\"W"}},
      {"40°42'46″N 74°0'22″W", Position{nyc_lat, nyc_lng, "40°42'46.0\"N 74°00'22.0\"W"}},
      {"40°42'46\"N 74°0'22\"W", Position{nyc_lat, nyc_lng, nullptr}},
      {"N40.7128 W74.006", Position{40.7128, -74.006, nullptr}},
      {"40.7128N/74.006W", Position{40.7128, -74.006, nullptr}},
      {"(40.7128, -74.006)", Position{40.7128, -74.006, nullptr}},
      {"74.006W 40.7128N", Position{40.7128, -74.006, nullptr}},
      {"40.7 -74.1", Position{40.7, -74.1, nullptr}},
      {"0, 0", Position{0, 0, "0°00'00.0\"N 0°00'00.0\"E"}},
      {"89.99999, 0", Position{89.99999, 0, "89°59'60.0\"N 0°00'00.0\"E"}},
      {"-33.5 S, 10", std::nullopt},
      {"40N 50N", std::nullopt},
      {"10E 20W", std::nullopt},
      {"40 -74", std::nullopt},
      {"40 74", std::nullopt},
      {"1/2", std::nullopt},
      {"12 34 56", std::nullopt},
      {"12.5", std::nullopt},
      {"-12.5", std::nullopt},
      {"40.7-74.1", std::nullopt},
      {"95, 10", std::nullopt},
      {"10°75' 20°", std::nullopt},
      // Not trimmed: a trailing blank fails every pattern; a leading one passes only the
      // signed pair without a sign.
      {"40.7128, -74.0060 ", std::nullopt},
      {" 40, 10", Position{40, 10, nullptr}},
      {" -40, 10", std::nullopt},
      // The degree reader accepts up to 180 degrees 60 minutes 60 seconds; such a longitude
      // names no position.
      {"10N 180°30'E", std::nullopt},
      {"10N 180°60'60\"E", std::nullopt},
      {"10N 180°E", Position{10, 180, "10°00'00.0\"N 180°00'00.0\"E"}},
      {"10N 179°60'E", Position{10, 180, nullptr}},
      // Full location codes decode to their centre.
      {"8FVC9G8F+6X", Position{47.3655625, 8.5249375, "47°21'56.0\"N 8°31'29.8\"E"}},
      {"8fvc9g8f+6x", Position{47.3655625, 8.5249375, nullptr}},
      {"9G8F+6X", std::nullopt},  // short, and no camera
      {"XFVC9G8F+6X", std::nullopt},  // X*20 = 380: no latitude band
  };
  for (const QueryCase& c : cases) {
    std::optional<zud::VelkinPlaceProto> place = Parse(c.query);
    // ASSERT rather than EXPECT: past this line both optionals are set or both are empty, so
    // c.position can be dereferenced once the place is known to exist.
    ASSERT_EQ(place.has_value(), c.position.has_value()) << c.query;
    if (!place) continue;
    EXPECT_NEAR(place->location().lat_degrees(), c.position->lat, 1e-9) << c.query;
    EXPECT_NEAR(place->location().lng_degrees(), c.position->lng, 1e-9) << c.query;
    if (c.position->title != nullptr) {
      EXPECT_EQ(place->title(), c.position->title) << c.query;
    }
  }
}

// The camera first has a size but no location, which must not be enough. With 47.4, 8.6 as the
// reference, "9G8F+6X" completes to the same centre that the table above expects for
// "8FVC9G8F+6X".
TEST_F(CoordinateQueryTest, ShortCodesNeedACameraWithLocation) {
  Camera camera;
  camera.mutable_size()->set_width(1024);
  EXPECT_FALSE(Parse("9G8F+6X", &camera).has_value());
  camera.mutable_location()->set_lat_degrees(47.4);
  camera.mutable_location()->set_lng_degrees(8.6);
  std::optional<zud::VelkinPlaceProto> place = Parse("9G8F+6X", &camera);
  ASSERT_TRUE(place.has_value());
  EXPECT_NEAR(place->location().lat_degrees(), 47.3655625, 1e-9);
  EXPECT_NEAR(place->location().lng_degrees(), 8.5249375, 1e-9);
  // Seven characters after the separator are too many to complete.
  EXPECT_FALSE(Parse("9G8F+6XQQQQQ", &camera).has_value());
}

TEST_F(CoordinateQueryTest, PlaceCarriesFlagsAndACameraAboutThePoint) {
  zud::VelkinPlaceProto place;
  // The null camera checks that the framing can be built without a current view.
  BuildCoordinatePlace(builder_, nullptr, &place, -33.5, 151.25);
  EXPECT_EQ(place.title(), "33°30'00.0\"S 151°15'00.0\"E");
  EXPECT_TRUE(place.field_16());
  EXPECT_TRUE(place.field_39());
  ASSERT_TRUE(place.has_camera());
  EXPECT_EQ(place.camera().field_of_view(), 13.1f);
  EXPECT_NEAR(place.camera().location().lat_degrees(), -33.5, 1e-9);
  EXPECT_NEAR(place.camera().location().lng_degrees(), 151.25, 1e-9);
  // The 0.015-degree square is a large extent: it gets a whole zoom and a zero rotation.
  EXPECT_TRUE(place.camera().has_rotation());

  // At the pole the margin is clamped to the pole.
  zud::VelkinPlaceProto pole;
  // Without clamping, the 0.0075 degree margin would reach latitude 90.0075.
  BuildCoordinatePlace(builder_, nullptr, &pole, 90, 0);
  EXPECT_EQ(pole.title(), "90°00'00.0\"N 0°00'00.0\"E");
  EXPECT_TRUE(pole.has_camera());
}

TEST(DegreeValueTest, ReaderFormsAndBounds) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  // Each part is checked against its own bound, so "10°60'" gives 11 while "10°61'" fails.
  // "12°30'36" is 12 + 0.5 + 0.01 = 12.51.
  const Case cases[] = {
      {"12.5", 12.5},
      {"12.5°", 12.5},
      {"12°30", 12.5},
      {"12 30'", 12.5},
      {"12°30'36", 12.51},
      {"180", 180},
      {"180.5", std::nullopt},
      {"10°60'", 10 + 1.0},
      {"10°61'", std::nullopt},
      {"10°59'60", 10 + 59 / 60.0 + 60 / 3600.0},
      {"10°59'61", std::nullopt},
      {"99999999999°1'1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Starts at a value that no accepted text yields, so a parser that forgot to store its result
    // would be noticed.
    double destination = -1;
    DegreeValueArg arg{&destination, 0.0, &GetDegreePatterns()};
    bool parsed = ParseDegreeValue(c.text, std::string(c.text).size(), &arg);
    ASSERT_EQ(parsed, c.value.has_value()) << c.text;
    if (parsed) {
      EXPECT_NEAR(arg.value, *c.value, 1e-12) << c.text;
      EXPECT_EQ(destination, arg.value);
    }
  }
  EXPECT_TRUE(ParseDegreeValue("anything", 8, nullptr));
  EXPECT_TRUE(IsNegativeHemisphere("-"));
  EXPECT_FALSE(IsHemisphereLetter(""));
  EXPECT_FALSE(IsLatitudeHemisphere("E"));
  EXPECT_TRUE(IsLongitudeHemisphere("w"));
}

}  // namespace
}  // namespace zud
