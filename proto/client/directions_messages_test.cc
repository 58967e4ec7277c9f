// Defaults, enum ranges, extension ranges and completeness of the directions messages.
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "proto/client/directions_fixture.h"
#include "proto/client/zud_directions.pb.h"
#include "testing/message_checks.h"
#include "testing/bytes.h"

namespace zud {
namespace {

using namespace lumo_velkin::directions;  // NOLINT: the tests name many of its messages
using directions::DirectionsProto;
using directions::DirectionsRequest;
using directions::Options;
using directions::VelkinDirectionsRequestProto;
using directions::VelkinDirectionsResponseProto;

// Each case pairs a function that moves fields away from their defaults with a check that the
// defaults are back. Most of these defaults are not zero or false, so code that merely zeroed the
// fields would fail.
TEST(DirectionsMessagesTest, NonZeroDefaultsAfterParseAndClear) {
  const std::function<void()> cases[] = {
      Defaults<DirectionsRequest>(
          "DirectionsRequest", [](auto* m) { m->set_distance_units(directions::DISTANCE_UNITS_0); },
          [](const auto& m) {
            EXPECT_EQ(m.distance_units(), directions::DISTANCE_UNITS_2);
            // Reading an unset field gives its default, so presence has to be checked separately
            // from the value.
            EXPECT_FALSE(m.has_distance_units());
          }),
      Defaults<Options>("Options",
                        [](auto* m) {
                          m->set_field_3(false);
                          m->set_field_25(false);
                          // A repeated field has no declared default; it must simply be empty
                          // again.
                          m->add_field_15(1);
                        },
                        [](const auto& m) {
                          EXPECT_TRUE(m.field_3());
                          EXPECT_TRUE(m.field_25());
                          // Not touched by the setter above: this flag defaults to false, unlike
                          // its neighbours.
                          EXPECT_FALSE(m.field_4());
                          EXPECT_EQ(m.field_15_size(), 0);
                        }),
      Defaults<DrivingOptions>("DrivingOptions",
                               [](auto* m) {
                                 m->set_field_3(false);
                                 m->set_field_4(false);
                                 m->set_field_6(false);
                               },
                               [](const auto& m) {
                                 EXPECT_TRUE(m.field_3());
                                 EXPECT_TRUE(m.field_4());
                                 EXPECT_TRUE(m.field_6());
                                 EXPECT_FALSE(m.field_1());
                               }),
      Defaults<TravelModeOptions>("TravelModeOptions",
                                  [](auto* m) {
                                    m->set_travel_mode(TRAVEL_MODE_0);
                                    m->set_field_3(false);
                                  },
                                  [](const auto& m) {
                                    // The default is TRAVEL_MODE_6, so an unset mode can be told
                                    // from TRAVEL_MODE_0 by value as well.
                                    EXPECT_EQ(m.travel_mode(), TRAVEL_MODE_6);
                                    EXPECT_TRUE(m.field_3());
                                  }),
      Defaults<WaypointQuery>("WaypointQuery",
                              [](auto* m) {
                                m->set_place_kind(PLACE_KIND_0);
                                m->set_waypoint_kind(DEVICE_LOCATION);
                              },
                              [](const auto& m) {
                                EXPECT_EQ(m.place_kind(), PLACE_KIND_4);
                                EXPECT_EQ(m.waypoint_kind(), RESOLVE);
                              }),
      Defaults<WaypointLocation>(
          "WaypointLocation", [](auto* m) { m->set_field_15(WaypointLocation::FIELD_15_0); },
          [](const auto& m) { EXPECT_EQ(m.field_15(), WaypointLocation::FIELD_15_4); }),
      Defaults<DirectionsProto>("DirectionsProto",
                                [](auto* m) {
                                  m->set_travel_mode(TRAVEL_MODE_0);
                                  m->set_status(NO_ROUTE);
                                },
                                [](const auto& m) {
                                  EXPECT_EQ(m.travel_mode(), TRAVEL_MODE_6);
                                  EXPECT_EQ(m.status(), SUCCESS);
                                }),
      Defaults<Directions>(
          "Directions", [](auto* m) { m->set_travel_mode(TRAVEL_MODE_1); },
          [](const auto& m) { EXPECT_EQ(m.travel_mode(), TRAVEL_MODE_6); }),
      Defaults<Step>("Step",
                     [](auto* m) {
                       m->set_turn_side(LEFT);
                       m->set_field_24(false);
                       m->set_maneuver_type(FORK);
                     },
                     [](const auto& m) {
                       EXPECT_EQ(m.turn_side(), SIDE_UNSPECIFIED);
                       EXPECT_TRUE(m.field_24());
                       EXPECT_EQ(m.maneuver_type(), MANEUVER_UNKNOWN);
                       // The setter leaves the heading alone, so this checks only its plain
                       // default.
                       EXPECT_EQ(m.heading(), HEADING_UNKNOWN);
                     }),
      Defaults<Step_SpeedLimitChange>(
          "Step.SpeedLimitChange", [](auto* m) { m->set_field_2(0); },
          [](const auto& m) { EXPECT_EQ(m.field_2(), -1); }),
      Defaults<Distance>(
          "Distance", [](auto* m) { m->set_units(Distance::UNITS_3); },
          [](const auto& m) { EXPECT_EQ(m.units(), Distance::UNITS_2); }),
  };
  // Building the table runs nothing; the checks happen here, one message type after another.
  for (const auto& check : cases) check();
}

// A value outside an enum's valid numbers leaves the field absent and keeps tag and value, each
// as a 32-bit varint, in the unknown bytes, which come back on serialization.
template <typename M>
std::function<void()> Rejects(const char* name, std::string wire, std::string kept,
                              std::function<bool(const M&)> absent) {
  // Captures by value, because the returned function runs after the arguments of Rejects are gone.
  return [=] {
    SCOPED_TRACE(name);
    bool ok = false;
    M message = ParsePartial<M>(wire, &ok);
    // An unrecognized enum number is not a parse error. ASSERT returns from this lambda only, so
    // the remaining cases in the table still run.
    ASSERT_TRUE(ok);
    EXPECT_TRUE(absent(message));
    EXPECT_EQ(message.unknown_fields(), kept);
    // The message holds nothing but the rejected value, so the output must equal the kept bytes
    // exactly; a field stored as well as kept would show up as extra bytes.
    EXPECT_EQ(message.SerializeAsString(), kept);
  };
}

// A negative enum value is sign-extended to 64 bits before encoding. Nine bytes of seven bits
// carry 63 of them and the tenth byte carries the last.
const std::string kMinusOne = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
// The same value cut to 32 bits: four bytes carry 28 bits and 0x0F the remaining four.
const std::string kMinusOne32 = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F});

// Each wire string is a tag followed by a value, the tag being the field number times 8 plus the
// wire type. 0x38 is field 7 as a varint; numbers from 16 on need two tag bytes, as 0xA0 0x01 =
// 160 does for field 20. The predicates test either presence or the default value, and both must
// hold once a number is refused.
TEST(DirectionsMessagesTest, InvalidEnumValuesGoToTheUnknownBytes) {
  const std::function<void()> cases[] = {
      Rejects<DirectionsRequest>("distance_units 4", Bytes({0x38, 4}), Bytes({0x38, 4}),
                                 [](const auto& m) {
                                   return !m.has_distance_units() &&
                                          m.distance_units() == directions::DISTANCE_UNITS_2;
                                 }),
      // -1 takes ten bytes on the wire and five in the unknown bytes.
      Rejects<DirectionsRequest>("distance_units -1", Bytes({0x38}) + kMinusOne,
                                 Bytes({0x38}) + kMinusOne32,
                                 [](const auto& m) { return !m.has_distance_units(); }),
      Rejects<TravelModeOptions>("travel_mode 5", Bytes({0x08, 5}), Bytes({0x08, 5}),
                                 [](const auto& m) { return m.travel_mode() == TRAVEL_MODE_6; }),
      Rejects<TravelModeOptions>("travel_mode 7", Bytes({0x08, 7}), Bytes({0x08, 7}),
                                 [](const auto& m) { return !m.has_travel_mode(); }),
      Rejects<WaypointQuery>("waypoint_kind 1", Bytes({0x30, 1}), Bytes({0x30, 1}),
                             [](const auto& m) { return !m.has_waypoint_kind(); }),
      Rejects<WaypointQuery>("place_kind 7", Bytes({0x28, 7}), Bytes({0x28, 7}),
                             [](const auto& m) { return m.place_kind() == PLACE_KIND_4; }),
      Rejects<DirectionsProto>("status 5", Bytes({0x20, 5}), Bytes({0x20, 5}),
                               [](const auto& m) { return !m.has_status(); }),
      Rejects<DirectionsProto>("travel_mode 7", Bytes({0xE8, 0x01, 7}), Bytes({0xE8, 0x01, 7}),
                               [](const auto& m) { return m.travel_mode() == TRAVEL_MODE_6; }),
      Rejects<VelkinDirectionsResponseProto>("field_20 3", Bytes({0xA0, 0x01, 3}),
                                             Bytes({0xA0, 0x01, 3}),
                                             [](const auto& m) { return !m.has_field_20(); }),
      Rejects<Step>("turn_side 0", Bytes({0x48, 0}), Bytes({0x48, 0}),
                    [](const auto& m) { return m.turn_side() == SIDE_UNSPECIFIED; }),
      Rejects<Step>("maneuver_type 31", Bytes({0x38, 31}), Bytes({0x38, 31}),
                    [](const auto& m) { return !m.has_maneuver_type(); }),
      Rejects<Step>("turn_type 9", Bytes({0x40, 9}), Bytes({0x40, 9}),
                    [](const auto& m) { return !m.has_turn_type(); }),
      Rejects<Step>("heading 9", Bytes({0x50, 9}), Bytes({0x50, 9}),
                    [](const auto& m) { return !m.has_heading(); }),
      Rejects<Step>("field_21 3", Bytes({0xA8, 0x01, 3}), Bytes({0xA8, 0x01, 3}),
                    [](const auto& m) { return !m.has_field_21(); }),
      Rejects<WaypointResult>("status 5", Bytes({0x18, 5}), Bytes({0x18, 5}),
                              [](const auto& m) { return !m.has_status(); }),
      Rejects<Distance>("units 4", Bytes({0x18, 4}), Bytes({0x18, 4}),
                        [](const auto& m) { return m.units() == Distance::UNITS_2; }),
      Rejects<RenderableComponent>("kind 23", Bytes({0x08, 23}), Bytes({0x08, 23}),
                                   [](const auto& m) { return !m.has_kind(); }),
      Rejects<Notice>("notice_type 24", Bytes({0x48, 24}), Bytes({0x48, 24}),
                      [](const auto& m) { return !m.has_notice_type(); }),
      Rejects<Notice>("field_1 3", Bytes({0x08, 3}), Bytes({0x08, 3}),
                      [](const auto& m) { return !m.has_field_1(); }),
      Rejects<Notice>("field_16 3", Bytes({0x80, 0x01, 3}), Bytes({0x80, 0x01, 3}),
                      [](const auto& m) { return !m.has_field_16(); }),
      Rejects<DirectionsStepCueProto>("cue_type 10", Bytes({0x08, 10}), Bytes({0x08, 10}),
                                      [](const auto& m) { return !m.has_cue_type(); }),
      Rejects<GuidanceEventProto>("event_type 4", Bytes({0x08, 4}), Bytes({0x08, 4}),
                                  [](const auto& m) { return !m.has_event_type(); }),
  };
  for (const auto& check : cases) check();
}

// Counterpart of the rejected values: 30, 23 and 1 are accepted right beside the refused 31, 24
// and 0. Valid numbers can also have gaps, as travel mode 8 is stored while 5 and 7 are not, and
// status 7 is stored while 5 is not.
TEST(DirectionsMessagesTest, ValidEnumEdgesAreStored) {
  EXPECT_EQ(ParsePartial<TravelModeOptions>(Bytes({0x08, 8})).travel_mode(), TRAVEL_MODE_8);
  EXPECT_EQ(ParsePartial<Step>(Bytes({0x38, 30})).maneuver_type(), DESTINATION);
  EXPECT_EQ(ParsePartial<Step>(Bytes({0x48, 1})).turn_side(), LEFT);
  EXPECT_EQ(ParsePartial<Notice>(Bytes({0x48, 23})).notice_type(), Notice::NOTICE_TYPE_23);
  EXPECT_EQ(ParsePartial<DirectionsProto>(Bytes({0x20, 7})).status(), DIRECTIONS_STATUS_7);
}

// Pins the output order: known fields first, then whatever the message does not declare, with its
// bytes unchanged. Input that arrives in the other order is therefore reordered, not reproduced.
TEST(DirectionsMessagesTest, UnknownAndExtensionFieldsFollowTheKnownFields) {
  struct Case {
    const char* name;
    // Wrapping the call in std::function lets one table hold cases for different message types.
    std::function<std::string(const std::string&)> reserialize;
    std::string wire;
    std::string want;
  };
  // The tag is 1000 * 8 = 8000. Its low seven bits are 0x40, written as 0xC0 with the continuation
  // bit, and the rest is 8000 / 128 = 62 = 0x3E.
  const std::string field1000 = Bytes({0xC0, 0x3E, 0x01});  // field 1000, varint 1
  const Case cases[] = {
      {"request field 1000", Reserialize<VelkinDirectionsRequestProto>,
       field1000 + Bytes({0x38, 0x01}), Bytes({0x38, 0x01}) + field1000},
      {"directions request field 2", Reserialize<DirectionsRequest>,
       Bytes({0x12, 0x02, 0x08, 0x01, 0x38, 0x03}), Bytes({0x38, 0x03, 0x12, 0x02, 0x08, 0x01})},
      {"response field 1000", Reserialize<VelkinDirectionsResponseProto>,
       field1000 + Bytes({0xA0, 0x01, 0x02}), Bytes({0xA0, 0x01, 0x02}) + field1000},
      {"trip field 1000", Reserialize<Trip>, field1000 + Bytes({0x48, 0x02}),
       Bytes({0x48, 0x02}) + field1000},
      // An invalid enum value comes out after a known field that followed it.
      {"invalid enum before a known field", Reserialize<DirectionsRequest>,
       Bytes({0x38, 0x09, 0x70, 0x01}), Bytes({0x70, 0x01, 0x38, 0x09})},
      // Lane guidance declares no fields: everything comes back as it came.
      {"lane guidance", Reserialize<LaneGuidance>,
       Bytes({0x08, 0x01, 0x12, 0x01, 0x41, 0x1D, 1, 2, 3, 4}),
       Bytes({0x08, 0x01, 0x12, 0x01, 0x41, 0x1D, 1, 2, 3, 4})},
      {"empty lane guidance", Reserialize<LaneGuidance>, "", ""},
  };
  // The case name is printed on failure, since the byte strings alone would not tell which message
  // type was at fault.
  for (const Case& c : cases) EXPECT_EQ(c.reserialize(c.wire), c.want) << c.name;
}

// A reader has to accept a repeated integer both as one length-prefixed block and as separate
// tagged values, whichever form the field itself is written in.
TEST(DirectionsMessagesTest, RepeatedIntsReadBothFormsAndWriteUnpacked) {
  // Options.field_15: packed (tag 122) and unpacked (tag 120), mixed.
  Options options = ParsePartial<Options>(Bytes({0x7A, 0x02, 0x05, 0x06, 0x78, 0x07}));
  // Two values come from the packed block and one from the single entry, in wire order. ASSERT
  // stops the test before index 2 is read from a shorter list.
  ASSERT_EQ(options.field_15_size(), 3);
  EXPECT_EQ(options.field_15(2), 7);
  // Each value gets its own tag 0x78 on output, although two of them arrived packed.
  EXPECT_EQ(options.SerializeAsString(), Bytes({0x78, 0x05, 0x78, 0x06, 0x78, 0x07}));
  // The polyline's lists are written packed.
  directions::CompactPolylineProto polyline;
  // The deltas are zigzag encoded, which keeps small negative numbers short: -1 becomes 1 and 1
  // becomes 2. Both fit in one block of length 2 under tag 0x0A, field 1.
  polyline.add_lat_deltas(-1);
  polyline.add_lat_deltas(1);
  EXPECT_EQ(polyline.SerializeAsString(), Bytes({0x0A, 0x02, 0x01, 0x02}));
}

TEST(DirectionsMessagesTest, WireTypesOfSpecialFields) {
  GuidanceEventProto event;
  // Zero is still written, as 0x08 0x00, because the field was set explicitly.
  event.set_event_type(GuidanceEventProto::EVENT_TYPE_0);
  // Field 2 is zigzag encoded too, so -1 takes the single byte 0x01; as a plain int32 it would
  // take ten bytes.
  event.set_field_2(-1);
  EXPECT_EQ(event.SerializeAsString(), Bytes({0x08, 0x00, 0x10, 0x01}));
  event.set_field_2(1);
  EXPECT_EQ(event.SerializeAsString(), Bytes({0x08, 0x00, 0x10, 0x02}));
  // ViaPoint field 4 is a float (tag byte 37); a varint under field 4 is an unknown field.
  ViaPoint via = ParsePartial<ViaPoint>(Bytes({0x25, 0x00, 0x00, 0x80, 0x3F}));
  // The four bytes are little-endian, 0x3F800000, which is 1.0 as a 32-bit float.
  EXPECT_EQ(via.field_4(), 1.0f);
  // 0x20 is the same field number 4 with the varint wire type. The mismatch does not fail the
  // parse; the entry is set aside as unknown. Assigning a fresh message also discards the 1.0 read
  // before.
  via = ParsePartial<ViaPoint>(Bytes({0x20, 0x01}));
  EXPECT_FALSE(via.has_field_4());
  EXPECT_EQ(via.unknown_fields(), Bytes({0x20, 0x01}));
}

// The event type is required, and completeness is checked through every level of nesting, so one
// incomplete event deep inside must show at each message that contains it.
TEST(DirectionsMessagesTest, MissingEventTypeMakesEveryHolderIncomplete) {
  // Six steps over two paths give three steps each, so path 1, group 0, step 1 used below exists.
  // It already has one complete event; the test adds a second without a type.
  VelkinDirectionsResponseProto answer = MakeDirectionsAnswer(2, 6, 30);
  ASSERT_TRUE(answer.IsInitialized());
  GuidanceEventProto* event = answer.mutable_directions_response()
                                  ->mutable_directions()
                                  ->mutable_trips(0)
                                  ->mutable_paths(1)
                                  ->mutable_step_group(0)
                                  ->mutable_step(1)
                                  ->add_guidance_event();
  const DirectionsProto& directions = answer.directions_response().directions();
  const Trip& trip = directions.trips(0);
  // The lambdas capture by reference and look at the live message on each call, so the same list
  // serves before and after the event is completed.
  const std::function<bool()> holders[] = {
      [&] { return event->IsInitialized(); },
      [&] { return trip.paths(1).step_group(0).step(1).IsInitialized(); },
      [&] { return trip.paths(1).step_group(0).IsInitialized(); },
      [&] { return trip.paths(1).IsInitialized(); },
      [&] { return trip.IsInitialized(); },
      [&] { return directions.IsInitialized(); },
      [&] { return answer.directions_response().IsInitialized(); },
      [&] { return answer.IsInitialized(); },
  };
  // The holders run from the event itself outwards to the whole answer, which shows at which level
  // a check would fail to look into its children.
  for (const auto& holder : holders) EXPECT_FALSE(holder());
  VelkinDirectionsResponseProto parsed;
  // ParseFromString reports failure when a required field is missing, even though the bytes
  // themselves are well formed.
  EXPECT_FALSE(parsed.ParseFromString(answer.SerializeAsString()));
  // Setting this one field through the pointer completes all eight messages at once.
  event->set_event_type(GuidanceEventProto::EVENT_TYPE_3);
  for (const auto& holder : holders) EXPECT_TRUE(holder());
  // Parsing clears the target first, so nothing from the failed attempt above remains in parsed.
  EXPECT_TRUE(parsed.ParseFromString(answer.SerializeAsString()));
}

TEST(DirectionsMessagesTest, RealisticAnswerRoundTripsByteForByte) {
  const VelkinDirectionsResponseProto answer = MakeDirectionsAnswer(3, 100, 2000);
  const std::string bytes = answer.SerializeAsString();
  VelkinDirectionsResponseProto parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  // Comparing the bytes covers every field at once, including presence and the order of repeated
  // entries, without naming any of them.
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  // All 2,000 points survive because the fixture never appends the same point twice in a row.
  EXPECT_EQ(parsed.directions_response().directions().polylines(0).lat_deltas_size(), 2000);
  int steps = 0;
  for (const Path& path : parsed.directions_response().directions().trips(0).paths()) {
    steps += path.step_group(0).step_size();
  }
  // The paths hold 33, 33 and 34 steps; the sum shows that the fixture's integer division loses
  // none.
  EXPECT_EQ(steps, 100);
  // A copy made by merging serializes the same.
  VelkinDirectionsResponseProto merged;
  // The target is empty, so merging amounts to copying. Merging into a filled message would append
  // to its repeated fields instead.
  merged.MergeFrom(parsed);
  EXPECT_EQ(merged.SerializeAsString(), bytes);
}

}  // namespace
}  // namespace zud
