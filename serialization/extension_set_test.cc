/*
 * Checks how extensions are parsed, stored, merged and written, both through TestMessage and on a
 * bare ExtensionSet. A static initialiser registers seven numbers for TestMessage, and the parse
 * tests rely on it: numbers outside that list, or a wire type that does not fit, end up in
 * unknown_fields. Those tests feed hand-encoded bytes built from the tag constants and compare the
 * serialized result byte for byte. The tests that fill a bare set pass the field type with the
 * calls that add or set a value.
 */
#include "serialization/extension_set.h"

#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "serialization/runtime_support.h"
#include "serialization/testing/test_messages.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using W = WireFormatLite;
using zud_test::TestMessage;
using zud_test::TestRequired;

// Extensions of zud_test.TestMessage (range 1000 to max) registered for these tests.
constexpr int kRepeatedInt32 = 1000;  // repeated int32, registered unpacked
constexpr int kColor = 1001;          // enum Color
constexpr int kRequired = 1002;       // message TestRequired
constexpr int kTags = 1003;           // repeated string
constexpr int kPackedSInt64 = 1004;   // repeated sint64, packed
constexpr int kRatio = 1005;          // double
constexpr int kFar = 5000;            // int32

// Adapts Color_IsValid to the callback signature in ExtensionInfo; the first argument is not used.
bool ColorIsValid(const void*, int value) { return zud_test::Color_IsValid(value); }

// Registers each number against the containing type, represented by TestMessage's default
// instance. It must run once per process, because registering the same pair again is fatal.
void RegisterTestExtensions() {
  const MessageLite* containing = &TestMessage::default_instance();
  auto reg = [&](int number, W::FieldType type, bool repeated, bool packed) {
    ExtensionInfo info;
    info.type = type;
    info.is_repeated = repeated;
    info.is_packed = packed;
    // The check lets the parser tell 2, a valid Color, from 99, which has to go to the unknown
    // fields.
    if (type == W::TYPE_ENUM) info.enum_is_valid = &ColorIsValid;
    RegisterExtension(containing, number, info);
  };
  reg(kRepeatedInt32, W::TYPE_INT32, true, false);
  reg(kColor, W::TYPE_ENUM, false, false);
  // A message extension also has to name the default instance of its own type, which the finder
  // later returns as message_prototype.
  RegisterMessageExtension(containing, kRequired, &TestRequired::default_instance());
  reg(kTags, W::TYPE_STRING, true, false);
  reg(kPackedSInt64, W::TYPE_SINT64, true, true);
  reg(kRatio, W::TYPE_DOUBLE, false, false);
  reg(kFar, W::TYPE_INT32, false, false);
}

// Registration happens during static initialisation, as in the library.
const bool registered = (RegisterTestExtensions(), true);

// Tags of the extension numbers above: (number << 3 | wire type) as varints.
const std::string kTag1000Varint = Bytes({0xC0, 0x3E});
// The low three bits hold the wire type, so number 1000 gives 8000 as a varint, 8002
// length-delimited and 8005 as fixed32. For example, 8002 is 62 * 128 + 66, written as 0xC2 (66
// with the continuation bit) and 0x3E (62).
const std::string kTag1000Packed = Bytes({0xC2, 0x3E});
const std::string kTag1000Fixed32 = Bytes({0xC5, 0x3E});
const std::string kTag1001Varint = Bytes({0xC8, 0x3E});
const std::string kTag1002Message = Bytes({0xD2, 0x3E});
const std::string kTag1004Packed = Bytes({0xE2, 0x3E});
const std::string kTag1005Fixed64 = Bytes({0xE9, 0x3E});
// 2000 << 3 is 16000, exactly 125 * 128, hence 0x80 0x7D. No extension is registered under this
// number.
const std::string kTag2000Varint = Bytes({0x80, 0x7D});

// The reader accepts both encodings of a repeated scalar, whatever the registration says, and
// keeps the values in arrival order. The packed chunk has length 3 and holds 1, 2 and 127; 5 and
// 126 follow with a tag each.
TEST(ExtensionSetTest, RegisteredRepeatedInt32ReadsPackedAndUnpacked) {
  ASSERT_TRUE(registered);
  TestMessage message;
  std::string bytes = kTag1000Packed + Bytes({0x03, 0x01, 0x02, 0x7F}) + kTag1000Varint +
                      Bytes({0x05}) + kTag1000Varint + Bytes({0x7E});
  ASSERT_TRUE(message.ParseFromString(bytes));
  const RepeatedField<int32_t>* values = message.extensions().GetRepeatedScalar<int32_t>(kRepeatedInt32);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(std::vector<int32_t>(values->begin(), values->end()),
            (std::vector<int32_t>{1, 2, 127, 5, 126}));
  EXPECT_EQ(message.unknown_fields(), "");
  // Registered unpacked: written one value per tag.
  EXPECT_EQ(message.SerializeAsString(),
            kTag1000Varint + "\x01" + kTag1000Varint + "\x02" + kTag1000Varint + "\x7F" +
                kTag1000Varint + "\x05" + kTag1000Varint + "\x7E");
}

TEST(ExtensionSetTest, WrongWireTypeAndUnregisteredNumbersStayUnknown) {
  TestMessage message;
  // The first field has a registered number but wire type 5, which does not fit an int32; the
  // second has no registration at all.
  std::string unknown = kTag1000Fixed32 + Bytes({1, 2, 3, 4}) + kTag2000Varint + Bytes({0x2A});
  ASSERT_TRUE(message.ParseFromString(unknown));
  EXPECT_EQ(message.extensions().ExtensionSize(kRepeatedInt32), 0);
  // Unknown fields keep their tags and their arrival order, so writing the message gives back the
  // input.
  EXPECT_EQ(message.unknown_fields(), unknown);
  EXPECT_EQ(message.SerializeAsString(), unknown);
}

// A rejected enum value is stored as the varint of its 64-bit sign extension. So 99 keeps its
// single byte 0x63, while -2 arrives in five bytes and leaves in ten, the last one (0x01) carrying
// bit 63.
TEST(ExtensionSetTest, InvalidEnumValueBecomesAnUnknownSignExtendedVarint) {
  TestMessage message;
  std::string bytes = kTag1001Varint + Bytes({0x63}) + kTag1001Varint +
                      Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0x0F});  // 99, then -2 as a 32-bit varint
  ASSERT_TRUE(message.ParseFromString(bytes));
  EXPECT_FALSE(message.extensions().Has(kColor));
  EXPECT_EQ(message.unknown_fields(),
            kTag1001Varint + Bytes({0x63}) + kTag1001Varint +
                Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  // This parse clears the message first, so the rejected values do not linger; 2 is valid and is
  // stored.
  ASSERT_TRUE(message.ParseFromString(kTag1001Varint + Bytes({0x02})));
  EXPECT_EQ(message.extensions().GetInt32(kColor, 0), zud_test::GREEN);
}

TEST(ExtensionSetTest, MessageExtensionParsesSerializesAndChecksRequiredFields) {
  TestMessage message;
  // The payload is two bytes long: 0x10 is field 2 as a varint, so b becomes 7 while the required
  // field a stays unset.
  const std::string partial = kTag1002Message + Bytes({0x02, 0x10, 0x07});
  ASSERT_TRUE(message.ParsePartialFromArray(partial.data(), static_cast<int>(partial.size())));
  const auto& sub = static_cast<const TestRequired&>(
      message.extensions().GetMessage(kRequired, TestRequired::default_instance()));
  EXPECT_EQ(sub.b(), 7);
  // The sub-message lacks its required field: the whole-message parse fails.
  EXPECT_FALSE(message.IsInitialized());
  // The capture has to be in place before the failing parse, which logs one error record for the
  // missing field.
  internal::ScopedLogCapture capture;
  EXPECT_FALSE(message.ParseFromString(partial));
  EXPECT_EQ(capture.messages().size(), 1u);
  // 0x08 is field 1 as a varint, so a becomes 1 and the required-field check passes.
  std::string good = kTag1002Message + Bytes({0x02, 0x08, 0x01});
  ASSERT_TRUE(message.ParseFromString(good));
  EXPECT_EQ(message.SerializeAsString(), good);
}

// After Clear the packed extension has no values, and it must then add nothing to the size, not
// even a tag and a zero length.
TEST(ExtensionSetTest, EmptyPackedExtensionIsNeitherCountedNorWritten) {
  ExtensionSet set;
  set.AddScalar<int64_t>(kPackedSInt64, W::TYPE_SINT64, true, -1);
  set.Clear();
  EXPECT_EQ(set.ByteSize(), 0u);
  set.AddScalar<int64_t>(kPackedSInt64, W::TYPE_SINT64, true, -1);
  set.AddScalar<int64_t>(kPackedSInt64, W::TYPE_SINT64, true, 64);
  // Two tag bytes, one length byte, then the zigzag values: -1 becomes 1 in one byte and 64
  // becomes 128 in two. The length byte therefore holds 3.
  EXPECT_EQ(set.ByteSize(), 2u + 1 + 1 + 2);
  TestMessage message;
  message.extensions().MergeFrom(set);
  EXPECT_EQ(message.SerializeAsString(), kTag1004Packed + Bytes({0x03, 0x01, 0x80, 0x01}));
}

// A cleared sub-message stays allocated, and GetMessage returns that same object instead of the
// default passed in, although Has reports false. Pointers from MutableMessage thus survive Clear
// but show an emptied message.
TEST(ExtensionSetTest, ClearKeepsRecordsForReuse) {
  TestMessage message;
  ExtensionSet& set = message.extensions();
  TestRequired* sub = static_cast<TestRequired*>(
      set.MutableMessage(kRequired, W::TYPE_MESSAGE, TestRequired::default_instance()));
  sub->set_a(3);
  set.SetScalar<double>(kRatio, W::TYPE_DOUBLE, 0.5);
  set.Clear();
  EXPECT_FALSE(set.Has(kRequired));
  EXPECT_FALSE(set.Has(kRatio));
  EXPECT_EQ(&set.GetMessage(kRequired, TestRequired::default_instance()), sub);
  EXPECT_FALSE(sub->has_a());
  EXPECT_EQ(set.ByteSize(), 0u);
  // The eight bytes after the fixed64 tag are 0x3FF0000000000000 in little-endian order, the
  // double 1.0.
  std::string bytes = kTag1002Message + Bytes({0x02, 0x08, 0x04}) + kTag1005Fixed64 +
                      Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  ASSERT_TRUE(message.ParseFromString(bytes));
  // The parse refilled the kept object, so the pointer is still the same one.
  EXPECT_EQ(&set.GetMessage(kRequired, TestRequired::default_instance()), sub);
  EXPECT_EQ(sub->a(), 4);
  EXPECT_EQ(set.GetScalar<double>(kRatio, 0), 1.0);
}

TEST(ExtensionSetTest, SerializeWritesOnlyTheRange) {
  ExtensionSet set;
  set.SetInt32(999, W::TYPE_INT32, 1);
  set.SetInt32(1000, W::TYPE_INT32, 2);
  set.SetInt32(kFar, W::TYPE_INT32, 3);
  std::string out;
  {
    // The inner scope destroys both streams before out is compared.
    StringOutputStream sink(&out);
    CodedOutputStream output(&sink);
    // The lower bound 1000 is included, while 999 is left out. The upper bound is 1 << 29, one
    // past the largest field number of the wire format.
    set.SerializeWithCachedSizes(1000, 536870912, &output);
  }
  // 5000 << 3 is 40000, which splits into the seven-bit groups 64, 56 and 2 and so needs the three
  // tag bytes 0xC0 0xB8 0x02.
  EXPECT_EQ(out, kTag1000Varint + "\x02" + Bytes({0xC0, 0xB8, 0x02, 0x03}));
}

TEST(ExtensionSetTest, MergeCopiesEveryKind) {
  ExtensionSet from;
  from.AddScalar<int32_t>(kRepeatedInt32, W::TYPE_INT32, false, 7);
  *from.AddString(kTags, W::TYPE_STRING) = "tag";
  *from.MutableString(3000, W::TYPE_STRING) = "single";
  static_cast<TestRequired*>(
      from.MutableMessage(kRequired, W::TYPE_MESSAGE, TestRequired::default_instance()))
      ->set_a(5);
  from.SetScalar<double>(kRatio, W::TYPE_DOUBLE, 2.5);
  from.SetInt32(kFar, W::TYPE_INT32, 1);
  from.Clear();  // kFar and the others become cleared...
  from.SetScalar<double>(kRatio, W::TYPE_DOUBLE, 2.5);  // ...except what is set again
  // The list is empty after Clear, so the source now holds just 8, not 7 and 8.
  from.AddScalar<int32_t>(kRepeatedInt32, W::TYPE_INT32, false, 8);
  ExtensionSet to;
  to.MergeFrom(from);
  EXPECT_EQ(to.ExtensionSize(kRepeatedInt32), 1);
  EXPECT_EQ(to.GetScalar<double>(kRatio, 0), 2.5);
  EXPECT_FALSE(to.Has(kFar));
  EXPECT_FALSE(to.Has(kRequired));
  ExtensionSet again;
  *again.AddString(kTags, W::TYPE_STRING) = "x";
  static_cast<TestRequired*>(
      again.MutableMessage(kRequired, W::TYPE_MESSAGE, TestRequired::default_instance()))
      ->set_a(6);
  // Merging the same source twice shows both rules: the repeated tags are appended and reach two
  // entries, while a in the sub-message is simply set to 6 again.
  to.MergeFrom(again);
  to.MergeFrom(again);
  EXPECT_EQ(to.ExtensionSize(kTags), 2);
  EXPECT_EQ(to.GetRepeatedString(kTags, 1), "x");
  EXPECT_EQ(static_cast<const TestRequired&>(
                to.GetMessage(kRequired, TestRequired::default_instance()))
                .a(),
            6);
}

TEST(ExtensionRegistryDeathTest, DuplicateRegistrationIsFatal) {
  // Static initialisation already registered this pair. EXPECT_DEATH runs the block in a child
  // process, so the changed log handler does not reach other tests; it sends the record to stderr,
  // where the pattern is matched.
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        RegisterMessageExtension(&TestMessage::default_instance(), kRequired,
                                 &TestRequired::default_instance());
      },
      "Multiple extension registrations for type \"zud_test.TestMessage\", field number 1002.");
}

// A lookup needs the right containing type as well as the number: 1002 is found for TestMessage
// but not for TestRequired, which is only the type of the value.
TEST(ExtensionRegistryTest, FinderSeesOnlyRegisteredPairs) {
  ExtensionInfo info;
  EXPECT_TRUE(GeneratedExtensionFinder(&TestMessage::default_instance()).Find(kRequired, &info));
  EXPECT_EQ(info.message_prototype, &TestRequired::default_instance());
  EXPECT_FALSE(GeneratedExtensionFinder(&TestMessage::default_instance()).Find(2000, &info));
  EXPECT_FALSE(GeneratedExtensionFinder(&TestRequired::default_instance()).Find(kRequired, &info));
}

}  // namespace
}  // namespace zud
