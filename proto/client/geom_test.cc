// The generated-class contract, shown on the camera, tile and rectangle messages.
#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "proto/client/geom.pb.h"
#include "proto/client/portable_rect_proto.pb.h"
#include "proto/client/tile_coordinate.pb.h"
#include "serialization/arena.h"
#include "serialization/runtime_support.h"

namespace {

using lumo_shared::geom::Camera;
using lumo_shared::geom::Location;
using lumo_shared::geom::Size;

using ::zud::Bytes;

TEST(GeneratedContractTest, RoundTripIsByteForByte) {
  Camera camera;
  camera.mutable_location()->set_lat_degrees(48.5);
  camera.mutable_rotation()->set_tilt(45);
  camera.mutable_size()->set_width(640);
  // A negative value shows that the sign survives the varint encoding.
  camera.mutable_size()->set_height(-1);
  camera.set_field_of_view(30);
  std::string bytes = camera.SerializeAsString();
  Camera parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  EXPECT_EQ(parsed.size().height(), -1);
  EXPECT_EQ(parsed.GetTypeName(), "lumo_shared.geom.Camera");
}

TEST(GeneratedContractTest, FieldsAreWrittenInNumberOrderNotDeclarationOrder) {
  // The setters run in reverse field order too, so neither call order nor declaration order can
  // explain the result. Tag 0x09 is field 1 and 0x11 is field 2, both as 64-bit values; 1.0 is
  // 0x3FF0000000000000 with its low byte first.
  Location location;
  location.set_lng_degrees(2);
  location.set_altitude(1);
  // Field 1 (altitude, declared last) comes first.
  EXPECT_EQ(location.SerializeAsString(),
            Bytes({0x09, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x11, 0, 0, 0, 0, 0, 0, 0, 0x40}));
}

TEST(GeneratedContractTest, WrongWireTypeGoesToTheUnknownFields) {
  Size size;
  std::string bytes = Bytes({0x0D, 1, 2, 3, 4, 0x10, 0x05});  // field 1 as fixed32
  // A known field number with the wrong wire type does not fail the parse. The fixed32 tag tells
  // the parser to step over four bytes, so it finds field 2 (0x10) intact behind them.
  ASSERT_TRUE(size.ParseFromString(bytes));
  EXPECT_FALSE(size.has_width());
  EXPECT_EQ(size.height(), 5);
  EXPECT_EQ(size.unknown_fields(), Bytes({0x0D, 1, 2, 3, 4}));
  // Unknown fields come out after the known ones.
  EXPECT_EQ(size.SerializeAsString(), Bytes({0x10, 0x05, 0x0D, 1, 2, 3, 4}));
}

TEST(GeneratedContractTest, LastScalarWinsAndSubMessagesMerge) {
  Camera camera;
  std::string bytes = Bytes({0x25, 0, 0, 0x80, 0x3F, 0x25, 0, 0, 0, 0x40,  // fov 1 then 2
                             0x1A, 0x02, 0x08, 0x07,                        // size {width 7}
                             0x1A, 0x02, 0x10, 0x09});                      // size {height 9}
  // The second size does not replace the first: width 7 from the first occurrence is still there
  // after the second one brought height 9. The float has no parts to merge, so its later value 2
  // stands.
  ASSERT_TRUE(camera.ParseFromString(bytes));
  EXPECT_EQ(camera.field_of_view(), 2.0f);
  EXPECT_EQ(camera.size().width(), 7);
  EXPECT_EQ(camera.size().height(), 9);
}

TEST(GeneratedContractTest, MutableSubMessageIsPresentEvenWhenEmpty) {
  Camera camera;
  // Calling the mutable accessor is enough to set presence, even if its result is ignored. The
  // output is tag 0x0A (field 1, length-delimited) with length 0, so code that must not write an
  // empty location should use the const getter.
  camera.mutable_location();
  EXPECT_TRUE(camera.has_location());
  EXPECT_EQ(camera.SerializeAsString(), Bytes({0x0A, 0x00}));
}

TEST(GeneratedContractTest, AbsentSubMessagesReadAsDefaults) {
  Camera camera;
  // The addresses are compared, not the contents: reading an absent sub-message gives the shared
  // default instance, so callers need no presence check before chaining getters.
  EXPECT_EQ(&camera.location(), &Location::default_instance());
  EXPECT_EQ(camera.location().lng_degrees(), 0);
  EXPECT_EQ(camera.location().altitude(), 0);
  EXPECT_EQ(camera.size().width(), 0);
  // The default camera's members point at the other defaults of its group.
  EXPECT_EQ(&Camera::default_instance().location(), &Location::default_instance());
  // Those links to other defaults do not count as presence, so the default camera still takes no
  // bytes.
  EXPECT_EQ(Camera::default_instance().ByteSizeLong(), 0u);
}

TEST(GeneratedContractTest, MergeCopyAndSwap) {
  Camera a, b;
  a.mutable_size()->set_width(1);
  b.mutable_size()->set_height(2);
  b.set_field_of_view(3);
  // The merge reaches into size: width 1 exists in a alone and height 2 in b alone, and the result
  // holds both.
  a.MergeFrom(b);
  EXPECT_EQ(a.size().width(), 1);
  EXPECT_EQ(a.size().height(), 2);
  Camera copy(a);
  EXPECT_EQ(copy.SerializeAsString(), a.SerializeAsString());
  // Copying a message onto itself must leave it as it was; clearing the target before merging
  // would otherwise wipe the source. Merging with itself is fatal instead, as the death test below
  // shows.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.SerializeAsString(), a.SerializeAsString());
  Camera empty;
  empty.Swap(&copy);
  EXPECT_FALSE(copy.has_size());
  EXPECT_EQ(empty.size().height(), 2);
}

TEST(GeneratedContractDeathTest, SelfMergeNamesTheGroupSource) {
  Camera camera;
  // The statement runs in the death test's child process, so the log handler is replaced there and
  // the parent keeps its own. The pattern is matched against the child's stderr, which is why the
  // record has to go there. The source line number is left open.
  EXPECT_DEATH(
      {
        zud::internal::SetLogHandlerForTesting(&zud::internal::WriteLogRecordToStderr);
        camera.MergeFrom(camera);
      },
      "CHECK failed: false: proto/client/geom.pb.cc:[0-9]+");
}

TEST(GeneratedContractTest, ArenaMessagesKeepTheirPartsOnTheArena) {
  zud::Arena arena;
  Camera* camera = zud::Arena::CreateMessage<Camera>(&arena);
  camera->mutable_location()->set_lat_degrees(1);
  // Sub-messages must come from the same arena as their parent, whether a mutable accessor creates
  // them, as here, or the parser does, as below.
  EXPECT_EQ(camera->location().GetArena(), &arena);
  // Parsing replaces the earlier contents. The bytes hold size {width 7} and then tag 0x58, which
  // is field 11 as a varint and unknown to the camera.
  ASSERT_TRUE(camera->ParseFromString(Bytes({0x1A, 0x02, 0x08, 0x07, 0x58, 0x01})));
  EXPECT_EQ(camera->size().GetArena(), &arena);
  EXPECT_EQ(camera->unknown_fields(), Bytes({0x58, 0x01}));
}

TEST(TileCoordinateProtoTest, RequiredFieldsAndNonZeroDefault) {
  lumo_util::TileCoordinateProto tile;
  EXPECT_EQ(tile.field_4(), 256);
  tile.set_field_4(7);
  // Clear has to bring back 256, not zero.
  tile.Clear();
  EXPECT_EQ(tile.field_4(), 256);
  struct Case {
    std::string bytes;
    bool ok;
  };
  const Case cases[] = {
      {Bytes({0x08, 0x01, 0x10, 0x02, 0x18, 0x03}), true},
      {Bytes({0x10, 0x02, 0x18, 0x03}), false},  // no zoom
      {Bytes({0x08, 0x01, 0x18, 0x03}), false},  // no x
      {Bytes({0x08, 0x01, 0x10, 0x02}), false},  // no y
      {Bytes({0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x20, 0x00}), true},
  };
  zud::internal::ScopedLogCapture capture;
  // One message is reused for all cases, so the last case decides what the next check sees. Its
  // 0x20 0x00 sets field 4 to an explicit 0, which must not be read as the default 256; another
  // case added at the end would change that check.
  for (const Case& c : cases) EXPECT_EQ(tile.ParseFromString(c.bytes), c.ok);
  EXPECT_EQ(tile.field_4(), 0);  // present, holding 0
}

TEST(RectProtoTest, InitializedOnlyWithBothCompleteCorners) {
  // Completeness is checked at two levels: each corner must be present, and each present corner
  // needs both of its coordinates. The checks step through no corner, one complete corner, and a
  // second corner that lacks its longitude.
  fennock::RectProto rect;
  EXPECT_FALSE(rect.IsInitialized());
  rect.mutable_lo()->set_lat_e7(1);
  rect.mutable_lo()->set_lng_e7(2);
  EXPECT_FALSE(rect.IsInitialized());
  rect.mutable_hi()->set_lat_e7(3);
  EXPECT_FALSE(rect.IsInitialized());
  // The field is unsigned, so the negative value travels as 2494967296 (2^32 - 1800000000) and the
  // reader casts it back to int32_t.
  rect.mutable_hi()->set_lng_e7(static_cast<uint32_t>(-1800000000));
  EXPECT_TRUE(rect.IsInitialized());
  fennock::RectProto parsed;
  ASSERT_TRUE(parsed.ParseFromString(rect.SerializeAsString()));
  EXPECT_EQ(static_cast<int32_t>(parsed.hi().lng_e7()), -1800000000);
  EXPECT_EQ(&fennock::RectProto::default_instance().lo(), &fennock::PointProto::default_instance());
}

}  // namespace
