// Byte-exact tests of the generated message classes on the conformance schema. Expected bytes
// are worked out by hand from the wire format: tag = field number * 8 + wire type, varints of
// 7 bits per byte low group first, ZigZag for sint, little-endian fixed-width values.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/testing/conformance.pb.h"
#include "serialization/runtime_support.h"
#include "testing/bytes.h"

namespace msgc_testing {
namespace {

using zud::Bytes;

// The partial parse skips the required-field check, so false here means malformed bytes and not a
// missing field.
bool ParsePartial(zud::MessageLite* message, const std::string& bytes) {
  return message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

// Gives failures a readable form, for example "08 FF". The loop variable is unsigned char because
// a negative char shifted right would index before the digit table.
std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Serializes, checks the size agrees, parses back and checks the second serialization.
template <typename M>
void ExpectWire(const M& message, const std::string& expected, const std::string& label) {
  SCOPED_TRACE(label);
  EXPECT_EQ(message.ByteSizeLong(), expected.size());
  EXPECT_EQ(Hex(message.SerializeAsString()), Hex(expected));
  // The parser is fed the hand-written bytes and not the serializer's output, so matching mistakes
  // in the two directions cannot hide each other.
  M parsed;
  ASSERT_TRUE(ParsePartial(&parsed, expected));
  EXPECT_EQ(Hex(parsed.SerializeAsString()), Hex(expected));
  // Unrecognized fields are also written back unchanged, so equal bytes alone would not prove that
  // the parser knew them. Empty unknown bytes do.
  EXPECT_TRUE(parsed.unknown_fields().empty());
}

// Parses `input` and checks the re-serialization (known fields by number, unknown bytes last).
template <typename M>
M Reserialized(const std::string& input, const std::string& expected) {
  // EXPECT is used instead of ASSERT because ASSERT returns without a value, which a function
  // returning M cannot do. A failed parse therefore still goes on to the comparison.
  M message;
  EXPECT_TRUE(ParsePartial(&message, input)) << Hex(input);
  EXPECT_EQ(Hex(message.SerializeAsString()), Hex(expected)) << "input " << Hex(input);
  return message;
}

TEST(ScalarsTest, EveryTypeAndItsEdges) {
  struct Case {
    const char* label;
    std::function<void(Scalars*)> set;
    std::string bytes;
  };
  // Nine bytes of 0xFF carry 63 one bits. A closing 0x01 supplies bit 63, making the ten-byte
  // varint of a 64-bit value with all bits set.
  const std::string nine_ff = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  // Tags can be checked by hand: 0xC0 0xBB 0x01 is 64 + 59 * 128 + 1 * 16384 = 24000, which is
  // field 3000 with wire type 0. ZigZag maps the sint32 minimum to 0xFFFFFFFF, hence five bytes,
  // while a plain int32 of -1 is sign-extended to 64 bits and takes ten.
  const std::vector<Case> cases = {
      {"int32 -1 sign-extended", [](Scalars* m) { m->set_i32(-1); },
       Bytes({0x08}) + nine_ff + Bytes({0x01})},
      {"int32 max", [](Scalars* m) { m->set_i32(INT32_MAX); },
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x07})},
      {"int32 zero still written", [](Scalars* m) { m->set_i32(0); }, Bytes({0x08, 0x00})},
      {"int64 min", [](Scalars* m) { m->set_i64(INT64_MIN); },
       Bytes({0x10, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
      {"uint32 max", [](Scalars* m) { m->set_u32(UINT32_MAX); },
       Bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"uint64 max", [](Scalars* m) { m->set_u64(UINT64_MAX); }, Bytes({0x20}) + nine_ff + Bytes({0x01})},
      {"sint32 -1", [](Scalars* m) { m->set_s32(-1); }, Bytes({0x28, 0x01})},
      {"sint32 min", [](Scalars* m) { m->set_s32(INT32_MIN); },
       Bytes({0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"sint64 min", [](Scalars* m) { m->set_s64(INT64_MIN); }, Bytes({0x30}) + nine_ff + Bytes({0x01})},
      {"fixed32", [](Scalars* m) { m->set_f32(0x01020304u); }, Bytes({0x3D, 0x04, 0x03, 0x02, 0x01})},
      {"fixed64", [](Scalars* m) { m->set_f64(1); }, Bytes({0x41, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"sfixed32 -2", [](Scalars* m) { m->set_sf32(-2); }, Bytes({0x4D, 0xFE, 0xFF, 0xFF, 0xFF})},
      {"sfixed64 -1", [](Scalars* m) { m->set_sf64(-1); },
       Bytes({0x51, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"float 1", [](Scalars* m) { m->set_fl(1.0f); }, Bytes({0x5D, 0x00, 0x00, 0x80, 0x3F})},
      {"double -2", [](Scalars* m) { m->set_db(-2.0); }, Bytes({0x61, 0, 0, 0, 0, 0, 0, 0, 0xC0})},
      {"bool false still written", [](Scalars* m) { m->set_b(false); }, Bytes({0x68, 0x00})},
      {"string", [](Scalars* m) { m->set_str("ab"); }, Bytes({0x72, 0x02, 'a', 'b'})},
      {"empty string", [](Scalars* m) { m->set_str(""); }, Bytes({0x72, 0x00})},
      {"bytes with zero and 0xFF", [](Scalars* m) { m->set_raw(std::string("\0\xff", 2)); },
       Bytes({0x7A, 0x02, 0x00, 0xFF})},
      {"two-byte tag", [](Scalars* m) { m->set_color(COLOR_BLUE); }, Bytes({0x80, 0x01, 0x04})},
      {"three-byte tag", [](Scalars* m) { m->set_far(1); }, Bytes({0xC0, 0xBB, 0x01, 0x01})},
      {"by number, not by setting order",
       [](Scalars* m) {
         // The setters run in descending field order, yet field 1 (0x08) must come out before
         // field 13 (0x68).
         m->set_b(true);
         m->set_i32(1);
       },
       Bytes({0x08, 0x01, 0x68, 0x01})},
  };
  for (const Case& c : cases) {
    Scalars message;
    c.set(&message);
    ExpectWire(message, c.bytes, c.label);
  }
  // Presence decides what is written, not the value: a field set to zero above takes two bytes,
  // while an untouched message takes none.
  EXPECT_EQ(Scalars().SerializeAsString(), "");
}

TEST(ScalarsTest, UnknownWrongWireTypeAndLastWins) {
  struct Case {
    const char* label;
    std::string input;
    std::string output;
  };
  // 0x0D is field 1 with wire type 5, which does not fit an int32, so its five bytes move behind
  // field 2 as unknown. In the last case the fifth byte contributes 0x10 << 28 = 2^32, so the low
  // 32 bits are zero. 0xFB 0x01 and 0xFC 0x01 open and close group 31, and the group's content
  // stays between them.
  const std::vector<Case> cases = {
      {"unknown field moves after the known ones", Bytes({0xF8, 0x01, 0x07, 0x08, 0x05}),
       Bytes({0x08, 0x05, 0xF8, 0x01, 0x07})},
      {"known number with a wrong wire type is unknown", Bytes({0x0D, 1, 0, 0, 0, 0x10, 0x02}),
       Bytes({0x10, 0x02, 0x0D, 1, 0, 0, 0})},
      {"last occurrence wins", Bytes({0x08, 0x01, 0x08, 0x02}), Bytes({0x08, 0x02})},
      {"unknown group kept whole", Bytes({0xFB, 0x01, 0x08, 0x01, 0xFC, 0x01}),
       Bytes({0xFB, 0x01, 0x08, 0x01, 0xFC, 0x01})},
      {"int32 keeps the low 32 bits of a 64-bit varint",
       Bytes({0x08, 0x80, 0x80, 0x80, 0x80, 0x10}), Bytes({0x08, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reserialized<Scalars>(c.input, c.output);
  }
  Scalars message = Reserialized<Scalars>(Bytes({0x0D, 1, 0, 0, 0}), Bytes({0x0D, 1, 0, 0, 0}));
  // Keeping the mismatched bytes must not mark field 1 as present.
  EXPECT_FALSE(message.has_i32());
}

TEST(ScalarsTest, MalformedInputFails) {
  // A varint may have at most ten bytes, so the eleven-byte one fails even though it is
  // terminated. 0xFE 0x01 is 254 = 31 * 8 + 6, and wire type 6 does not exist, so the parser
  // cannot tell how much to skip.
  const std::vector<std::string> bad = {
      Bytes({0x08}),                                                    // value missing
      Bytes({0x08, 0x80}),                                              // varint cut short
      Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),  // 11 bytes
      Bytes({0x72, 0x03, 'a', 'b'}),                                    // length past the end
      Bytes({0x3D, 1, 2, 3}),                                           // fixed32 short by one
      Bytes({0xFE, 0x01}),                                              // wire type 6
      Bytes({0xFB, 0x01, 0x08, 0x01}),                                  // group without its end
  };
  for (const std::string& input : bad) {
    Scalars message;
    EXPECT_FALSE(ParsePartial(&message, input)) << Hex(input);
  }
}

TEST(DefaultsTest, DeclaredDefaultsAreReportedNotWrittenAndRestoredByClear) {
  // Nothing is set yet, so the getters below must answer with the declared defaults while the
  // serialization stays empty.
  Defaults message;
  EXPECT_EQ(message.negative(), -7);
  EXPECT_EQ(message.big_negative(), INT64_C(-9000000000));
  EXPECT_EQ(message.all_ones(), UINT64_MAX);
  EXPECT_EQ(message.quarter(), 0.25f);
  EXPECT_EQ(message.minus_inf(), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(message.minus_half(), -0.5);
  EXPECT_EQ(message.text(), "say \"hi\"?");
  // The explicit length of 4 is needed because the third byte is zero, which would otherwise end
  // the literal.
  EXPECT_EQ(message.raw(), std::string("\x01\xff\x00z", 4));
  EXPECT_TRUE(message.flag());
  EXPECT_EQ(message.sign(), SIGNED_MINUS_TWO);
  EXPECT_EQ(message.color(), COLOR_RED);
  EXPECT_EQ(message.SerializeAsString(), "");

  // A mutable string starts from the declared default; the default string stays unchanged.
  message.mutable_text()->append("!");
  EXPECT_EQ(message.text(), "say \"hi\"?!");
  // If the append had written through to the shared default, other instances would report the
  // changed text as well.
  EXPECT_EQ(Defaults::default_instance().text(), "say \"hi\"?");
  message.set_flag(false);
  message.set_negative(1);
  message.set_sign(SIGNED_MAX);
  // Clear has to bring back the declared values and not zeros: the flag returns to true and the
  // number to -7. For the string it must also undo the presence that mutable_text set.
  message.Clear();
  EXPECT_TRUE(message.flag());
  EXPECT_EQ(message.negative(), -7);
  EXPECT_EQ(message.sign(), SIGNED_MINUS_TWO);
  EXPECT_FALSE(message.has_text());
  EXPECT_EQ(message.text(), "say \"hi\"?");
  EXPECT_EQ(message.SerializeAsString(), "");

  // A present field holding its default is written.
  message.set_negative(-7);
  message.set_flag(true);
  ExpectWire(message, Bytes({0x08, 0xF9, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                         0x40, 0x01}),
             "defaults set explicitly");
}

TEST(EnumsTest, ValidNegativeAndWideValues) {
  struct Case {
    const char* label;
    std::function<void(Enums*)> set;
    std::string bytes;
  };
  // Enum values travel as sign-extended int32. For the smallest value bits 0 to 27 are zero,
  // giving four bytes of 0x80. The next group holds bits 28 to 34, of which 31 to 34 are one,
  // giving 0x78 | 0x80 = 0xF8. In the packed case the length 0x0B is one byte for zero plus ten
  // for -2.
  const std::vector<Case> cases = {
      {"negative takes 10 bytes when known",
       [](Enums* m) { m->set_sign(SIGNED_MINUS_TWO); },
       Bytes({0x08, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"smallest value", [](Enums* m) { m->set_sign(SIGNED_MIN); },
       Bytes({0x08, 0x80, 0x80, 0x80, 0x80, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"sparse value above 127", [](Enums* m) { m->add_colors(COLOR_CRIMSON); },
       Bytes({0x10, 0xE8, 0x07})},
      {"last of 360", [](Enums* m) { m->set_wide(WIDE_359); }, Bytes({0x20, 0xE7, 0x02})},
      {"packed negative", [](Enums* m) {
         m->add_packed_signs(SIGNED_ZERO);
         m->add_packed_signs(SIGNED_MINUS_TWO);
       },
       Bytes({0x1A, 0x0B, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
  };
  for (const Case& c : cases) {
    Enums message;
    c.set(&message);
    ExpectWire(message, c.bytes, c.label);
  }
  // Wide is tested at both ends and one step outside. Color has gaps: 3 is invalid although 1 and
  // 4 are valid, so a range check would not be enough. Signed likewise has a hole directly above
  // INT32_MIN.
  EXPECT_TRUE(Wide_IsValid(0));
  EXPECT_TRUE(Wide_IsValid(359));
  EXPECT_FALSE(Wide_IsValid(360));
  EXPECT_FALSE(Wide_IsValid(-1));
  EXPECT_FALSE(Color_IsValid(0));
  EXPECT_FALSE(Color_IsValid(3));
  EXPECT_TRUE(Signed_IsValid(INT32_MIN));
  EXPECT_FALSE(Signed_IsValid(INT32_MIN + 1));
}

TEST(EnumsTest, InvalidValuesGoToUnknownBytesAs32BitVarints) {
  struct Case {
    const char* label;
    std::string input;
    std::string output;
  };
  // An invalid element leaves its list and is kept as a separate varint field. In the packed case
  // the 16-byte run holds 0, -3 and INT32_MAX. The run shrinks to 6 bytes, and -3 follows under
  // tag 0x18, which is field 3 with wire type 0 in place of the packed 0x1A. It is cut to 32 bits,
  // so it takes five bytes and not the ten it arrived in.
  const std::vector<Case> cases = {
      {"negative invalid value takes 5 bytes",
       Bytes({0x08, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       Bytes({0x08, 0xFD, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"invalid element of a repeated field, in place of arrival kept last",
       Bytes({0x10, 0x01, 0x10, 0x05, 0x10, 0x04}), Bytes({0x10, 0x01, 0x10, 0x04, 0x10, 0x05})},
      {"zero is not a color", Bytes({0x10, 0x00}), Bytes({0x10, 0x00})},
      {"invalid value inside a packed run",
       Bytes({0x1A, 0x10, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF,
          0xFF, 0xFF, 0xFF, 0x07}),
       Bytes({0x1A, 0x06, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x18, 0xFD, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"packed field received unpacked", Bytes({0x18, 0x00, 0x18, 0x05, 0x18, 0x00}),
       Bytes({0x1A, 0x02, 0x00, 0x00, 0x18, 0x05})},
      {"one past the last of 360", Bytes({0x20, 0xE8, 0x02}), Bytes({0x20, 0xE8, 0x02})},
      {"packed wide run with 360 inside", Bytes({0x2A, 0x05, 0x01, 0xE8, 0x02, 0xE7, 0x02}),
       Bytes({0x2A, 0x03, 0x01, 0xE7, 0x02, 0x28, 0xE8, 0x02})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reserialized<Enums>(c.input, c.output);
  }
  Enums message = Reserialized<Enums>(Bytes({0x08, 0x05}), Bytes({0x08, 0x05}));
  // The rejected 5 must not count as presence, so the getter falls back to the field's default.
  EXPECT_FALSE(message.has_sign());
  EXPECT_EQ(message.sign(), SIGNED_MIN);
  // A valid value after an invalid one is stored; the invalid one stays unknown.
  message = Reserialized<Enums>(Bytes({0x08, 0x05, 0x08, 0x00}), Bytes({0x08, 0x00, 0x08, 0x05}));
  // The stored zero is written first and the rejected 5 after it, although the 5 arrived earlier.
  EXPECT_EQ(message.sign(), SIGNED_ZERO);
}

TEST(PackedTest, PackedWritingAndBothFormsAccepted) {
  Packed message;
  message.add_ints(1);
  message.add_ints(-1);
  message.add_ints(300);
  message.add_zigzags(-1);
  message.add_zigzags(1);
  message.add_fixeds(1);
  message.add_fixeds(2);
  message.add_doubles(1.0);
  message.add_bools(true);
  message.add_bools(false);
  message.add_unpacked(1);
  message.add_unpacked(2);
  message.add_floats(1.0f);
  // A packed field has one tag and a byte length, not an element count: the ints take 1 + 10 + 2 =
  // 13 = 0x0D bytes. ZigZag turns -1 and 1 into 1 and 2. The last two fields repeat their tag for
  // each element, as 0x30 0x01 0x30 0x02 shows.
  ExpectWire(message,
             Bytes({0x0A, 0x0D, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                0xAC, 0x02,                                     // ints
                0x12, 0x02, 0x01, 0x02,                         // zigzags
                0x1A, 0x08, 1, 0, 0, 0, 2, 0, 0, 0,             // fixeds
                0x22, 0x08, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,       // doubles
                0x2A, 0x02, 0x01, 0x00,                         // bools
                0x30, 0x01, 0x30, 0x02,                         // unpacked
                0x3D, 0x00, 0x00, 0x80, 0x3F}),                 // floats
             "every packed kind");

  struct Case {
    const char* label;
    std::string input;
    std::string output;
  };
  // The reader must take either form whatever the field declares, while the writer uses the
  // declared one. In the mixed case 1 arrives alone, 2 and 3 in a run and 4 alone, and they end up
  // in a single run of four. An empty run adds no elements, so nothing is written back, not even a
  // tag.
  const std::vector<Case> cases = {
      {"packed field unpacked", Bytes({0x08, 0x01, 0x08, 0x02}), Bytes({0x0A, 0x02, 0x01, 0x02})},
      {"unpacked field packed", Bytes({0x32, 0x02, 0x01, 0x02}), Bytes({0x30, 0x01, 0x30, 0x02})},
      {"both forms mixed, arrival order kept", Bytes({0x08, 0x01, 0x0A, 0x02, 0x02, 0x03, 0x08, 0x04}),
       Bytes({0x0A, 0x04, 0x01, 0x02, 0x03, 0x04})},
      {"fixed-width packed and unpacked", Bytes({0x1D, 9, 0, 0, 0, 0x1A, 0x04, 7, 0, 0, 0}),
       Bytes({0x1A, 0x08, 9, 0, 0, 0, 7, 0, 0, 0})},
      {"unpacked float received packed", Bytes({0x3A, 0x04, 0x00, 0x00, 0x80, 0x3F}),
       Bytes({0x3D, 0x00, 0x00, 0x80, 0x3F})},
      {"empty packed run", Bytes({0x0A, 0x00}), Bytes({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Reserialized<Packed>(c.input, c.output);
  }
  // The length of a run is a hard limit. In the second input the varint asks for another byte, but
  // the run of one is used up, and in the third, 3 bytes do not divide into 4-byte values.
  const std::vector<std::string> bad = {
      Bytes({0x0A, 0x03, 0x01, 0x02}),        // run longer than the input
      Bytes({0x0A, 0x01, 0x80}),              // varint cut by the run's end
      Bytes({0x1A, 0x03, 0x01, 0x00, 0x00}),  // not a whole number of fixed32 values
  };
  for (const std::string& input : bad) {
    Packed parsed;
    EXPECT_FALSE(ParsePartial(&parsed, input)) << Hex(input);
  }
}

TEST(RequiredTest, IsInitializedThroughSubMessages) {
  struct Case {
    const char* label;
    std::function<void(Shape*)> build;
    bool initialized;
  };
  // Shape itself can be empty and still complete. The check has to descend into members that are
  // present and into the whole list: the first corner is fine and the second lacks x, so stopping
  // after one element would give the wrong answer.
  const std::vector<Case> cases = {
      {"empty", [](Shape*) {}, true},
      {"complete center",
       [](Shape* s) {
         s->mutable_center()->set_x(1);
         s->mutable_center()->set_y(2);
       },
       true},
      {"center without y", [](Shape* s) { s->mutable_center()->set_x(1); }, false},
      {"one incomplete corner among complete ones",
       [](Shape* s) {
         Point* a = s->add_corners();
         a->set_x(1);
         a->set_y(1);
         s->add_corners()->set_y(1);
       },
       false},
      {"nothing required below the holder", [](Shape* s) { s->mutable_holder()->mutable_leaf(); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Shape shape;
    c.build(&shape);
    EXPECT_EQ(shape.IsInitialized(), c.initialized);
    Shape parsed;
    // The same bytes go through both parsers. ParseFromString fails exactly when a required field
    // is missing, whereas the partial parse accepts them in all five cases.
    EXPECT_EQ(parsed.ParseFromString(shape.SerializeAsString()), c.initialized);
    EXPECT_TRUE(ParsePartial(&parsed, shape.SerializeAsString()));
  }
  Point point;
  // 0x08 0x01 sets x alone. The bytes are well formed, so the failure comes from the missing y.
  EXPECT_FALSE(point.ParseFromString(Bytes({0x08, 0x01})));
  EXPECT_TRUE(point.ParseFromString(Bytes({0x08, 0x01, 0x10, 0x02})));
  EXPECT_TRUE(Holder().IsInitialized());
}

TEST(ExtensionRangeTest, RangeFieldsTravelAsUnknownBytes) {
  struct Case {
    const char* label;
    std::string input;
    std::string output;
  };
  // Fields 1 and 10 are known here, while 7 and 1000 fall into the extension ranges. The first
  // input arrives as 10, 7, 1, 1000 and leaves as 1, 10, then 7 and 1000 in arrival order. The
  // largest number is 0xFFFFFFF8 / 8 = 2^29 - 1, whose tag fills all 32 bits.
  const std::vector<Case> cases = {
      {"fields in both ranges, around the known ones",
       Bytes({0x52, 0x01, 'x', 0x38, 0x09, 0x08, 0x01, 0xC2, 0x3E, 0x01, 'A'}),
       Bytes({0x08, 0x01, 0x52, 0x01, 'x', 0x38, 0x09, 0xC2, 0x3E, 0x01, 'A'})},
      {"first and last numbers of the lower range", Bytes({0x28, 0x01, 0x48, 0x02}),
       Bytes({0x28, 0x01, 0x48, 0x02})},
      {"largest field number", Bytes({0xF8, 0xFF, 0xFF, 0xFF, 0x0F, 0x01}),
       Bytes({0xF8, 0xFF, 0xFF, 0xFF, 0x0F, 0x01})},
      {"outside the ranges", Bytes({0x58, 0x03}), Bytes({0x58, 0x03})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Extendable message = Reserialized<Extendable>(c.input, c.output);
    // No extension is registered for these numbers, so the extension set stays empty and the bytes
    // are held as unknown fields.
    EXPECT_EQ(message.extensions().ByteSize(), 0);
    Extendable copy;
    // Merging must carry the unknown bytes along, otherwise a copy would lose the extension
    // fields.
    copy.MergeFrom(message);
    EXPECT_EQ(Hex(copy.SerializeAsString()), Hex(c.output));
  }
  Reserialized<ArenaExtendable>(Bytes({0xC0, 0x3E, 0x07, 0x08, 0x01, 0xC8, 0x3E, 0x02}),
                                Bytes({0x08, 0x01, 0xC0, 0x3E, 0x07, 0xC8, 0x3E, 0x02}));
  Extendable bad;
  // Field 7 announces five bytes and one is left. Being unregistered does not excuse a field from
  // the length check.
  EXPECT_FALSE(ParsePartial(&bad, Bytes({0x3A, 0x05, 0x01})));
}

TEST(MessageExtensionTest, RegisteredExtensionsParseIntoTheirClassesInRangeOrder) {
  // Marker::ext is field 2000 (tag bytes 0x82 0x7D), LowMarker::ext field 6 (tag 0x32).
  const std::string marker = Bytes({0x82, 0x7D, 0x02, 0x08, 0x07});
  const std::string low = Bytes({0x32, 0x03, 0x0A, 0x01, 'a'});
  // The input order is 2000, 10, 6, 1 and the output order is 1, 6, 10, 2000. Registered
  // extensions are thus sorted in among the known fields, unlike unregistered ones, which trail
  // behind.
  Extendable message = Reserialized<Extendable>(
      marker + Bytes({0x52, 0x01, 'x'}) + low + Bytes({0x08, 0x01}),
      Bytes({0x08, 0x01}) + low + Bytes({0x52, 0x01, 'x'}) + marker);
  EXPECT_TRUE(message.HasExtension(Marker::ext));
  EXPECT_TRUE(message.HasExtension(LowMarker::ext));
  EXPECT_EQ(message.GetExtension(Marker::ext).id(), 7);
  EXPECT_EQ(message.GetExtension(LowMarker::ext).label(), "a");
  // Equal bytes could also come from unknown storage, so this shows that both extensions were
  // really parsed.
  EXPECT_EQ(message.unknown_fields(), "");

  // Absent: the default instance, until the mutable accessor creates it.
  Extendable empty;
  EXPECT_FALSE(empty.HasExtension(Marker::ext));
  // Comparing addresses shows that reading an absent extension hands out the shared default and
  // creates nothing.
  EXPECT_EQ(&empty.GetExtension(Marker::ext), &Marker::default_instance());
  empty.MutableExtension(Marker::ext)->mutable_point()->set_x(3);
  EXPECT_TRUE(empty.HasExtension(Marker::ext));
  EXPECT_EQ(Hex(empty.SerializeAsString()), Hex(Bytes({0x82, 0x7D, 0x04, 0x12, 0x02, 0x08, 0x03})));

  // A message extension read twice, or merged, merges field by field.
  message.MergeFrom(empty);
  // The merged-in marker has a point but no id, so the id of 7 has to survive next to the new x.
  EXPECT_EQ(message.GetExtension(Marker::ext).id(), 7);
  EXPECT_EQ(message.GetExtension(Marker::ext).point().x(), 3);
  // The first occurrence brings the id and the second an empty point. Replacing instead of merging
  // would lose the id, and the joined body has 2 + 2 = 4 bytes.
  Extendable twice = Reserialized<Extendable>(
      marker + Bytes({0x82, 0x7D, 0x02, 0x12, 0x00}),
      Bytes({0x82, 0x7D, 0x04, 0x08, 0x07, 0x12, 0x00}));
  EXPECT_TRUE(twice.GetExtension(Marker::ext).has_point());

  // The wrong wire type for a registered number is kept as unknown bytes; a bad body fails.
  Extendable varint = Reserialized<Extendable>(Bytes({0x80, 0x7D, 0x05}), Bytes({0x80, 0x7D, 0x05}));
  EXPECT_FALSE(varint.HasExtension(Marker::ext));
  EXPECT_EQ(varint.unknown_fields().size(), 3u);
  Extendable bad;
  // The extension body announces two bytes and one follows, so the whole message fails to parse.
  EXPECT_FALSE(ParsePartial(&bad, Bytes({0x82, 0x7D, 0x02, 0x08})));

  message.Clear();
  EXPECT_FALSE(message.HasExtension(Marker::ext));
  EXPECT_EQ(message.SerializeAsString(), "");
}

TEST(MessageExtensionDeathTest, SecondRegistrationOfANumberIsFatal) {
  // The number 2000 is already taken by Marker::ext, so this second call must abort. The statement
  // runs in a child process, where the handler sends the log record to stderr, which is the stream
  // EXPECT_DEATH matches. The parent keeps its own handler.
  EXPECT_DEATH(
      {
        zud::internal::SetLogHandlerForTesting(&zud::internal::WriteLogRecordToStderr);
        zud::RegisterMessageExtension(&Extendable::default_instance(), 2000,
                                      &Marker::default_instance());
      },
               "Multiple extension registrations for type \"msgc_testing.Extendable\"");
}

TEST(OneofTest, LastWinsSameMemberMergesAndClear) {
  const std::string point = Bytes({0x12, 0x04, 0x08, 0x01, 0x10, 0x02});
  const std::string leaf_a = Bytes({0x1A, 0x03, 0x0A, 0x01, 'a'});
  // Both members arrive, and the later leaf replaces the point completely: none of the point's
  // bytes are written back or kept as unknown.
  Choice message = Reserialized<Choice>(point + leaf_a, leaf_a);
  EXPECT_EQ(message.pick_case(), Choice::kLeaf);
  EXPECT_FALSE(message.has_point());
  // Reading a member that is not selected gives the shared default instance and leaves the
  // selection alone.
  EXPECT_EQ(&message.point(), &Point::default_instance());

  message = Reserialized<Choice>(leaf_a + point, point);
  EXPECT_EQ(message.pick_case(), Choice::kPoint);
  EXPECT_EQ(message.point().y(), 2);

  // When the same member comes twice its contents merge: the first leaf has the text, the second
  // the id, and the result has 3 + 2 = 5 bytes.
  message = Reserialized<Choice>(leaf_a + Bytes({0x1A, 0x02, 0x10, 0x05}),
                                 Bytes({0x1A, 0x05, 0x0A, 0x01, 'a', 0x10, 0x05}));
  EXPECT_EQ(message.leaf().ids(0), 5);

  // Fields 1 and 4 lie outside the oneof and arrive in the wrong order. The selected member is
  // written at its own number between them.
  message = Reserialized<Choice>(Bytes({0x20, 0x02}) + point + Bytes({0x08, 0x01}),
                                 Bytes({0x08, 0x01}) + point + Bytes({0x20, 0x02}));

  // Clearing the oneof leaves the two outside fields in place.
  message.clear_pick();
  EXPECT_EQ(message.pick_case(), Choice::PICK_NOT_SET);
  EXPECT_EQ(Hex(message.SerializeAsString()), Hex(Bytes({0x08, 0x01, 0x20, 0x02})));

  // A point needs both x and y, so the message is incomplete until the next selection discards the
  // point.
  message.mutable_point()->set_x(3);
  EXPECT_FALSE(message.IsInitialized());
  message.mutable_leaf()->set_text("b");
  EXPECT_EQ(message.pick_case(), Choice::kLeaf);
  EXPECT_EQ(message.point().x(), 0);
  EXPECT_TRUE(message.IsInitialized());
  // Clearing a member that is not selected must do nothing. Without a check of the case it would
  // wipe the active leaf.
  message.clear_point();
  EXPECT_EQ(message.pick_case(), Choice::kLeaf);

  Choice other;
  other.mutable_point()->set_x(9);
  // Merging a source with another member selected switches the target over, so the leaf is gone
  // afterwards.
  message.MergeFrom(other);
  EXPECT_EQ(message.pick_case(), Choice::kPoint);
  EXPECT_EQ(message.point().x(), 9);
  message.Clear();
  EXPECT_EQ(message.pick_case(), Choice::PICK_NOT_SET);
  EXPECT_EQ(message.SerializeAsString(), "");

  // The swap exchanges the case along with the content: the point moves to `message`, and `other`
  // takes over the cleared state.
  other.Swap(&message);
  EXPECT_EQ(message.point().x(), 9);
  EXPECT_EQ(other.pick_case(), Choice::PICK_NOT_SET);
  EXPECT_EQ(Choice::default_instance().pick_case(), Choice::PICK_NOT_SET);
}

TEST(MessageFieldsTest, PresenceMergingAndRecursion) {
  Shape shape;
  // Calling the mutable accessor is enough to create the holder and mark it present, which gives a
  // tag and a length of zero.
  shape.mutable_holder();
  ExpectWire(shape, Bytes({0x22, 0x00}), "empty sub-message is present");

  // Two occurrences of a singular message merge.
  Shape merged = Reserialized<Shape>(Bytes({0x0A, 0x02, 0x08, 0x01, 0x0A, 0x02, 0x10, 0x02}),
                                     Bytes({0x0A, 0x04, 0x08, 0x01, 0x10, 0x02}));
  EXPECT_EQ(merged.center().x(), 1);

  // MergeFrom appends repeated fields and merges sub-messages.
  Node a;
  a.add_tags("x");
  a.mutable_left()->set_name("l");
  Node b;
  b.add_tags("y");
  b.mutable_left()->add_values(4);
  // The left node of `b` has no name, so "l" stays while the value 4 is added, giving a body of 3
  // + 3 = 6 bytes. The tags are appended in the order x, y.
  a.MergeFrom(b);
  ExpectWire(a, Bytes({0x12, 0x06, 0x0A, 0x01, 'l', 0x32, 0x01, 0x04, 0x3A, 0x01, 'x', 0x3A, 0x01,
                   'y'}),
             "merged node");

  // Self-recursive and mutually recursive types.
  Leaf leaf;
  leaf.mutable_next()->mutable_next()->set_text("z");
  ExpectWire(leaf, Bytes({0x1A, 0x05, 0x1A, 0x03, 0x0A, 0x01, 'z'}), "leaf chain");
  Ping ping;
  ping.mutable_pong()->add_pings()->set_depth(1);
  ExpectWire(ping, Bytes({0x0A, 0x04, 0x0A, 0x02, 0x10, 0x01}), "ping pong");
  // The default instance of a self-recursive type refers to itself, so following unset `next`
  // members ends at a valid object.
  EXPECT_EQ(&Leaf::default_instance().next(), &Leaf::default_instance());

  // A sub-message ending early with tag 0 or an end-group tag fails the parse.
  for (const std::string& input : {Bytes({0x1A, 0x02, 0x00, 0x00}), Bytes({0x1A, 0x02, 0x0C, 0x00}),
                                   Bytes({0x1A, 0x03, 0x0A, 0x05, 'a'})}) {
    // In the third input the leaf body is complete with its three bytes, but the text inside
    // claims five and has one.
    Leaf parsed;
    EXPECT_FALSE(ParsePartial(&parsed, input)) << Hex(input);
  }
}

TEST(MessageFieldsTest, ClearKeepsAllocatedPartsForReuse) {
  Node node;
  // These addresses are taken before Clear and compared afterwards. They show that Clear resets
  // contents and presence while the objects stay allocated, including elements of repeated fields.
  Leaf* leaf = node.mutable_leaf();
  std::string* name = node.mutable_name();
  Node* child = node.add_children();
  std::string* tag = node.add_tags();
  node.mutable_leaf()->set_text("x");
  node.set_weight(2);
  node.Clear();
  EXPECT_FALSE(node.has_leaf());
  EXPECT_EQ(node.weight(), 0);
  EXPECT_EQ(node.SerializeAsString(), "");
  EXPECT_EQ(node.mutable_leaf(), leaf);
  // It is the same leaf object that held "x" before, so its text must have been emptied on the
  // way.
  EXPECT_EQ(node.leaf().text(), "");
  EXPECT_EQ(node.mutable_name(), name);
  EXPECT_EQ(node.add_children(), child);
  EXPECT_EQ(node.add_tags(), tag);
  // A parse into a cleared message reuses the kept elements too.
  node.Clear();
  // The bytes hold one child with an empty name and one empty leaf, just enough to bring back both
  // kept objects.
  ASSERT_TRUE(node.ParseFromString(Bytes({0x1A, 0x02, 0x0A, 0x00, 0x22, 0x00})));
  EXPECT_EQ(&node.children(0), child);
  EXPECT_EQ(&node.leaf(), leaf);
}

// Builds the chain from the inside out, wrapping the bytes so far in tag 0x1A and their length.
// Depth 1 gives 1A 00 and depth 2 gives 1A 02 1A 00.
std::string NestedLeaves(int depth) {
  std::string inner;
  for (int i = 0; i < depth; ++i) {
    std::string outer = Bytes({0x1A});
    // Writes the length as a varint. Early levels add two bytes each, so after 64 levels there are
    // 128 bytes and the length itself needs two: 0x80, then 0x01.
    for (size_t n = inner.size(); ; n >>= 7) {
      if (n < 0x80) {
        outer.push_back(static_cast<char>(n));
        break;
      }
      outer.push_back(static_cast<char>((n & 0x7F) | 0x80));
    }
    inner = outer + inner;
  }
  return inner;
}

// The outermost leaf is not counted, so the limit allows 100 levels below it and rejects the next
// one.
TEST(MessageFieldsTest, RecursionBudget) {
  Leaf leaf;
  EXPECT_TRUE(leaf.ParseFromString(NestedLeaves(100)));
  EXPECT_FALSE(leaf.ParseFromString(NestedLeaves(101)));
}

TEST(ManyTest, PresenceBitsInTheSecondWord) {
  Many message;
  message.set_f35(0);
  message.set_f33(1);
  message.set_f40(-1);
  message.set_f32(2);
  // The setters run as 35, 33, 40, 32 and the output is sorted by number. The tag 0x80 0x02 is 256
  // = 32 * 8, and field 35 appears although its value is zero.
  ExpectWire(message, Bytes({0x80, 0x02, 0x02, 0x88, 0x02, 0x01, 0x98, 0x02, 0x00, 0xC0, 0x02,
                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
             "fields 32, 33, 35 and 40");
  // Field 35 is required, and being set to zero satisfies that. Clearing it below makes the
  // message incomplete without touching field 33.
  EXPECT_TRUE(message.IsInitialized());
  Many merged;
  merged.MergeFrom(message);
  EXPECT_TRUE(merged.has_f40());
  // Checks that setting field 40 does not leak into the presence of its neighbor.
  EXPECT_FALSE(merged.has_f39());
  merged.clear_f35();
  EXPECT_FALSE(merged.IsInitialized());
  EXPECT_TRUE(merged.has_f33());
  merged.Clear();
  EXPECT_FALSE(merged.has_f40());
  EXPECT_EQ(merged.SerializeAsString(), "");
}

TEST(EmptyTest, NoFieldsKeepsUnknownBytes) {
  Empty empty;
  EXPECT_EQ(empty.ByteSizeLong(), 0u);
  EXPECT_EQ(empty.SerializeAsString(), "");
  // With no declared fields, both inputs count as unknown and must come back unchanged and in
  // order.
  Empty parsed = Reserialized<Empty>(Bytes({0x08, 0x01, 0x12, 0x00}), Bytes({0x08, 0x01, 0x12, 0x00}));
  // Merging has only unknown bytes to carry over here, and Clear must remove them again.
  empty.MergeFrom(parsed);
  EXPECT_EQ(empty.unknown_fields(), Bytes({0x08, 0x01, 0x12, 0x00}));
  empty.Clear();
  EXPECT_EQ(empty.SerializeAsString(), "");
  EXPECT_EQ(empty.GetTypeName(), "msgc_testing.Empty");
  // A nested class reports its name with the enclosing message, joined by dots.
  EXPECT_EQ(Node::Attribute::default_instance().GetTypeName(), "msgc_testing.Node.Attribute");
}

TEST(SelfMergeDeathTest, NamesTheGroupSource) {
  Node node;
  // Merging a message into itself would append to the lists being read, so it aborts. The pattern
  // accepts any line number after the source name.
  EXPECT_DEATH(
      {
        zud::internal::SetLogHandlerForTesting(&zud::internal::WriteLogRecordToStderr);
        node.MergeFrom(node);
      },
      "CHECK failed: false: proto/testing/conformance_group:[0-9]+");
  Node copy;
  copy.set_name("n");
  // Copying onto itself is allowed, unlike merging. It must return before clearing the target,
  // because target and source are the same object and the name would be lost.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.name(), "n");
}

}  // namespace
}  // namespace msgc_testing
