// QueryTokenizer: cuts a search or suggest query into QueryTokens with byte spans and
// normalised texts, restores the "#" that introduces a unit number ('#5', '# 12B'), and in
// suggest mode gives the token under the cursor its typed prefix.
//
// Stateless: calls may run on several threads at once (the kana and width folding map and
// the unit-number pattern are built once per process and only read).
#ifndef ZUD_OFFLINE_SEARCH_QUERY_QUERY_TOKENIZER_H_
#define ZUD_OFFLINE_SEARCH_QUERY_QUERY_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "offline/search/query/query_token.h"

namespace zud {

class QueryTokenizer {
 public:
  virtual ~QueryTokenizer() = default;

  // The tokens of `text`. With `with_cursor`, `cursor` is a byte offset, at most the text's
  // length; at most one token (the one being typed) gets a prefix. Never fails: malformed
  // UTF-8 only shortens a token's text.
  virtual TokenizedQuery Tokenize(const std::string& text, bool with_cursor,
                                  int32_t cursor) const;
  // The text lower-cased and nothing else.
  virtual std::string Normalize(const char* text, size_t length) const;
};

// The normalisation of one token: decoded up to the end, a NUL or the first invalid sequence;
// with `skip_blank_and_dot` blanks and full stops dropped; kana and width folded; lower-cased;
// runes with transliterations replaced by their first replacement.
std::string NormalizeToken(const char* text, size_t length, bool skip_blank_and_dot);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_QUERY_TOKENIZER_H_
