// Places, feature-store parts and search messages: wire forms of their worked examples, defaults
// that are set but absent, a fully set place and Swap.
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "proto/client/fennock_feature.pb.h"
#include "proto/client/fennock_places.pb.h"
#include "proto/client/zud_search.pb.h"
#include "testing/message_checks.h"
#include "serialization/coded_input_stream.h"
#include "testing/bytes.h"

namespace zud {
namespace {

TEST(PlaceMessagesTest, Field77TakesTheSecondPresenceWordAndATwoByteTag) {
  VelkinPlaceProto place;
  // The tag is 77 * 8 + 2 = 618, which no longer fits in seven bits and becomes EA 04. Field 75 is
  // checked as a neighbor, so that a presence flag set at the wrong position would be noticed.
  place.set_field_77("x");
  EXPECT_TRUE(place.has_field_77());
  EXPECT_FALSE(place.has_field_75());
  EXPECT_EQ(place.SerializeAsString(), Bytes({0xEA, 0x04, 0x01, 'x'}));
  EXPECT_EQ(ParsePartial<VelkinPlaceProto>(Bytes({0xEA, 0x04, 0x01, 'x'})).field_77(), "x");
}

// The default is negative and not zero, so both the constructor and Clear have to store it
// explicitly. Setting it by hand makes it present: it is then written, sign-extended to 64 bits,
// which takes ten varint bytes after the tag.
TEST(PlaceMessagesTest, AliasTypeMinusOneIsTheDefault) {
  lumo_velkin::AliasId id;
  EXPECT_EQ(id.type(), lumo_velkin::ALIAS_TYPE_MINUS_1);
  EXPECT_EQ(id.SerializeAsString(), "");
  id.set_type(lumo_velkin::ALIAS_TYPE_MINUS_1);
  EXPECT_EQ(id.SerializeAsString(),
            Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  id.set_type(lumo_velkin::ALIAS_TYPE_3);
  id.Clear();
  EXPECT_EQ(id.type(), lumo_velkin::ALIAS_TYPE_MINUS_1);
  // 4 is not a value of the enum, so the field stays absent, still reads as -1, and the pair moves
  // to the unknown fields.
  lumo_velkin::AliasId parsed = ParsePartial<lumo_velkin::AliasId>(Bytes({0x08, 0x04}));
  EXPECT_FALSE(parsed.has_type());
  EXPECT_EQ(parsed.type(), lumo_velkin::ALIAS_TYPE_MINUS_1);
  EXPECT_EQ(parsed.unknown_fields(), Bytes({0x08, 0x04}));
  // -1 on the wire (ten bytes) is valid and stored.
  parsed = ParsePartial<lumo_velkin::AliasId>(id.SerializeAsString() +
                                              Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0x01}));
  EXPECT_TRUE(parsed.has_type());
}

// Tag 0x62 is field 12 with a length, here a packed block of 1, 7 and 4. The block is split: 1 and
// 4 are stored, and the invalid 7 is kept as a separate unknown pair with the varint tag 0x60. On
// output each element has its own tag and the unknown one goes last, so five bytes come in and six
// go out, with 7 now behind 4.
TEST(PlaceMessagesTest, PackedAccessPointKindsKeepTheValidElements) {
  fennock::AccessPointProto point =
      ParsePartial<fennock::AccessPointProto>(Bytes({0x62, 0x03, 0x01, 0x07, 0x04}));
  ASSERT_EQ(point.field_12_size(), 2);
  EXPECT_EQ(point.field_12(0), fennock::ACCESS_POINT_FIELD12_1);
  EXPECT_EQ(point.field_12(1), fennock::ACCESS_POINT_FIELD12_4);
  EXPECT_EQ(point.unknown_fields(), Bytes({0x60, 0x07}));
  EXPECT_EQ(point.SerializeAsString(), Bytes({0x60, 0x01, 0x60, 0x04, 0x60, 0x07}));
}

TEST(PlaceMessagesTest, FeatureTypeValidityAtTheEndsOfItsRanges) {
  struct Case {
    int value;
    bool valid;
  };
  // The valid values have gaps between them, so the cases take both sides of several edges: 12 and
  // 13, 16 and 17, 24 and 25, 865829 and 865830. A check of just the smallest and largest value
  // would accept 13. Negative and very large numbers must be refused too.
  const Case cases[] = {
      {0, true},          {12, true},         {13, false},   {16, false},     {17, true},
      {24, true},         {25, false},        {107, false},  {108, true},     {109, false},
      {212, true},        {5148, true},       {5149, false}, {865808, false}, {865809, true},
      {865829, true},     {865830, false},    {-1, false},   {-16, false},    {1 << 30, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fennock::FeatureType_IsValid(c.value), c.valid) << c.value;
  }
  // Tag 0x78 is field 15, and D4 01 is 84 + 128 = 212. The parser has to apply the same validity
  // test, so 13 is refused below and its bytes are written back unchanged.
  EXPECT_EQ(ParsePartial<fennock::FeatureProto>(Bytes({0x78, 0xD4, 0x01})).feature_type(), 212);
  fennock::FeatureProto rejected = ParsePartial<fennock::FeatureProto>(Bytes({0x78, 13}));
  EXPECT_FALSE(rejected.has_feature_type());
  EXPECT_EQ(rejected.SerializeAsString(), Bytes({0x78, 13}));
}

// The default is 17, not the zero value. A number outside the enum, here 19, therefore reads as 17
// as well; the unknown fields are where the received value can still be seen.
TEST(PlaceMessagesTest, AddressComponentDefaultsTo17) {
  fennock::AddressComponentProto component;
  EXPECT_EQ(component.component_type(), fennock::ADDRESS_COMPONENT_TYPE_17);
  EXPECT_EQ(component.SerializeAsString(), "");
  component = ParsePartial<fennock::AddressComponentProto>(Bytes({0x08, 19}));
  EXPECT_EQ(component.component_type(), fennock::ADDRESS_COMPONENT_TYPE_17);
  EXPECT_EQ(component.unknown_fields(), Bytes({0x08, 19}));
}

TEST(PlaceMessagesTest, TimeScheduleKeepsItsBytesInArrivalOrder) {
  // The numbers arrive as 2, 1, 1, and field 1 appears with two wire types. Sorting by number or
  // merging by field would change these bytes, so this message has to keep them just as they came.
  const std::string first = Bytes({0x10, 0x05, 0x0A, 0x02, 'h', 'i', 0x08, 0x01});
  const std::string second = Bytes({0x1D, 1, 2, 3, 4});
  fennock::TimeScheduleProto schedule = ParsePartial<fennock::TimeScheduleProto>(first);
  EXPECT_EQ(schedule.SerializeAsString(), first);
  EXPECT_EQ(schedule.ByteSizeLong(), first.size());
  CodedInputStream input(reinterpret_cast<const uint8_t*>(second.data()),
                         static_cast<int>(second.size()));
  // Merging from a stream adds to what is there, whereas ParseFromString would replace it. The
  // second part, field 3 as a fixed32, therefore goes behind the first, and MergeFrom then carries
  // both parts over in the same order.
  ASSERT_TRUE(schedule.MergePartialFromCodedStream(&input));
  EXPECT_EQ(schedule.SerializeAsString(), first + second);
  fennock::TimeScheduleProto copy;
  copy.MergeFrom(schedule);
  EXPECT_EQ(copy.SerializeAsString(), first + second);
  schedule.Clear();
  EXPECT_EQ(schedule.SerializeAsString(), "");
}

// These defaults are values that a zeroed message would get wrong: 10, true and -1. Each must be
// readable while nothing is written, and Clear must bring it back after it was overwritten.
TEST(SearchMessagesTest, DefaultsThatAreSetButAbsent) {
  VelkinSearchRequestProto request;
  EXPECT_EQ(request.max_results(), 10);
  EXPECT_TRUE(request.field_26());
  EXPECT_EQ(request.offset(), 0);
  EXPECT_EQ(request.SerializeAsString(), "");
  request.set_max_results(0);
  request.Clear();
  EXPECT_EQ(request.max_results(), 10);

  VelkinSearchResponseProto response;
  EXPECT_TRUE(response.has_more_results());
  // The field's own name starts with "has_", so its presence getter has the prefix twice. The
  // value reads true while presence is false.
  EXPECT_FALSE(response.has_has_more_results());
  EXPECT_EQ(response.SerializeAsString(), "");
  // Setting the field to the value it already shows still makes it present, so it is now written.
  response.set_has_more_results(true);
  EXPECT_EQ(response.SerializeAsString(), Bytes({0x10, 0x01}));

  SuggestSearchboxStatsProto_SuggestionInfo info;
  EXPECT_EQ(info.field_1(), -1);
  EXPECT_EQ(info.SerializeAsString(), "");
  info.set_field_1(0);
  info.Clear();
  EXPECT_EQ(info.field_1(), -1);
}

TEST(SearchMessagesTest, RepeatedUint32ReadBothFormsAndWriteUnpacked) {
  // 92 01 is tag 146, field 18 as a packed block of two bytes, 87 01, which hold 7 + 128 = 135. 90
  // 01 is tag 144, the same field as a single varint, holding 5. Both forms add to one list, and
  // the output gives each element its own tag.
  SuggestSearchboxStatsProto stats =
      ParsePartial<SuggestSearchboxStatsProto>(Bytes({0x92, 0x01, 0x02, 0x87, 0x01, 0x90, 0x01, 0x05}));
  ASSERT_EQ(stats.field_18_size(), 2);
  EXPECT_EQ(stats.field_18(0), 135u);
  EXPECT_EQ(stats.SerializeAsString(), Bytes({0x90, 0x01, 0x87, 0x01, 0x90, 0x01, 0x05}));
}

TEST(SearchMessagesTest, EnumsOfZeroToFourRejectNegativeValues) {
  const std::string minus_one = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  VelkinSearchRequestProto request =
      ParsePartial<VelkinSearchRequestProto>(Bytes({0x88, 0x03}) + minus_one);
  EXPECT_FALSE(request.has_field_49());
  // A rejected enum value is written anew, not copied: the ten bytes of -1 come back as the five
  // bytes of its 32-bit form, 0xFFFFFFFF. Re-serialized bytes can therefore differ from the input
  // here. 88 03 is tag 392, field 49.
  EXPECT_EQ(request.unknown_fields(), Bytes({0x88, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  // The upper end of the range: 5 is refused, and 4, the last value, is accepted.
  VelkinSearchResponseProto response = ParsePartial<VelkinSearchResponseProto>(Bytes({0x78, 5}));
  EXPECT_FALSE(response.has_field_15());
  EXPECT_EQ(ParsePartial<VelkinSearchResponseProto>(Bytes({0x78, 4})).field_15(),
            VelkinSearchResponseProto::FIELD_15_4);
}

// Every field of a place set, sub-messages included, plus one unknown field.
VelkinPlaceProto FullPlace(const std::string& tag) {
  // The tag goes into the feature id, the title and the full text, so places built with different
  // tags have different bytes. A field added to the place should be set here too, because the
  // round trip and Swap tests cover just what this function fills in.
  VelkinPlaceProto place;
  place.mutable_location()->set_lat_degrees(47.25);
  place.mutable_location()->set_lng_degrees(8.5);
  place.mutable_location()->set_altitude(400);
  place.set_feature_id("0x0:0x" + tag);
  place.set_title("Title " + tag);
  place.add_address_line("Line 1");
  place.add_address_line("Line 2");
  place.set_field_5("5");
  VelkinEstablishmentInfoProto* info = place.mutable_establishment_info();
  info->add_phone_number("+41 44 000 00 00");
  info->add_phone_number_info("main");
  info->add_dial_number("+41440000000");
  info->mutable_velkin_rating()->set_rating(4.5f);
  info->mutable_velkin_rating()->set_rating_count(12);
  info->mutable_velkin_rating()->set_field_2(true);
  info->mutable_velkin_rating()->set_field_3("3");
  info->mutable_velkin_rating()->set_field_5("5");
  info->mutable_velkin_rating()->set_field_6(6);
  info->mutable_velkin_rating()->set_field_7("7");
  // Filled from wire bytes instead of setters: field 1 as a varint with the value 1.
  info->mutable_opening_hours()->ParseFromString(Bytes({0x08, 0x01}));
  info->mutable_editorial_summaries()->mutable_summary_quote()->set_text("Quote");
  // A text inside the quote's own repeated field gives the parser another level to descend; the
  // round trip test reads it back.
  info->mutable_editorial_summaries()->mutable_summary_quote()->add_field_4()->set_text("Nested");
  info->mutable_editorial_summaries()->mutable_field_2()->set_field_9("9");
  info->mutable_editorial_summaries()->mutable_field_3()->set_field_3(3);
  // The setters have the same signature, so their member pointers can go in one list and a loop
  // can call them.
  for (auto setter : {&VelkinEstablishmentInfoProto::set_field_4,
                      &VelkinEstablishmentInfoProto::set_field_15,
                      &VelkinEstablishmentInfoProto::set_field_16,
                      &VelkinEstablishmentInfoProto::set_field_20,
                      &VelkinEstablishmentInfoProto::set_field_24}) {
    (info->*setter)(true);
  }
  place.add_field_7("7");
  place.add_field_8("8");
  place.set_field_9("9");
  place.mutable_camera()->mutable_size()->set_width(640);
  place.mutable_velkin_click_tracking_info()->set_event_id("event");
  place.mutable_velkin_click_tracking_info()->set_tracking_token("token");
  place.set_full_text("Full " + tag);
  place.set_one_line_address("Line 1 Line 2");
  place.mutable_personal_signals()->set_field_1(true);
  place.mutable_personal_signals()->set_field_14("14");
  lumo_velkin::Alias* alias = place.mutable_alias_location_interpretation()->mutable_alias();
  alias->mutable_alias_id()->set_type(lumo_velkin::ALIAS_TYPE_2);
  // This is 2^64 - 1, too large for a signed 64-bit integer; the id is a string, so it passes
  // through as text.
  alias->mutable_alias_id()->set_id("18446744073709551615");
  alias->set_name("Home");
  alias->set_field_3("3");
  alias->set_field_4("4");
  alias->set_field_5(5);
  place.set_field_38("38");
  place.set_time_zone("Europe/Zurich");
  place.set_field_49(PLACE_FIELD49_2);
  place.mutable_map_label()->set_text("Label");
  place.mutable_map_label()->set_field_2("2");
  place.mutable_map_label()->set_field_4("4");
  place.set_field_72("72");
  place.set_field_77("77");
  for (auto setter : {&VelkinPlaceProto::set_field_16, &VelkinPlaceProto::set_field_17,
                      &VelkinPlaceProto::set_field_29, &VelkinPlaceProto::set_field_30,
                      &VelkinPlaceProto::set_field_34, &VelkinPlaceProto::set_field_39,
                      &VelkinPlaceProto::set_field_47, &VelkinPlaceProto::set_field_62,
                      &VelkinPlaceProto::set_field_64, &VelkinPlaceProto::set_field_74,
                      &VelkinPlaceProto::set_field_75, &VelkinPlaceProto::set_field_79}) {
    (place.*setter)(true);
  }
  // The bytes go in as they are, so they must form a complete tag and value, or parsing the place
  // again would fail. F8 07 is tag 1016, which is 127 * 8 as a varint, and 2A is 42.
  place.mutable_unknown_fields()->append(Bytes({0xF8, 0x07, 0x2A}));  // field 127
  return place;
}

TEST(PlaceMessagesTest, FullPlaceRoundTripsByteForByte) {
  const VelkinPlaceProto place = FullPlace("1");
  const std::string bytes = place.SerializeAsString();
  VelkinPlaceProto parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  // Comparing bytes covers all the fields at once: a field lost or changed by the parser would
  // alter the output.
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  EXPECT_EQ(parsed.unknown_fields(), Bytes({0xF8, 0x07, 0x2A}));
  EXPECT_EQ(parsed.establishment_info().editorial_summaries().summary_quote().field_4(0).text(),
            "Nested");
}

TEST(PlaceMessagesTest, SwapExchangesEverythingIncludingUnknownFields) {
  VelkinPlaceProto a = FullPlace("a");
  VelkinPlaceProto b;
  b.set_title("Only a title");
  b.mutable_unknown_fields()->append(Bytes({0xF0, 0x07, 0x01}));
  // The bytes are taken before the swap, since afterwards neither object holds its own contents.
  const std::string a_bytes = a.SerializeAsString();
  const std::string b_bytes = b.SerializeAsString();
  a.Swap(&b);
  EXPECT_EQ(a.SerializeAsString(), b_bytes);
  EXPECT_EQ(b.SerializeAsString(), a_bytes);
  // Presence must move with the contents: `a` now has just a title, and `b` has field 77, whose
  // flag lies in the second presence word.
  EXPECT_FALSE(a.has_location());
  EXPECT_TRUE(b.has_field_77());
  EXPECT_EQ(a.unknown_fields(), Bytes({0xF0, 0x07, 0x01}));
  b.Swap(&b);  // swapping with itself changes nothing
  EXPECT_EQ(b.SerializeAsString(), a_bytes);
}

}  // namespace
}  // namespace zud
