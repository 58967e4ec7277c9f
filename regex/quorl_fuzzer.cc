// Builds a pattern object from the first part of the input and matches, replaces and consumes
// with it on the rest. The first byte picks the options; a NUL byte separates pattern and text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "regex/quorl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 2048) return 0;
  zud::Quorl::Options options;
  options.set_longest_match(data[0] & 1);
  options.set_posix_syntax(data[0] & 2);
  options.set_case_sensitive(!(data[0] & 4));
  if (data[0] & 8) options.set_encoding(zud::Quorl::EncodingLatin1);
  options.set_max_mem(64 << 10 << (data[0] >> 6));
  const char* rest = reinterpret_cast<const char*>(data + 1);
  size_t n = size - 1;
  const char* sep = static_cast<const char*>(memchr(rest, 0, n));
  size_t plen = sep == nullptr ? n : static_cast<size_t>(sep - rest);
  std::string pattern(rest, plen);
  std::string text = sep == nullptr ? std::string() : std::string(sep + 1, rest + n);

  zud::Quorl re(pattern, options);
  if (!re.ok()) return 0;
  zud::StringPiece sub[4];
  re.Match(text, 0, static_cast<int64_t>(text.size()), zud::Quorl::kUnanchored, sub, 4);
  re.Match(text, 0, static_cast<int64_t>(text.size()), zud::Quorl::kAnchorBoth, sub, 1);
  std::string s = text;
  zud::Quorl::GlobalReplace(&s, re, "<\\0>");
  zud::StringPiece input(text);
  // Stops at the first match that consumes nothing.
  size_t before;
  do {
    before = input.size();
  } while (!input.empty() && zud::Quorl::FindAndConsume(&input, re) && input.size() < before);
  return 0;
}
