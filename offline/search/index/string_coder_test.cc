/*
 * Checks the string coders against hand-written bytes in both directions, for the prefix-length
 * and dictionary formats, and checks which formats the builders refuse. Decode and Skip are run on
 * the same bytes, since they have to agree on success and on how much they consume. One-byte fixed
 * integers serve as lengths and indexes, which keeps the expected bytes easy to read.
 */
#include "offline/search/index/string_coder.h"

#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/transcode_test_formats.h"
#include "testing/bytes.h"

namespace zud {
namespace {

// Builds a dictionary format with one-byte indexes; passing nullopt leaves escape_format absent
// rather than set to an empty format, which the builder would reject.
StringFormat StringDictionary(const std::optional<StringFormat>& escape,
                              const std::vector<std::string>& values) {
  StringFormat f;
  *f.mutable_dictionary()->mutable_index_format() = Fixed(1);
  if (escape) *f.mutable_dictionary()->mutable_escape_format() = *escape;
  for (const std::string& v : values) f.mutable_dictionary()->add_values(v);
  return f;
}

TEST(StringCoderTest, PrefixLength) {
  auto decoder = MakeStringDecoder(PrefixLength(Fixed(1))).ValueOrDie();
  // Length 3, the bytes of abc, then a stray x that must still be in the input afterwards.
  const std::string coded = Bytes({0x03, 0x61, 0x62, 0x63, 0x78});
  StringPiece input(coded);
  std::string out = "old:";
  ASSERT_TRUE(decoder->Decode(&input, &out).ok());
  EXPECT_EQ(out, "old:abc");  // appended to what the output held
  EXPECT_EQ(input.ToString(), "x");
  StringPiece skipped(coded);
  ASSERT_TRUE(decoder->Skip(&skipped).ok());
  EXPECT_EQ(skipped.size(), 1u);

  // Announces 5 bytes but holds 2, so the length decodes and the check on the remaining bytes
  // fails.
  const std::string short_value = Bytes({0x05, 0x61, 0x62});
  StringPiece cut(short_value);
  Status status = decoder->Decode(&cut, &out);
  EXPECT_EQ(status.canonical_code(), 2);
  EXPECT_EQ(status.logged_code(), 0);
  EXPECT_EQ(cut.size(), 2u);  // after the length byte
  StringPiece cut_skip(short_value);
  EXPECT_FALSE(decoder->Skip(&cut_skip).ok());

  auto encoder = MakeStringEncoder(PrefixLength(Fixed(1))).ValueOrDie();
  std::string encoded;
  ASSERT_TRUE(encoder->Encode("", &encoded).ok());
  EXPECT_EQ(encoded, Bytes({0x00}));  // the length 0 alone
  // A length the one-byte format cannot hold.
  EXPECT_FALSE(encoder->Encode(std::string(256, 'a'), &encoded).ok());
}

TEST(StringCoderTest, Dictionary) {
  const std::vector<std::string> entries = {"", "zz"};
  auto plain = MakeStringDecoder(StringDictionary(std::nullopt, entries)).ValueOrDie();
  auto escaped =
      MakeStringDecoder(StringDictionary(PrefixLength(Fixed(1)), entries)).ValueOrDie();
  // With two entries, indexes 0 and 1 are values and 2 is the escape. The bytes 02 01 41 therefore
  // fail without an escape coder and give A with one. Index 3 lies past the escape, and 02 02 41
  // fails inside the escape, which wants two bytes and finds one.
  struct Case {
    const StringDecoder* decoder;
    std::string bytes;
    bool ok;
    std::string value;
  } cases[] = {
      {plain.get(), Bytes({0x00}), true, ""},
      {plain.get(), Bytes({0x01}), true, "zz"},
      {plain.get(), Bytes({0x02, 0x01, 0x41}), false, ""},
      {escaped.get(), Bytes({0x02, 0x01, 0x41}), true, "A"},
      {escaped.get(), Bytes({0x03}), false, ""},
      {escaped.get(), Bytes({0x02, 0x02, 0x41}), false, ""},
  };
  for (const Case& c : cases) {
    StringPiece input(c.bytes);
    std::string out;
    ASSERT_EQ(c.decoder->Decode(&input, &out).ok(), c.ok) << c.bytes.size();
    StringPiece skipped(c.bytes);
    ASSERT_EQ(c.decoder->Skip(&skipped).ok(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(out, c.value);
    EXPECT_TRUE(input.empty());
    EXPECT_TRUE(skipped.empty());
  }

  // The value a stands at 0 and 2, and the encoder writes the later place.
  auto twice = MakeStringEncoder(StringDictionary(std::nullopt, {"a", "b", "a"})).ValueOrDie();
  std::string out;
  ASSERT_TRUE(twice->Encode("a", &out).ok());
  EXPECT_EQ(out, Bytes({0x02}));
  EXPECT_FALSE(twice->Encode("c", &out).ok());  // no escape
  auto with_escape =
      MakeStringEncoder(StringDictionary(PrefixLength(Fixed(1)), entries)).ValueOrDie();
  // A failed Encode may have left bytes behind, so the output is emptied before the next exact
  // comparison.
  out.clear();
  ASSERT_TRUE(with_escape->Encode("A", &out).ok());
  EXPECT_EQ(out, Bytes({0x02, 0x01, 0x41}));
}

TEST(StringCoderTest, RejectedFormats) {
  StringFormat no_length;
  no_length.mutable_prefix_length();
  // Three ways to be refused: no case set, a prefix length without its length format, and a valid
  // dictionary whose nested escape has an empty integer format.
  const StringFormat formats[] = {StringFormat(), no_length,
                                  StringDictionary(PrefixLength(IntFormat()), {"a"})};
  for (const StringFormat& f : formats) {
    auto decoder = MakeStringDecoder(f);
    ASSERT_FALSE(decoder.ok());
    EXPECT_EQ(decoder.canonical_code(), 2);
    EXPECT_FALSE(MakeStringEncoder(f).ok());
  }
}

}  // namespace
}  // namespace zud
