// HtmlTokenizer: the word tokenizer over text with HTML tags and character references. A tag
// "<...>" is one token of type HTML_TAG (or skipped with skip_tags); "&name;" and "&#digits;"
// become HTML_CHARACTER_REFERENCE and HTML_NUMERIC_REFERENCE tokens (or are skipped with
// skip_tags). Words follow the plain rules without the apostrophe rule, and "&" ends a word.
//
// Thread-safety: one thread at a time per tokenizer.
#ifndef ZUD_TOKENIZER_HTML_TOKENIZER_H_
#define ZUD_TOKENIZER_HTML_TOKENIZER_H_

#include "tokenizer/plain_tokenizer.h"

namespace zud {

class HtmlTokenizer : public PlainTokenizer {
 public:
  HtmlTokenizer(const char* text, const char* text_end, bool skip_tags)
      : PlainTokenizer(text, text_end, kWordMode) {
    skip_tags_ = skip_tags;
  }

  void Reset() override;

 protected:
  bool NextTokenInternal(Token* token) override;
  void ResetToTokenNoDelegate(const Token& token, size_t offset) override;
  bool SkipToTokenStart(char32 rune, int length) override;
  bool SkipToTokenEnd(char32 rune, int length) override;

 private:
  // Widens a word between "&" (or "&#") and ";" to the reference; its type, or REGULAR.
  uint32_t TakeReference(Token* token);
};

}  // namespace zud

#endif  // ZUD_TOKENIZER_HTML_TOKENIZER_H_
