// Rfc822Tokenizer: tokens of a list of mail addresses in RFC 822 syntax, e.g.
//   John Smith <john.smith@example.com>, "Doe, Jane" (work) <jd@example.org>
// Display-name and quoted words are ADDRESS_WORD, comment words ADDRESS_COMMENT_WORD; inside
// "<...>" come the local part (ADDRESS_LOCAL_PART), the whole bracketed address
// (ADDRESS_ANGLE) and its words (ADDRESS_LOCAL_WORD up to the "@", ADDRESS_DOMAIN_WORD after);
// each address ends with its whole text (ADDRESS_WHOLE). A token's group is the index of its
// address. A text that ends inside a quoted string, comment or "<...>" logs an error and ends
// the stream.
//
// Thread-safety: one thread at a time per tokenizer.
#ifndef ZUD_TOKENIZER_RFC822_TOKENIZER_H_
#define ZUD_TOKENIZER_RFC822_TOKENIZER_H_

#include <cstdint>
#include <vector>

#include "tokenizer/tokenizer.h"

namespace zud {

class Rfc822Tokenizer : public Tokenizer {
 public:
  Rfc822Tokenizer(const char* text, const char* text_end);

  bool NextToken(Token* token) override;
  // Moves to the next word character.
  bool AdvanceToTokenStart() override;
  // Moves over word characters (and, inside quotes, comments and angle brackets, over runes
  // escaped with a backslash).
  bool AdvanceToTokenEnd() override;
  void Reset() override;

 private:
  enum Kind : uint32_t { kAddress = 1, kQuoted = 2, kComment = 3, kAngle = 4, kParts = 5 };
  struct State {
    Kind kind;
    const char* start;  // where the state's text begins (for kParts: the ">")
    const char* at;     // the "@" of an angle address, or null
    bool quoting;       // inside a quoted local part of an angle address
  };

  // Emits a token [start, end) of `type` for the current address.
  bool Emit(Token* token, const char* start, const char* end, uint32_t type);
  // Ends the stream after the text ended inside a nested state.
  bool Unterminated();

  std::vector<State> stack_;
  uint32_t address_index_ = 0;
};

}  // namespace zud

#endif  // ZUD_TOKENIZER_RFC822_TOKENIZER_H_
