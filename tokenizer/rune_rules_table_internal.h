// The compact form of the rune rule table (rune_rules_table.cc).
#ifndef ZUD_TOKENIZER_RUNE_RULES_TABLE_INTERNAL_H_
#define ZUD_TOKENIZER_RUNE_RULES_TABLE_INTERNAL_H_

#include <cstddef>
#include <cstdint>

namespace zud::string_util_internal {

struct RuneRuleRow {
  int32_t first;
  int32_t last;
  // Replacements separated by "|".
  const char* replacements;
};

extern const RuneRuleRow kRuneRuleRows[];
extern const size_t kRuneRuleRowCount;

}  // namespace zud::string_util_internal

#endif  // ZUD_TOKENIZER_RUNE_RULES_TABLE_INTERNAL_H_
