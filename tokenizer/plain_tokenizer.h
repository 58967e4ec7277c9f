// PlainTokenizer: the word tokenizer of the search queries. In word mode (kWordMode) a token is
// a run of word characters, with these rules:
//   - acronyms: single ASCII letters joined by dots ("U.S.A.", "e.g.", "U.S") or by single
//     spaces ("I B M") are one token with the acronym flag;
//   - one apostrophe (' or U+2019) between ASCII letters stays inside ("don't", "it's");
//   - a trailing "$" or "%" ("50%") and a run of "+" ("A++") belong to the token when what
//     follows ends the word;
//   - each ideographic rune outside a segmented stretch is a token of its own.
// Ideographic and Thai stretches are cut into words by segmentation (segment_tokenizer.h).
// In other modes only ASCII white space and U+0000 delimit tokens.
//
// Thread-safety: one thread at a time per tokenizer.
#ifndef ZUD_TOKENIZER_PLAIN_TOKENIZER_H_
#define ZUD_TOKENIZER_PLAIN_TOKENIZER_H_

#include <cstdint>

#include "tokenizer/tokenizer.h"

namespace zud {

class PlainTokenizer : public TokenizerImpl {
 public:
  // Tokenizes [text, text_end), which must outlive the tokenizer.
  PlainTokenizer(const char* text, const char* text_end, uint32_t mode = kWordMode)
      : TokenizerImpl(text, text_end, mode) {}

 protected:
  bool NextTokenInternal(Token* token) override;
  bool SkipToTokenStart(char32 rune, int length) override;
  bool SkipToTokenEnd(char32 rune, int length) override;

  // Moves the cursor over an acronym starting there and sets the acronym flag; false (cursor
  // unchanged) when none starts there.
  bool TryAcronym();
  // How many bytes of the "$", "%" or run of "+" at pos belong to the token (0 or the run).
  int SuffixLength(char32 rune, int length, const char* pos) const;
  // Byte length of a taken apostrophe (letter, apostrophe, letter) at pos, or 0.
  int ApostropheStep(const char* pos) const;
  // The single-rune token of an ideographic rune outside a segmented stretch.
  void TakeSingleIdeograph(int length);
};

}  // namespace zud

#endif  // ZUD_TOKENIZER_PLAIN_TOKENIZER_H_
