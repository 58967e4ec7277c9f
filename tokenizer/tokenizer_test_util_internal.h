// Test helper: runs a tokenizer to its end and describes each token as "text/type[/A]".
#ifndef ZUD_TOKENIZER_TOKENIZER_TEST_UTIL_INTERNAL_H_
#define ZUD_TOKENIZER_TOKENIZER_TEST_UTIL_INTERNAL_H_

#include <string>
#include <vector>

#include "tokenizer/tokenizer.h"

namespace zud {

inline std::vector<std::string> DescribeTokens(Tokenizer* tokenizer, bool with_group = false) {
  std::vector<std::string> out;
  Token token;
  while (tokenizer->NextToken(&token)) {
    std::string d(token.text, token.length);
    d += "/" + std::to_string(token.type);
    if (token.acronym) d += "/A";
    if (with_group) d += "@" + std::to_string(token.group);
    out.push_back(d);
    token = Token();
    if (out.size() > 10000) break;  // a tokenizer that stops making progress
  }
  return out;
}

}  // namespace zud

#endif  // ZUD_TOKENIZER_TOKENIZER_TEST_UTIL_INTERNAL_H_
