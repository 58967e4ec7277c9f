// Worked examples and defaults of the request context, location, logging and click-tracking
// messages.
#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/portable_zud_protos.pb.h"
#include "serialization/runtime_support.h"

namespace {

using ::zud::Bytes;

// An unset field reads as -1 but takes no bytes, whereas a field set explicitly is written even
// when it equals its default. The negative value is sign-extended to 64 bits, which takes ten
// varint bytes: nine of FF carry 63 bits and the final 01 carries the last.
TEST(ClickTrackingCGITest, DefaultsOfMinusOneAreNotWritten) {
  logs::ClickTrackingCGI message;
  EXPECT_EQ(message.element_index(), -1);
  EXPECT_EQ(message.field_5(), -1);
  EXPECT_EQ(message.field_14(), -1);
  EXPECT_EQ(message.SerializeAsString(), "");
  message.set_element_index(-1);
  EXPECT_EQ(message.SerializeAsString(),
            Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  message.set_field_9(4);
  // Clearing brings back the declared default of -1, not zero.
  message.Clear();
  EXPECT_EQ(message.field_9(), -1);
  EXPECT_FALSE(message.has_element_index());
}

// Presence of the required fields is checked through all levels of nesting: with field 3 of the
// innermost event id missing, the client event id, the click-tracking message and the logging
// parameters holding a copy all report uninitialized. Setting that one field completes the
// original message.
TEST(ClickTrackingCGITest, IncompleteEventIdMakesEveryHolderUninitialized) {
  logs::ClickTrackingCGI message;
  EXPECT_TRUE(message.IsInitialized());
  message.mutable_client_event_id()->mutable_event_id()->set_time_usec(1);
  message.mutable_client_event_id()->mutable_event_id()->set_field_2(2);
  EXPECT_FALSE(message.client_event_id().IsInitialized());
  EXPECT_FALSE(message.IsInitialized());
  lumo_velkin::LoggingParams params;
  params.mutable_click_tracking()->CopyFrom(message);
  EXPECT_FALSE(params.IsInitialized());
  message.mutable_client_event_id()->mutable_event_id()->set_field_3(3);
  EXPECT_TRUE(message.IsInitialized());
  EXPECT_EQ(EventIdMessage::default_instance().GetTypeName(), "EventIdMessage");
}

TEST(LocationMessagesTest, DefaultsAndCarriedFields) {
  location::unified::LocationDescriptor descriptor;
  EXPECT_EQ(descriptor.field_8(), 100);
  EXPECT_FALSE(descriptor.has_latlng());
  // Reading through an unset submessage yields its default instance, so no presence check is
  // needed first.
  EXPECT_EQ(descriptor.attributes().heading(), 0);
  descriptor.mutable_latlng()->set_latitude_e7(-1);
  descriptor.mutable_attributes()->set_heading(90);
  location::unified::LocationDescriptor parsed;
  ASSERT_TRUE(parsed.ParseFromString(descriptor.SerializeAsString()));
  EXPECT_EQ(parsed.latlng().latitude_e7(), -1);
  EXPECT_EQ(parsed.attributes().heading(), 90);
  EXPECT_EQ(parsed.GetTypeName(), "location.unified.LocationDescriptor");
}

// 08 01 is field 1 as a varint, which the message does not define. 19 is field 3 as a fixed 64-bit
// value, whose little-endian bytes are the double 1.0. Unknown bytes are kept and written after
// the known fields, so the output order differs from the input.
TEST(LatLngTest, UnusedFieldNumbersStayUnknown) {
  lumo_velkin::LatLng latlng;
  ASSERT_TRUE(latlng.ParseFromString(Bytes({0x08, 0x01, 0x19, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F})));
  EXPECT_EQ(latlng.lat_degrees(), 1.0);
  EXPECT_EQ(latlng.unknown_fields(), Bytes({0x08, 0x01}));
  EXPECT_EQ(latlng.SerializeAsString(), Bytes({0x19, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x08, 0x01}));
}

TEST(EfficientMapPointProtoTest, BothFieldsRequired) {
  zud::EfficientMapPointProto point;
  point.set_lat_e6(-1);
  EXPECT_FALSE(point.IsInitialized());
  point.set_lng_e6(1);
  EXPECT_TRUE(point.IsInitialized());
  // The signed values are zigzag-coded: -1 becomes 1 and 1 becomes 2.
  EXPECT_EQ(point.SerializeAsString(), Bytes({0x08, 0x01, 0x10, 0x02}));
}

TEST(RequestContextTest, EmptyContextParsesAndCarriesTheDescriptor) {
  lumo_zud_offline::common::RequestContext context;
  ASSERT_TRUE(context.ParseFromString(""));
  EXPECT_FALSE(context.has_event_id());
  // The location was never set, yet its nested default of 100 is visible through the const
  // accessor.
  EXPECT_EQ(context.location().field_8(), 100);
  context.set_locale("pt_BR");
  context.mutable_location()->mutable_latlng()->set_longitude_e7(5);
  lumo_zud_offline::common::RequestContext parsed;
  ASSERT_TRUE(parsed.ParseFromString(context.SerializeAsString()));
  EXPECT_EQ(parsed.locale(), "pt_BR");
  EXPECT_EQ(parsed.location().latlng().longitude_e7(), 5);
}

TEST(OfflineBackingObjectTest, HandleAloneAndProblemsInOrder) {
  lumo_zud_offline::OfflineBackingObject object;
  object.set_handle(0x1234);
  // 0x1234 as a varint: the low seven bits, 0x34, with the continuation bit give B4; the rest,
  // 0x1234 >> 7, is 0x24.
  EXPECT_EQ(object.SerializeAsString(), Bytes({0x08, 0xB4, 0x24}));
  object.add_problems("a");
  object.add_problems("bc");
  EXPECT_EQ(object.SerializeAsString(),
            Bytes({0x08, 0xB4, 0x24, 0x12, 0x01, 'a', 0x12, 0x02, 'b', 'c'}));
  lumo_zud_offline::common::FileVerificationInfo info;
  info.add_block_digests(std::string(32, 'x'));
  info.add_block_digests(std::string(32, 'y'));
  std::string bytes = info.SerializeAsString();
  // Each digest takes one tag byte, one length byte and 32 bytes of content, so the second entry's
  // tag sits at offset 34.
  ASSERT_EQ(bytes.size(), 2u * 34);
  EXPECT_EQ(bytes[34], '\x12');
}

// A value outside the enum does not fail the parse: the field stays unset and reads as its
// default, while the tag and value are preserved among the unknown fields.
TEST(ResourcePayloadEncodingTest, InvalidCompressionGoesToTheUnknownFields) {
  lumo_zud_offline::ResourcePayloadEncoding encoding;
  ASSERT_TRUE(encoding.ParseFromString(Bytes({0x08, 0x03})));
  EXPECT_FALSE(encoding.has_compression());
  EXPECT_EQ(encoding.compression(), lumo_zud_offline::RESOURCE_COMPRESSION_NONE);
  EXPECT_EQ(encoding.unknown_fields(), Bytes({0x08, 0x03}));
  ASSERT_TRUE(encoding.ParseFromString(Bytes({0x08, 0x01})));
  EXPECT_EQ(encoding.compression(), lumo_zud_offline::RESOURCE_COMPRESSION_XZ);
}

// The value is 5 in the low half and 1 in the high half. A field cut to 32 bits would still pass
// the check for 5, so the shifted comparison is the one that proves the upper bits survive.
TEST(SearchFormatProtoTest, FormatKeepsAllSixtyFourBits) {
  zud::SearchFormatProto format;
  format.set_format(5 + (uint64_t{1} << 32));
  zud::SearchFormatProto parsed;
  ASSERT_TRUE(parsed.ParseFromString(format.SerializeAsString()));
  EXPECT_EQ(static_cast<int32_t>(parsed.format()), 5);
  EXPECT_EQ(parsed.format() >> 32, 1u);
}

}  // namespace
