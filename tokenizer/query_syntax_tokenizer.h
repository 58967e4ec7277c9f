// QuerySyntaxTokenizer: the word tokenizer for search queries with operators:
//   "-term" (QUERY_EXCLUSION for the "-"), "name:value" property names (QUERY_PROPERTY, or
//   QUERY_TAG_PROPERTY for "tag", whose value then runs to the next blank or parenthesis),
//   "OR" (QUERY_OR), "(" and ")" (QUERY_GROUP_OPEN / QUERY_GROUP_CLOSE).
// Every token carries a group number that grows at each blank and parenthesis. Words keep ";",
// "/" and "#", an apostrophe before a word character, and run to the next blank when they
// contain "@". A term starting with an ideographic or Thai rune is segmented.
//
// Thread-safety: one thread at a time per tokenizer.
#ifndef ZUD_TOKENIZER_QUERY_SYNTAX_TOKENIZER_H_
#define ZUD_TOKENIZER_QUERY_SYNTAX_TOKENIZER_H_

#include <cstdint>

#include "tokenizer/plain_tokenizer.h"

namespace zud {

// The constant records the operators are compared with: {"OR", 2} and {"tag", 3}, type 0,
// group -1.
const Token& QueryOrToken();
const Token& QueryTagToken();

class QuerySyntaxTokenizer : public PlainTokenizer {
 public:
  QuerySyntaxTokenizer(const char* text, const char* text_end)
      : PlainTokenizer(text, text_end, kWordMode) {}

  bool AdvanceToTokenEnd() override;
  void Reset() override;

 protected:
  enum State : uint32_t { kTermStart = 0, kAfterProperty = 1, kAfterTag = 2, kSegmenting = 3 };

  bool NextTokenInternal(Token* token) override;
  void PostProcessToken(Token* token) override { token->group = static_cast<int32_t>(group_); }
  void ResetToTokenNoDelegate(const Token& token, size_t offset) override;
  bool SkipToTokenStart(char32 rune, int length) override;
  void OnRegionEnd() override {
    pending_type_ = Token::REGULAR;
    not_a_name_ = false;
  }
  bool CanSegment() const override { return state_ == kSegmenting; }

 private:
  // Where a word starting at the cursor ends, and whether it is a property name.
  const char* WordEnd(bool* property) const;

  uint32_t group_ = 0;
  State state_ = kTermStart;
  uint32_t pending_type_ = Token::REGULAR;
  bool not_a_name_ = false;
  bool ideographic_ = false;
};

}  // namespace zud

#endif  // ZUD_TOKENIZER_QUERY_SYNTAX_TOKENIZER_H_
