/*
 * Turns a token span into the strings used for lookups, and a text of digits into its masked range
 * forms. A span is a half-open index range into a shared token vector, so an empty span gives an
 * empty text and is never at the cursor. SpanPrefixText asks AtCursor first, which guarantees that
 * the last token it then reads exists.
 */
#include "offline/search/query/span_text.h"

#include <cstddef>
#include <limits>

namespace zud {
namespace {

const QueryToken& At(const TokenSpan& span, int32_t i) {
  return (*span.tokens)[static_cast<size_t>(i)];
}

}  // namespace

std::string SpanText(const TokenSpan& span) {
  std::string text;
  for (int32_t i = span.begin; i < span.end; ++i) {
    if (i > span.begin) text += ' ';
    text += At(span, i).text;
  }
  return text;
}

std::string SpanPrefixText(const TokenSpan& span) {
  if (!AtCursor(span)) return std::string();
  std::string text;
  for (int32_t i = span.begin; i + 1 < span.end; ++i) {
    text += At(span, i).text;
    text += ' ';
  }
  return text + At(span, span.end - 1).prefix;
}

bool AtCursor(const TokenSpan& span) {
  return span.end > span.begin && !At(span, span.end - 1).prefix.empty();
}

std::vector<RangeCandidate> RangeCandidates(const std::string& text, bool is_prefix) {
  std::vector<RangeCandidate> candidates;
  if (text.empty()) return candidates;
  // Digits only: a sign would make a negative number, which the digit completion of the
  // interpreter could never end.
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return candidates;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value is at most 2147483647 before the next multiplication and
    // the int64 cannot overflow, however long the text is.
    if (value > std::numeric_limits<int32_t>::max()) return candidates;
  }
  const auto number = static_cast<int32_t>(value);
  std::string form = text;
  candidates.push_back({form, number, is_prefix});
  for (size_t i = form.size(); i > 0; --i) {
    form[i - 1] = '?';
    candidates.push_back({form, number, is_prefix});
  }
  return candidates;
}

}  // namespace zud
