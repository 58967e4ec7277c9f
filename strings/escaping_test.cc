/*
 * Checks the codings against short known texts, the encoder's refusal of small buffers, and the
 * decoder's rules for padding, blanks and NUL. Output strings start out as "stale", so a function
 * that appends or leaves old contents behind fails the comparison.
 */
#include "strings/escaping.h"

#include <cstring>
#include <memory>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

std::string Encode(const std::string& bytes, bool pad, const char* alphabet) {
  std::string out = "stale";
  Base64EncodeWithAlphabet(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                           &out, pad, alphabet);
  return out;
}

TEST(Base64Test, EncodesTheRfcVectorsPaddedAndUnpadded) {
  struct Case {
    const char* bytes;
    const char* padded;
    const char* unpadded;
  } cases[] = {
      {"", "", ""},
      {"f", "Zg==", "Zg"},
      {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"},
      {"foob", "Zm9vYg==", "Zm9vYg"},
      {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Encode(c.bytes, true, kBase64Chars), c.padded);
    EXPECT_EQ(Encode(c.bytes, false, kBase64Chars), c.unpadded);
  }
  // These two bytes split into the values 62, 63 and 60. The first two are where the alphabets
  // differ, so "-_" here becomes "+/" below.
  EXPECT_EQ(Encode("\xfb\xff", false, kWebSafeBase64Chars), "-_8");
  EXPECT_EQ(Encode("\xfb\xff", true, kBase64Chars), "+/8=");
}

TEST(Base64Test, EscapeInternalRefusesASmallDestination) {
  const unsigned char src[] = {'f', 'o'};
  char dest[4];
  EXPECT_EQ(Base64EscapeInternal(src, 2, dest, 4, kBase64Chars, true), 4u);
  EXPECT_EQ(Base64EscapeInternal(src, 2, dest, 3, kBase64Chars, false), 3u);
  // Three characters pass the first size estimate (3 * 3 is not below 2 * 4) but are refused by
  // the later check, which counts the padding.
  EXPECT_EQ(Base64EscapeInternal(src, 2, dest, 3, kBase64Chars, true), 0u);
  // Refused by the estimate itself, since 1 * 3 is below 1 * 4.
  EXPECT_EQ(Base64EscapeInternal(src, 1, dest, 1, kBase64Chars, false), 0u);
  EXPECT_EQ(Base64EscapeInternal(src, 2, dest, 2, kBase64Chars, false), 0u);
}

// Padding may be left out or complete, may mix '=' with '.', and may have blanks in between.
// Failing cases expect empty bytes, because the decoder clears its output on failure.
TEST(Base64Test, DecoderPaddingAndBlankRules) {
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"", true, ""},
      {"Zg", true, "f"},
      {"Zg==", true, "f"},
      {"Zg..", true, "f"},
      {"Zg=.", true, "f"},
      {"Z g = =", true, "f"},
      {" Zm9v\n", true, "foo"},
      {"Zm8", true, "fo"},
      {"Zm8=", true, "fo"},
      {"Zm9vYmFy", true, "foobar"},
      {"-_8", true, "\xfb\xff"},
      {std::string("Zg\0garbage", 10), true, "f"},  // a NUL ends the text
      {"Zg=", false, ""},
      {"Zg===", false, ""},
      {"Zm8==", false, ""},
      {"Zm9v=", false, ""},
      {"Z", false, ""},
      {"Zm9vY", false, ""},
      {"Zg==x", false, ""},
      {"Zg==Zg==", false, ""},
      {"+/==", false, ""},
      {"Zm9v*", false, ""},
      {"Zm9vYg", true, "foob"},
  };
  for (const Case& c : cases) {
    // An exact-size heap copy, so that a read past the text is an AddressSanitizer report.
    std::unique_ptr<char[]> exact(new char[c.text.size()]);
    // The copy has no terminating NUL, so the decoder must stop by length alone.
    std::memcpy(exact.get(), c.text.data(), c.text.size());
    std::string out = "stale";
    EXPECT_EQ(Base64Unescape(StringPiece(exact.get(), c.text.size()), &out), c.ok) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

TEST(Base32Test, RfcVectors) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "MY======"},
      {"fo", "MZXQ===="},
      {"foo", "MZXW6==="},
      {"foob", "MZXW6YQ="},
      {"fooba", "MZXW6YTB"},
      {"foobar", "MZXW6YTBOI======"},
  };
  // The lengths 1 to 5 cover each possible size of the last group, and "foobar" adds a short group
  // after a full one.
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_TRUE(Base32Encode(c.bytes, &out));
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace zud
