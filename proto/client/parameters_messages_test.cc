// Offline parameters, details and suggest messages: every default, presence across two words,
// extension ranges and the required suggestion text.
#include <cstdint>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "proto/client/zud_details.pb.h"
#include "proto/client/zud_offline_parameters.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "testing/message_checks.h"
#include "testing/bytes.h"

namespace zud {
namespace {

// Field number and default of every scalar field of the offline parameters.
struct NumberDefault {
  // A double holds the integer, float and bool fields alike without loss, so one table can serve
  // them all; false is listed as 0.
  int number;
  double value;
};

// Reads a field by its number, so that a loop over a table can check fields that otherwise need
// one accessor call each. The macro pastes the number into the accessor names, which takes a
// literal, hence the switch. Each case returns, so none falls through. A number without a case
// records a test failure, returns 0 and leaves `present` as the caller set it.
double LumoField(const OfflineLumoParametersProto& m, int number, bool* present) {
  switch (number) {
#define ZUD_FIELD(n)            \
  case n:                       \
    *present = m.has_field_##n(); \
    return static_cast<double>(m.field_##n());
    ZUD_FIELD(1) ZUD_FIELD(2) ZUD_FIELD(3) ZUD_FIELD(4) ZUD_FIELD(5) ZUD_FIELD(6) ZUD_FIELD(7)
    ZUD_FIELD(8) ZUD_FIELD(9) ZUD_FIELD(10) ZUD_FIELD(11) ZUD_FIELD(12) ZUD_FIELD(13)
    ZUD_FIELD(14) ZUD_FIELD(15) ZUD_FIELD(16) ZUD_FIELD(17) ZUD_FIELD(18) ZUD_FIELD(19)
    ZUD_FIELD(22) ZUD_FIELD(23) ZUD_FIELD(24) ZUD_FIELD(25) ZUD_FIELD(26) ZUD_FIELD(28)
    ZUD_FIELD(29) ZUD_FIELD(31) ZUD_FIELD(32) ZUD_FIELD(33) ZUD_FIELD(34) ZUD_FIELD(35)
    ZUD_FIELD(36) ZUD_FIELD(37) ZUD_FIELD(38) ZUD_FIELD(39)
#undef ZUD_FIELD
  }
  ADD_FAILURE() << "no field " << number;
  return 0;
}

// This table and the switch in LumoField list the same 35 numbers; a new scalar field has to be
// added to both. A row without a case fails the test, but a case without a row goes unnoticed. The
// sub-message is checked separately in ExpectLumoDefaults.
const NumberDefault kLumoDefaults[] = {
    {1, 172800}, {2, 86400}, {3, 30},    {4, 432000}, {5, 25},     {6, 2},      {7, 10000},
    {8, 21600},  {9, 10000}, {10, 100},  {11, 60000}, {12, 500},   {13, 2000},  {14, 0},
    {15, 1.0},   {16, 12.0}, {17, 7000}, {18, 15000}, {19, 0},     {22, 2500},  {23, 3},
    {24, 15000}, {25, 117649}, {26, 0},  {28, 0},     {29, 0},     {31, 0},     {32, 0},
    {33, 864000}, {34, 18000}, {35, 0},  {36, 0},     {37, 0},     {38, 0},     {39, 60000},
};

void ExpectLumoDefaults(const OfflineLumoParametersProto& m) {
  for (const NumberDefault& d : kLumoDefaults) {
    // Starts as true so that the check below passes just when LumoField has really written false.
    // The value check must come first, because its call is what fills `present`.
    bool present = true;
    EXPECT_EQ(LumoField(m, d.number, &present), d.value) << "field " << d.number;
    EXPECT_FALSE(present) << "field " << d.number;
  }
  // The sub-message is absent here, so the getter chain passes through its default instance. The
  // default is the enum value 1, not 0, so a zeroed message would fail this check.
  EXPECT_EQ(m.offline_search_parameters().field_1(),
            OfflineLumoParametersProto_OfflineSearchParameters::FIELD_1_1);
}

TEST(ParametersMessagesTest, EveryLumoDefaultAfterParseAndClear) {
  // Parsing no bytes must leave the constructor's defaults in place. The second half of the test
  // reaches the same state by another way, through Clear.
  OfflineLumoParametersProto parsed = ParsePartial<OfflineLumoParametersProto>("");
  ExpectLumoDefaults(parsed);
  EXPECT_EQ(parsed.SerializeAsString(), "");

  OfflineLumoParametersProto cleared;
  // The fields are picked from both ends and the middle of the message, and each gets a value
  // other than its default. Fields 16, 25 and 39 are set to 0, so a Clear that skipped them, or
  // that zeroed the memory, would show up against their defaults 12, 117649 and 60000.
  cleared.set_field_1(1);
  cleared.set_field_8(8);
  cleared.set_field_16(0);
  cleared.set_field_25(0);
  cleared.set_field_38(true);
  cleared.set_field_39(0);
  cleared.mutable_offline_search_parameters()->set_field_1(
      OfflineLumoParametersProto_OfflineSearchParameters::FIELD_1_0);
  cleared.Clear();
  ExpectLumoDefaults(cleared);
  // The values are back at nonzero defaults, yet nothing is written: output depends on presence,
  // not on the value.
  EXPECT_EQ(cleared.SerializeAsString(), "");
}

// More than 32 fields need a presence flag, so one 32-bit word cannot hold them all. Most cases
// set a field to its own default, which must still be written because it was set. For field 25 the
// tag is 25 * 8 = 200, or C8 01, and 117649 in groups of seven bits is 91 97 07.
TEST(ParametersMessagesTest, PresenceReachesIntoTheSecondWord) {
  struct Case {
    std::function<void(OfflineLumoParametersProto*)> set;
    std::string bytes;
  };
  const Case cases[] = {
      {[](auto* m) { m->set_field_25(117649); }, Bytes({0xC8, 0x01, 0x91, 0x97, 0x07})},
      {[](auto* m) { m->set_field_35(false); }, Bytes({0x98, 0x02, 0x00})},
      {[](auto* m) { m->set_field_38(true); }, Bytes({0xB0, 0x02, 0x01})},
      {[](auto* m) { m->set_field_39(60000); }, Bytes({0xB8, 0x02, 0xE0, 0xD4, 0x03})},
      {[](auto* m) { m->set_field_15(1.0f); }, Bytes({0x7D, 0x00, 0x00, 0x80, 0x3F})},
  };
  for (const Case& c : cases) {
    // A fresh message for each case keeps the expected bytes down to the one field. The bytes are
    // then parsed and written again, so the parser has to set the same presence flag as the
    // setter.
    OfflineLumoParametersProto m;
    c.set(&m);
    EXPECT_EQ(m.SerializeAsString(), c.bytes);
    OfflineLumoParametersProto parsed = ParsePartial<OfflineLumoParametersProto>(c.bytes);
    EXPECT_EQ(parsed.SerializeAsString(), c.bytes);
  }
}

// Each getter is a member function pointer held in a std::function, so a single table can check
// both a parsed and a cleared message. The name labels a failure, since the pointer cannot be
// printed usefully.
TEST(ParametersMessagesTest, ReroutingAndSearchParameterDefaults) {
  struct Case {
    const char* name;
    std::function<int32_t(const OfflineReroutingParametersProto&)> get;
    int32_t value;
  };
  const Case cases[] = {
      {"bounds_margin_meters", &OfflineReroutingParametersProto::bounds_margin_meters, 1000},
      {"min_lookahead_meters", &OfflineReroutingParametersProto::min_lookahead_meters, 1500},
      {"max_lookahead_meters", &OfflineReroutingParametersProto::max_lookahead_meters, 5000},
      {"field_4", &OfflineReroutingParametersProto::field_4, 35},
      {"field_5", &OfflineReroutingParametersProto::field_5, 15},
      {"field_6", &OfflineReroutingParametersProto::field_6, 50},
      {"field_7", &OfflineReroutingParametersProto::field_7, 20},
      {"field_8", &OfflineReroutingParametersProto::field_8, 0},
      {"field_9", &OfflineReroutingParametersProto::field_9, 1000},
      {"field_10", &OfflineReroutingParametersProto::field_10, 300},
      {"field_11", &OfflineReroutingParametersProto::field_11, 50},
      {"field_12", &OfflineReroutingParametersProto::field_12, 42},
      {"field_13", &OfflineReroutingParametersProto::field_13, 3000},
  };
  OfflineReroutingParametersProto parsed = ParsePartial<OfflineReroutingParametersProto>("");
  OfflineReroutingParametersProto cleared;
  // Sets the first and the last field of the table, so that Clear is seen to restore both ends.
  cleared.set_bounds_margin_meters(1);
  cleared.set_field_13(1);
  cleared.Clear();
  for (const Case& c : cases) {
    EXPECT_EQ(c.get(parsed), c.value) << c.name;
    EXPECT_EQ(c.get(cleared), c.value) << c.name;
  }
  EXPECT_EQ(cleared.SerializeAsString(), "");
  // Only the lower limit set: the upper keeps its default.
  OfflineReroutingParametersProto lower =
      ParsePartial<OfflineReroutingParametersProto>(Bytes({0x10, 0x64}));
  // Tag 0x10 is field 2 and 0x64 is 100. The limits are independent fields: setting one does not
  // move the other.
  EXPECT_EQ(lower.min_lookahead_meters(), 100);
  EXPECT_EQ(lower.max_lookahead_meters(), 5000);

  // The search parameters' field 1 accepts 0 and 1 only and reads 1 while absent.
  using SearchParameters = OfflineLumoParametersProto_OfflineSearchParameters;
  // An explicit 0 is a valid value and must win over the default of 1.
  EXPECT_EQ(ParsePartial<SearchParameters>(Bytes({0x08, 0x00})).field_1(),
            SearchParameters::FIELD_1_0);
  // The value 2 is outside the enum. The parse goes on, the field stays absent and reads as 1, and
  // the pair is kept among the unknown fields, so writing the message again gives back the same
  // bytes.
  SearchParameters rejected = ParsePartial<SearchParameters>(Bytes({0x08, 0x02}));
  EXPECT_FALSE(rejected.has_field_1());
  EXPECT_EQ(rejected.field_1(), SearchParameters::FIELD_1_1);
  EXPECT_EQ(rejected.SerializeAsString(), Bytes({0x08, 0x02}));
}

TEST(ParametersMessagesTest, UndefinedFieldNumbersAreKept) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> reserialize;
    std::string wire;
    std::string want;
  };
  // Each case parses the wire bytes and writes them again. Where a known field follows an
  // undefined one, the two change places, because unknown fields are written last. A0 01 is tag
  // 160, field 20 as a varint; C2 3E is 8002, field 1000 with a length; C0 3E is the same field as
  // a varint.
  const Case cases[] = {
      {"lumo field 20 before field 1", Reserialize<OfflineLumoParametersProto>,
       Bytes({0xA0, 0x01, 0x05, 0x08, 0x01}), Bytes({0x08, 0x01, 0xA0, 0x01, 0x05})},
      {"lumo field 30", Reserialize<OfflineLumoParametersProto>, Bytes({0xF0, 0x01, 0x01}),
       Bytes({0xF0, 0x01, 0x01})},
      {"paint format field 1", Reserialize<PaintFormatProto>, Bytes({0x08, 0x07, 0x18, 0x02}),
       Bytes({0x18, 0x02, 0x08, 0x07})},
      {"region descriptor field 2", Reserialize<OfflineRegionDescriptorProto>,
       Bytes({0x10, 0x01}), Bytes({0x10, 0x01})},
      {"region geometry", Reserialize<OfflineRegionGeometryProto>,
       Bytes({0x0A, 0x01, 'g', 0x10, 0x02}), Bytes({0x0A, 0x01, 'g', 0x10, 0x02})},
      {"empty region geometry", Reserialize<OfflineRegionGeometryProto>, "", ""},
      {"place details request field 1000", Reserialize<VelkinPlaceDetailsRequestProto>,
       Bytes({0xC2, 0x3E, 0x01, 'x', 0x0A, 0x01, 'p'}),
       Bytes({0x0A, 0x01, 'p', 0xC2, 0x3E, 0x01, 'x'})},
      {"place details response field 1000", Reserialize<VelkinPlaceDetailsResponseProto>,
       Bytes({0xC0, 0x3E, 0x05}), Bytes({0xC0, 0x3E, 0x05})},
      {"suggest request field 12", Reserialize<VelkinSuggestRequestProto>,
       Bytes({0x60, 0x01, 0x0A, 0x01, 'q'}), Bytes({0x0A, 0x01, 'q', 0x60, 0x01})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reserialize(c.wire), c.want) << c.name;
}

TEST(ParametersMessagesTest, DetailsRequestDefaults) {
  VelkinPlaceDetailsRequestProto place;
  // The default is true, so a caller cannot tell "not set" from "set to true" by the value alone;
  // the empty output shows that it is not set.
  EXPECT_TRUE(place.field_14());
  EXPECT_EQ(place.SerializeAsString(), "");
  place.set_field_14(false);
  place.Clear();
  EXPECT_TRUE(place.field_14());
  VelkinLocationDetailsRequestProto location;
  EXPECT_TRUE(location.field_13());
  EXPECT_EQ(location.SerializeAsString(), "");
}

TEST(SuggestMessagesTest, RequiredTextPropagatesToTheResponse) {
  VelkinSuggestResponseProto response;
  // With no suggestion inside, nothing that is required can be missing, so an empty response is
  // complete.
  EXPECT_TRUE(response.IsInitialized());
  SuggestionEntryProto* entry = response.mutable_suggestion_contents()->add_suggestion_entry();
  // Unchecked fields of an entry do not matter.
  entry->mutable_waypoint_query();
  entry->mutable_suggestion_info();
  EXPECT_TRUE(response.IsInitialized());
  SuggestionProto* suggestion = entry->mutable_suggestion();
  // A title does not stand in for the required text, so from here on the entry and everything
  // around it is incomplete.
  suggestion->set_title("Title only");
  const std::function<bool()> holders[] = {
      [&] { return suggestion->IsInitialized(); },
      [&] { return entry->IsInitialized(); },
      [&] { return response.suggestion_contents().IsInitialized(); },
      [&] { return response.IsInitialized(); },
  };
  // The lambdas capture by reference and ask again on each call, so the same list serves before
  // and after the text is set. It runs from the innermost message outwards and would show at which
  // level the check stops being passed on.
  for (const auto& holder : holders) EXPECT_FALSE(holder());
  VelkinSuggestResponseProto parsed;
  // ParseFromString checks the required fields as well as the wire format, so well-formed bytes
  // are refused here. The same object parses the completed response a few lines below.
  EXPECT_FALSE(parsed.ParseFromString(response.SerializeAsString()));
  suggestion->set_text("");  // present, even though empty
  for (const auto& holder : holders) EXPECT_TRUE(holder());
  EXPECT_TRUE(parsed.ParseFromString(response.SerializeAsString()));
  // A term without its end is incomplete too, and so is every holder.
  suggestion->add_term()->set_start(0);
  EXPECT_FALSE(response.IsInitialized());
  // Term 0 now has both ends. Its start was set to 0, which counts as present just like the empty
  // text.
  suggestion->mutable_term(0)->set_end(3);
  EXPECT_TRUE(response.IsInitialized());
}

TEST(SuggestMessagesTest, EnumsRejectValuesAboveTheirRange) {
  SuggestionProto suggestion = ParsePartial<SuggestionProto>(
      Bytes({0x0A, 0x01, 't', 0x18, 0x0C, 0xB0, 0x01, 0x03, 0x18, 0x08}));
  // Field 3 arrives twice, first as 12, which is out of range, and then as 8. The rejected value
  // neither sets the field nor blocks the later one.
  EXPECT_EQ(suggestion.suggestion_type(), SUGGESTION_TYPE_8);
  EXPECT_FALSE(suggestion.has_field_22());
  // Both rejected pairs are kept in arrival order. B0 01 is tag 176, field 22 as a varint, holding
  // 3.
  EXPECT_EQ(suggestion.unknown_fields(), Bytes({0x18, 0x0C, 0xB0, 0x01, 0x03}));
}

}  // namespace
}  // namespace zud
