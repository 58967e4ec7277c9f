// The texts of a token span that the span matchers look up, and the house-number range
// candidates of a text.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_SPAN_TEXT_H_
#define ZUD_OFFLINE_SEARCH_QUERY_SPAN_TEXT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/search/query/span_matcher.h"

namespace zud {

// The texts of the span's tokens joined by one blank.
std::string SpanText(const TokenSpan& span);
// Empty when the last token has no prefix; otherwise the texts of all tokens but the last,
// each followed by one blank, then the last token's prefix.
std::string SpanPrefixText(const TokenSpan& span);
// Whether the span's last token has a prefix, i.e. the span has a prefix form.
bool AtCursor(const TokenSpan& span);

struct RangeCandidate {
  std::string text;  // the number, or a form with its last digits replaced by "?"
  int32_t number;    // the parsed value
  bool is_prefix;    // more digits may follow
};

// For a text of decimal digits holding an int32: the text, then the forms with one more "?"
// from the end each, down to all "?" (123 gives 123, 12?, 1??, ???). Anything else (empty,
// a sign, blanks, other characters, overflow) gives no candidate.
std::vector<RangeCandidate> RangeCandidates(const std::string& text, bool is_prefix);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_SPAN_TEXT_H_
