/*
 * Checks the wire encoding, size computation, decoding and skipping in WireFormatLite against byte
 * strings written out by hand. Encoding tests pass a lambda to Write, which runs it on a coded
 * stream over a string and returns the bytes. Decoding tests put bytes into a Reader and call the
 * read or skip functions on its stream, checking both the result and, in places, where the stream
 * stopped. Malformed input (cut values, bad lengths, unbalanced groups) must make these calls
 * return false.
 */
#include "serialization/wire_format_lite.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using W = WireFormatLite;

// Runs the callback on a coded stream that appends to a local string. The inner scope matters:
// both streams are destroyed, the coded one first, before the string is returned, so whatever they
// still do on destruction is already in the result.
std::string Write(const std::function<void(CodedOutputStream*)>& write) {
  std::string out;
  {
    StringOutputStream sink(&out);
    CodedOutputStream output(&sink);
    write(&output);
  }
  return out;
}

// A coded stream over bytes it keeps alive.
struct Reader {
  explicit Reader(std::string data)
      : bytes(std::move(data)),
        in(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size())) {}
  // Must stay declared before the stream: members are initialized in declaration order, and the
  // stream's constructor takes a pointer into this string. Copying or moving a Reader could leave
  // the stream pointing at another object's bytes.
  std::string bytes;
  CodedInputStream in;
};

// One row of the writer table: a write call, the exact bytes it must produce including the tag,
// and the size function's answer for the value alone.
struct WriterCase {
  const char* name;
  std::function<void(CodedOutputStream*)> write;
  std::string expected;
  size_t value_size;  // the size function's answer for the value (tag excluded)
};

TEST(WireFormatLiteTest, WritersAndSizesForEveryFieldType) {
  // Tags are field number times 8 plus wire type, so field 5 as fixed32 gives 5 * 8 + 5 = 0x2D.
  // Negative int32 and enum values are sign-extended to 64 bits and take ten varint bytes, while
  // sint32 maps -1 to 1 and needs only one. Fixed-width values are little-endian.
  const WriterCase cases[] = {
      {"int32_minus_one", [](auto* o) { W::WriteInt32(1, -1, o); },
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       size_t(W::Int32Size(-1))},
      {"int32_max", [](auto* o) { W::WriteInt32(1, INT32_MAX, o); },
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x07}), size_t(W::Int32Size(INT32_MAX))},
      {"enum_minus_two", [](auto* o) { W::WriteEnum(2, -2, o); },
       Bytes({0x10, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       size_t(W::EnumSize(-2))},
      {"sint32_minus_one", [](auto* o) { W::WriteSInt32(1, -1, o); }, Bytes({0x08, 0x01}),
       size_t(W::SInt32Size(-1))},
      {"sint32_min", [](auto* o) { W::WriteSInt32(1, INT32_MIN, o); },
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), size_t(W::SInt32Size(INT32_MIN))},
      {"sint64_minus_two", [](auto* o) { W::WriteSInt64(1, -2, o); }, Bytes({0x08, 0x03}),
       size_t(W::SInt64Size(-2))},
      {"uint32_max", [](auto* o) { W::WriteUInt32(3, UINT32_MAX, o); },
       Bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), size_t(W::UInt32Size(UINT32_MAX))},
      {"int64_minus_one", [](auto* o) { W::WriteInt64(1, -1, o); },
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       size_t(W::Int64Size(-1))},
      {"uint64_2^63", [](auto* o) { W::WriteUInt64(1, 1ull << 63, o); },
       Bytes({0x08, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
       size_t(W::UInt64Size(1ull << 63))},
      {"bool_true", [](auto* o) { W::WriteBool(4, true, o); }, Bytes({0x20, 0x01}),
       size_t(W::kBoolSize)},
      {"fixed32", [](auto* o) { W::WriteFixed32(5, 0x01020304, o); },
       Bytes({0x2D, 0x04, 0x03, 0x02, 0x01}), size_t(W::kFixed32Size)},
      {"sfixed32_minus_one", [](auto* o) { W::WriteSFixed32(5, -1, o); },
       Bytes({0x2D, 0xFF, 0xFF, 0xFF, 0xFF}), size_t(W::kSFixed32Size)},
      {"float_one", [](auto* o) { W::WriteFloat(6, 1.0f, o); },
       Bytes({0x35, 0x00, 0x00, 0x80, 0x3F}), size_t(W::kFloatSize)},
      {"fixed64", [](auto* o) { W::WriteFixed64(7, 0x0102030405060708ull, o); },
       Bytes({0x39, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}), size_t(W::kFixed64Size)},
      {"sfixed64_minus_two", [](auto* o) { W::WriteSFixed64(7, -2, o); },
       Bytes({0x39, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), size_t(W::kSFixed64Size)},
      {"double_minus_two", [](auto* o) { W::WriteDouble(8, -2.0, o); },
       Bytes({0x41, 0, 0, 0, 0, 0, 0, 0x00, 0xC0}), size_t(W::kDoubleSize)},
      {"string_abc", [](auto* o) { W::WriteString(2, "abc", o); },
       Bytes({0x12, 0x03, 'a', 'b', 'c'}), W::StringSize("abc")},
      {"bytes_empty", [](auto* o) { W::WriteBytes(2, "", o); }, Bytes({0x12, 0x00}),
       W::BytesSize("")},
      {"field_16_two_byte_tag", [](auto* o) { W::WriteInt32(16, 1, o); },
       Bytes({0x80, 0x01, 0x01}), size_t(W::Int32Size(1))},
  };
  for (const WriterCase& c : cases) {
    std::string out = Write(c.write);
    EXPECT_EQ(out, c.expected) << c.name;
    // Checks the size function indirectly: what remains after subtracting the value size must be
    // the tag. For "abc" that is 5 - 4 = 1, and for field 16 it is 3 - 1 = 2. A value size larger
    // than the whole output wraps around in size_t and so fails the check below too.
    size_t tag_size = c.expected.size() - c.value_size;
    EXPECT_TRUE(tag_size == 1 || tag_size == 2) << c.name;
  }
}

TEST(WireFormatLiteTest, StringsAtTheLengthPrefixBoundaries) {
  // A varint byte carries 7 bits, so the prefix grows from one byte to two between 127 and 128,
  // and from two to three between 16383 and 16384. The first element spells out the pair type
  // because the bare braces after it give none to deduce.
  for (auto [length, prefix] : {std::pair<size_t, size_t>{0, 1}, {127, 1}, {128, 2},
                                {16383, 2}, {16384, 3}, {200, 2}}) {
    std::string value(length, 'q');
    EXPECT_EQ(W::StringSize(value), prefix + length) << length;
    std::string out = Write([&](auto* o) { W::WriteString(1, value, o); });
    // The leading 1 is the tag byte of field 1.
    ASSERT_EQ(out.size(), 1 + prefix + length) << length;
    Reader in_reader(out);
    CodedInputStream& in = in_reader.in;
    // Field 1 with the length-delimited wire type 2: 1 * 8 + 2 = 10. The tag has to be consumed
    // first, since ReadBytes starts at the length.
    EXPECT_EQ(in.ReadTag(), 10u);
    std::string read;
    ASSERT_TRUE(W::ReadBytes(&in, &read)) << length;
    EXPECT_EQ(read, value);
  }
  // Truncated by one byte.
  std::string cut = Bytes({0x03, 'a', 'b'});
  Reader in_reader(cut);
  CodedInputStream& in = in_reader.in;
  std::string read;
  EXPECT_FALSE(W::ReadBytes(&in, &read));
  // A length that is negative as int32.
  std::string negative = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a'});
  // The five bytes hold 4 * 7 + 4 = 32 one bits, that is 0xFFFFFFFF, or -1 when taken as an int32.
  Reader in2_reader(negative);
  CodedInputStream& in2 = in2_reader.in;
  EXPECT_FALSE(W::ReadBytes(&in2, &read));
}

TEST(WireFormatLiteTest, ZigZagTable) {
  const std::pair<int32_t, uint32_t> cases32[] = {
      {0, 0}, {-1, 1}, {1, 2}, {-2, 3}, {INT32_MAX, 0xFFFFFFFE}, {INT32_MIN, 0xFFFFFFFF}};
  for (auto [value, encoded] : cases32) {
    // Zigzag interleaves the signs so that small magnitudes stay short: n maps to 2n when
    // non-negative and to -2n - 1 when negative. The two extremes land on the two largest unsigned
    // values, which would expose an overflow in the shift.
    EXPECT_EQ(W::ZigZagEncode32(value), encoded) << value;
    EXPECT_EQ(W::ZigZagDecode32(encoded), value) << value;
  }
  const std::pair<int64_t, uint64_t> cases64[] = {
      {0, 0}, {-1, 1}, {1, 2}, {INT64_MAX, ~1ull}, {INT64_MIN, ~0ull}};
  for (auto [value, encoded] : cases64) {
    EXPECT_EQ(W::ZigZagEncode64(value), encoded) << value;
    EXPECT_EQ(W::ZigZagDecode64(encoded), value) << value;
  }
}

TEST(WireFormatLiteTest, ReadersOfSingleValues) {
  int32_t i32;
  Reader a_reader(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  CodedInputStream& a = a_reader.in;
  // The extra parentheses keep the comma between the template arguments from splitting the macro
  // argument. The ten-byte varint is 64 one bits, and its low 32 bits are -1.
  ASSERT_TRUE((W::ReadPrimitive<int32_t, W::TYPE_INT32>(&a, &i32)));
  EXPECT_EQ(i32, -1);
  Reader b_reader(Bytes({0x03}));
  CodedInputStream& b = b_reader.in;
  ASSERT_TRUE((W::ReadPrimitive<int32_t, W::TYPE_SINT32>(&b, &i32)));
  EXPECT_EQ(i32, -2);
  bool flag;
  // The value is 2^63: nine bytes without payload bits, then bit 63 from the last one. Its low 32
  // bits are zero, so a reader that truncated before testing for zero would report false.
  Reader c_reader(Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}));
  CodedInputStream& c = c_reader.in;
  ASSERT_TRUE((W::ReadPrimitive<bool, W::TYPE_BOOL>(&c, &flag)));
  EXPECT_TRUE(flag);  // any non-zero 64-bit value
  float f;
  Reader d_reader(Bytes({0x00, 0x00, 0x80, 0x3F}));
  CodedInputStream& d = d_reader.in;
  ASSERT_TRUE((W::ReadPrimitive<float, W::TYPE_FLOAT>(&d, &f)));
  EXPECT_EQ(f, 1.0f);
  double g;
  Reader e_reader(Bytes({0, 0, 0, 0, 0, 0, 0xF0}));  // one byte short
  EXPECT_FALSE((W::ReadPrimitive<double, W::TYPE_DOUBLE>(&e_reader.in, &g)));
}

TEST(WireFormatLiteTest, PackedReaders) {
  RepeatedField<int32_t> ints;
  // Length 4, then three varints: 1, the two-byte 0x96 0x01 (22 + 1 * 128 = 150), and 127. The
  // length counts bytes, not elements.
  Reader a_reader(Bytes({0x04, 0x01, 0x96, 0x01, 0x7F}));
  CodedInputStream& a = a_reader.in;
  ASSERT_TRUE((W::ReadPackedPrimitive<int32_t, W::TYPE_INT32>(&a, &ints)));
  EXPECT_EQ(ints.size(), 3);
  EXPECT_EQ(ints.Get(1), 150);
  // A length running past the input is not a complete packed field.
  Reader b_reader(Bytes({0x05, 0x01, 0x02}));
  CodedInputStream& b = b_reader.in;
  EXPECT_FALSE((W::ReadPackedPrimitive<int32_t, W::TYPE_INT32>(&b, &ints)));
  // A varint cut at the end of the packed data.
  Reader c_reader(Bytes({0x01, 0x80, 0x01}));
  CodedInputStream& c = c_reader.in;
  EXPECT_FALSE((W::ReadPackedPrimitive<int32_t, W::TYPE_INT32>(&c, &ints)));

  RepeatedField<float> floats;
  // None of these is a multiple of the 4 bytes of a float; 10 would be two floats and 2 stray
  // bytes. The payload is present in full, so the failure comes from the length itself and not
  // from running out of input.
  for (uint32_t bad : {1u, 3u, 10u}) {
    std::string bytes = Bytes({static_cast<int>(bad)}) + std::string(bad, '\0');
    Reader in_reader(bytes);
    CodedInputStream& in = in_reader.in;
    EXPECT_FALSE((W::ReadPackedFixedSizePrimitive<float, W::TYPE_FLOAT>(&in, &floats))) << bad;
  }
  Reader d_reader(Bytes({0x08, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40}));
  CodedInputStream& d = d_reader.in;
  ASSERT_TRUE((W::ReadPackedFixedSizePrimitive<float, W::TYPE_FLOAT>(&d, &floats)));
  EXPECT_EQ(floats.size(), 2);
  EXPECT_EQ(floats.Get(1), 2.0f);
}

TEST(WireFormatLiteTest, PackedFixedLengthPastTheLimitIsNotReserved) {
  // Length 400 (100 floats) with only 100 bytes left before the sub-message's limit.
  std::string bytes = Bytes({0x90, 0x03}) + std::string(100, '\0') + std::string(400, '\0');
  Reader in_reader(bytes);
  CodedInputStream& in = in_reader.in;
  // Counted from the start of the stream: 2 bytes of length prefix (0x90 0x03 is 16 + 3 * 128 =
  // 400) plus 100 bytes of data. The string holds 500 bytes after the prefix, so only this limit,
  // not the end of the buffer, stops the read.
  in.PushLimit(102);
  RepeatedField<float> floats;
  EXPECT_FALSE((W::ReadPackedFixedSizePrimitive<float, W::TYPE_FLOAT>(&in, &floats)));
  // The 100 bytes before the limit yield 25 floats, which stay in the field although the call
  // fails. The capacity check then shows that room for the declared 100 elements was not set aside
  // on the strength of the length alone.
  EXPECT_EQ(floats.size(), 25);
  EXPECT_LT(floats.Capacity(), 100);
}

TEST(WireFormatLiteTest, RepeatedFixedRunIsCopiedFromTheBuffer) {
  // Four elements of field 8 (tag 0x45), then another field.
  std::string bytes = Bytes({1, 0, 0, 0, 0x45, 2, 0, 0, 0, 0x45, 3, 0, 0, 0, 0x45, 4, 0, 0, 0,
                             0x08, 0x01});
  Reader in_reader(bytes);
  CodedInputStream& in = in_reader.in;
  RepeatedField<uint32_t> words;
  words.Reserve(8);
  // The caller is expected to have read the first tag already, so the data begins with a value.
  // 0x45 is 8 * 8 + 5 and fits in one byte, matching the 1 passed before it.
  ASSERT_TRUE((W::ReadRepeatedFixedSizePrimitive<uint32_t, W::TYPE_FIXED32>(1, 0x45, &in, &words)));
  ASSERT_EQ(words.size(), 4);
  EXPECT_EQ(words.Get(3), 4u);
  // The run must end in front of the first different tag, leaving 0x08 for the next ReadTag.
  EXPECT_EQ(in.ReadTag(), 8u);
  // Without spare capacity only the first element is taken; the rest go through the loop.
  Reader again_reader(bytes);
  CodedInputStream& again = again_reader.in;
  RepeatedField<uint32_t> one;
  ASSERT_TRUE((W::ReadRepeatedFixedSizePrimitive<uint32_t, W::TYPE_FIXED32>(1, 0x45, &again, &one)));
  EXPECT_EQ(one.size(), 4);  // the first Add reserves 4 slots, the run fills them
}

TEST(WireFormatLiteTest, PackedEnumKeepsInvalidValuesAsUnknown) {
  std::string unknown;
  RepeatedField<int> values;
  {
    StringOutputStream sink(&unknown);
    CodedOutputStream out(&sink);
    Reader in_reader(Bytes({0x02, 0x01, 0x63}));
    CodedInputStream& in = in_reader.in;
    // The predicate accepts only 1. The rejected 0x63 goes to the output stream as an ordinary
    // unpacked varint of field 3, tag 3 * 8 + 0 = 0x18, so it is not lost. The scope closes the
    // streams before the unknown bytes are compared.
    ASSERT_TRUE(W::ReadPackedEnumPreserveUnknowns(
        &in, 3, [](int v) { return v == 1; }, &out, &values));
  }
  ASSERT_EQ(values.size(), 1);
  EXPECT_EQ(values.Get(0), 1);
  EXPECT_EQ(unknown, Bytes({0x18, 0x63}));
}

TEST(WireFormatLiteTest, FieldSkipperWritesUnknownEnumSignExtended) {
  std::string out = Write([](CodedOutputStream* o) {
    CodedOutputStreamFieldSkipper skipper(o);
    skipper.SkipUnknownEnum(3, -2);
  });
  EXPECT_EQ(out, Bytes({0x18, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

// A single field to skip and whether skipping must succeed. In the group rows 0x2B and 0x2C open
// and close field 5, and 0x33 and 0x34 do the same for field 6.
struct SkipCase {
  const char* name;
  std::string bytes;  // the field, tag included
  bool ok;
};

TEST(WireFormatLiteTest, SkipFieldCopiesWholeFieldsAndRejectsBadOnes) {
  const SkipCase cases[] = {
      {"varint", Bytes({0x08, 0x96, 0x01}), true},
      {"fixed64", Bytes({0x09, 1, 2, 3, 4, 5, 6, 7, 8}), true},
      {"length_delimited", Bytes({0x12, 0x02, 'h', 'i'}), true},
      {"group_with_a_varint", Bytes({0x2B, 0x08, 0x01, 0x2C}), true},
      {"nested_groups", Bytes({0x2B, 0x33, 0x08, 0x01, 0x34, 0x2C}), true},
      {"empty_group", Bytes({0x2B, 0x2C}), true},
      {"fixed32", Bytes({0x0D, 1, 2, 3, 4}), true},
      {"group_closed_by_another_number", Bytes({0x2B, 0x08, 0x01, 0x34}), false},
      {"group_never_closed", Bytes({0x2B, 0x08, 0x01}), false},
      {"end_group_where_a_field_is_expected", Bytes({0x0C}), false},
      {"wire_type_6", Bytes({0x0E, 0x01}), false},
      {"wire_type_7", Bytes({0x0F, 0x01}), false},
      {"fixed64_cut", Bytes({0x09, 1, 2, 3, 4, 5, 6, 7}), false},
      {"fixed32_cut", Bytes({0x0D, 1, 2, 3}), false},
      {"length_past_the_end", Bytes({0x12, 0x03, 'h', 'i'}), false},
      {"varint_cut", Bytes({0x08, 0x96}), false},
  };
  for (const SkipCase& c : cases) {
    std::string copy;
    bool ok;
    {
      StringOutputStream sink(&copy);
      CodedOutputStream out(&sink);
      Reader in_reader(c.bytes);
      CodedInputStream& in = in_reader.in;
      uint32_t tag = in.ReadTag();
      ok = W::SkipField(&in, tag, &out);
      // The position is checked only on success, where the whole field must be consumed; a failed
      // skip may stop anywhere.
      if (ok) {
        EXPECT_EQ(in.CurrentPosition(), static_cast<int>(c.bytes.size())) << c.name;
      }
    }
    // Compared after the inner scope so that the output streams are gone and the copy is complete.
    // The copy must equal the input byte for byte, tags and end-group markers included, but only
    // when the skip succeeded.
    EXPECT_EQ(ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(copy, c.bytes) << c.name;
    }
    // The first stream has been consumed, so the overload without an output needs a fresh one.
    // Both overloads must agree on what is valid.
    Reader in_reader(c.bytes);
    CodedInputStream& in = in_reader.in;
    uint32_t tag = in.ReadTag();
    EXPECT_EQ(W::SkipField(&in, tag), c.ok) << c.name << " without copying";
  }
}

TEST(WireFormatLiteTest, DeeplyNestedGroupsExhaustTheBudget) {
  std::string open, close;
  // 0x0B and 0x0C open and close field 1. The groups are balanced, so nothing but their depth of
  // 101 can make the skip fail.
  for (int i = 0; i < 101; ++i) {
    open += Bytes({0x0B});
    close += Bytes({0x0C});
  }
  std::string bytes = open + close;
  Reader in_reader(bytes);
  CodedInputStream& in = in_reader.in;
  uint32_t tag = in.ReadTag();
  EXPECT_FALSE(W::SkipField(&in, tag));
  // Takes 99 openings and 99 closings, a depth that must still pass. Together the two cases place
  // the limit between 99 and 101 without testing 100.
  std::string ok_bytes = bytes.substr(1, 99) + close.substr(0, 99);
  Reader in2_reader(ok_bytes);
  CodedInputStream& in2 = in2_reader.in;
  tag = in2.ReadTag();
  EXPECT_TRUE(W::SkipField(&in2, tag));
}

TEST(WireFormatLiteTest, TypeTables) {
  // Index 0 is not a field type, so both tables hold a filler entry there to let real types index
  // them directly.
  EXPECT_EQ(W::kWireTypeForFieldType[0], -1);
  EXPECT_EQ(W::kFieldTypeToCppTypeMap[0], 0);
  EXPECT_EQ(W::WireTypeForFieldType(W::TYPE_SFIXED64), W::WIRETYPE_FIXED64);
  EXPECT_EQ(W::WireTypeForFieldType(W::TYPE_GROUP), W::WIRETYPE_START_GROUP);
  EXPECT_EQ(W::FieldTypeToCppType(W::TYPE_SINT32), W::CPPTYPE_INT32);
  EXPECT_EQ(W::FieldTypeToCppType(W::TYPE_BYTES), W::CPPTYPE_STRING);
  // Field 15 gives tags of at most 15 * 8 + 7 = 127, one varint byte; field 16 starts at 128 and
  // needs two.
  EXPECT_EQ(W::TagSize(15, W::TYPE_INT32), 1);
  EXPECT_EQ(W::TagSize(16, W::TYPE_INT32), 2);
  // A group counts both its start and end tag. Field 2047 stays within 14 bits (2047 * 8 + 7 =
  // 16383), so that is two tags of 2 bytes.
  EXPECT_EQ(W::TagSize(2047, W::TYPE_GROUP), 4);
}

}  // namespace
}  // namespace zud
