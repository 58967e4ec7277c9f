// QueryToken and TokenizedQuery: the query's tokens with their byte spans, normalised texts
// and, in suggest mode, the typed prefix of the token under the cursor. Plain values: copies
// are deep, moves leave the source's strings and vectors empty.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_QUERY_TOKEN_H_
#define ZUD_OFFLINE_SEARCH_QUERY_QUERY_TOKEN_H_

#include <cstdint>
#include <string>
#include <vector>

namespace zud {

struct QueryToken {
  uint32_t begin = 0;  // byte offset of the token's first byte in the query text
  uint32_t end = 0;    // begin plus the token's byte length
  std::string text;    // the normalised token, what matching compares
  std::string prefix;  // the typed part of the token under the cursor; empty otherwise
};

struct TokenizedQuery {
  std::vector<QueryToken> tokens;  // in text order
  std::string text;                // a copy of the query text
};

using TokenList = TokenizedQuery;

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_QUERY_TOKEN_H_
