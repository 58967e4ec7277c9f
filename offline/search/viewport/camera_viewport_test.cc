// The embedded model (keys, telling rows, missing components, value ranges), the table's
// fallbacks, feature classes, viewport levels and the inside test. The formula itself is
// checked against a transcription in viewport_score_oracle_test.py.
#include "offline/search/viewport/camera_viewport.h"

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/viewport/viewport_boost_model.h"

namespace zud {
namespace {

namespace vb = lumo::quality::scoring::viewport;

// Keys read as level (absent for the levelless functions), class letter and suffix: 14 level
// choices, 4 letters and 2 suffixes make 112. The order is the model's own, not a sorted one. The
// space that ends each literal but the last keeps neighbouring keys apart.
const char kModelOrder[] =
    "7Cc Rf Af Lc 2Ac 11Rc 11Lc 6Af Cc 3Cc 8Cf 3Rf 7Af 4Lc 1Cc 0Af 0Lc 12Af 9Cf 8Lf 0Lf 0Cf "
    "11Ac 9Af 2Lc 0Cc 7Ac 6Lf 0Ac 11Lf 9Lf 5Af 12Cc 10Rf 0Rc 8Lc 6Rc 9Lc 10Cf 5Lc 8Cc 6Ac 10Ac "
    "7Rc 12Cf 1Rc 2Rf 4Cc 11Cf 7Lc 7Cf 9Rf 5Rc 1Rf 8Rf 5Ac 5Cc 3Af 10Af 1Cf 1Lc 3Cf 7Rf Ac 3Ac "
    "8Ac 2Cf 0Rf 5Lf 12Ac 6Cf 12Rf 11Af 10Rc 2Rc 9Rc 4Rc 11Cc 7Lf 2Af 4Ac 12Rc 9Ac Lf 10Cc 11Rf "
    "5Cf 1Af 3Lf 4Lf 5Rf 4Af 8Rc 4Rf 1Ac 3Rc 10Lf 6Lc 3Lc Cf 12Lc 10Lc 9Cc 4Cf 2Cc 2Lf 1Lf 12Lf "
    "6Cc 6Rf 8Af Rc";

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class ModelTest : public ::testing::Test {
 protected:
  ModelTest() : model_(ParseViewportBoostModel()), table_(model_) {}

  const ViewportBoostFunction& Get(const std::string& key) {
    const ViewportBoostFunction* f = table_.Find(key);
    EXPECT_NE(f, nullptr) << key;
    return *f;
  }

  // Declared before table_ because members are constructed in declaration order and the table is
  // built from this set.
  ViewportBoostFunctionSet model_;
  ViewportBoostFunctionTable table_;
};

// Comparing whole vectors catches a missing, repeated or moved key at once; the table size then
// shows that no two functions collapsed into one entry.
TEST_F(ModelTest, EveryKeyOnceInModelOrder) {
  std::vector<std::string> keys;
  for (const ViewportBoostFunction& f : model_.function()) {
    keys.push_back(ViewportBoostFunctionKey(f.bucket()));
  }
  EXPECT_EQ(keys, Words(kModelOrder));
  EXPECT_EQ(table_.size(), 112u);
}

// EXPECT_EQ on doubles and floats allows no tolerance, so a parser that rounds a value differently
// fails here. s8 is the inside boost rounded to float: for Ac, 0.1659958612 is stored as
// 0.16599587f.
TEST_F(ModelTest, TellingRowsBitForBit) {
  struct Row {
    const char* key;
    double base;
    double inside;
    float s1, s2, s3, s4, s5, s6, s7, s8;
  };
  const Row rows[] = {
      {"Ac", -0.003953158977982366, 0.1659958612049227, -0.07713347f, 0.14434168f, 67.527138f,
       0.05358305f, 0, 99, -0.10750996f, 0.16599587f},
      {"Lc", -0.002611312383659702, 0.16791817782029464, -0.32825893f, 0.14437759f, 93.708344f,
       0.04849048f, 0, 97, -0.26644778f, 0.16791818f},
      {"Rc", -0.0015325857626138938, 0.1900461641832043, -0.19109070f, 0.13811213f, 88.165199f,
       0.03732702f, 0, 95, -0.17872620f, 0.19004616f},
      {"12Lc", -0.0007163916941557528, 0.16261574259346326, -0.06273866f, 0.12327082f,
       45.839306f, 0.06604993f, 0, 86, -0.10841785f, 0.16261575f},
  };
  for (const Row& row : rows) {
    const ViewportBoostFunction& f = Get(row.key);
    EXPECT_EQ(f.base_boost(), row.base) << row.key;
    EXPECT_EQ(f.inside_boost(), row.inside) << row.key;
    const auto& s = f.outside_sigmoid();
    EXPECT_EQ(s.far_value(), row.s1) << row.key;
    EXPECT_EQ(s.near_value(), row.s2) << row.key;
    EXPECT_EQ(s.midpoint(), row.s3) << row.key;
    EXPECT_EQ(s.steepness(), row.s4) << row.key;
    EXPECT_EQ(s.min_input(), row.s5) << row.key;
    EXPECT_EQ(s.max_input(), row.s6) << row.key;
    EXPECT_EQ(s.min_output(), row.s7) << row.key;
    EXPECT_EQ(s.max_output(), row.s8) << row.key;
    EXPECT_EQ(s.slope(), 0.0f) << row.key;
  }
  EXPECT_EQ(Get("7Cc").base_boost(), -0.021441809370222997);
  EXPECT_EQ(Get("7Cc").inside_boost(), 0.09592407094227355);
  EXPECT_FALSE(Get("7Cc").has_outside_sigmoid());
  EXPECT_EQ(Get("8Cc").base_boost(), -0.022518738064284366);
  EXPECT_FALSE(Get("8Cc").has_inside_boost());
  EXPECT_EQ(Get("Cc").inside_boost(), 0.10561812825696267);
}

// The functions come in three shapes: both parts, inside boost only, or neither. A curve without
// an inside boost fails the test.
TEST_F(ModelTest, MissingComponentsAndValueRanges) {
  // Membership does not follow a level threshold: 7Cc has an inside boost although 6Cc and 8Cc do
  // not, so the keys are listed one by one.
  const std::set<std::string> neither = {"6Cc",  "8Cc",  "9Cc",  "10Cc", "11Cc", "12Cc", "8Cf",
                                         "9Cf",  "10Cf", "11Cf", "12Cf", "9Lf",  "10Lf", "11Lf",
                                         "9Rf",  "10Rf", "11Rf"};
  const std::set<std::string> inside_only = {"0Ac", "1Ac", "0Af", "1Af", "0Cc", "1Cc", "2Cc",
                                             "3Cc", "4Cc", "5Cc", "7Cc", "0Cf", "1Cf", "0Lc",
                                             "1Lc", "2Lc", "0Lf", "1Lf", "0Rc", "1Rc", "2Rc",
                                             "0Rf", "1Rf"};
  const std::set<float> s5_values = {0, 2, 8, 16, 38};
  for (const ViewportBoostFunction& f : model_.function()) {
    const std::string key = ViewportBoostFunctionKey(f.bucket());
    const bool has_inside = !neither.count(key);
    const bool has_curve = has_inside && !inside_only.count(key);
    EXPECT_EQ(f.has_inside_boost(), has_inside) << key;
    EXPECT_EQ(f.has_outside_sigmoid(), has_curve) << key;
    ASSERT_TRUE(f.has_base_boost()) << key;
    EXPECT_GE(f.base_boost(), -0.09095351388106092) << key;
    EXPECT_LE(f.base_boost(), -0.0003318934990178137) << key;
    if (has_inside) {
      EXPECT_GE(f.inside_boost(), 0.006036768569168306) << key;
      EXPECT_LE(f.inside_boost(), 0.1900461641832043) << key;
    }
    if (has_curve) {
      const auto& s = f.outside_sigmoid();
      EXPECT_EQ(s.slope(), 0.0f) << key;
      EXPECT_TRUE(s5_values.count(s.min_input())) << key;
      EXPECT_GE(s.max_input(), 23) << key;
      EXPECT_LE(s.max_input(), 99) << key;
      // OutsideBoost clamps to max_output, so this equality caps an outside feature at the inside
      // boost of the same function.
      EXPECT_EQ(s.max_output(), static_cast<float>(f.inside_boost())) << key;
    }
  }
}

ViewportBoostBucket Bucket(int level, vb::ViewportBoostCategory category) {
  ViewportBoostBucket bucket;
  bucket.set_key_flag(false);
  bucket.set_category(category);
  bucket.set_level(level);
  bucket.set_key_prefix("");
  return bucket;
}

// A rectangle centred on (lat, 0) whose level is `level`: half its area just below a
// level-`level` cell's.
S2LatLngRect RectOfLevel(int level, double lat) {
  // The factor 0.9 puts half the area under this level's cell but above the next one's, which is
  // 0.25 of it. For level 8: 2.0944 / 65536 * 0.9 = 2.88e-5.
  double half_area = 2.0943951023931953 * std::ldexp(1.0, -2 * level) * 0.9;
  // Solves side^2 * cos(lat) = 2 * half_area, a flat approximation. At level 0 and latitude 0.5
  // the side is 2.07, so the top edge is at 1.54, just short of the pole at 1.57; a higher
  // latitude would pass it.
  double side = std::sqrt(2 * half_area / std::cos(lat));
  return S2LatLngRect(R1Interval(lat - side / 2, lat + side / 2), S1Interval(-side / 2, side / 2));
}

// The predicate decides the fallback, not the key alone: 7Cc has an inside boost, yet a request
// for a curve passes it over and lands on Cc.
TEST_F(ModelTest, LookupsFallBackToTheLevellessFunction) {
  const auto has_inside = [](const ViewportBoostFunction& f) { return f.has_inside_boost(); };
  const auto has_curve = [](const ViewportBoostFunction& f) { return f.has_outside_sigmoid(); };
  const auto c = vb::VIEWPORT_BOOST_CATEGORY_3;
  EXPECT_EQ(ViewportBoostFunctionKey(
                FindViewportBoostFunction(table_, Bucket(8, c), has_inside).bucket()),
            "Cc");
  EXPECT_EQ(ViewportBoostFunctionKey(
                FindViewportBoostFunction(table_, Bucket(7, c), has_curve).bucket()),
            "Cc");

  // Scored: an inside class-C feature at level 8 adds Cc's inside boost to 8Cc's base.
  const S2LatLngRect rect = RectOfLevel(8, 0.5);
  ASSERT_EQ(ViewportLevel(rect), 8);
  CameraViewport viewport(&table_, rect);
  const S2LatLng centre = rect.GetCenter();
  // The expected value repeats ScoreAt's rounding: base to float, sum in double, result to float.
  // Another order could differ in the last bit and fail the exact comparison.
  EXPECT_EQ(viewport.ScoreAt(0x21A, centre),
            static_cast<float>(static_cast<double>(static_cast<float>(-0.022518738064284366)) +
                               0.10561812825696267));
}

// A feature just outside the view never scores like one inside it, and the farther it lies the
// lower it scores: for every function of the model, its own curve over the whole input range
// stays strictly below its inside boost and never rises.
TEST_F(ModelTest, EveryCurveStaysBelowItsInsideBoostAndFallsWithDistance) {
  int checked = 0;
  for (const ViewportBoostFunction& f : model_.function()) {
    if (!f.has_inside_boost() || !f.has_outside_sigmoid()) continue;
    const std::string key = ViewportBoostFunctionKey(f.bucket());
    const auto& curve = f.outside_sigmoid();
    const float inside = static_cast<float>(f.inside_boost());
    float previous = OutsideBoost(curve, 0);
    EXPECT_LT(previous, inside) << key << " just outside";
    // Steps of 0.25 are exact in binary, so x does not drift. The end at 110 lies past 99, the
    // largest max_input the model may have, which covers the clamped tail.
    for (float x = 0.25f; x <= 110; x += 0.25f) {
      const float y = OutsideBoost(curve, x);
      EXPECT_LT(y, inside) << key << " at x = " << x;
      // Equality is allowed because the input clamps leave flat stretches at both ends; the check
      // after the loop demands a real fall.
      EXPECT_LE(y, previous) << key << " rises at x = " << x;
      previous = y;
    }
    EXPECT_LT(OutsideBoost(curve, curve.max_input()), OutsideBoost(curve, curve.min_input()))
        << key << " never falls";
    ++checked;
  }
  // 17 functions have neither part and 23 only the inside boost, leaving 72. Without the count, a
  // model that lost its curves would pass with nothing compared.
  EXPECT_EQ(checked, 112 - 17 - 23);  // every function with both parts
}

// The same through the scoring itself, for every level and class: the inside boost and the
// outside curve may come from different functions (a level without a curve falls back).
// Features step south from the viewport's centre along its meridian to the pole.
TEST_F(ModelTest, ScoredOutsideFeaturesRankBelowInsideOnesAtEveryLevel) {
  const uint32_t kTypes[] = {0xD4, 0x1, 0x21A, 0x22};  // classes L, R, C, A
  for (int level = 0; level <= 12; ++level) {
    const S2LatLngRect rect = RectOfLevel(level, 0.5);
    ASSERT_EQ(ViewportLevel(rect), level);
    const CameraViewport viewport(&table_, rect);
    const S2LatLng centre = rect.GetCenter();
    for (uint32_t type : kTypes) {
      const double inside = viewport.ScoreAt(type, centre);
      const double edge = rect.lat().lo();
      double nearest = 0, previous = 0;
      for (int i = 0; i <= 400; ++i) {
        // Distances past the edge from a metre to the pole, evenly on a logarithmic scale.
        const double past = 1.57e-7 * std::pow((edge + M_PI / 2) / 1.57e-7, i / 400.0);
        // At the last step `past` equals edge + pi/2 up to rounding; the max keeps the latitude
        // from slipping beyond the pole.
        const S2LatLng at = S2LatLng::FromRadians(std::max(edge - past, -M_PI / 2),
                                                  centre.lng().radians());
        const double score = viewport.ScoreAt(type, at);
        EXPECT_LT(score, inside) << "level " << level << " type " << type << " step " << i;
        if (i == 0) {
          nearest = score;
        } else {
          // Equal scores are expected for steps within the equal-area radius, where the curve's
          // input is held at 0, and again past max_input.
          EXPECT_LE(score, previous) << "level " << level << " type " << type << " step " << i;
        }
        previous = score;
      }
      // Viewports of city size and smaller leave room for the curve to fall before the pole.
      if (level >= 6) {
        // A level 6 view has a radius near 0.0171 rad and the pole is 2.07 rad from its centre, so
        // x reaches about ln(121) / 0.0998 = 48. At level 0 the radius is about 1 rad and x ends
        // near 7, too little to demand a fall.
        EXPECT_LT(previous, nearest) << "level " << level << " type " << type;
      }
    }
  }
}

TEST(ViewportClassTest, TypeFamilies) {
  struct Case {
    uint32_t type;
    vb::ViewportBoostCategory category;
  };
  // A family covers more than its own number: 0x21A belongs to 33 (0x21), 0xD45 to 212 (0xD4) and
  // 0x9F to 9, while 0x22 sits beside 0x21 and stays in class 0.
  const Case cases[] = {
      {0x21A, vb::VIEWPORT_BOOST_CATEGORY_3}, {0x21, vb::VIEWPORT_BOOST_CATEGORY_3},
      {0xD4, vb::VIEWPORT_BOOST_CATEGORY_1},  {0xD45, vb::VIEWPORT_BOOST_CATEGORY_1},
      {0x1, vb::VIEWPORT_BOOST_CATEGORY_2},   {0x9F, vb::VIEWPORT_BOOST_CATEGORY_2},
      {0x22, vb::VIEWPORT_BOOST_CATEGORY_0},  {0x0, vb::VIEWPORT_BOOST_CATEGORY_0},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewportFeatureClass(c.type), c.category) << c.type;
  ViewportBoostBucket bucket;
  bucket.set_level(7);
  bucket.set_category(vb::VIEWPORT_BOOST_CATEGORY_2);
  bucket.set_key_flag(false);
  EXPECT_EQ(ViewportBoostFunctionKey(bucket), "7Rc");
  bucket.set_category(vb::VIEWPORT_BOOST_CATEGORY_0);
  EXPECT_EQ(ViewportBoostFunctionKey(bucket), "7Ac");
  bucket.set_category(static_cast<vb::ViewportBoostCategory>(9));
  EXPECT_EQ(ViewportBoostFunctionKey(bucket), "7Ac");
}

TEST(ViewportLevelTest, LevelsFromTheArea) {
  for (int level = 1; level <= 12; ++level) {
    EXPECT_EQ(ViewportLevel(RectOfLevel(level, 0.3)), level) << level;
  }
  // Half of the full sphere is 6.28, far above the 0.52 of a level 1 cell, so no level matches.
  // The empty rectangle has area 0, so the search stops at its first try, 12.
  EXPECT_EQ(ViewportLevel(S2LatLngRect::Full()), 0);
  EXPECT_EQ(ViewportLevel(S2LatLngRect::Empty()), 12);
}

TEST_F(ModelTest, InsideTestAndInvalidCameras) {
  const S2LatLngRect rect(R1Interval(0.1, 0.2), S1Interval(0.3, 0.4));
  CameraViewport viewport(&table_, rect);
  const double inside = viewport.ScoreAt(0x1, S2LatLng::FromRadians(0.15, 0.35));
  // On the latitude bound and within the longitudes counts as inside.
  EXPECT_EQ(viewport.ScoreAt(0x1, S2LatLng::FromRadians(0.2, 0.35)), inside);
  EXPECT_EQ(viewport.ScoreAt(0x1, S2LatLng::FromRadians(0.1, 0.3)), inside);
  // 1e-7 rad past the bound is about 0.6 m, enough to switch from the inside boost to the curve.
  EXPECT_NE(viewport.ScoreAt(0x1, S2LatLng::FromRadians(0.2000001, 0.35)), inside);

  // The antimeridian: -pi is taken as pi.
  CameraViewport across(&table_, S2LatLngRect(R1Interval(0.1, 0.2), S1Interval(3.1, -3.1)));
  // The interval runs from 3.1 across the antimeridian to -3.1, some 0.083 rad wide. Equal scores
  // show that both points count as inside; a point judged outside would take the curve instead.
  EXPECT_EQ(across.ScoreAt(0x1, S2LatLng::FromRadians(0.15, -M_PI)),
            across.ScoreAt(0x1, S2LatLng::FromRadians(0.15, 3.12)));

  // Only a latitude is set. FromCamera still returns an object, with an empty viewport, whereas
  // FromRect answers an empty rectangle with null, so callers must check the two differently.
  lumo_shared::geom::Camera no_size;
  no_size.mutable_location()->set_lat_degrees(8.6);
  std::unique_ptr<CameraViewport> invalid = CameraViewport::FromCamera(&table_, no_size);
  ASSERT_NE(invalid, nullptr);
  EXPECT_TRUE(invalid->viewport().is_empty());
  EXPECT_EQ(CameraViewport::FromRect(&table_, S2LatLngRect::Empty()), nullptr);
  EXPECT_NE(CameraViewport::FromRect(&table_, rect), nullptr);
}

}  // namespace
}  // namespace zud
