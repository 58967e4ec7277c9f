/*
 * Tests the position codes with fixed examples, with rule tables and with random points. The fixed
 * cases pin exact strings and cell corners, so they catch a wrong alphabet or place value that a
 * round trip would hide. The random test then links encoding, validation, decoding and recovery on
 * the same code. Rectangle bounds come back in radians and are scaled to degrees where they are
 * compared with degree values.
 */
#include "offline/search/results/open_location_code.h"

#include <cmath>
#include <random>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

namespace olc = OpenLocationCode;

constexpr double kR2D = 57.29577951308232;

S2LatLng Degrees(double lat, double lng) { return S2LatLng::FromDegrees(lat, lng); }

TEST(OpenLocationCodeTest, EncodesThePublishedExamples) {
  // One point at four lengths shows the shapes of a code: 11 adds a grid digit, 8 ends at the
  // separator, and 4 is padded with zeros up to it.
  struct Case {
    double lat;
    double lng;
    size_t length;
    const char* code;
  };
  const Case cases[] = {
      {47.365590, 8.524997, 10, "8FVC9G8F+6X"},
      {47.365590, 8.524997, 11, "8FVC9G8F+6XQ"},
      {47.365590, 8.524997, 8, "8FVC9G8F+"},
      {47.365590, 8.524997, 4, "8FVC0000+"},
      {1.286785, 103.854503, 10, "6PH57VP3+PR"},
      {55.608093, 38.048927, 10, "9G7WJ25X+6H"},
      // The pole falls into the top cell; longitude 180 is -180.
      {90, 0, 10, "CFX2X2X2+X2"},
      {0, 180, 10, "62G22222+22"},
      {0, -180, 10, "62G22222+22"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(olc::Encode(Degrees(c.lat, c.lng), c.length), c.code) << c.code;
  }
}

TEST(OpenLocationCodeTest, DecodesTheCodeArea) {
  S2LatLngRect area = olc::Decode("8FVC9G8F+6X");
  // The latitude digits 6, 17, 7, 6, 4 add up to 120 + 17 + 0.35 + 0.015 + 0.0005 = 137.3655, less
  // 90. The upper bound is one cell of 0.000125 higher.
  EXPECT_NEAR(area.lat().lo() * kR2D, 47.3655, 1e-9);
  EXPECT_NEAR(area.lat().hi() * kR2D, 47.365625, 1e-9);
  EXPECT_NEAR(area.lng().lo() * kR2D, 8.524875, 1e-9);
  EXPECT_NEAR(area.lng().hi() * kR2D, 8.525, 1e-9);
  // The pole's code lies below it.
  EXPECT_LT(olc::Decode("CFX2X2X2+X2").lat().hi() * kR2D, 90 + 1e-9);
  EXPECT_GT(olc::Decode("CFX2X2X2+X2").lat().lo() * kR2D, 89.99);
}

TEST(OpenLocationCodeTest, OddCountsStopAtTheLastCharacter) {
  // Nine significant characters end on a latitude digit; the longitude keeps the cell of the
  // first eight.
  S2LatLngRect nine = olc::Decode("8FVC9G8F+6");
  S2LatLngRect eight = olc::Decode("8FVC9G8F+");
  EXPECT_NEAR(nine.lng().lo(), eight.lng().lo(), 1e-15);
  EXPECT_NEAR(nine.lng().hi(), eight.lng().hi(), 1e-15);
  // The ninth character narrows the latitude from 0.0025 to 0.000125 degrees.
  EXPECT_LT(nine.lat().hi() - nine.lat().lo(), eight.lat().hi() - eight.lat().lo());
}

TEST(OpenLocationCodeTest, RecoversShortCodesNearTheReference) {
  struct Case {
    const char* short_code;
    double lat;
    double lng;
    const char* full;
  };
  // The first two rows use the same short code with different references, so the borrowed digits
  // and the shift alone make the difference. The shifted row ends in longitude cell 7 to 8, digit
  // '9', in place of 'C'.
  const Case cases[] = {
      {"9G8F+6X", 47.4, 8.6, "8FVC9G8F+6X"},
      // 8.525 lies more than half a degree east of 8.0: the centre moves one degree west.
      {"9G8F+6X", 47.0, 8.0, "8FV99G8F+6X"},
      {"J25X+6H", 55.6, 38.0, "9G7WJ25X+6H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(olc::RecoverNearest(c.short_code, c.lat, c.lng), c.full) << c.short_code;
  }
}

TEST(OpenLocationCodeTest, ValidityRules) {
  struct Case {
    std::string code;
    bool valid;
    bool is_short;
  };
  // An invalid code must be reported as not short either, even with its separator before position
  // 8, as in "8FV+C9G8F". A padded code is not short, since padding fills it up to position 8.
  const Case cases[] = {
      {"8FVC9G8F+6X", true, false},
      {"9G8F+6X", true, true},
      {"8fvc9g8f+6x", true, false},
      {"8FVC0000+", true, false},
      {"8FVC9G8F+6", false, false},    // one character after the separator
      {"8FVC9G8F6X", false, false},    // no separator
      {"8FV+C9G8F", false, false},     // odd separator position
      {"8FVC9G8F++", false, false},    // two separators
      {"8FVC9G8FX+6X", false, false},  // separator beyond 8
      {"8FVC0000+6X", false, false},   // characters after a padded separator
      {"8FV00000+", false, false},     // padding from an odd position
      {"+", false, false},
      {"", false, false},
      {"8FVC9G8F+6XA", false, false},  // A is no digit
      {"8FVC9G8F+" + std::string(24, '2'), true, false},
      {"8FVC9G8F+" + std::string(25, '2'), false, false},  // 25 after the separator
      {"2222+" + std::string(24, '2'), true, true},        // 28 significant
  };
  for (const Case& c : cases) {
    EXPECT_EQ(olc::IsValid(c.code), c.valid) << c.code;
    EXPECT_EQ(olc::IsShort(c.code), c.is_short) << c.code;
  }
  EXPECT_EQ(olc::CodeLength("8FVC0000+"), 4u);
  EXPECT_EQ(olc::CodeLength("8FVC9G8F+6XQ"), 11u);
  EXPECT_EQ(olc::DigitValue('X'), 19);
  // Validation accepts lower case, but this lookup does not; Decode upper-cases first.
  EXPECT_EQ(olc::DigitValue('x'), -1);
  EXPECT_EQ(olc::DigitValue('0'), -1);
}

TEST(OpenLocationCodeTest, RandomPointsRoundTrip) {
  // The fixed seed repeats the same points on each run with a given standard library.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> lat(-89.9999, 89.9999);
  std::uniform_real_distribution<double> lng(-179.9999, 179.9999);
  // Lengths 2 to 15 cover padded codes, codes ending at the separator, full pairs and grid digits.
  std::uniform_int_distribution<int> length(2, 15);
  for (int round = 0; round < 3000; ++round) {
    const double la = lat(random);
    const double ln = lng(random);
    const size_t len = static_cast<size_t>(length(random));
    const std::string code = olc::Encode(Degrees(la, ln), len);
    ASSERT_TRUE(olc::IsValid(code)) << code;
    const S2LatLngRect area = olc::Decode(code);
    // Absorbs rounding when a point lies on a cell edge. It counts degrees for the latitude and
    // radians for the longitude interval.
    const double margin = 1e-12;
    EXPECT_LE(area.lat().lo() * kR2D, la + margin) << code;
    EXPECT_GE(area.lat().hi() * kR2D, la - margin) << code;
    EXPECT_TRUE(area.lng().Expanded(margin).Contains(ln / kR2D)) << code;

    std::string lower = code;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Exact equality holds because the letters are upper-cased before any arithmetic.
    EXPECT_EQ(olc::Decode(lower), area);

    // Shorter codes may hold padding, and cutting those could leave no digits: "8FVC0000+" less 4
    // is "0000+".
    if (len >= 10) {
      // With the cell's own centre as reference the distance is nil, so recovery must restore the
      // dropped digits without a shift.
      const S2LatLng centre = area.GetCenter();
      for (size_t cut : {4, 6}) {
        EXPECT_EQ(olc::RecoverNearest(code.substr(cut), centre.lat().radians() * kR2D,
                                      centre.lng().radians() * kR2D),
                  code)
            << code << " less " << cut;
      }
    }
  }
}

TEST(OpenLocationCodeTest, DigitsStayInTheAlphabetAtCellEdges) {
  // Just below a cell edge the grid remainder divides to 5 rows (or 4 columns) by rounding.
  for (double lat : {89.999999999999, -89.999999999999, 0.000125 - 1e-17, 47.3656249999999}) {
    for (double lng : {179.99999999999, -180.0, 8.52499999999999}) {
      // Fifteen characters run five grid steps. A row of 5 with column 0 would pick index 20, the
      // alphabet's terminating NUL, which the character check in IsValid refuses.
      std::string code = olc::Encode(Degrees(lat, lng), 15);
      EXPECT_TRUE(olc::IsValid(code)) << code;
    }
  }
}

}  // namespace
}  // namespace zud
