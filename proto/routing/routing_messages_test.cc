// Routing messages: non-zero defaults, enum ranges, multi-byte tags, extension and packed
// fields, a realistic routile, store records on an arena and the requery token chain.
#include <functional>
#include <string>
#include <type_traits>

#include "gtest/gtest.h"
#include "proto/routing/routile_fixture.h"
#include "proto/routing/routing.pb.h"
#include "proto/routing/routing_store_keys.h"
#include "proto/routing/trip_update_token.pb.h"
#include "testing/message_checks.h"
#include "serialization/arena.h"
#include "testing/bytes.h"

namespace zud {
namespace {

using namespace corvid;                    // NOLINT: the tests name many of its messages
using namespace lumo_zud_offline::routing;  // NOLINT

// Each case pairs a setter with a check of the same fields. The setter writes values that differ
// from the defaults, for example 0 where class_range falls back to 1, so a reset that zeroes a
// field or leaves its old value fails the check. A new case needs the same property, or it proves
// nothing.
TEST(RoutingMessagesTest, NonZeroDefaultsAfterParseAndClear) {
  const std::function<void()> cases[] = {
      Defaults<RoutileArc>("RoutileArc",
                           [](auto* m) {
                             m->set_class_range(0);
                             m->set_second_class_range(0);
                           },
                           [](const auto& m) {
                             EXPECT_EQ(m.class_range(), 1);
                             EXPECT_EQ(m.second_class_range(), -1);
                           }),
      Defaults<RoutileCostModifier>(
          "RoutileCostModifier", [](auto* m) { m->set_kind(15); },
          [](const auto& m) { EXPECT_EQ(m.kind(), -1); }),
      Defaults<RoutileSegment>("RoutileSegment",
                               [](auto* m) {
                                 m->set_field_2(0);
                                 m->set_note_set_kind_1(0);
                                 m->set_note_set_kind_22(0);
                                 m->set_note_set_other(0);
                               },
                               [](const auto& m) {
                                 EXPECT_EQ(m.field_2(), -1);
                                 EXPECT_EQ(m.note_set_kind_1(), -1);
                                 EXPECT_EQ(m.note_set_kind_22(), -1);
                                 EXPECT_EQ(m.note_set_other(), -1);
                               }),
      Defaults<RoutileNote>("RoutileNote",
                            [](auto* m) {
                              m->set_usage_mask(1);
                              // Kind 0 is not a value of this enum (the test of invalid values
                              // finds it among the unknown bytes), so the setter uses a declared
                              // value other than the default.
                              m->set_kind(ROUTILE_NOTE_KIND_101);
                              m->set_field_12(0);
                              m->set_note_value(0);
                            },
                            [](const auto& m) {
                              EXPECT_EQ(m.usage_mask(), 255);
                              EXPECT_EQ(m.kind(), ROUTILE_NOTE_KIND_MINUS_1);
                              EXPECT_EQ(m.field_12(), 17);
                              EXPECT_EQ(m.note_value(), 3);
                            }),
      Defaults<RoutileCountry>(
          "RoutileCountry", [](auto* m) { m->set_field_3(false); },
          [](const auto& m) { EXPECT_TRUE(m.field_3()); }),
      Defaults<RoutileCostModelMetadata>(
          "RoutileCostModelMetadata", [](auto* m) { m->set_field_1(0); },
          [](const auto& m) { EXPECT_EQ(m.field_1(), 1); }),
      Defaults<SnaptileSegment>(
          "SnaptileSegment", [](auto* m) { m->set_name_set_index(0); },
          [](const auto& m) { EXPECT_EQ(m.name_set_index(), -1); }),
      Defaults<SnaptileSegmentData>("SnaptileSegmentData",
                                    [](auto* m) {
                                      m->set_field_1(0);
                                      m->set_field_2(0);
                                    },
                                    [](const auto& m) {
                                      EXPECT_EQ(m.field_1(), 1);
                                      EXPECT_EQ(m.field_2(), 16);
                                    }),
      Defaults<SnaptileName>(
          "SnaptileName", [](auto* m) { m->set_usage_mask(0); },
          [](const auto& m) { EXPECT_EQ(m.usage_mask(), 255); }),
      Defaults<SnaptileCostModel>(
          "SnaptileCostModel", [](auto* m) { m->set_kind(SNAPTILE_COST_MODEL_KIND_0); },
          [](const auto& m) { EXPECT_EQ(m.kind(), SNAPTILE_COST_MODEL_KIND_MINUS_1); }),
      Defaults<PDataName>("PDataName",
                          [](auto* m) {
                            m->set_language("de");
                            m->set_name_flags(0);
                            m->set_field_7(0);
                            m->set_field_8(0);
                          },
                          [](const auto& m) {
                            EXPECT_EQ(m.language(), "en");
                            EXPECT_EQ(m.name_flags(), 1u);
                            EXPECT_EQ(m.field_7(), -1);
                            EXPECT_EQ(m.field_8(), -1);
                          }),
      Defaults<ManeuverAttributes>("ManeuverAttributes",
                                   [](auto* m) {
                                     m->set_side(TURN_SIDE_LEFT);
                                     m->set_field_10(0);
                                     m->set_name_change_kind(NAME_CHANGE_KIND_3);
                                   },
                                   [](const auto& m) {
                                     EXPECT_EQ(m.side(), TURN_SIDE_NONE);
                                     EXPECT_EQ(m.field_10(), 3u);
                                     EXPECT_EQ(m.name_change_kind(), NAME_CHANGE_KIND_1);
                                   }),
      Defaults<PDataToll>(
          "PDataToll", [](auto* m) { m->set_toll(TOLL_VALUE_0); },
          [](const auto& m) { EXPECT_EQ(m.toll(), TOLL_VALUE_MINUS_1); }),
      Defaults<PDataDescriberConfig>(
          "PDataDescriberConfig", [](auto* m) { m->set_supported_regions("US"); },
          [](const auto& m) { EXPECT_EQ(m.supported_regions(), "ALL"); }),
      Defaults<RCellHeader>(
          "RCellHeader", [](auto* m) { m->set_field_15(0); },
          [](const auto& m) { EXPECT_EQ(m.field_15(), 1); }),
      Defaults<TripRequeryToken_Version3_TokenWaypoint>("TokenWaypoint",
                                                        [](auto* m) {
                                                          m->set_field_4(0);
                                                          m->set_is_via(false);
                                                        },
                                                        [](const auto& m) {
                                                          EXPECT_EQ(m.field_4(), 0.5f);
                                                          EXPECT_TRUE(m.is_via());
                                                        }),
  };
  for (const auto& check : cases) check();
  // A field set to its own default is still written, because presence decides and not the value:
  // 120 is 15 * 8 + 0, field 15 as a varint, followed by the 1.
  RCellHeader header;
  header.set_field_15(1);
  EXPECT_EQ(header.SerializeAsString(), Bytes({120, 1}));
}

// Makes a case in which `wire` must parse although its enum value is refused, and the message must
// then hold nothing but `kept`. The second comparison shows that the value was not stored in its
// field as well, which would add bytes to the output. `kept` is separate from `wire` because
// negative values come back in a shorter form.
template <typename M>
std::function<void()> Rejects(const char* name, std::string wire, std::string kept) {
  // Captures by copy, since the closure runs after the parameters are gone. `name` is copied as a
  // pointer only, so what it points to must outlive the closure, as string literals do.
  return [=] {
    SCOPED_TRACE(name);
    bool ok = false;
    M message = ParsePartial<M>(wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(message.unknown_fields(), kept);
    EXPECT_EQ(message.SerializeAsString(), kept);
  };
}

// -3 as a 64-bit varint: the low seven bits 0x7D with the continuation bit give 0xFD, eight groups
// of ones give 0xFF, and the 64th bit is left for the tenth byte, 0x01.
const std::string kMinus3 = Bytes({0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
// The same number cut to 32 bits: four bytes carry 28 bits and the last carries the remaining
// four, 0x0F. A refused negative enum value is kept in this form.
const std::string kMinus3In32 = Bytes({0xFD, 0xFF, 0xFF, 0xFF, 0x0F});

// A refused value does not fail the parse; it is kept so that writing the record again does not
// lose it. The tag byte is the field number times 8 plus the wire type, so 0x28, 5 is field 5 as a
// varint with value 5.
TEST(RoutingMessagesTest, InvalidEnumValuesGoToTheUnknownBytes) {
  const std::function<void()> cases[] = {
      Rejects<RoadGraphTileProto>("tile_type 3", Bytes({0x08, 3}), Bytes({0x08, 3})),
      Rejects<RoadGraphTileProto_EncodedPayload>("compression 4", Bytes({0x08, 4}),
                                                 Bytes({0x08, 4})),
      Rejects<RoadGraphTileProto_EncodedPayload>("encryption 3", Bytes({0x20, 3}),
                                                 Bytes({0x20, 3})),
      Rejects<RoutileNote>("note kind 5", Bytes({0x28, 5}), Bytes({0x28, 5})),
      Rejects<RoutileNote>("note kind 0", Bytes({0x28, 0}), Bytes({0x28, 0})),
      Rejects<RoutileCountry>("distance_units 2", Bytes({0x10, 2}), Bytes({0x10, 2})),
      Rejects<SnaptileCostModel>("cost model kind 3", Bytes({0x08, 3}), Bytes({0x08, 3})),
      Rejects<SnaptileCostModel>("cost model kind -2",
                                 Bytes({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0x01}),
                                 Bytes({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F})),
      Rejects<ManeuverAttributes>("maneuver 1", Bytes({0x10, 1}), Bytes({0x10, 1})),
      Rejects<ManeuverAttributes>("maneuver 2", Bytes({0x10, 2}), Bytes({0x10, 2})),
      Rejects<ManeuverAttributes>("turn_kind 7", Bytes({0x18, 7}), Bytes({0x18, 7})),
      Rejects<ManeuverAttributes>("side 0", Bytes({0x20, 0}), Bytes({0x20, 0})),
      Rejects<ManeuverAttributes>("side 4", Bytes({0x20, 4}), Bytes({0x20, 4})),
      Rejects<ManeuverAttributes>("name_change_kind 0", Bytes({0x70, 0}), Bytes({0x70, 0})),
      Rejects<PDataName>("field_9 5", Bytes({0x48, 5}), Bytes({0x48, 5})),
      Rejects<PDataToll>("toll 2", Bytes({0x08, 2}), Bytes({0x08, 2})),
      Rejects<PDataToll>("toll -3", Bytes({0x08}) + kMinus3, Bytes({0x08}) + kMinus3In32),
      Rejects<RCellSliceProto>("slice compression 3", Bytes({0x20, 3}), Bytes({0x20, 3})),
      Rejects<AccessPointInfo>("access point kind 2", Bytes({0x10, 2}), Bytes({0x10, 2})),
      Rejects<TripRequeryToken_Version3_TokenWaypoint>("waypoint flag 2", Bytes({0x40, 2}),
                                                       Bytes({0x40, 2})),
  };
  for (const auto& check : cases) check();
  // Valid values at the edges are stored.
  EXPECT_EQ(ParsePartial<ManeuverAttributes>(Bytes({0x10, 22})).maneuver(), STEP_MANEUVER_ERROR);
  // Both -1 and 101 are values of this enum while 0 and 5 between them are refused, so comparing
  // against a lowest and a highest value would not be enough.
  EXPECT_EQ(ParsePartial<RoutileNote>(Bytes({0x28, 101})).kind(), ROUTILE_NOTE_KIND_101);
  // Toll takes -2 and refuses -3, while the cost model kind above refuses the same ten bytes for
  // -2: the accepted negative values differ from enum to enum.
  EXPECT_EQ(ParsePartial<PDataToll>(Bytes({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0x01}))
                .toll(),
            TOLL_VALUE_MINUS_2);
}

// A refused element does not spoil the packed run it arrives in. Each element is judged alone: the
// valid ones close up without a hole, and the others move to the unknown bytes, which are written
// after the fields.
TEST(RoutingMessagesTest, PackedRunsKeepValidElementsInOrder) {
  // Token waypoint kinds 0, 3, 1 packed: 0 and 1 stored, 3 kept with the field's tag.
  TripRequeryToken_Version3_Path path =
      ParsePartial<TripRequeryToken_Version3_Path>(Bytes({0x12, 0x03, 0x00, 0x03, 0x01}));
  ASSERT_EQ(path.waypoint_kind_size(), 2);
  EXPECT_EQ(path.waypoint_kind(1), TOKEN_WAYPOINT_KIND_1);
  // The wire order 0, 3, 1 becomes 0, 1, 3, so a round trip can reorder elements when some are
  // refused.
  EXPECT_EQ(path.SerializeAsString(), Bytes({0x10, 0x00, 0x10, 0x01, 0x10, 0x03}));
  // Of the elements 1, 2, 1 both 1s stay, since duplicates are not removed, and the refused 2 is
  // written last.
  AccessPointInfo point = ParsePartial<AccessPointInfo>(Bytes({0x12, 0x03, 0x01, 0x02, 0x01}));
  EXPECT_EQ(point.access_point_kind_size(), 2);
  EXPECT_EQ(point.SerializeAsString(), Bytes({0x10, 0x01, 0x10, 0x01, 0x10, 0x02}));
}

// A list may arrive as a packed run, as single tagged elements or as a mix of both. In the first
// case 0x12, 0x02 opens a run of two bytes, 3 and 4, and 0x10, 0x05 adds one more element; the
// output has all three, each behind its own 0x10. Zeros count as elements too, as in prefetch_file
// 1, 0, 1.
TEST(RoutingMessagesTest, RepeatedIntsReadBothFormsAndWriteOnePerTag) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> reserialize;
    std::string wire;
    std::string want;
  };
  const Case cases[] = {
      {"vertex_value", Reserialize<RoutileMultiPolyline>, Bytes({0x12, 0x02, 0x03, 0x04, 0x10, 0x05}),
       Bytes({0x10, 0x03, 0x10, 0x04, 0x10, 0x05})},
      {"note_index", Reserialize<RoutileNoteSet>, Bytes({0x0A, 0x02, 0x07, 0x09}),
       Bytes({0x08, 0x07, 0x08, 0x09})},
      {"note field_3", Reserialize<RoutileNote>, Bytes({0x1A, 0x01, 0x02}), Bytes({0x18, 0x02})},
      {"snap tile vertex_value", Reserialize<SnaptileMultiPolyline>, Bytes({0x12, 0x01, 0x06}),
       Bytes({0x10, 0x06})},
      {"format_version", Reserialize<RoutingResource>, Bytes({0x1A, 0x02, 0x11, 0x12}),
       Bytes({0x18, 0x11, 0x18, 0x12})},
      {"prefetch_file", Reserialize<RCellHeader>, Bytes({0x72, 0x02, 0x01, 0x00, 0x70, 0x01}),
       Bytes({0x70, 0x01, 0x70, 0x00, 0x70, 0x01})},
      {"block_slice and block_record_count", Reserialize<MemoryRegionProto>,
       Bytes({0x1A, 0x01, 0x02, 0x22, 0x02, 0x05, 0x06}),
       Bytes({0x18, 0x02, 0x20, 0x05, 0x20, 0x06})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reserialize(c.wire), c.want) << c.name;
}

// Unlike the varint lists of the same message, these offsets are written packed even when there is
// only one: a tag, a length in bytes, then four little-endian bytes per offset, so 0x01020304 goes
// out as 4, 3, 2, 1.
TEST(RoutingMessagesTest, MemoryRegionOffsetsArePackedFixed32) {
  MemoryRegionProto region;
  region.add_block_start(1);
  region.add_block_end(0x01020304);
  EXPECT_EQ(region.SerializeAsString(),
            Bytes({0x0A, 0x04, 1, 0, 0, 0, 0x12, 0x04, 0x04, 0x03, 0x02, 0x01}));
  // Eight packed bytes are two offsets; six make the parse fail.
  bool ok = false;
  region = ParsePartial<MemoryRegionProto>(Bytes({0x0A, 0x08, 1, 0, 0, 0, 2, 0, 0, 0}), &ok);
  EXPECT_TRUE(ok);
  ASSERT_EQ(region.block_start_size(), 2);
  EXPECT_EQ(region.block_start(1), 2u);
  ParsePartial<MemoryRegionProto>(Bytes({0x0A, 0x06, 1, 0, 0, 0, 2, 0}), &ok);
  EXPECT_FALSE(ok);
  // The unpacked form (tag byte 13 or 21 and four bytes) is read too.
  region = ParsePartial<MemoryRegionProto>(Bytes({0x0D, 7, 0, 0, 0, 0x15, 9, 0, 0, 0}), &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(region.block_start(0), 7u);
  EXPECT_EQ(region.block_end(0), 9u);
  // A failing region fails its header as well.
  RCellHeader header;
  const std::string bad_region = Bytes({0x0A, 0x06, 1, 0, 0, 0, 2, 0});
  // Field 3 with length 8, exactly the size of bad_region: the outer framing is well formed and
  // the six-byte list inside is what breaks. An error in a nested message has to reach the caller.
  EXPECT_FALSE(header.ParseFromString(Bytes({0x1A, 0x08}) + bad_region));
}

// Fields are written by ascending field number, whatever the order of the setter calls. Numbers
// from 16 up no longer fit a one-byte tag.
TEST(RoutingMessagesTest, MultiByteTagsAndFieldOrder) {
  RoutileSharedSegment shared;
  shared.mutable_feature_id()->set_field_1(1);
  shared.set_country_index(3);
  const std::string bytes = shared.SerializeAsString();
  ASSERT_GE(bytes.size(), 4u);
  // Only the prefix is compared, which leaves out the size and content of the nested message.
  // 0xDA, 0x06 is 90 + 6 * 128 = 858 = 107 * 8 + 2, field 107 with a length. feature_id was set
  // first and still comes after field 2.
  EXPECT_EQ(bytes.substr(0, 4), Bytes({0x10, 0x03, 0xDA, 0x06}));
  shared.set_country_index(0);  // present with 0: still written
  EXPECT_EQ(shared.SerializeAsString().substr(0, 2), Bytes({0x10, 0x00}));

  GetDirectionsStatsProto stats;
  EXPECT_EQ(stats.SerializeAsString(), "");
  stats.set_field_650(0);
  stats.set_total_ms(0);
  // 0xA0, 0x06 is 32 + 6 * 128 = 800, field 100, and 0xD0, 0x28 is 80 + 40 * 128 = 5200, field
  // 650. Both zeros are written because they were set, whereas the untouched message gives no
  // bytes.
  EXPECT_EQ(stats.SerializeAsString(), Bytes({0xA0, 0x06, 0x00, 0xD0, 0x28, 0x00}));

  Routile routile;
  EXPECT_EQ(routile.SerializeAsString(), "");
  routile.add_cost_model();
  routile.mutable_header();
  routile.set_raw_data("r");
  routile.add_node();
  // The two-byte tags are 146 and 162, fields 18 and 20. Creating a submessage is enough to make
  // it present, so the empty ones are written with length 0. raw_data, field 8, was set third and
  // comes out second.
  EXPECT_EQ(routile.SerializeAsString(),
            Bytes({0x0A, 0x00, 0x42, 0x01, 'r', 0x92, 0x01, 0x00, 0xA2, 0x01, 0x00}));

  Snaptile snaptile;
  EXPECT_EQ(snaptile.SerializeAsString(), "");
  snaptile.mutable_header();
  EXPECT_EQ(snaptile.SerializeAsString(), Bytes({0x8A, 0x01, 0x00}));
}

// Bytes that no field takes must survive a read and a write. They follow the known fields as one
// block in order of arrival, without sorting: the step enum gives back field 2 before field 1.
TEST(RoutingMessagesTest, ExtensionRangeAndFieldlessMessagesKeepTheirBytes) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string&)> reserialize;
    std::string wire;
    std::string want;
  };
  // 0x80, 0xE2, 0x09 is 0 + 98 * 128 + 9 * 16384 = 160000 = 20000 * 8. The largest field is
  // 536870911, which needs a five-byte tag.
  const Case cases[] = {
      // Field 20000 (extension range) and field 19999 (undeclared) come after field 2.
      {"maneuver field 20000", Reserialize<ManeuverAttributes>,
       Bytes({0x80, 0xE2, 0x09, 0x07, 0x10, 0x03}), Bytes({0x10, 0x03, 0x80, 0xE2, 0x09, 0x07})},
      {"maneuver field 19999", Reserialize<ManeuverAttributes>,
       Bytes({0xFA, 0xE1, 0x09, 0x01, 'x', 0x10, 0x03}),
       Bytes({0x10, 0x03, 0xFA, 0xE1, 0x09, 0x01, 'x'})},
      {"maneuver largest field", Reserialize<ManeuverAttributes>,
       Bytes({0xF8, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}), Bytes({0xF8, 0xFF, 0xFF, 0xFF, 0x0F, 0x01})},
      {"guidance enum", Reserialize<GuidanceEnum>, Bytes({0x08, 0x01}), Bytes({0x08, 0x01})},
      {"step enum", Reserialize<StepEnum>, Bytes({0x12, 0x01, 'a', 0x08, 0x02}),
       Bytes({0x12, 0x01, 'a', 0x08, 0x02})},
      {"empty step enum", Reserialize<StepEnum>, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.reserialize(c.wire), c.want) << c.name;
}

TEST(RoutingMessagesTest, RealisticRoutileRoundTripsByteForByte) {
  const RoutilesForCell cell = MakeRoutilesForCell(300, 200);
  const std::string bytes = cell.SerializeAsString();
  RoutilesForCell parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  // Byte equality also covers the fields that are not named below; the counts that follow show
  // that the equal bytes are not those of two empty messages.
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  ASSERT_EQ(parsed.routile_size(), 1);
  EXPECT_EQ(parsed.routile(0).segment_size(), 300);
  EXPECT_EQ(parsed.routile(0).note_size(), 200);
  EXPECT_EQ(parsed.routile(0).node(299).outgoing_arc(1).target_index(), 1);
  EXPECT_EQ(parsed.routile(0).segment(0).field_2(), -1);  // absent, default
}

// `written` has ordinary ownership and `index` lives on an arena. The record mixes lists, nested
// messages, strings and unknown bytes, all of which have to be released when the arena goes.
TEST(RoutingMessagesTest, IndexParsedOntoAnArenaIsFreedWithIt) {
  RCellIndex written;
  written.set_format_version(8);
  for (int s = 0; s < 20; ++s) {
    RCellSuperblockEntry* entry = written.add_superblock();
    entry->set_x(s);
    entry->set_y(-s);
    entry->set_file_suffix(SuperblockFileSuffix(s, -s, 9, s % 2 == 1));
    entry->add_region_id("region-" + std::to_string(s));
  }
  // A hundred characters do not fit the small buffer inside a std::string, so the parsed copy owns
  // heap memory that has to be released as well.
  written.add_region()->set_region_id(std::string(100, 'r'));
  DatasetEntry* dataset = written.add_dataset();
  dataset->set_dataset_version(7);
  dataset->mutable_routile_metadata()->mutable_tiling()->set_tile_level(12);
  written.mutable_unknown_fields()->append(Bytes({0xF8, 0x01, 0x01}));
  const std::string bytes = written.SerializeAsString();
  {
    Arena arena;
    // The arena owns this message: it must not be deleted, and the pointer is dead once the arena
    // leaves scope at the end of the block.
    RCellIndex* index = Arena::CreateMessage<RCellIndex>(&arena);
    ASSERT_TRUE(index->ParseFromString(bytes));
    EXPECT_EQ(index->GetArena(), &arena);
    // The double hyphen is the separator followed by the minus sign of y = -19, and the final b
    // comes from 19 being odd.
    EXPECT_EQ(index->superblock(19).file_suffix(), "19--19-z9-b");
    EXPECT_EQ(index->SerializeAsString(), bytes);
    // The sanitizer build reports anything the arena does not free.
  }
}

TEST(RoutingMessagesTest, SuperblockOfStoredKeys) {
  RoutilePrimaryKeyProto key;
  key.mutable_cell_id()->set_x(1000);
  key.mutable_cell_id()->set_y(2000);
  key.set_level(12);
  RCellIndex index;
  // The index has no superblock level, so 9 applies. Level 12 is three levels finer, and each
  // coordinate is shifted right by 3: 1000 to 125 and 2000 to 250.
  EXPECT_EQ(SuperblockOfKey(key, index), (SuperblockCoordinates{125, 250}));
  index.set_superblock_level(12);
  EXPECT_EQ(SuperblockOfKey(key, index), (SuperblockCoordinates{1000, 2000}));
  key.set_level(7);
  key.mutable_cell_id()->set_x(3);
  key.mutable_cell_id()->set_y(5);
  // Back to the default 9, which makes level 7 two levels coarser, so the coordinates shift left
  // by 2: 3 to 12 and 5 to 20. With level 12 still set the shift would be 5 and the result 96 and
  // 160.
  index.clear_superblock_level();
  EXPECT_EQ(SuperblockOfKey(key, index), (SuperblockCoordinates{12, 20}));
  key.set_dataset_version(7);
  key.set_field_4(1);
  // The number after l is field 4; the level does not appear. Keys that differ only in level
  // therefore share one text, although RoutileKeysEqual tells them apart.
  EXPECT_EQ(RoutileKeyText(key), "3:5 v7 l1");

  RoutilePrimaryKeyProto other(key);
  EXPECT_TRUE(RoutileKeysEqual(key, other));
  other.set_field_4(2);  // keys that differ only in field 4 name different cells
  EXPECT_FALSE(RoutileKeysEqual(key, other));
  RoutilePrimaryKeyProto zero;
  RoutilePrimaryKeyProto explicit_zero;
  explicit_zero.mutable_cell_id()->set_x(0);
  explicit_zero.set_field_4(0);
  EXPECT_TRUE(RoutileKeysEqual(zero, explicit_zero));  // absent counts as 0
}

TEST(RoutingMessagesTest, OneofHoldsTheLastMemberToArrive) {
  // Field 1 (a group of level 12) and then field 2 (dataset version 7).
  const std::string group = Bytes({0x0A, 0x02, 0x10, 0x0C});
  const std::string metadata = Bytes({0x12, 0x02, 0x08, 0x07});
  RoutingResourceIdentifier identifier = ParsePartial<RoutingResourceIdentifier>(group + metadata);
  EXPECT_EQ(identifier.identifier_case(), RoutingResourceIdentifier::kRoutingMetadata);
  EXPECT_FALSE(identifier.has_routile_group());
  EXPECT_EQ(identifier.routing_metadata().dataset_version(), 7);
  // Reading a member that is not held yields the shared default instance instead of creating the
  // member, so a getter leaves the held one alone.
  EXPECT_EQ(&identifier.routile_group(), &RoutileGroupIdentifier::default_instance());
  EXPECT_EQ(identifier.SerializeAsString(), metadata);

  // Two occurrences of the same member merge.
  identifier = ParsePartial<RoutingResourceIdentifier>(
      group + Bytes({0x0A, 0x04, 0x18, 0x05, 0x20, 0x01}));
  // The case number is the field number of the held member. Level 12 comes from the first
  // occurrence and the other two values from the second, so the second was added to the first and
  // did not replace it.
  EXPECT_EQ(identifier.identifier_case(), 1);
  EXPECT_EQ(identifier.routile_group().level(), 12);
  EXPECT_EQ(identifier.routile_group().dataset_version(), 5);
  EXPECT_EQ(identifier.routile_group().field_4(), 1);

  // Switching members drops the held one; clearing leaves nothing held.
  identifier.mutable_routing_metadata()->set_dataset_version(9);
  EXPECT_EQ(identifier.identifier_case(), 2);
  EXPECT_EQ(identifier.routile_group().level(), 0);
  identifier.Clear();
  EXPECT_EQ(identifier.identifier_case(), RoutingResourceIdentifier::IDENTIFIER_NOT_SET);
  EXPECT_EQ(identifier.SerializeAsString(), "");
  EXPECT_EQ(&identifier.routing_metadata(), &RoutingMetadataRequest::default_instance());

  // Merging switches to the source's member.
  RoutingResourceIdentifier source = ParsePartial<RoutingResourceIdentifier>(group);
  identifier.mutable_routing_metadata();
  identifier.MergeFrom(source);
  EXPECT_EQ(identifier.identifier_case(), 1);
  EXPECT_EQ(identifier.routile_group().level(), 12);
  identifier.clear_identifier();
  EXPECT_EQ(identifier.identifier_case(), 0);

  // Here field 2 arrives before field 1 and field 1 is kept: the position on the wire decides, not
  // the field number.
  RoutingResourceRequest request = ParsePartial<RoutingResourceRequest>(metadata + group);
  EXPECT_EQ(request.request_case(), RoutingResourceRequest::kRoutileGroup);
  EXPECT_EQ(request.SerializeAsString(), group);
  EXPECT_EQ(RoutingResourceRequest::default_instance().request_case(), 0);
}

// Builds the token from the inside out and reads it from the outside in: the version 3 content
// becomes the payload of an encoded token, which becomes the requery token of a trip update. Each
// layer holds the next as plain bytes, so a successful parse of the outer one says nothing about
// the inner ones, and each layer is parsed and asserted by itself.
TEST(RoutingMessagesTest, RequeryTokenChainRoundTrips) {
  TripRequeryToken token;
  EXPECT_EQ(token.SerializeAsString(), "");
  EXPECT_EQ(&token.version3(), &TripRequeryToken_Version3::default_instance());
  TripRequeryToken_Version3* version3 = token.mutable_version3();
  version3->set_creation_time(1798761600);
  TripRequeryToken_Version3_Path* path = version3->add_path();
  TripRequeryToken_Version3_TokenWaypoint* start = path->add_waypoint();
  start->set_lat_e7(-338688000);  // southern and eastern hemispheres
  start->set_lng_e7(1512093000);
  // is_via defaults to true, so false has to be set explicitly; left unset it would read back as
  // true.
  start->set_is_via(false);
  // Tags 0x0D and 0x15 are fields 1 and 2 as fixed 32-bit values. -338688000 is 0xEBD00800 in
  // two's complement, written low byte first as 00 08 D0 EB. The last two bytes are field 6 with
  // the false set above.
  EXPECT_EQ(start->SerializeAsString(),
            Bytes({0x0D, 0x00, 0x08, 0xD0, 0xEB, 0x15, 0x48, 0xB5, 0x20, 0x5A, 0x30, 0x00}));
  TripRequeryToken_Version3_TokenWaypoint* end = path->add_waypoint();
  end->set_lat_e7(-338700000);
  end->set_lng_e7(1512100000);
  end->set_heading(270);
  end->set_distance_along_path(1234);
  end->set_is_via(false);
  path->add_waypoint_kind(TOKEN_WAYPOINT_KIND_2);

  EncodedTripRequeryToken encoded;
  // The version travels beside the payload and tells a reader which message to parse it as; the
  // reading half checks it before it touches the payload.
  encoded.set_version(3);
  encoded.set_payload(token.version3().SerializeAsString());
  lumo_directions::TripUpdateToken update;
  EXPECT_EQ(update.SerializeAsString(), "");
  update.set_requery_token(encoded.SerializeAsString());
  const std::string trip_field_26 = update.SerializeAsString();

  lumo_directions::TripUpdateToken read_update;
  ASSERT_TRUE(read_update.ParseFromString(trip_field_26));
  EncodedTripRequeryToken read_encoded;
  ASSERT_TRUE(read_encoded.ParseFromString(read_update.requery_token()));
  ASSERT_EQ(read_encoded.version(), 3);
  TripRequeryToken_Version3 read_version3;
  ASSERT_TRUE(read_version3.ParseFromString(read_encoded.payload()));
  EXPECT_EQ(read_version3.SerializeAsString(), token.version3().SerializeAsString());
  EXPECT_EQ(read_version3.path(0).waypoint(1).heading(), 270);
  EXPECT_EQ(read_version3.path(0).waypoint(0).lat_e7(), -338688000);
  EXPECT_EQ(read_version3.creation_time(), 1798761600);

  // A path's field 3 is a signed 64-bit number: -1 goes as ten varint bytes and reads back.
  static_assert(std::is_same_v<decltype(path->field_3()), int64_t>);
  TripRequeryToken_Version3_Path signed_path;
  signed_path.set_field_3(-1);
  const std::string signed_bytes = signed_path.SerializeAsString();
  EXPECT_EQ(signed_bytes, Bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  TripRequeryToken_Version3_Path read_path;
  ASSERT_TRUE(read_path.ParseFromString(signed_bytes));
  EXPECT_EQ(read_path.field_3(), -1);

  // A token of no routes holds only its creation time.
  TripRequeryToken_Version3 empty;
  empty.set_creation_time(5);
  // A list without elements writes nothing, so these two bytes, field 2 with value 5, are the
  // whole message.
  EXPECT_EQ(empty.SerializeAsString(), Bytes({0x10, 0x05}));
}

}  // namespace
}  // namespace zud
