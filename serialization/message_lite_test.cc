/*
 * Checks parsing and serialization through the message interface, using hand-written wire bytes so
 * that a failure points at one exact encoding. The parse tests cover malformed input, limits,
 * required fields and what a failed parse leaves behind. The serialize tests cover buffer bounds,
 * unknown fields and round trips. The death tests make the size pass disagree with itself or with
 * the bytes written, and expect a fatal check.
 */
#include "serialization/message_lite.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "serialization/coded_input_stream.h"
#include "serialization/runtime_support.h"
#include "serialization/testing/test_messages.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using zud_test::TestMessage;
using zud_test::TestRequired;

// Runs the same bytes through the array and string entry points, which must agree on success or
// failure.
TEST(ParseFromArrayTest, EdgeCases) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // Tags are field number * 8 + wire type: 0x08 is field 1 as a varint, 0x12 field 2 and 0x2A
  // field 5 as length-delimited, 0x0C an end-group for field 1. In one_field, 0x96 0x01 decodes to
  // 22 + 128 = 150. The length cases claim more than remains: string_past_the_end announces 5
  // bytes and supplies 2, and the huge length decodes to 0xFFFFFFFF.
  const Case cases[] = {
      {"empty", "", true},
      {"one_field", Bytes({0x08, 0x96, 0x01}), true},
      {"cut_varint", Bytes({0x08, 0x96}), false},
      {"cut_tag", Bytes({0x88}), false},
      {"trailing_zero_byte", Bytes({0x08, 0x01, 0x00}), false},
      {"end_group_tag_at_top", Bytes({0x08, 0x01, 0x0C}), false},
      {"string_past_the_end", Bytes({0x12, 0x05, 'a', 'b'}), false},
      {"sub_message_past_its_parent", Bytes({0x2A, 0x05, 0x08, 0x01}), false},
      {"sub_message_ending_on_zero", Bytes({0x2A, 0x02, 0x00, 0x00}), false},
      {"wire_type_6", Bytes({0x0E}), false},
      {"wire_type_7", Bytes({0x0F}), false},
      {"huge_sub_message_length", Bytes({0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), false},
  };
  for (const Case& c : cases) {
    TestMessage message;
    EXPECT_EQ(message.ParseFromArray(c.bytes.data(), static_cast<int>(c.bytes.size())), c.ok)
        << c.name;
    message.Clear();
    EXPECT_EQ(message.ParseFromString(c.bytes), c.ok) << c.name;
  }
}

TEST(ParseFromArrayTest, EmptyInputGivesTheDefaultState) {
  TestMessage message;
  // Set beforehand to show that a parse replaces the old state rather than merging into it, even
  // when there is nothing to read.
  message.set_id(5);
  ASSERT_TRUE(message.ParseFromArray("", 0));
  EXPECT_FALSE(message.has_id());
  EXPECT_EQ(message.ByteSizeLong(), 0u);
}

// 0x08 0x07 is a whole field and is stored before the zero tag is met. A failed parse does not
// roll back, so callers must not take the message for unchanged or empty after false.
TEST(ParseFromArrayTest, FieldsBeforeAStrayZeroAreMergedButTheParseFails) {
  TestMessage message;
  std::string bytes = Bytes({0x08, 0x07, 0x00});
  EXPECT_FALSE(message.ParseFromArray(bytes.data(), 3));
  EXPECT_EQ(message.id(), 7);
}

TEST(ParseFromArrayTest, NegativeSizeIsRefused) {
  TestMessage message;
  EXPECT_FALSE(message.ParseFromArray("", -1));
  // The partial variant skips only the required-field check, so it must refuse a bad size as well.
  EXPECT_FALSE(message.ParsePartialFromArray("", -1));
}

TEST(ParseFromArrayTest, MissingRequiredFieldFailsWithTheErrorRecord) {
  // Must exist before the parse, since it collects the records logged while it is alive.
  // ElementsAre then demands exactly one record.
  internal::ScopedLogCapture capture;
  TestRequired message;
  // Sets only field 2 (b), leaving the required field 1 (a) absent. The bytes are well formed, so
  // the partial parse below accepts them.
  std::string bytes = Bytes({0x10, 0x01});
  EXPECT_FALSE(message.ParseFromArray(bytes.data(), 2));
  EXPECT_THAT(capture.messages(),
              ::testing::ElementsAre("Can't parse message of type \"zud_test.TestRequired\" "
                                     "because it is missing required fields: (cannot determine "
                                     "missing fields for lite message)"));
  EXPECT_TRUE(message.ParsePartialFromArray(bytes.data(), 2));
  bytes = Bytes({0x08, 0x01});
  EXPECT_TRUE(message.ParseFromArray(bytes.data(), 2));
}

TEST(ParseFromCodedStreamTest, ReadsFromAStreamAndLeavesTheRest) {
  std::string bytes = Bytes({0x08, 0x03, 0x10, 0x04});
  // A block size of 1 hands out one byte at a time, so a tag and its value arrive in different
  // buffers.
  ArrayInputStream source(bytes.data(), 4, 1);
  {
    CodedInputStream input(&source);
    // The limit ends the message after 0x08 0x03. The following 0x10 0x04 would set b, which is
    // why has_b must be false.
    input.PushLimit(2);
    TestRequired message;
    ASSERT_TRUE(message.ParseFromCodedStream(&input));
    EXPECT_EQ(message.a(), 3);
    EXPECT_FALSE(message.has_b());
  }
  // Checked once the coded stream is destroyed: the source must stand at byte 2, with the other
  // two still available to a later reader.
  EXPECT_EQ(source.ByteCount(), 2);
}

TEST(SerializePartialToArrayTest, OneByteShortFailsExactSizeSucceeds) {
  TestMessage message;
  message.set_id(-1);
  message.set_name("abc");
  const int size = message.ByteSize();
  // A negative id is sign-extended to 64 bits and takes a ten-byte varint, plus one tag byte: 11.
  // The name takes tag, length and three characters: 5.
  ASSERT_EQ(size, 11 + 5);
  // The 0x55 filler reveals stray writes. The refused call must leave the whole buffer alone, and
  // the exact-size call must not touch the one byte past the message.
  std::string buffer(size + 1, '\x55');
  EXPECT_FALSE(message.SerializePartialToArray(&buffer[0], size - 1));
  EXPECT_EQ(buffer, std::string(size + 1, '\x55'));
  EXPECT_TRUE(message.SerializePartialToArray(&buffer[0], size));
  EXPECT_EQ(buffer.substr(0, size), Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0x01, 0x12, 0x03, 'a', 'b', 'c'}));
  EXPECT_EQ(buffer[size], '\x55');
}

TEST(SerializeTest, UnknownFieldsSurviveByteForByteAfterKnownFields) {
  // Unknown varint (field 9), fixed64 (10), length-delimited (11), group (12) and fixed32 (13),
  // interleaved with known fields.
  std::string unknown = Bytes({0x48, 0x96, 0x01}) +
                        Bytes({0x51, 1, 2, 3, 4, 5, 6, 7, 8}) +
                        Bytes({0x5A, 0x02, 'h', 'i'}) +
                        Bytes({0x63, 0x08, 0x01, 0x64}) +
                        Bytes({0x6D, 9, 8, 7, 6});
  // The first three bytes are the whole unknown varint, so the cut falls between fields: id lands
  // after it and name after the rest.
  std::string input = unknown.substr(0, 3) + Bytes({0x08, 0x05}) + unknown.substr(3) +
                      Bytes({0x12, 0x01, 'x'});
  TestMessage message;
  ASSERT_TRUE(message.ParseFromString(input));
  // Unknown fields are kept in input order with their tags, the group's start and end tags
  // included. Serializing then writes the known fields first, so the output is reordered compared
  // with the input.
  EXPECT_EQ(message.unknown_fields(), unknown);
  EXPECT_EQ(message.SerializeAsString(), Bytes({0x08, 0x05, 0x12, 0x01, 'x'}) + unknown);
}

TEST(SerializeTest, AppendToStringKeepsTheOldContent) {
  TestMessage message;
  message.set_id(1);
  std::string out = "prefix";
  ASSERT_TRUE(message.AppendToString(&out));
  EXPECT_EQ(out, "prefix" + Bytes({0x08, 0x01}));
  // Unlike AppendToString, this replaces the content, so the prefix and the earlier bytes are
  // gone.
  ASSERT_TRUE(message.SerializeToString(&out));
  EXPECT_EQ(out, Bytes({0x08, 0x01}));
}

TEST(SerializeTest, EmptyMessageSerializesToNothing) {
  TestMessage message;
  EXPECT_EQ(message.SerializeAsString(), "");
  char byte = 'z';
  // Zero bytes of room is enough for an empty message, and the byte behind the pointer stays
  // untouched.
  EXPECT_TRUE(message.SerializePartialToArray(&byte, 0));
  EXPECT_EQ(byte, 'z');
}

TEST(SerializeTest, RoundTripOfEveryFieldKind) {
  TestMessage message;
  message.set_id(300);
  message.set_name("name");
  for (int v : {0, 1, -1, 1000}) message.add_values(v);
  message.add_children()->set_id(1);
  message.add_children()->mutable_child()->set_name("deep");
  message.mutable_child()->set_color(zud_test::GREEN);
  *message.add_tags() = "t";
  message.add_words(0xDEADBEEF);
  std::string bytes = message.SerializeAsString();
  TestMessage parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  // Comparing the bytes again covers the fields not checked one by one below, such as color and
  // tags.
  EXPECT_EQ(parsed.SerializeAsString(), bytes);
  EXPECT_EQ(parsed.children(1).child().name(), "deep");
  EXPECT_EQ(parsed.values(2), -1);
  EXPECT_EQ(parsed.words(0), 0xDEADBEEFu);
}

// A message whose size grows with every size pass, as if another thread changed it.
class InconsistentMessage : public TestMessage {
 public:
  // The post-increment makes the first call report 1 too many and the second 2 too many. With id
  // set to 1 the true size is 2, so the passes yield 3 and then 4.
  size_t ByteSizeLong() const override { return TestMessage::ByteSizeLong() + calls_++; }

 private:
  // Mutable because the size pass is const.
  mutable size_t calls_ = 1;
};

TEST(ByteSizeConsistencyErrorDeathTest, SizeAndBytesWrittenMustAgree) {
  InconsistentMessage message;
  message.set_id(1);
  // EXPECT_DEATH runs the block in a child process, so the log handler is installed inside it,
  // where it sends the record to the stderr that is matched.
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        std::string out;
        message.AppendToString(&out);
      },
      "CHECK failed: \\(byte_size_before_serialization\\) == "
      "\\(byte_size_after_serialization\\): zud_test.TestMessage was modified concurrently");
  // Both size passes agree on 3 but 2 bytes were produced, so the first comparison holds and the
  // second one fails.
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        internal::ByteSizeConsistencyError(3, 3, 2, message);
      },
      "CHECK failed: \\(bytes_produced_by_serialization\\) == "
      "\\(byte_size_before_serialization\\): Byte size calculation and serialization were "
      "inconsistent.  This may indicate a bug in protocol buffers or it may be caused by "
      "concurrent modification of zud_test.TestMessage.");
  // With three equal sizes neither comparison fails, and the call still ends in the final fatal
  // record.
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        internal::ByteSizeConsistencyError(3, 3, 3, message);
      },
      "This shouldn't be called if all the sizes are equal.");
}

TEST(MessageLiteTest, InterfaceDefaults) {
  TestRequired message;
  EXPECT_EQ(message.GetArena(), nullptr);
  EXPECT_EQ(message.GetMaybeArenaPointer(), nullptr);
  EXPECT_EQ(message.InitializationErrorString(),
            "(cannot determine missing fields for lite message)");
  // New returns an object the caller owns, hence the unique_ptr. The type name shows that it has
  // the concrete type although it is held as MessageLite.
  std::unique_ptr<MessageLite> fresh(message.New());
  EXPECT_EQ(fresh->GetTypeName(), "zud_test.TestRequired");
}

}  // namespace
}  // namespace zud
