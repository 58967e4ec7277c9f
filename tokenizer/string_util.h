// Lower-casing of UTF-8 text and the rune rules that fold non-ASCII code points to ASCII
// replacements (or to nothing) for matching query text against Latin-folded index terms.
//
// Thread-safety: the rule table is built once per process under pthread_once and read-only
// afterwards; every function may run on several threads at once.
#ifndef ZUD_TOKENIZER_STRING_UTIL_H_
#define ZUD_TOKENIZER_STRING_UTIL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zud {

inline constexpr size_t kMaxNumRulesPerRune = 3;

// One code point of a text that has rules.
struct RuneSpan {
  uint64_t start;   // byte offset of the code point
  uint64_t length;  // its byte length
  uint64_t count;   // replacements, 1 to kMaxNumRulesPerRune
  // Constant zero-terminated replacements, shorter first, equal lengths by bytes; the rest null.
  const char* replacements[kMaxNumRulesPerRune];
  uint64_t chosen;  // index of the replacement to use
};

// Appends text[0, length) lower-cased: ASCII through the C library's tolower, other code points
// with UnicodeToLower. Each invalid byte becomes U+FFFD (three bytes).
void AppendLowercaseUtf8(const char* text, size_t length, std::string* out);

// Replaces *spans with the spans of the code points of `text` that have rules, in text order,
// each with chosen 0.
void FindRuneRules(const std::string& text, std::vector<RuneSpan>* spans);

// Rebuilds `text` with every span replaced by its chosen replacement into *out. False (out
// untouched) when there are no spans or the spans do not fit the text (out of order, past its
// end, or a chosen index beyond the count).
bool ApplySpanReplacements(const std::vector<RuneSpan>& spans, const std::string& text,
                           std::string* out);

namespace string_util_internal {
// The rule table expanded to (code point, replacement) rows, sorted by code point.
struct RuneRule {
  int32_t code_point;
  const char* replacement;
};
const std::vector<RuneRule>& RuneRules();
}  // namespace string_util_internal

}  // namespace zud

#endif  // ZUD_TOKENIZER_STRING_UTIL_H_
