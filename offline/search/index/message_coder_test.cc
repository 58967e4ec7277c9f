/*
 * Tests the coder that turns a message's wire bytes into packed field counts followed by the field
 * values, and back. Fixed cases compare exact bytes in both directions, list input the encoder
 * refuses and formats that cannot be built, and probe the size of the count vector and the output
 * limit. The randomized test draws formats and matching messages from one seeded generator and
 * expects encoding and then decoding to return the same bytes.
 */
#include "offline/search/index/message_coder.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/transcode_test_formats.h"
#include "testing/bytes.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using Field = MessageFormat::Field;

// Fields 1 (varint, one byte) and 3 (length-delimited, one-byte length); counts in 2 bits for
// field numbers 0 to `count_elements` - 1.
MessageFormat ExampleFormat(int count_elements = 4) {
  MessageFormat f;
  Field* one = f.add_fields();
  one->set_field_number(1);
  *one->mutable_varint_format() = Fixed(1);
  Field* three = f.add_fields();
  three->set_field_number(3);
  *three->mutable_length_delimited_format() = PrefixLength(Fixed(1));
  // Element i counts field number i, so 0 and 2 have elements although the format has no such
  // fields. The default four elements fill 8 bits, which makes one count byte.
  std::vector<std::pair<int, uint64_t>> counts(static_cast<size_t>(count_elements), {2, 0});
  *f.mutable_field_counts_format() = Packing(counts);
  return f;
}

// *ok becomes true only when decoding succeeds and no input is left, so a decoder that stops early
// fails too. It is overwritten on each call, which lets a test reuse one flag.
std::string Decoded(const StringDecoder& decoder, const std::string& coded, bool* ok) {
  StringPiece input(coded);
  std::string out;
  *ok = decoder.Decode(&input, &out).ok() && input.empty();
  return out;
}

TEST(MessageCoderTest, Example) {
  auto decoder = MakeMessageStringDecoder(ExampleFormat()).ValueOrDie();
  auto encoder = MakeMessageStringEncoder(ExampleFormat()).ValueOrDie();
  // 0x48 is 01 00 10 00 in binary with field 0 in the lowest two bits: field 1 occurs twice, field
  // 3 once. The values 05 and 06 follow, then length 01 and its byte 41. On the wire each
  // occurrence has its own tag, 08 or 1A.
  const std::string coded = Bytes({0x48, 0x05, 0x06, 0x01, 0x41});
  const std::string wire = Bytes({0x08, 0x05, 0x08, 0x06, 0x1A, 0x01, 0x41});
  bool ok = false;
  EXPECT_EQ(Decoded(*decoder, coded, &ok), wire);
  EXPECT_TRUE(ok);
  std::string encoded;
  ASSERT_TRUE(encoder->Encode(wire, &encoded).ok());
  EXPECT_EQ(encoded, coded);
  StringPiece skipped(coded);
  ASSERT_TRUE(decoder->Skip(&skipped).ok());
  EXPECT_TRUE(skipped.empty());

  // A 200-byte value gets the two-byte length C8 01.
  const std::string payload(200, 'p');
  // 0x40 counts one field 3 and no field 1. Length 200 fits the format's single byte as C8, while
  // a wire varint carries 7 bits per byte and needs two.
  const std::string long_coded = Bytes({0x40, 0xC8}) + payload;
  const std::string long_wire = Bytes({0x1A, 0xC8, 0x01}) + payload;
  EXPECT_EQ(Decoded(*decoder, long_coded, &ok), long_wire);
  EXPECT_TRUE(ok);
  encoded.clear();
  ASSERT_TRUE(encoder->Encode(long_wire, &encoded).ok());
  EXPECT_EQ(encoded, long_coded);
}

TEST(MessageCoderTest, EncoderRefusals) {
  auto encoder = MakeMessageStringEncoder(ExampleFormat()).ValueOrDie();
  // A tag is the field number times 8 plus the wire type: 08 is field 1 as a varint, 09 the same
  // field as a fixed64, 1A field 3 with a length. The varint 80 02 is 256, one more than a byte
  // holds. A tenth varint byte can add only bit 63, so 02 is too large there.
  struct Case {
    const char* name;
    std::string wire;
    bool ok;
  } cases[] = {
      {"1, 1, 3", Bytes({0x08, 0x01, 0x08, 0x02, 0x1A, 0x00}), true},
      {"3 then 1", Bytes({0x1A, 0x00, 0x08, 0x01}), false},
      {"field 0", Bytes({0x00, 0x01}), false},
      {"field 2 has no entry", Bytes({0x10, 0x01}), false},
      {"a group", Bytes({0x0B, 0x0C}), false},
      {"wire type 6", Bytes({0x0E}), false},
      {"a fixed32 for a varint field", Bytes({0x0D, 1, 0, 0, 0}), false},
      {"a fixed64 for a varint field", Bytes({0x09, 5, 0, 0, 0, 0, 0, 0, 0}), true},
      {"a cut fixed64", Bytes({0x09, 5, 0, 0}), false},
      {"a varint of eleven bytes", Bytes({0x08}) + std::string(10, '\x80') + Bytes({0x01}),
       false},
      {"a tenth varint byte above 1", Bytes({0x08}) + std::string(9, '\x80') + Bytes({0x02}),
       false},
      {"a length past the end", Bytes({0x1A, 0x05, 0x41}), false},
      {"a cut tag", Bytes({0x80}), false},
      {"a value the format cannot hold", Bytes({0x08, 0x80, 0x02}), false},
      {"four occurrences overflow two count bits", Bytes({0x08, 1, 0x08, 2, 0x08, 3, 0x08, 4}),
       false},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(encoder->Encode(c.wire, &out).ok(), c.ok) << c.name;
  }
  // The encoder needs exactly one count per field number 0 to 3.
  auto long_counts = MakeMessageStringEncoder(ExampleFormat(5)).ValueOrDie();
  // Building with five counts succeeds; the mismatch shows only on Encode, even for a message that
  // four counts would accept.
  std::string out;
  EXPECT_FALSE(long_counts->Encode(Bytes({0x08, 0x01}), &out).ok());
}

TEST(MessageCoderTest, BuildRules) {
  // The single one-bit count need not match the field numbers, because building does not compare
  // the two: {1, 127} is accepted with it.
  auto with_numbers = [](std::vector<int> numbers) {
    MessageFormat f;
    for (int n : numbers) {
      Field* field = f.add_fields();
      field->set_field_number(n);
      *field->mutable_fixed32_format() = Fixed(4);
    }
    *f.mutable_field_counts_format() = Packing({{1, 0}});
    return f;
  };
  struct Case {
    const char* name;
    MessageFormat format;
    bool ok;
  } cases[] = {
      {"0", with_numbers({0}), false},
      {"128", with_numbers({1, 128}), false},
      {"127", with_numbers({1, 127}), true},
      {"a duplicate", with_numbers({2, 2}), false},
      {"decreasing", with_numbers({3, 1}), false},
      {"no fields", with_numbers({}), true},
      {"no count format", [] {
         MessageFormat f = ExampleFormat();
         f.clear_field_counts_format();
         return f;
       }(),
       false},
      {"a field without a format", [] {
         MessageFormat f = ExampleFormat();
         // Number 5 comes after 3, so the order rule is met and the missing value format is what
         // gets refused.
         f.add_fields()->set_field_number(5);
         return f;
       }(),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeMessageStringDecoder(c.format).ok(), c.ok) << c.name;
    EXPECT_EQ(MakeMessageStringEncoder(c.format).ok(), c.ok) << c.name;
  }
  // A format without fields is valid and answers -1, below every legal number.
  EXPECT_EQ(MaxFieldNumber(with_numbers({})).value(), -1);
  EXPECT_EQ(MaxFieldNumber(with_numbers({1, 9})).value(), 9);
  EXPECT_FALSE(MaxFieldNumber(with_numbers({1, 200})).ok());
}

TEST(MessageCoderTest, CountCapacity) {
  // The largest field is 4: N = 8. A 9-element count vector fails every decode; a vector of
  // fewer elements than the field numbers leaves the missing counts at 0.
  auto format = [](int elements) {
    MessageFormat f;
    Field* four = f.add_fields();
    four->set_field_number(4);
    *four->mutable_varint_format() = Fixed(1);
    *f.mutable_field_counts_format() =
        Packing(std::vector<std::pair<int, uint64_t>>(static_cast<size_t>(elements), {1, 0}));
    return f;
  };
  bool ok = true;
  auto eight = MakeMessageStringDecoder(format(8)).ValueOrDie();
  // 0x10 has only bit 4 set, so field 4 occurs once, with value 07; its wire tag is 4 * 8 = 0x20.
  EXPECT_EQ(Decoded(*eight, Bytes({0x10, 0x07}), &ok), Bytes({0x20, 0x07}));
  EXPECT_TRUE(ok);
  auto nine = MakeMessageStringDecoder(format(9)).ValueOrDie();
  // Nine one-bit counts take two bytes, hence the 00 before the value.
  Decoded(*nine, Bytes({0x10, 0x00, 0x07}), &ok);
  EXPECT_FALSE(ok);
  auto short_counts = MakeMessageStringDecoder(format(3)).ValueOrDie();
  // The three set bits count fields 0, 1 and 2, which the format lacks, so they yield no output.
  // The byte must still be consumed for ok to be true.
  EXPECT_EQ(Decoded(*short_counts, Bytes({0x07}), &ok), "");
  EXPECT_TRUE(ok);
}

TEST(MessageCoderTest, ZeroWidthValuesCannotBlowUp) {
  // A count of 2^32 - 1 for a field whose values take no bytes.
  MessageFormat f;
  // Each occurrence costs no input but at least two output bytes, a tag and a value, so without a
  // limit four coded bytes would expand to more than 8 GB.
  Field* one = f.add_fields();
  one->set_field_number(1);
  *one->mutable_varint_format() = Fixed(0, 5);
  *f.mutable_field_counts_format() = Packing({{0, 0}, {32, 0}});
  auto decoder = MakeMessageStringDecoder(f).ValueOrDie();
  const std::string coded = std::string(4, '\xFF');
  StringPiece input(coded);
  std::string out;
  EXPECT_FALSE(decoder->Decode(&input, &out).ok());
  EXPECT_LE(out.size(), kMaxDecodedMessageBytes + 16);
  StringPiece skipped(coded);
  EXPECT_TRUE(decoder->Skip(&skipped).ok());  // nothing to consume, at once
  EXPECT_TRUE(skipped.empty());
}

// Random formats and messages: encoding the wire bytes and decoding them back gives the same
// bytes, and Skip consumes what Decode does.
class RandomMessages {
 public:
  explicit RandomMessages(uint64_t seed) : rng_(seed) {}

  StringFormat StringFormatOf(int depth) {
    // At depth 0 the draw leaves out the message case, which ends the recursion between this
    // method and MessageFormatOf.
    switch (depth > 0 ? rng_() % 3 : rng_() % 2) {
      case 0:
        return PrefixLength(rng_() % 2 ? Fixed(1) : Fixed(2, rng_() % 3));
      case 1: {
        StringFormat f;
        *f.mutable_dictionary()->mutable_index_format() = Fixed(1);
        if (rng_() % 2) *f.mutable_dictionary()->mutable_escape_format() = PrefixLength(Fixed(2));
        // The bound is drawn anew on each pass and is at most 3, so there are at most three
        // values. Value i repeats one letter zero to three times, so empty values can occur.
        for (int i = 0; i < static_cast<int>(rng_() % 4); ++i) {
          f.mutable_dictionary()->add_values(std::string(rng_() % 4, static_cast<char>('a' + i)));
        }
        return f;
      }
      default: {
        StringFormat f;
        *f.mutable_message() = MessageFormatOf(depth - 1);
        return f;
      }
    }
  }

  MessageFormat MessageFormatOf(int depth) {
    MessageFormat f;
    int number = 0;
    const int fields = 1 + static_cast<int>(rng_() % 5);
    for (int i = 0; i < fields; ++i) {
      // A step is at least 1, which keeps the numbers strictly increasing as the factories demand.
      // It is at most 60, so the first number cannot pass 127 and the format has at least one
      // field, which reading the last field below depends on.
      number += 1 + static_cast<int>(rng_() % (rng_() % 4 == 0 ? 60 : 3));
      if (number > 127) break;
      Field* field = f.add_fields();
      field->set_field_number(number);
      switch (rng_() % 4) {
        case 0: *field->mutable_varint_format() = IntFormatOf(true); break;
        case 1: *field->mutable_fixed64_format() = IntFormatOf(true); break;
        case 2: *field->mutable_fixed32_format() = IntFormatOf(false); break;
        default: *field->mutable_length_delimited_format() = StringFormatOf(depth); break;
      }
    }
    // The encoder wants one count for each number from 0 to the largest: six for fields 2 and 5.
    // Two bits hold the at most 3 occurrences that WireMessage draws.
    const int largest = f.fields(f.fields_size() - 1).field_number();
    *f.mutable_field_counts_format() =
        Packing(std::vector<std::pair<int, uint64_t>>(static_cast<size_t>(largest + 1), {2, 0}));
    return f;
  }

  IntFormat IntFormatOf(bool wide) {
    if (rng_() % 3 == 0) {
      return IntDictionary(Fixed(1), rng_() % 2 ? std::optional<IntFormat>(Fixed(wide ? 8 : 4))
                                                : std::nullopt,
                           {3, 1000, 70000});
    }
    return Fixed(static_cast<int>(rng_() % (wide ? 9 : 5)));
  }

  uint64_t IntValue(const IntFormat& f) {
    // The escape formats IntFormatOf makes are plain fixed ones, so this recurses at most once.
    // The index below relies on its dictionaries having exactly three entries.
    if (f.has_dictionary()) {
      if (f.dictionary().has_escape_format() && rng_() % 3 == 0) {
        return IntValue(f.dictionary().escape_format());
      }
      return f.dictionary().values(static_cast<int>(rng_() % 3));
    }
    const int bytes = f.fixed_int().num_bytes();
    // Eight bytes are handled apart because shifting a 64-bit value by 64 is undefined. For 0
    // bytes the modulus is 1 and the value 0; for 2 bytes values run to 65535.
    return bytes == 8 ? rng_() : rng_() % (uint64_t{1} << (8 * bytes));
  }

  std::string StringValue(const StringFormat& f) {
    if (f.has_message()) return WireMessage(f.message());
    if (f.has_dictionary()) {
      const auto& d = f.dictionary();
      // Without an escape only listed values can be coded, so one is taken if there is any. With
      // an escape about half the strings go on to the random bytes below.
      if (d.values_size() > 0 && (!d.has_escape_format() || rng_() % 2)) {
        return d.values(static_cast<int>(rng_() % static_cast<uint64_t>(d.values_size())));
      }
      if (!d.has_escape_format()) return std::string();  // the format holds no string
    }
    return std::string(rng_() % 20, static_cast<char>(rng_()));
  }

  // Wire bytes over the format's fields: increasing numbers, up to 3 occurrences each.
  std::string WireMessage(const MessageFormat& f) {
    std::string wire;
    for (const Field& field : f.fields()) {
      const int count = static_cast<int>(rng_() % 4);
      for (int i = 0; i < count; ++i) {
        // Used twice per occurrence: the varint or length is copied into `value` before the tag is
        // written over it.
        char buffer[Varint::kMax64];
        uint32_t wire_type = 0;
        std::string value;
        switch (field.value_format_case()) {
          case Field::kVarintFormat:
            value.assign(buffer, Varint::Encode64(buffer, IntValue(field.varint_format())));
            break;
          case Field::kFixed64Format: {
            wire_type = 1;
            const uint64_t v = IntValue(field.fixed64_format());
            for (int b = 0; b < 8; ++b) value.push_back(static_cast<char>(v >> (8 * b)));
            break;
          }
          case Field::kFixed32Format: {
            wire_type = 5;
            const uint64_t v = IntValue(field.fixed32_format());
            for (int b = 0; b < 4; ++b) value.push_back(static_cast<char>(v >> (8 * b)));
            break;
          }
          default: {
            wire_type = 2;
            const std::string s = StringValue(field.length_delimited_format());
            value.assign(buffer, Varint::Encode32(buffer, static_cast<uint32_t>(s.size())));
            value += s;
            break;
          }
        }
        wire.append(buffer, Varint::Encode32(buffer, static_cast<uint32_t>(
                                                         field.field_number() << 3 | wire_type)));
        wire += value;
      }
    }
    return wire;
  }

 private:
  std::mt19937_64 rng_;
};

TEST(MessageCoderTest, RandomRoundTrips) {
  RandomMessages random(23);
  int encoded_count = 0;
  for (int round = 0; round < 300; ++round) {
    const MessageFormat format = random.MessageFormatOf(2);
    auto encoder = MakeMessageStringEncoder(format);
    auto decoder = MakeMessageStringDecoder(format);
    ASSERT_TRUE(encoder.ok() && decoder.ok()) << round;
    for (int i = 0; i < 10; ++i) {
      const std::string wire = random.WireMessage(format);
      std::string coded;
      Status status = encoder.value()->Encode(wire, &coded);
      // Some generated values have no coding (a length below a length format's offset, a
      // dictionary with neither entries nor escape): those messages are skipped.
      if (!status.ok()) continue;
      ++encoded_count;
      // The added bytes show that Decode and Skip find the end of a message by themselves and
      // leave what follows.
      coded += "tail";
      StringPiece input(coded);
      std::string decoded;
      ASSERT_TRUE(decoder.value()->Decode(&input, &decoded).ok());
      ASSERT_EQ(decoded, wire);
      ASSERT_EQ(input.ToString(), "tail");
      StringPiece skipped(coded);
      ASSERT_TRUE(decoder.value()->Skip(&skipped).ok());
      ASSERT_EQ(skipped.ToString(), "tail");
    }
  }
  // Of 3000 messages more than 1000 must have been encoded, or the skips above could hide an
  // encoder that refuses nearly everything.
  EXPECT_GT(encoded_count, 1000);
}

}  // namespace
}  // namespace zud
