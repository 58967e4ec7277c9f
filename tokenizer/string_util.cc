/*
 * Lower-cases UTF-8 text and swaps code points for the replacements of a rule table. The compact
 * rows are expanded once, on first use, into rules sorted by code point. FindRuneRules looks up
 * each non-ASCII rune there and returns spans with byte offsets; a caller may change which
 * replacement is chosen in each, and ApplySpanReplacements then rebuilds the text. The offsets
 * hold only for the text they were found in.
 */
#include "tokenizer/string_util.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>

#include "tokenizer/pebra_log.h"
#include "tokenizer/rune_rules_table_internal.h"
#include "util/utf8/utf8.h"

namespace zud {
namespace {

using string_util_internal::kRuneRuleRowCount;
using string_util_internal::kRuneRuleRows;
using string_util_internal::RuneRule;

constexpr char kCheckFile[] = "pebra/jni/core/string-util.cc";

// The replacement texts, cut out of the rows once ("A|Ae" gives "A" and "Ae").
struct RuleTable {
  std::vector<std::string> texts;
  std::vector<RuneRule> rules;
};

std::atomic<const RuleTable*> g_rules{nullptr};
pthread_once_t g_rules_once = PTHREAD_ONCE_INIT;

// Rows first hold indexes, since growing texts moves its strings and would leave c_str() pointers
// dangling. A row covering two code points with "A|Ae" gives two texts and four rules; an empty
// string gives one empty text, which drops the rune. The table is never freed, so spans may keep
// pointers into it.
void BuildRules() {
  auto* table = new RuleTable();
  std::vector<std::pair<int32_t, size_t>> rows;  // code point, index into texts
  for (size_t i = 0; i < kRuneRuleRowCount; ++i) {
    const auto& row = kRuneRuleRows[i];
    std::vector<size_t> texts;
    const char* p = row.replacements;
    for (;;) {
      const char* bar = std::strchr(p, '|');
      size_t n = bar == nullptr ? std::strlen(p) : static_cast<size_t>(bar - p);
      texts.push_back(table->texts.size());
      table->texts.emplace_back(p, n);
      if (bar == nullptr) break;
      p = bar + 1;
    }
    for (int32_t cp = row.first; cp <= row.last; ++cp) {
      for (size_t t : texts) rows.emplace_back(cp, t);
    }
  }
  // The texts no longer move: point the rules at them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  table->rules.reserve(rows.size());
  for (const auto& [cp, t] : rows) table->rules.push_back({cp, table->texts[t].c_str()});
  // Published after the last row is in; readers load it with acquire ordering.
  g_rules.store(table, std::memory_order_release);
}

const RuleTable& Rules() {
  const RuleTable* table = g_rules.load(std::memory_order_acquire);
  if (table == nullptr) {
    // Threads that come here together wait for the one that builds, so the second load finds the
    // table.
    pthread_once(&g_rules_once, &BuildRules);
    table = g_rules.load(std::memory_order_acquire);
  }
  return *table;
}

bool ShorterFirst(const char* a, const char* b) {
  size_t la = std::strlen(a), lb = std::strlen(b);
  if (la != lb) return la < lb;
  return std::strcmp(a, b) < 0;
}

}  // namespace

const std::vector<RuneRule>& string_util_internal::RuneRules() { return Rules().rules; }

void AppendLowercaseUtf8(const char* text, size_t length, std::string* out) {
  for (size_t pos = 0; pos < length;) {
    char32 rune;
    int n = Utf8DecodeRune(&rune, text + pos, length - pos);
    pos += static_cast<size_t>(n);
    if (rune < 0x80) {
      out->push_back(static_cast<char>(std::tolower(rune)));
      continue;
    }
    char bytes[kUtf8MaxBytes];
    out->append(bytes, static_cast<size_t>(Utf8EncodeRune(bytes, UnicodeToLower(rune))));
  }
}

void FindRuneRules(const std::string& text, std::vector<RuneSpan>* spans) {
  spans->clear();
  spans->reserve(std::min<size_t>(text.size(), 32));
  const std::vector<RuneRule>* rules = nullptr;
  for (size_t pos = 0; pos < text.size();) {
    char32 rune;
    size_t n = static_cast<size_t>(Utf8DecodeRune(&rune, text.data() + pos, text.size() - pos));
    size_t start = pos;
    pos += n;
    if (rune < 0x80) continue;
    // Fetched at the first non-ASCII rune, so plain ASCII text never builds the table.
    if (rules == nullptr) rules = &Rules().rules;
    auto range = std::equal_range(rules->begin(), rules->end(), RuneRule{rune, nullptr},
                                  [](const RuneRule& a, const RuneRule& b) {
                                    return a.code_point < b.code_point;
                                  });
    if (range.first == range.second) continue;
    RuneSpan span{start, n, 0, {nullptr, nullptr, nullptr}, 0};
    for (auto it = range.first; it != range.second; ++it) {
      size_t idx = span.count;
      PEBRA_CHECK_OP(kCheckFile, <, idx, kMaxNumRulesPerRune);
      span.replacements[idx] = it->replacement;
      ++span.count;
    }
    // chosen is 0, so this order makes the shortest replacement the default: "zh", "j", "z" become
    // "j", "z", "zh".
    std::stable_sort(span.replacements, span.replacements + span.count, ShorterFirst);
    spans->push_back(span);
  }
}

bool ApplySpanReplacements(const std::vector<RuneSpan>& spans, const std::string& text,
                           std::string* out) {
  if (spans.empty()) return false;
  uint64_t previous_end = 0;
  for (const RuneSpan& span : spans) {
    // All spans are checked before anything is built. Comparing the length first keeps text.size()
    // - span.length from wrapping, and start + length is not computed until it is known to fit.
    if (span.start < previous_end || span.length > text.size() ||
        span.start > text.size() - span.length || span.count > kMaxNumRulesPerRune ||
        span.chosen >= span.count || span.replacements[span.chosen] == nullptr) {
      return false;
    }
    previous_end = span.start + span.length;
  }
  std::string rebuilt;
  rebuilt.reserve(text.size() + spans.size());
  previous_end = 0;
  for (const RuneSpan& span : spans) {
    // For "xäyöz" the spans start at 1 and 4, two bytes each: previous_end goes 0, 3, 6 and the
    // copied gaps are "x", "y" and, after the loop, "z".
    rebuilt.append(text, previous_end, span.start - previous_end);
    rebuilt.append(span.replacements[span.chosen]);
    previous_end = span.start + span.length;
  }
  rebuilt.append(text, previous_end, std::string::npos);
  // Swapped in last, so out may be the same string as text.
  out->swap(rebuilt);
  return true;
}

}  // namespace zud
