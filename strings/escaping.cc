/*
 * Encodes bytes as base64 or base32 text and decodes URL-safe base64. The encoders size the
 * destination string for the whole result, fill it through a raw pointer or index, and cut it to
 * what was written. The decoder works the same way on an upper bound, but checks the room before
 * each write and reports failure as -1, which the public wrapper turns into false and an empty
 * string. A source must not view the destination string, which is resized before the source is
 * read.
 */
#include "strings/escaping.h"

#include <array>
#include <cstdint>

#include "base/logging.h"
#include "strings/ascii_ctype.h"

namespace zud {
namespace {

// Where the system's records of these impossible states point.
constexpr char kLogFile[] = ".//strings/escaping.cc";
constexpr int kDecoderStateLine = 1185;
constexpr int kEncoderRemainderLine = 1462;

constexpr char kBase32Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Value 0-63 of each URL-safe character, -1 for every other byte.
constexpr std::array<signed char, 256> MakeWebSafeDecodeTable() {
  std::array<signed char, 256> table{};
  // Zero is the value of 'A', so unused entries need a negative mark instead of the zero fill.
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"[i])] =
        static_cast<signed char>(i);
  }
  return table;
}
constexpr auto kWebSafeDecode = MakeWebSafeDecodeTable();

bool IsPadding(unsigned char c) { return c == '=' || c == '.'; }

// Decodes into dest[0, dest_size); returns the decoded length or -1.
int64_t WebSafeBase64Decode(const unsigned char* p, const unsigned char* end, char* dest,
                            size_t dest_size) {
  size_t out = 0;
  uint32_t bits = 0;
  int state = 0;  // characters of the current group seen so far
  auto put3 = [&]() {
    // Room is checked for all three bytes at once, so a group is written whole or not at all.
    if (dest_size - out < 3) return false;
    dest[out++] = static_cast<char>(bits >> 16);
    dest[out++] = static_cast<char>(bits >> 8);
    dest[out++] = static_cast<char>(bits);
    return true;
  };
  for (;;) {
    // Whole groups of four valid characters, one lookup each.
    while (state == 0 && end - p >= 4 && p[0] != 0 && p[1] != 0 && p[2] != 0) {
      int a = kWebSafeDecode[p[0]], b = kWebSafeDecode[p[1]];
      int c = kWebSafeDecode[p[2]], d = kWebSafeDecode[p[3]];
      // The OR is negative as soon as one of the four lookups gave -1. Nothing has been consumed
      // then, and the group goes through the slower path below, which can skip blanks.
      if ((a | b | c | d) < 0) break;
      bits = (static_cast<uint32_t>(a) << 18) | (static_cast<uint32_t>(b) << 12) |
             (static_cast<uint32_t>(c) << 6) | static_cast<uint32_t>(d);
      if (!put3()) return -1;
      p += 4;
    }
    if (p == end) break;
    int v = kWebSafeDecode[*p];
    if (v >= 0) {
      // After the fast path, bits may still hold the previous group. Those old bits are shifted up
      // beyond the ones used here, and the casts to char drop them.
      bits = (bits << 6) | static_cast<uint32_t>(v);
      ++p;
      if (++state == 4) {
        if (!put3()) return -1;
        state = 0;
        bits = 0;
      }
    } else if (ascii_isspace(*p)) {
      ++p;
    } else {
      break;
    }
  }
  // The loop stops at the first byte that is neither a digit nor a blank; just a NUL or padding
  // may end the data that way.
  if (p != end && *p != 0 && !IsPadding(*p)) return -1;

  int expected_padding = 0;
  switch (state) {
    case 0:
      break;
    // One character carries 6 bits, too few for a byte.
    case 1:
      return -1;
    case 2:
      if (dest_size - out < 1) return -1;
      // Two characters give 12 bits, of which the top 8 count. "Zg" has values 25 and 32, so bits
      // is 1632 and 1632 >> 4 is 102, 'f'.
      dest[out++] = static_cast<char>(bits >> 4);
      expected_padding = 2;
      break;
    case 3:
      // Three characters give 18 bits: two bytes and 2 spare low bits.
      if (dest_size - out < 2) return -1;
      dest[out++] = static_cast<char>(bits >> 10);
      dest[out++] = static_cast<char>(bits >> 2);
      expected_padding = 1;
      break;
    default:
      LOG_AT(kLogFile, kDecoderStateLine, FATAL)
          << "This can't happen; base64 decoder state = " << state;
  }

  int padding = 0;
  for (; p != end && *p != 0; ++p) {
    if (IsPadding(*p)) {
      ++padding;
    } else if (!ascii_isspace(*p)) {
      return -1;
    }
  }
  // No padding at all is accepted too. A complete last group expects 0, so "Zm9v=" fails.
  if (padding != 0 && padding != expected_padding) return -1;
  return static_cast<int64_t>(out);
}

}  // namespace

const char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kWebSafeBase64Chars[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// For 4 bytes this is 4 for the full group plus 4 with padding or 2 without: 8 or 6.
size_t Base64EncodedLength(size_t length, bool pad) {
  size_t n = 4 * (length / 3);
  switch (length % 3) {
    case 1:
      return n + (pad ? 4 : 2);
    case 2:
      return n + (pad ? 4 : 3);
    default:
      return n;
  }
}

size_t Base64EscapeInternal(const unsigned char* src, size_t length, char* dest,
                            size_t dest_size, const char* alphabet, bool pad) {
  // Every encoding needs at least 4/3 characters per byte, so passing this test lets the loop
  // below write its groups without further checks. It does not cover padding or rounding; the room
  // tests after the loop do.
  if (dest_size * 3 < length * 4) return 0;
  char* out = dest;
  const char* limit = dest + dest_size;
  const unsigned char* end = src + length;
  // Stops with up to 3 bytes left, so a last full group is handled by case 3: 6 bytes make one
  // pass here and one there.
  while (end - src > 3) {
    uint32_t group = (static_cast<uint32_t>(src[0]) << 16) | (static_cast<uint32_t>(src[1]) << 8) |
                     src[2];
    out[0] = alphabet[group >> 18];
    out[1] = alphabet[(group >> 12) & 0x3F];
    out[2] = alphabet[(group >> 6) & 0x3F];
    out[3] = alphabet[group & 0x3F];
    out += 4;
    src += 3;
  }
  size_t room = static_cast<size_t>(limit - out);
  switch (end - src) {
    case 0:
      break;
    case 1: {
      if (room < (pad ? 4u : 2u)) return 0;
      // For 'f' (0x66) the upper 6 bits are 25, 'Z', and the lower 2 shifted up are 32, 'g'.
      uint32_t b = src[0];
      *out++ = alphabet[b >> 2];
      *out++ = alphabet[(b & 0x3) << 4];
      if (pad) *out++ = '=', *out++ = '=';
      break;
    }
    case 2: {
      // A refusal here can come after earlier groups were written; the result 0 means the contents
      // of dest are not to be used.
      if (room < (pad ? 4u : 3u)) return 0;
      uint32_t group = (static_cast<uint32_t>(src[0]) << 8) | src[1];
      *out++ = alphabet[group >> 10];
      *out++ = alphabet[(group >> 4) & 0x3F];
      *out++ = alphabet[(group & 0xF) << 2];
      if (pad) *out++ = '=';
      break;
    }
    case 3: {
      if (room < 4) return 0;
      uint32_t group = (static_cast<uint32_t>(src[0]) << 16) |
                       (static_cast<uint32_t>(src[1]) << 8) | src[2];
      *out++ = alphabet[group >> 18];
      *out++ = alphabet[(group >> 12) & 0x3F];
      *out++ = alphabet[(group >> 6) & 0x3F];
      *out++ = alphabet[group & 0x3F];
      break;
    }
    default:
      LOG_AT(kLogFile, kEncoderRemainderLine, FATAL)
          << "Assert failed: false Logic problem? szsrc = " << (end - src);
  }
  return static_cast<size_t>(out - dest);
}

void Base64EncodeWithAlphabet(const unsigned char* source, size_t length, std::string* dest,
                              bool pad, const char* alphabet) {
  dest->resize(Base64EncodedLength(length, pad));
  size_t written =
      Base64EscapeInternal(source, length, dest->data(), dest->size(), alphabet, pad);
  dest->resize(written);
}

void Base64Escape(StringPiece source, std::string* dest) {
  Base64EncodeWithAlphabet(reinterpret_cast<const unsigned char*>(source.data()), source.size(),
                           dest, true, kBase64Chars);
}

void WebSafeBase64Escape(StringPiece source, std::string* dest) {
  Base64EncodeWithAlphabet(reinterpret_cast<const unsigned char*>(source.data()), source.size(),
                           dest, false, kWebSafeBase64Chars);
}

bool Base64Unescape(StringPiece source, std::string* dest) {
  size_t length = source.size();
  // An upper bound on the decoded size: 6 characters give 3 + 2 = 5, though "Zm9vYg" decodes to 4
  // bytes. Blanks and padding just make it more generous.
  dest->resize(3 * (length / 4) + length % 4);
  const auto* p = reinterpret_cast<const unsigned char*>(source.data());
  int64_t decoded = WebSafeBase64Decode(p, p + length, dest->data(), dest->size());
  if (decoded < 0) {
    dest->clear();
    return false;
  }
  dest->resize(static_cast<size_t>(decoded));
  return true;
}

bool Base32Encode(StringPiece source, std::string* dest) {
  size_t length = source.size();
  // Rounds up to whole groups of 8 characters plus one spare: 6 bytes give 8 * 2 + 1 = 17, cut to
  // 16 at the end.
  dest->assign(8 * ((8 * length + 39) / 40) + 1, '\0');
  const auto* src = reinterpret_cast<const unsigned char*>(source.data());
  size_t out = 0;
  for (size_t i = 0; i < length; i += 5) {
    size_t r = length - i < 5 ? length - i : 5;
    uint64_t group = 0;
    // Missing bytes enter as zeros, so the group is 40 bits wide in any case and the shifts below
    // stay the same.
    for (size_t k = 0; k < 5; ++k) group = (group << 8) | (k < r ? src[i + k] : 0);
    // Characters that carry data: 2, 4, 5 or 7 for 1, 2, 3 or 4 bytes; the rest of the 8 become
    // '='.
    size_t keep = r == 5 ? 8 : (8 * r) / 5 + 1;
    for (size_t k = 0; k < 8; ++k) {
      (*dest)[out++] = k < keep ? kBase32Chars[(group >> (35 - 5 * k)) & 0x1F] : '=';
    }
  }
  dest->resize(out);
  return true;
}

}  // namespace zud
