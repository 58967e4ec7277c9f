/*
 * Checks that a feature answers from its record and decoders, and that polyline columns decode to
 * the right vertices or fail. The feature tests fill a FeatureDataProto, encode its columns with
 * the testing writers and build an IndexFeature over AllDecoders, from which single decoders are
 * taken away to test their absence. The polyline tests call the decoder directly, with a reference
 * point and hand-made deltas or an encoded line. A table covers the type families.
 */
#include "offline/search/index/index_feature.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/polyline_decoder.h"
#include "offline/search/testing/feature_column_writer.h"
#include "offline/search/testing/index_names_writer.h"

namespace zud {
namespace {

using FeatureDataProto = lumo_zud_offline::search::FeatureDataProto;

// The same value as the constant in the code under test, so that products with it can be compared
// exactly.
constexpr double kRadPerDeg = 0.017453292519943295;
// The shard sits in bits 48 to 63 and the tile in bits 32 to 47, giving 0x0002000300000000; tests
// OR the document number into the low 32 bits.
constexpr uint64_t kShard2Tile3 = (uint64_t{2} << 48) | (uint64_t{3} << 32);

// Min and max keep their format defaults. The names column must be written and read with equal
// formats, so both sides call this function.
std::unique_ptr<MinFixedHitRankCoder> Coder() {
  MinFixedHitRankCoder::MinFixed format;
  format.set_bits(3);
  return MinFixedHitRankCoder::Create(format).ValueOrDie();
}

// `precision` affects the polyline decoder alone. Each call makes new decoders, so a test may
// clear members of its own copy.
FeatureDecoders AllDecoders(uint32_t precision = PolylineDecoder::kE6) {
  FeatureDecoders d;
  d.names = std::make_shared<IndexNamesReader>(Coder());
  d.viewport = std::make_shared<ViewportDecoder>();
  d.polyline = std::make_shared<PolylineDecoder>(precision);
  d.access_points = std::make_shared<AccessPointDecoder>();
  d.conflated = std::make_shared<ConflatedAddressDecoder>();
  return d;
}

// Each pair is a latitude step and a longitude step in units of the decoder's precision; the first
// pair counts from the rounded reference point.
std::string Pairs(const std::vector<std::pair<int32_t, int32_t>>& deltas) {
  return EncodePolylineDeltas(deltas);
}

TEST(FeatureTypeTest, FamilyTable) {
  struct Case {
    uint32_t type;
    uint32_t family;
    bool in;
  };
  // 0xFFFFFFFF takes seven shifts to reach 0xF, and 0xB1000000 takes six to reach 0xB1. 0xB is
  // already below 0xB1, so it is compared unshifted and fails. 5 is shifted once to 0, which
  // matches family 0.
  const Case cases[] = {
      {0xB1, 0xB1, true},        {0xB12, 0xB1, true},       {0xB1FFFFF, 0xB1, true},
      {0xB2, 0xB1, false},       {0xB, 0xB1, false},        {0x11, 0x11, true},
      {0x110, 0x11, true},       {0x1, 0x11, false},        {0x120, 0x11, false},
      {0xFFFFFFFF, 0xF, true},   {0xB1000000, 0xB1, true},  {0, 0, true},
      {0x1B1, 0xB1, false},      {5, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFeatureTypeInFamily(c.type, c.family), c.in) << std::hex << c.type;
  }
}

TEST(IndexFeatureTest, AnswersEveryAccessorFromTheRecord) {
  FeatureDataProto data;
  data.set_fingerprint(31);
  // 48.5 and -179.75 are exact in float, which is what allows the exact comparisons of radians
  // below.
  data.mutable_point()->set_lat_degrees(48.5f);
  data.mutable_point()->set_lng_degrees(-179.75f);
  data.set_feature_type(0xB12);
  auto* name = data.add_original_names();
  name->set_text("Hauptstraße");
  name->set_extra("de");
  data.add_original_names()->set_text("Main Street");
  data.set_names(WriteIndexNames(IndexNameEntries({{"hauptstrasse"}, {"main", "street"}}),
                                 *Coder()));
  auto* range = data.add_number_ranges();
  range->add_house_numbers(1);
  range->add_house_numbers(9);
  range->set_same_parity(true);
  range->set_doc_number(5);
  range->add_distances(0);
  range->add_distances(120);
  data.set_text14("text fourteen");
  // An explicit 0 must come back as 0 and not as the default penalty.
  data.set_term_penalty(0.0f);
  data.set_time_zone(17);
  auto* details = data.mutable_placesheet_details();
  details->set_rating_tenths(43);
  details->set_rating_count(12);
  // The length is given because the text contains a zero byte, at which a plain C string would
  // end.
  details->set_time_schedule("\x0a\x00", 2);
  details->set_editorial_summary("summary");
  FeatureDataProto::PlacesheetDetailsProto::SimplePhonesProto phones;
  auto* phone = phones.add_phones();
  phone->set_display_number("+49 (30) 123-45 ext*7 A");
  phone->set_extra("main");
  // This phone has a dial number that is set but empty, and the expected sheet keeps it empty
  // instead of deriving "555".
  auto* empty_dial = phones.add_phones();
  empty_dial->set_display_number("555");
  empty_dial->set_dial_number("");
  details->set_phones(phones.SerializeAsString());

  // The document number is 9 while the number range names document 5, so the range check shows
  // that the low half of the key is replaced and the tile kept.
  const IndexFeature feature(kShard2Tile3 | 9, data, AllDecoders());
  EXPECT_EQ(feature.DocumentKey(), kShard2Tile3 | 9);
  EXPECT_EQ(feature.Fingerprint(), 31u);
  EXPECT_EQ(feature.IdString(), "fprint:0x1f");
  EXPECT_EQ(feature.Type(), 0xB12u);
  EXPECT_EQ(feature.Location().lat().radians(), 48.5 * kRadPerDeg);
  EXPECT_EQ(feature.Location().lng().radians(), -179.75 * kRadPerDeg);
  EXPECT_EQ(feature.TermPenalty(), 0.0);
  ASSERT_EQ(feature.OriginalNameCount(), 2);
  EXPECT_EQ(feature.OriginalName(0).first, "Hauptstraße");
  EXPECT_EQ(feature.OriginalName(0).second, "de");
  EXPECT_EQ(feature.OriginalName(1).first, "Main Street");
  // "stre" begins "street" in the second name. "hauptstrasse" neither begins with it nor contains
  // it, so the one hit has index 1.
  auto hits = feature.MatchNames({"stre", true});
  ASSERT_TRUE(hits.ok());
  ASSERT_EQ(hits.value().size(), 1u);
  EXPECT_EQ(hits.value()[0].name_index, 1u);
  const std::vector<NumberRangeRecord> ranges = {{{1, 9}, true, kShard2Tile3 | 5, {0, 120}}};
  EXPECT_EQ(feature.NumberRanges(), ranges);
  EXPECT_EQ(feature.Text14(), "text fourteen");
  PlaceSheetRecord sheet;
  sheet.rating = 4.3f;
  sheet.rating_count = 12;
  sheet.time_schedule = std::string("\x0a\x00", 2);
  sheet.editorial_summary = "summary";
  sheet.phones = {{"+49 (30) 123-45 ext*7 A", "main", "+493012345*7"}, {"555", "", ""}};
  sheet.time_zone = 17;
  EXPECT_EQ(feature.PlaceSheet(), sheet);
  // Absent columns: the point as viewport, no polyline, no conflated addresses.
  EXPECT_EQ(feature.Viewport().lat().lo(), feature.Location().lat().radians());
  EXPECT_EQ(feature.Polyline(), nullptr);
  EXPECT_TRUE(feature.ConflatedAddresses().empty());
  // An empty access-point column: one point at the location, without types.
  ASSERT_EQ(feature.AccessPoints().size(), 1u);
  // The column was never set, yet its decoder is present, so the fallback point appears instead of
  // an empty list.
  EXPECT_EQ(feature.AccessPoints()[0].point.lat().radians(), feature.Location().lat().radians());
  EXPECT_TRUE(feature.AccessPoints()[0].types.empty());
}

TEST(IndexFeatureTest, DefaultsOfAbsentFields) {
  FeatureDataProto data;
  // The details message is present but has no rating, so the -1 below comes from the missing field
  // and not from a missing message.
  data.mutable_placesheet_details()->set_editorial_summary("only text");
  const IndexFeature feature(kShard2Tile3 | 1, data, AllDecoders());
  EXPECT_EQ(feature.TermPenalty(), 0.71);
  EXPECT_EQ(feature.IdString(), "fprint:0x0");
  EXPECT_EQ(feature.Location().lat().radians(), 0.0);
  EXPECT_EQ(feature.PlaceSheet().rating, -1.0f);
  EXPECT_EQ(feature.PlaceSheet().time_zone, -1);
  // A record without names is a successful lookup with no hits, not a failure.
  auto hits = feature.MatchNames({"x", false});
  ASSERT_TRUE(hits.ok());
  EXPECT_TRUE(hits.value().empty());

  // A phone list that does not parse gives no phones.
  data.mutable_placesheet_details()->set_phones("\x0a\x07", 2);
  // A feature holds its own copy of the record, so a new one is built to see the changed phones.
  EXPECT_TRUE(IndexFeature(1, data, AllDecoders()).PlaceSheet().phones.empty());
}

TEST(IndexFeatureTest, ColumnsThatFailOrHaveNoDecoder) {
  FeatureDataProto data;
  data.mutable_point()->set_lat_degrees(10.0f);
  // The viewport and access-point columns are cut short so that their decoders fail. The conflated
  // addresses stay whole, which shows that one bad column does not disturb another.
  data.set_viewport(EncodeViewport(1, 2, 3, 4).substr(0, 3));
  data.set_access_points(EncodeAccessPoints({{1, 2, 3}}).substr(0, 2));
  data.set_conflated_address(EncodeConflatedAddresses({{7, -5, 12}}, {}));
  data.set_polyline(Pairs({{1, 1}, {2, 2}}).substr(0, 3));  // cut inside the second varint
  const IndexFeature decoded(1, data, AllDecoders());
  // Low and high latitude are both the point's, so the fallback rectangle has no extent.
  EXPECT_EQ(decoded.Viewport().lat().lo(), 10.0 * kRadPerDeg);
  EXPECT_EQ(decoded.Viewport().lat().hi(), 10.0 * kRadPerDeg);
  // A column that fails gives no points at all, unlike an empty column, which gives the location.
  EXPECT_TRUE(decoded.AccessPoints().empty());
  EXPECT_EQ(decoded.Polyline(), nullptr);
  EXPECT_EQ(decoded.ConflatedAddresses().size(), 1u);

  FeatureDecoders without = AllDecoders();
  without.access_points = nullptr;
  without.conflated = nullptr;
  // The column is whole again, so the empty answer below can come only from the missing decoder.
  data.set_access_points(EncodeAccessPoints({{1, 2, 3}}));
  const IndexFeature plain(1, data, without);
  EXPECT_TRUE(plain.ConflatedAddresses().empty());
  EXPECT_TRUE(plain.AccessPoints().empty());
}

TEST(PolylineDecoderTest, StartsAtTheRoundedReference) {
  const S2LatLng reference = S2LatLng::FromDegrees(12.3456789, -45.6789012);
  // In units of 1e-6 degree the reference rounds to (12345679, -45678901). The pair (0, 0) makes
  // that the first vertex, and (10, -20) leads to (12345689, -45678921).
  auto line = PolylineDecoder(PolylineDecoder::kE6).Decode(Pairs({{0, 0}, {10, -20}}), reference);
  ASSERT_TRUE(line.ok());
  ASSERT_EQ(line.value()->num_vertices(), 2);
  const S2LatLng first = S2LatLng::FromPoint(line.value()->vertex(0));
  EXPECT_NEAR(first.lat().degrees(), 12.345679, 1e-12);
  EXPECT_NEAR(first.lng().degrees(), -45.678901, 1e-12);
  const S2LatLng second = S2LatLng::FromPoint(line.value()->vertex(1));
  EXPECT_NEAR(second.lat().degrees(), 12.345689, 1e-12);
  EXPECT_NEAR(second.lng().degrees(), -45.678921, 1e-12);

  // No bytes is a valid line without vertices; the reference alone does not add one.
  auto empty = PolylineDecoder(PolylineDecoder::kE5).Decode("", reference);
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value()->num_vertices(), 0);
}

TEST(PolylineDecoderTest, RoundsHalvesToEvenAndWraps) {
  // Exactly 2.5 and -2.5 units of 1e-5 degree: the start is 2 and -2.
  const S2LatLng halves = S2LatLng::FromRadians(4.3633231299858235e-07, -4.363323129985824e-07);
  auto line = PolylineDecoder(PolylineDecoder::kE5).Decode(Pairs({{0, 0}}), halves);
  ASSERT_TRUE(line.ok());
  const S2LatLng start = S2LatLng::FromPoint(line.value()->vertex(0));
  EXPECT_NEAR(start.lat().degrees(), 2e-5, 1e-15);
  EXPECT_NEAR(start.lng().degrees(), -2e-5, 1e-15);

  // Deltas wrap at 32 bits.
  line = PolylineDecoder(PolylineDecoder::kE6).Decode(
      Pairs({{INT32_MAX, 0}, {INT32_MAX, 0}, {2, 0}}), S2LatLng::FromRadians(0, 0));
  ASSERT_TRUE(line.ok());
  // 2 * INT32_MAX is 2^32 - 2, which wraps to -2, and the last step of 2 brings the latitude back
  // to 0. The vertices between are not compared.
  EXPECT_NEAR(S2LatLng::FromPoint(line.value()->vertex(2)).lat().degrees(), 0.0, 1e-12);
}

TEST(PolylineDecoderTest, RoundTripsWrittenPolylines) {
  // The reference lies close to the south pole and the 180 degree meridian, and the line crosses
  // that meridian between its first two points, so the longitude steps are tested where they jump
  // by nearly a full turn.
  const S2LatLng reference = S2LatLng::FromDegrees(-89.99999, 179.99999);
  const std::vector<S2LatLng> points = {S2LatLng::FromDegrees(-89.9999, 179.9999),
                                        S2LatLng::FromDegrees(-89.99, -179.99),
                                        S2LatLng::FromDegrees(-89.9, 179.0)};
  for (bool e6 : {false, true}) {
    auto line = PolylineDecoder(e6 ? PolylineDecoder::kE6 : PolylineDecoder::kE5)
                    .Decode(EncodePolyline(reference, points, e6), reference);
    ASSERT_TRUE(line.ok());
    ASSERT_EQ(line.value()->num_vertices(), 3);
    for (int i = 0; i < 3; ++i) {
      const S2LatLng got = S2LatLng::FromPoint(line.value()->vertex(i));
      // Rounding to the grid may move a coordinate, so the tolerance is one unit of the precision
      // in use.
      EXPECT_NEAR(got.lat().degrees(), points[i].lat().degrees(), e6 ? 1e-6 : 1e-5);
      // Longitudes that differ by a whole turn are the same place: 180.01 and -179.99 differ by
      // 360, whose remainder is 0.
      EXPECT_NEAR(std::remainder(got.lng().degrees() - points[i].lng().degrees(), 360.0), 0,
                  e6 ? 1e-6 : 1e-5);
    }
  }
}

TEST(PolylineDecoderTest, RejectsPairsCutShort) {
  const std::string bytes = Pairs({{1000, -1000}, {70000, 3}});
  // The loop starts at 1 because an empty column decodes successfully. The other cuts end inside a
  // varint or between the two halves of a pair, and must fail with code 2 instead of returning the
  // vertices read so far.
  for (size_t n = 1; n < bytes.size(); ++n) {
    if (n == Pairs({{1000, -1000}}).size()) continue;  // a whole first pair
    EXPECT_EQ(PolylineDecoder(PolylineDecoder::kE5).Decode(bytes.substr(0, n),
                                                           S2LatLng::FromRadians(0, 0))
                  .canonical_code(),
              2)
        << n;
  }
}

}  // namespace
}  // namespace zud
