/*
 * Checks event identifier parsing with a table of accepted and rejected texts, including what
 * remains stored after a failure, and compares click-tracking tokens both byte for byte and by
 * parsing them back.
 */
#include "proto/client/click_tracking.h"

#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "strings/escaping.h"

namespace zud {
namespace {

// Seconds 1, microseconds 2, second number 5 (stored), third number 7.
constexpr char kEventIdPart[] = "AQAAAAIFBw";

TEST(ParseClientEventIdTest, Table) {
  // The number is compared only in rows where has_number is set; the 0 elsewhere is a filler.
  struct Case {
    const char* text;
    bool ok;
    bool has_event_id;
    bool has_number;
    int64_t number;
  };
  // The base text decodes to the bytes 01 00 00 00 02 05 07: four for the seconds, then three
  // one-byte varints. Rows with ok false and has_event_id true fail in the second part, after the
  // first was stored. "AQAAAA" passes the length check with exactly four bytes and fails at the
  // first varint.
  const Case cases[] = {
      {"AQAAAAIFBw", true, true, false, 0},
      {"AQAAAAIFBw==", true, true, false, 0},
      {"AQAA AAIF Bw", true, true, false, 0},  // blanks between characters
      {"AQAAAAIFBw:-42", true, true, true, -42},
      {":  17 ", true, false, true, 17},
      {":", true, false, false, 0},
      {": -9223372036854775808 ", true, false, true, INT64_MIN},
      {"AQAAAAIFBw:", true, true, false, 0},
      {"", false, false, false, 0},
      {"a:b:c", false, false, false, 0},
      {"AQAAAAIFBw:1:2", false, false, false, 0},
      {"AQAAAAIFBw:x1", false, true, false, 0},  // the first part stays stored
      {"AQAAAAIFBw:9223372036854775808", false, true, false, 0},  // overflow
      {"AQAAAAIFB", false, false, false, 0},     // a single trailing character
      {"AQAA", false, false, false, 0},          // three bytes
      {"AQAAAA", false, false, false, 0},        // seconds without the varints
      {"AQAAAICA", false, false, false, 0},      // a cut varint
      {"AQ*AAAIFBw", false, false, false, 0},    // outside the alphabet
  };
  for (const Case& c : cases) {
    ClientEventIdMessage decoded;
    EXPECT_EQ(ParseClientEventId(c.text, &decoded), c.ok) << c.text;
    EXPECT_EQ(decoded.has_event_id(), c.has_event_id) << c.text;
    EXPECT_EQ(decoded.has_field_2(), c.has_number) << c.text;
    if (c.has_number) {
      EXPECT_EQ(decoded.field_2(), c.number) << c.text;
    }
  }
  ClientEventIdMessage decoded;
  ASSERT_TRUE(ParseClientEventId(kEventIdPart, &decoded));
  // 1 second times 1000000 plus 2 microseconds.
  EXPECT_EQ(decoded.event_id().time_usec(), 1000002);
  EXPECT_EQ(decoded.event_id().field_2(), 0x0A000005u);
  EXPECT_EQ(decoded.event_id().field_3(), 7u);
  EXPECT_TRUE(decoded.IsInitialized());
}

// The top byte is 0xF7, or 247; adding 10 gives 257, which is 1 modulo 256, and the carry is lost.
// The other input bytes are seconds 1, microseconds 0 and third number 0.
TEST(ParseClientEventIdTest, MostSignificantByteWrapsModulo256) {
  // Second number 0xF7000000 (varint 80 80 80 B8 0F) becomes 0x01000000.
  std::string bytes = Bytes({1, 0, 0, 0, 0, 0x80, 0x80, 0x80, 0xB8, 0x0F, 0});
  std::string text;
  WebSafeBase64Escape(bytes, &text);
  ClientEventIdMessage decoded;
  ASSERT_TRUE(ParseClientEventId(text, &decoded));
  EXPECT_EQ(decoded.event_id().field_2(), 0x01000000u);
}

TEST(ClickTrackingTokenTest, UndecodableEventIdGivesAnEmptyClientEventId) {
  std::string token = MakeClickTrackingToken("!", 1, 16484);
  std::string expected;
  // 6A 00 is field 13 with length zero, the empty client event id. 10 E4 80 01 is the element
  // type: 0x64 + (1 << 14) = 16484. 08 01 is element index 1, written last.
  WebSafeBase64Escape(Bytes({0x6A, 0x00, 0x10, 0xE4, 0x80, 0x01, 0x08, 0x01}), &expected);
  EXPECT_EQ(token, "0" + expected);
  // Spelling out the token as well keeps the check independent of the encoder used to build the
  // expected value.
  EXPECT_EQ(token, "0agAQ5IABCAE");
}

TEST(ClickTrackingTokenTest, TokenParsesBackIntoOneMessage) {
  std::string token = MakeClickTrackingToken(std::string(kEventIdPart) + ":5", 3, 24189);
  ASSERT_EQ(token[0], '0');
  std::string bytes;
  // The leading "0" is not part of the base64 and has to be dropped before decoding.
  ASSERT_TRUE(Base64Unescape(token.substr(1), &bytes));
  logs::ClickTrackingCGI parsed;
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  EXPECT_EQ(parsed.element_index(), 3);
  EXPECT_EQ(parsed.element_type(), 24189);
  EXPECT_EQ(parsed.client_event_id().field_2(), 5);
  EXPECT_EQ(parsed.client_event_id().event_id().time_usec(), 1000002);
  // The client event id part comes first.
  EXPECT_EQ(bytes[0], '\x6A');
}

}  // namespace
}  // namespace zud
