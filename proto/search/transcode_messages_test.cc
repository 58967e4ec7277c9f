// Wire forms of the transcode formats: empty and multi-member oneofs, repeated
// values read packed or unpacked, arbitrary dictionary bytes and format trees
// nested to the parser's recursion limit.
#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/search/transcode.pb.h"
#include "proto/search/wire_fixture.h"
#include "serialization/coded_input_stream.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace {

using ::lumo_zud_offline::search::transcode::FixedVectorIntFormat;
using ::lumo_zud_offline::search::transcode::IntFormat;
using ::lumo_zud_offline::search::transcode::StringFormat;
using ::zud::Bytes;
using ::zud::ParsePartial;
using Field = StringFormat::Message::Field;

// `inner` wrapped `levels` times as field 2 of the enclosing message.
std::string WrapInFieldTwo(std::string inner, int levels) {
  for (int i = 0; i < levels; ++i) inner = ::zud::LengthField(2, inner);
  return inner;
}

TEST(TranscodeMessagesTest, NoCaseSetParsesAndSerializesAsAnEmptyMessage) {
  IntFormat int_format = ParsePartial<IntFormat>("");
  EXPECT_EQ(int_format.format_case(), IntFormat::FORMAT_NOT_SET);
  EXPECT_EQ(int_format.SerializeAsString(), "");
  StringFormat string_format = ParsePartial<StringFormat>("");
  EXPECT_EQ(string_format.format_case(), StringFormat::FORMAT_NOT_SET);
  EXPECT_EQ(string_format.SerializeAsString(), "");
  FixedVectorIntFormat vector_format = ParsePartial<FixedVectorIntFormat>("");
  EXPECT_EQ(vector_format.format_case(), FixedVectorIntFormat::FORMAT_NOT_SET);
  EXPECT_EQ(vector_format.SerializeAsString(), "");
  Field field = ParsePartial<Field>("");
  EXPECT_EQ(field.value_format_case(), Field::VALUE_FORMAT_NOT_SET);
  EXPECT_EQ(field.SerializeAsString(), "");

  // Clearing the oneof leaves nothing to write either.
  int_format.mutable_fixed_int()->set_num_bytes(2);
  EXPECT_EQ(int_format.SerializeAsString(), Bytes({0x0A, 0x02, 0x08, 0x02}));
  int_format.clear_format();
  EXPECT_EQ(int_format.format_case(), IntFormat::FORMAT_NOT_SET);
  EXPECT_EQ(int_format.SerializeAsString(), "");
}

TEST(TranscodeMessagesTest, FixedIntOfWidthZeroDescribesItsOffset) {
  const std::string wire = Bytes({0x0A, 0x02, 0x10, 0x07});
  IntFormat format = ParsePartial<IntFormat>(wire);
  ASSERT_EQ(format.format_case(), IntFormat::kFixedInt);
  EXPECT_TRUE(format.fixed_int().has_offset());
  EXPECT_FALSE(format.fixed_int().has_num_bytes());
  EXPECT_EQ(format.fixed_int().num_bytes(), 0);
  EXPECT_EQ(format.fixed_int().offset(), 7u);
  EXPECT_EQ(format.SerializeAsString(), wire);
}

TEST(TranscodeMessagesTest, FieldKeepsTheLastValueFormatRead) {
  const struct {
    const char* name;
    std::string wire;
    Field::ValueFormatCase expected;
    std::string reserialized;
  } cases[] = {
      {"varint then length-delimited", Bytes({0x08, 0x01, 0x12, 0x00, 0x22, 0x00}),
       Field::kLengthDelimitedFormat, Bytes({0x08, 0x01, 0x22, 0x00})},
      {"length-delimited then fixed32", Bytes({0x22, 0x02, 0x1A, 0x00, 0x2A, 0x00, 0x08, 0x09}),
       Field::kFixed32Format, Bytes({0x08, 0x09, 0x2A, 0x00})},
      {"fixed32 then fixed64", Bytes({0x2A, 0x00, 0x1A, 0x02, 0x0A, 0x00}), Field::kFixed64Format,
       Bytes({0x1A, 0x02, 0x0A, 0x00})},
      {"fixed64 then varint", Bytes({0x1A, 0x00, 0x12, 0x00}), Field::kVarintFormat,
       Bytes({0x12, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    Field field = ParsePartial<Field>(c.wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(field.value_format_case(), c.expected);
    EXPECT_EQ(field.SerializeAsString(), c.reserialized);
  }
}

TEST(TranscodeMessagesTest, UnsetMembersReadTheirDefaultInstance) {
  Field field = ParsePartial<Field>(Bytes({0x22, 0x02, 0x0A, 0x00}));
  ASSERT_TRUE(field.has_length_delimited_format());
  EXPECT_FALSE(field.has_varint_format());
  EXPECT_EQ(&field.varint_format(), &IntFormat::default_instance());
  EXPECT_EQ(&field.fixed64_format(), &IntFormat::default_instance());
  EXPECT_EQ(&field.fixed32_format(), &IntFormat::default_instance());
  const StringFormat& held = field.length_delimited_format();
  EXPECT_EQ(held.format_case(), StringFormat::kPrefixLength);
  EXPECT_EQ(&held.dictionary(), &StringFormat::Dictionary::default_instance());
  EXPECT_EQ(&held.message(), &StringFormat::Message::default_instance());
  // The prefix length's absent length format reads the empty IntFormat.
  EXPECT_EQ(&held.prefix_length().length_format(), &IntFormat::default_instance());
  EXPECT_EQ(held.prefix_length().length_format().format_case(), IntFormat::FORMAT_NOT_SET);

  // Switching members replaces the held one.
  field.mutable_fixed32_format()->mutable_fixed_int()->set_num_bytes(4);
  EXPECT_EQ(field.value_format_case(), Field::kFixed32Format);
  EXPECT_EQ(&field.length_delimited_format(), &StringFormat::default_instance());
  EXPECT_EQ(field.SerializeAsString(), Bytes({0x2A, 0x04, 0x0A, 0x02, 0x08, 0x04}));
}

TEST(TranscodeMessagesTest, DictionaryValuesReadPackedOrUnpackedAndAreWrittenUnpacked) {
  const struct {
    const char* name;
    std::string wire;
    std::vector<uint64_t> values;
    std::string reserialized;
  } cases[] = {
      {"unpacked",
       Bytes({0x12, 0x04, 0x18, 0x05, 0x18, 0x07}),
       {5, 7},
       Bytes({0x12, 0x04, 0x18, 0x05, 0x18, 0x07})},
      {"packed",
       Bytes({0x12, 0x04, 0x1A, 0x02, 0x05, 0x07}),
       {5, 7},
       Bytes({0x12, 0x04, 0x18, 0x05, 0x18, 0x07})},
      {"unpacked then a packed run",
       Bytes({0x12, 0x07, 0x18, 0x05, 0x1A, 0x03, 0x07, 0x80, 0x01}),
       {5, 7, 128},
       Bytes({0x12, 0x07, 0x18, 0x05, 0x18, 0x07, 0x18, 0x80, 0x01})},
      {"largest value packed",
       Bytes({0x12, 0x0C, 0x1A, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       {UINT64_MAX},
       Bytes({0x12, 0x0B, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"empty packed run", Bytes({0x12, 0x02, 0x1A, 0x00}), {}, Bytes({0x12, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    IntFormat format = ParsePartial<IntFormat>(c.wire, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(format.format_case(), IntFormat::kDictionary);
    const auto& values = format.dictionary().values();
    EXPECT_EQ(std::vector<uint64_t>(values.begin(), values.end()), c.values);
    EXPECT_EQ(format.SerializeAsString(), c.reserialized);
  }
}

TEST(TranscodeMessagesTest, RejectsAPackedRunCutShort) {
  bool ok = true;
  ParsePartial<IntFormat>(Bytes({0x12, 0x04, 0x1A, 0x03, 0x05, 0x07}), &ok);
  EXPECT_FALSE(ok);
  ParsePartial<IntFormat>(Bytes({0x12, 0x03, 0x1A, 0x01, 0x80}), &ok);
  EXPECT_FALSE(ok);
}

TEST(TranscodeMessagesTest, FormatTreesNestUpToTheRecursionLimit) {
  // IntFormat.dictionary, Dictionary.escape_format, StringFormat.dictionary and
  // its escape_format are all field 2, so one chain of field-2 wrappers nests
  // either format.
  const int limit = ::zud::CodedInputStream::kDefaultRecursionLimit;
  for (int levels : {limit - 1, limit}) {
    SCOPED_TRACE(levels);
    const std::string wire = WrapInFieldTwo("", levels);
    bool ok = false;
    IntFormat int_format = ParsePartial<IntFormat>(wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(int_format.SerializeAsString(), wire);
    StringFormat string_format = ParsePartial<StringFormat>(wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(string_format.SerializeAsString(), wire);
  }
  const IntFormat deep = ParsePartial<IntFormat>(WrapInFieldTwo("", limit));
  int depth = 0;
  for (const IntFormat* f = &deep; f->has_dictionary(); f = &f->dictionary().escape_format()) {
    depth += f->dictionary().has_escape_format() ? 2 : 1;
  }
  EXPECT_EQ(depth, limit);

  const std::string too_deep = WrapInFieldTwo("", limit + 1);
  bool ok = true;
  ParsePartial<IntFormat>(too_deep, &ok);
  EXPECT_FALSE(ok);
  ParsePartial<StringFormat>(too_deep, &ok);
  EXPECT_FALSE(ok);
}

TEST(TranscodeMessagesTest, StringDictionaryKeepsEveryByte) {
  const std::string wire = Bytes({0x12, 0x13,                          //
                                  0x0A, 0x04, 0x0A, 0x02, 0x08, 0x01,  // index_format
                                  0x1A, 0x00,                          // ""
                                  0x1A, 0x01, 0x00,                    // "\0"
                                  0x1A, 0x03, 'a',  0x00, 'b',         // "a\0b"
                                  0x1A, 0x01, 0xFF});                  // "\xFF"
  bool ok = false;
  StringFormat format = ParsePartial<StringFormat>(wire, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(format.format_case(), StringFormat::kDictionary);
  const StringFormat::Dictionary& dictionary = format.dictionary();
  EXPECT_EQ(dictionary.index_format().fixed_int().num_bytes(), 1);
  EXPECT_FALSE(dictionary.has_escape_format());
  ASSERT_EQ(dictionary.values_size(), 4);
  EXPECT_EQ(dictionary.values(0), "");
  EXPECT_EQ(dictionary.values(1), std::string(1, '\0'));
  EXPECT_EQ(dictionary.values(2), std::string("a\0b", 3));
  EXPECT_EQ(dictionary.values(3), "\xFF");
  EXPECT_EQ(format.SerializeAsString(), wire);
}

TEST(TranscodeMessagesTest, MessageFieldsOutOfOrderParse) {
  const std::string wire = Bytes({0x1A, 0x14,                                        //
                                  0x0A, 0x04, 0x08, 0x03, 0x12, 0x00,                // field 3
                                  0x0A, 0x04, 0x08, 0x01, 0x2A, 0x00,                // field 1
                                  0x12, 0x06, 0x0A, 0x04, 0x0A, 0x02, 0x08, 0x02});  // counts
  bool ok = false;
  StringFormat format = ParsePartial<StringFormat>(wire, &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(format.format_case(), StringFormat::kMessage);
  const StringFormat::Message& message = format.message();
  ASSERT_EQ(message.fields_size(), 2);
  EXPECT_EQ(message.fields(0).field_number(), 3);
  EXPECT_EQ(message.fields(0).value_format_case(), Field::kVarintFormat);
  EXPECT_EQ(message.fields(1).field_number(), 1);
  EXPECT_EQ(message.fields(1).value_format_case(), Field::kFixed32Format);
  const FixedVectorIntFormat& counts = message.field_counts_format();
  ASSERT_EQ(counts.format_case(), FixedVectorIntFormat::kBitPacking);
  ASSERT_EQ(counts.bit_packing().values_size(), 1);
  EXPECT_EQ(counts.bit_packing().values(0).num_bits(), 2);
  EXPECT_FALSE(counts.bit_packing().values(0).has_offset());
  EXPECT_EQ(format.SerializeAsString(), wire);
}

TEST(TranscodeMessagesTest, UnknownFieldsAreKept) {
  // Field 4 of IntFormat and field 3 of FixedInt are nobody's.
  const std::string wire = Bytes({0x0A, 0x04, 0x08, 0x01, 0x18, 0x05, 0x20, 0x09});
  IntFormat format = ParsePartial<IntFormat>(wire);
  EXPECT_EQ(format.fixed_int().num_bytes(), 1);
  EXPECT_EQ(format.unknown_fields(), Bytes({0x20, 0x09}));
  EXPECT_EQ(format.SerializeAsString(), wire);
}

TEST(TranscodeMessagesTest, TypeNamesFollowThePackage) {
  EXPECT_EQ(IntFormat::Dictionary().GetTypeName(),
            "lumo_zud_offline.search.transcode.IntFormat.Dictionary");
  EXPECT_EQ(FixedVectorIntFormat::BitPacking::Value().GetTypeName(),
            "lumo_zud_offline.search.transcode.FixedVectorIntFormat.BitPacking."
            "Value");
  EXPECT_EQ(Field().GetTypeName(), "lumo_zud_offline.search.transcode.StringFormat.Message.Field");
}

}  // namespace
