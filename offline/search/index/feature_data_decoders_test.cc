/*
 * Checks the column decoders and the address-set decoder against bytes built in the tests, by
 * column-writer helpers, by protobuf messages or by hand. The column tests decode around a
 * reference point and compare with E6 and E7, which repeat the decoders' arithmetic, so most
 * comparisons are exact and only the generated points get a tolerance. The address-set tests put
 * serialized sets into a FakeSource under full document keys, and the decoder fetches them back
 * from there, holder documents included. Failures are told apart by canonical code: 2 is made by
 * the decoders, 5 comes from the fake source. Decoders hold no state and sources are built inside
 * the tests, so the tests can run in any order.
 */
#include "offline/search/index/feature_data_decoders.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/testing/feature_column_writer.h"
#include "proto/search/feature_data.pb.h"
#include "util/coding/prefix_varint.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using lumo_zud_offline::search::AddressSetProto;

// Must stay the same literal as the decoders' factor, because results are compared for equality
// and a constant differing in the last bit would fail.
constexpr double kRadPerDeg = 0.017453292519943295;

// The decoders' own formula, for exact comparisons.
double E6(int64_t units) { return static_cast<int32_t>(units) * 1e-6 * kRadPerDeg; }
// The cast gives the wrap to 32 bits, so callers may pass a reference plus offset that exceeds
// int32. The two multiplications run left to right as in the decoders; multiplying the constants
// together first could change the last bit.
double E7(int64_t units) { return static_cast<int32_t>(units) * 1e-7 * kRadPerDeg; }

// The reference is 0 units on both axes, so a decoded coordinate is the stored offset itself:
// offset -5 decodes to E6(-5).
S2LatLng Origin() { return S2LatLng::FromRadians(0, 0); }

// Compares with EXPECT_EQ, without tolerance, so the expected values must come from the same
// formula as the decoded ones.
void ExpectPoint(const S2LatLng& p, double lat, double lng) {
  EXPECT_EQ(p.lat().radians(), lat);
  EXPECT_EQ(p.lng().radians(), lng);
}

TEST(ConflatedAddressDecoderTest, DecodesLocatedAndUnlocatedNumbers) {
  const ConflatedAddressDecoder decoder;
  auto map = decoder.Decode(Origin(), EncodeConflatedAddresses({{7, -5, 12}}, {}));
  ASSERT_TRUE(map.ok());
  ASSERT_EQ(map.value().size(), 1u);
  EXPECT_DOUBLE_EQ(map.value().at(7).lat().radians(), -5e-6 * kRadPerDeg);
  EXPECT_DOUBLE_EQ(map.value().at(7).lng().radians(), 12e-6 * kRadPerDeg);
  ExpectPoint(map.value().at(7), E6(-5), E6(12));

  // Located wins over unlocated whatever the order; a number listed twice keeps its first point.
  map = decoder.Decode(Origin(), EncodeConflatedAddresses({{3, 1, 1}, {3, 9, 9}, {4, 2, 2}},
                                                          {4, 5, 5}));
  // Six entries give three keys: 3 was located twice, 4 is both located and unlocated, and 5 was
  // listed as unlocated twice.
  ASSERT_TRUE(map.ok());
  ASSERT_EQ(map.value().size(), 3u);
  ExpectPoint(map.value().at(3), E6(1), E6(1));
  ExpectPoint(map.value().at(4), E6(2), E6(2));
  ExpectPoint(map.value().at(5), kUnlocatedLat, kUnlocatedLng);

  // Empty bytes are a valid column without house numbers, not a parse failure.
  map = decoder.Decode(Origin(), "");
  ASSERT_TRUE(map.ok());
  EXPECT_TRUE(map.value().empty());
}

TEST(ConflatedAddressDecoderTest, RejectsDeltaListsOfTheWrongLength) {
  const ConflatedAddressDecoder decoder;
  // Sets the two packed lists independently, which lets their lengths disagree. Two numbers need
  // exactly four deltas, so {1, 2} with {5, 6} must fail rather than locate only the first number.
  const auto with_deltas = [](std::vector<int32_t> numbers, std::vector<int32_t> deltas) {
    lumo_zud_offline::search::FeatureDataProto::PackedConflatedAddress packed;
    for (int32_t n : numbers) packed.add_located_numbers(n);
    for (int32_t d : deltas) packed.add_location_deltas(d);
    return packed.SerializeAsString();
  };
  const std::string cases[] = {
      with_deltas({1}, {5}),           // odd
      with_deltas({1}, {5, 6, 7}),     // one past two per number
      with_deltas({1, 2}, {5, 6}),     // too few
      with_deltas({}, {5, 6}),         // deltas without numbers
      std::string("\x0a\x05\x01", 3),  // a packed list cut short
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(decoder.Decode(Origin(), bytes).canonical_code(), 2);
  }
}

TEST(AccessPointDecoderTest, DecodesRecordsAndKindMasks) {
  const AccessPointDecoder decoder;
  // Mask 0x80000001 has bits 0 and 31 set, hence kinds 1 and 32, the two ends of the range. The
  // second record takes the extreme offsets, which at the origin need no wrap, and a zero mask,
  // which is valid and gives an empty set.
  auto points = decoder.Decode(
      Origin(), EncodeAccessPoints({{-5, 12, 0x80000001u}, {INT32_MAX, INT32_MIN, 0}}));
  ASSERT_TRUE(points.ok());
  ASSERT_EQ(points.value().size(), 2u);
  ExpectPoint(points.value()[0].point, E6(-5), E6(12));
  EXPECT_EQ(points.value()[0].types, (std::set<int32_t>{1, 32}));
  ExpectPoint(points.value()[1].point, E6(INT32_MAX), E6(INT32_MIN));
  EXPECT_TRUE(points.value()[1].types.empty());

  points = decoder.Decode(Origin(), "");
  ASSERT_TRUE(points.ok());
  EXPECT_TRUE(points.value().empty());
}

TEST(AccessPointDecoderTest, RejectsRecordsCutShort) {
  const AccessPointDecoder decoder;
  const std::string record = EncodeAccessPoints({{1000, -1000, 0xFFFFFFFFu}});
  // Starts at 1 and stops before the full size because both ends are valid input: no bytes mean no
  // records, and all the bytes are one whole record.
  for (size_t n = 1; n < record.size(); ++n) {
    SCOPED_TRACE(n);  // n = 2: cut after the first number
    EXPECT_EQ(decoder.Decode(Origin(), record.substr(0, n)).canonical_code(), 2);
    // A whole record before the cut one does not rescue the value; the decode fails instead of
    // returning the first point.
    EXPECT_EQ(decoder.Decode(Origin(), record + record.substr(0, n)).canonical_code(), 2);
  }
}

TEST(ViewportDecoderTest, DecodesCornersAndEmptyValue) {
  const ViewportDecoder decoder;
  const S2LatLng reference = S2LatLng::FromDegrees(10, 20);
  auto rect = decoder.Decode(reference, "");
  ASSERT_TRUE(rect.ok());
  // With empty bytes the corners equal the reference's own radians exactly. Rounding the reference
  // to E7 units and back could miss these equalities.
  EXPECT_EQ(rect.value().lat().lo(), reference.lat().radians());
  EXPECT_EQ(rect.value().lat().hi(), reference.lat().radians());
  EXPECT_EQ(rect.value().lng().lo(), reference.lng().radians());
  EXPECT_EQ(rect.value().lng().hi(), reference.lng().radians());

  // The arguments follow the stored order, south-west corner first: lat lo, lng lo, lat hi, lng
  // hi. Four different values make any swap of corners or axes show.
  rect = decoder.Decode(Origin(), EncodeViewport(-3, -4, 5, 6));
  ASSERT_TRUE(rect.ok());
  EXPECT_EQ(rect.value().lat().lo(), E7(-3));
  EXPECT_EQ(rect.value().lng().lo(), E7(-4));
  EXPECT_EQ(rect.value().lat().hi(), E7(5));
  EXPECT_EQ(rect.value().lng().hi(), E7(6));
}

TEST(ViewportDecoderTest, RejectsValuesNotOfFourNumbers) {
  const ViewportDecoder decoder;
  const std::string four = EncodeViewport(-300, 4000, 500000, -60000000);
  std::string three;
  for (int32_t v : {1, 2, 3}) PrefixVarint::Append32(&three, Zigzag(v));
  // One number too few, one stray byte after four numbers, and a fourth number missing its last
  // byte. The second case shows that the decoder must check that the input is used up.
  const std::string cases[] = {three, four + "\x01", four.substr(0, four.size() - 1)};
  for (const std::string& bytes : cases) {
    EXPECT_EQ(decoder.Decode(Origin(), bytes).canonical_code(), 2);
  }
}

// Generated features: references near the poles and the antimeridian, points around them, and
// raw offsets at their 32-bit edges.
TEST(FeatureColumnsTest, RoundTripGeneratedColumns) {
  // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 rng(57);
  const double edges[] = {-90, 90, -180, 180, 0, 89.999999, -179.9999999};
  std::uniform_real_distribution<double> jitter(-0.01, 0.01);
  for (int round = 0; round < 200; ++round) {
    const double lat0 = edges[round % 7] * (edges[round % 7] == 180 ? 0.5 : 1);
    // Latitude moves to the next edge each round and longitude every seventh, so the first 49
    // rounds cover all pairs of edges. Round 8, for example, takes index 1 for both.
    const double lng0 = edges[(round / 7) % 7];
    const S2LatLng reference = S2LatLng::FromDegrees(lat0, lng0);
    const S2LatLng a = S2LatLng::FromDegrees(std::clamp(lat0 + jitter(rng), -90.0, 90.0),
                                             std::clamp(lng0 + jitter(rng), -180.0, 180.0));
    // Drawn independently of the first point, so it may lie south or west of it. The checks below
    // still expect lo from a and hi from b, which means the decoder must keep the stored corner
    // order and not sort.
    const S2LatLng b = S2LatLng::FromDegrees(std::clamp(lat0 + jitter(rng), -90.0, 90.0),
                                             std::clamp(lng0 + jitter(rng), -180.0, 180.0));
    const auto near = [](const S2LatLng& got, const S2LatLng& want, double unit) {
      EXPECT_NEAR(got.lat().degrees(), want.lat().degrees(), unit);
      // A rectangle keeps the longitude -180 as 180.
      EXPECT_NEAR(std::remainder(got.lng().degrees() - want.lng().degrees(), 360.0), 0, unit);
    };
    auto rect = ViewportDecoder().Decode(reference, EncodeViewport(reference, a, b));
    ASSERT_TRUE(rect.ok());
    near(S2LatLng::FromRadians(rect.value().lat().lo(), rect.value().lng().lo()), a, 1e-7);
    near(S2LatLng::FromRadians(rect.value().lat().hi(), rect.value().lng().hi()), b, 1e-7);

    // The first kind runs over 1 to 32 and the second over 26 to 32. They sometimes coincide, as
    // in round 26, where 1 + 26 and 32 - 5 are both 27 and the set has one element.
    const std::set<int32_t> types = {1 + round % 32, 32 - round % 7};
    auto points = AccessPointDecoder().Decode(
        reference, EncodeAccessPoints({MakeAccessPoint(reference, a, types)}));
    ASSERT_TRUE(points.ok());
    ASSERT_EQ(points.value().size(), 1u);
    near(points.value()[0].point, a, 1e-6);
    EXPECT_EQ(points.value()[0].types, types);

    // Offsets at the int32 edges push the sum past 32 bits. In round 1 the latitude is 90000000 +
    // 2147483647 = 2237483647 units, which wraps to -2057483649. The sum is formed in int64, so
    // only the cast in E6 wraps it.
    const int32_t raw[] = {INT32_MIN, INT32_MAX, 0, -1};
    const int32_t dlat = raw[round % 4];
    const int32_t dlng = raw[(round / 4) % 4];
    auto map = ConflatedAddressDecoder().Decode(
        reference, EncodeConflatedAddresses({{round, dlat, dlng}}, {round + 1}));
    ASSERT_TRUE(map.ok());
    ExpectPoint(map.value().at(round),
                E6(RadiansToUnits(reference.lat().radians(), 1e6) + dlat),
                E6(RadiansToUnits(reference.lng().radians(), 1e6) + dlng));
    ExpectPoint(map.value().at(round + 1), kUnlocatedLat, kUnlocatedLng);
  }
}

TEST(FeatureColumnsTest, ReferenceRoundsHalfToEvenAndClampsCorruptPoints) {
  // 0.5 and 1.5 units of 1e-6 degree.
  EXPECT_EQ(RadiansToUnits(0.5e-6 / 57.29577951308232, 1e6), 0);
  // With a scale of 1 the value is exactly between two units: 2.5 goes to the even 2, where
  // rounding halves away from zero would give 3.
  EXPECT_EQ(RadiansToUnits(2.5 / 57.29577951308232, 1), 2);
  EXPECT_EQ(RadiansToUnits(-2.5 / 57.29577951308232, 1), -2);
  EXPECT_EQ(RadiansToUnits(std::nan(""), 1e7), 0);
  // The clamp at 2^62 leaves room in int64 for adding a 32-bit offset afterwards without overflow.
  EXPECT_EQ(RadiansToUnits(1e300, 1e7), int64_t{1} << 62);
  EXPECT_EQ(RadiansToUnits(-1e300, 1e7), -(int64_t{1} << 62));
}

// An address-set source over a map of document keys; missing keys fail with code 5.
class FakeSource : public AddressSetSource {
 public:
  StatusOr<std::string> GetAddressSetBytes(uint64_t key) override {
    ++fetches;
    const auto it = sets.find(key);
    // Differs from the decoders' own code 2, so a test that sees 5 knows the source's failure was
    // passed through.
    if (it == sets.end()) return Status(5, 0);
    return it->second;
  }
  std::map<uint64_t, std::string> sets;
  int fetches = 0;
};

// Fills only the upper 32 bits and leaves the lower half free for a document number, so kTile | 9
// is document 9 of this tile.
constexpr uint64_t kTile = (uint64_t{2} << 48) | (uint64_t{3} << 32);

// Address sets carry their term sets as already serialized strings, which is why this returns
// bytes and not a message.
std::string TermSet(const std::vector<AddressSetProto::Term>& terms) {
  AddressSetProto::TermSet set;
  for (const auto& t : terms) *set.add_terms() = t;
  return set.SerializeAsString();
}

// Leaves value4 and flag5 unset. LiteralValue spells out the decoded form of this same term, so
// the two must change together.
AddressSetProto::Term Literal(const std::string& text) {
  AddressSetProto::Term term;
  term.mutable_literal()->set_text(text);
  term.mutable_literal()->set_language("de");
  term.mutable_literal()->set_value3(3);
  term.mutable_literal()->set_flag6(true);
  return term;
}

AddressSetProto::Term Reference(uint32_t doc_number) {
  AddressSetProto::Term term;
  term.mutable_reference()->set_doc_number(doc_number);
  term.mutable_reference()->set_value2(8);
  term.mutable_reference()->set_flag4(true);
  return term;
}

FieldValue LiteralValue(const std::string& text) {
  return {FieldValue::Literal{text, "de", 3, 0, false, true}};
}

TEST(AddressSetDecoderTest, ParsesEveryTermKind) {
  AddressSetProto::Term range;
  range.mutable_range()->set_flag(true);
  AddressSetProto::Term separator;
  separator.mutable_separator()->set_text(", ");
  separator.mutable_separator()->set_precedence(4);
  AddressSetProto::Term newline;
  newline.mutable_newline()->set_importance(-2);
  AddressSetProto::Term bare_newline;
  // Calling the mutable accessor makes the submessage present though nothing is set in it. The
  // term therefore has a kind and decodes to a newline of defaults.
  bare_newline.mutable_newline();
  // A term can carry two kinds at once, so the decoder's order of preference decides; here the
  // separator is dropped.
  AddressSetProto::Term both = Literal("Hauptstr.");
  *both.mutable_separator() = separator.separator();

  auto values = AddressSetDecoder::ParseTermSet(
      TermSet({Literal("Hauptstr."), Reference(0), Reference(5), range, separator, newline,
               bare_newline, both}),
      kTile | 9);
  ASSERT_TRUE(values.ok());
  const std::vector<FieldValue> expected = {
      LiteralValue("Hauptstr."),
      {FieldValue::Reference{kTile | 9, 8, false, true}},  // document number 0: itself
      {FieldValue::Reference{kTile | 5, 8, false, true}},
      {FieldValue::Range{true}},
      {FieldValue::Separator{", ", 4}},
      {FieldValue::Newline{-2, "", 0}},
      {FieldValue::Newline{0, "", 0}},
      LiteralValue("Hauptstr."),  // literal before separator
  };
  EXPECT_EQ(values.value(), expected);
  EXPECT_EQ(values.value()[3].kind(), FieldValue::kRange);

  // A term with no kind set fails the whole term set instead of being skipped.
  EXPECT_EQ(AddressSetDecoder::ParseTermSet(TermSet({AddressSetProto::Term()}), kTile | 9)
                .canonical_code(),
            2);
  // The two bytes announce a five-byte field and then end, so the message does not parse.
  EXPECT_EQ(AddressSetDecoder::ParseTermSet("\x0a\x05", kTile | 9).canonical_code(), 2);
}

TEST(AddressSetDecoderTest, ReadsOwnAndHolderTermSets) {
  FakeSource source;
  AddressSetProto holder;
  holder.add_term_sets(TermSet({Literal("held 0")}));
  holder.add_term_sets(TermSet({Literal("held 1")}));
  source.sets[kTile | 4] = holder.SerializeAsString();

  AddressSetProto set;
  set.add_term_sets(TermSet({Literal("own 0")}));
  set.add_term_sets(TermSet({Literal("own 1")}));
  // Used only by references whose document number is present but 0. An absent document number
  // means the document's own term sets, whatever this says.
  set.set_term_set_doc_number(4);
  auto* own = set.add_addresses();  // no alt_term_set: its own term set 0
  own->mutable_term_set()->set_index(1);
  own->add_doc_numbers(11);
  own->add_doc_numbers(12);
  // The primary reference names document 4 outright and takes its term set 1. The alternate one
  // reaches the same holder through the 0, and takes term set 0.
  auto* held = set.add_addresses();
  held->mutable_term_set()->set_index(1);
  held->mutable_term_set()->set_doc_number(4);
  held->mutable_alt_term_set()->set_index(0);
  held->mutable_alt_term_set()->set_doc_number(0);  // 0: term_set_doc_number
  source.sets[kTile | 9] = set.SerializeAsString();

  const AddressSetDecoder decoder;
  auto lists = decoder.DecodeAddresses(kTile | 9, source);
  ASSERT_TRUE(lists.ok());
  const std::vector<FieldList> primary = {
      {{LiteralValue("own 1")}, {kTile | 11, kTile | 12}},
      {{LiteralValue("held 1")}, {}},
  };
  EXPECT_EQ(lists.value(), primary);

  lists = decoder.DecodeAltAddresses(kTile | 9, source);
  ASSERT_TRUE(lists.ok());
  const std::vector<FieldList> alternate = {
      {{LiteralValue("own 0")}, {kTile | 11, kTile | 12}},
      {{LiteralValue("held 0")}, {}},
  };
  EXPECT_EQ(lists.value(), alternate);

  auto document = decoder.TermSetDocument(kTile | 9, source);
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(document.value(), kTile | 4);
  // The holder names no document for term sets, so the answer is a successful 0, not a failure and
  // not the tile's key with number 0.
  document = decoder.TermSetDocument(kTile | 4, source);
  ASSERT_TRUE(document.ok());
  EXPECT_EQ(document.value(), 0u);
}

TEST(AddressSetDecoderTest, FailsWholeReadOnBadIndexes) {
  struct Case {
    const char* name;
    bool has_doc_number;
    uint32_t doc_number;
    uint32_t term_set_doc_number;
    uint32_t index;
    int code;
  };
  // The columns are whether doc_number is set, doc_number, term_set_doc_number, index and expected
  // code. Own and holder sets have one term set each, so index 1 is the first one past the end.
  const Case cases[] = {
      {"own_index_past_term_sets", false, 0, 0, 1, 2},
      {"holder_index_past_term_sets", true, 4, 0, 1, 2},
      {"doc_number_0_without_term_set_doc_number", true, 0, 0, 0, 2},
      {"holder_not_fetched", true, 6, 0, 0, 5},
      {"term_set_doc_number_not_fetched", true, 0, 6, 0, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource source;
    AddressSetProto holder;
    holder.add_term_sets(TermSet({Literal("held")}));
    source.sets[kTile | 4] = holder.SerializeAsString();
    AddressSetProto set;
    set.add_term_sets(TermSet({Literal("own")}));
    set.set_term_set_doc_number(c.term_set_doc_number);
    set.add_addresses()->mutable_term_set();  // a good first address: no partial result
    auto* index = set.add_addresses()->mutable_term_set();
    index->set_index(c.index);
    // Set only on request, because a present 0 and an absent number mean different things: the
    // first needs term_set_doc_number, the second reads the document itself.
    if (c.has_doc_number) index->set_doc_number(c.doc_number);
    source.sets[kTile | 9] = set.SerializeAsString();
    EXPECT_EQ(AddressSetDecoder().DecodeAddresses(kTile | 9, source).canonical_code(), c.code);
  }
  // Here the requested document itself is at fault: first missing from the source, then present
  // with bytes that are cut short.
  FakeSource empty;
  EXPECT_EQ(AddressSetDecoder().DecodeAddresses(kTile | 9, empty).canonical_code(), 5);
  empty.sets[kTile | 9] = "\x12\x05";
  EXPECT_EQ(AddressSetDecoder().DecodeAddresses(kTile | 9, empty).canonical_code(), 2);
  EXPECT_EQ(AddressSetDecoder().TermSetDocument(kTile | 9, empty).canonical_code(), 2);
}

}  // namespace
}  // namespace zud
