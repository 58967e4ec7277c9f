// The token record of the tokenizer library and its token types.
#ifndef ZUD_TOKENIZER_TOKEN_H_
#define ZUD_TOKENIZER_TOKEN_H_

#include <cstdint>

namespace zud {

// One token: a byte range of the tokenized text (not owned). A caller sets type, group and both
// bytes to (REGULAR, -1, 0, 0) before each NextToken call.
struct Token {
  enum Type : uint32_t {
    REGULAR = 0,
    // A word of an ideographic or Thai stretch, or a single ideographic character.
    SEGMENTED = 1,
    // HTML: a tag "<...>", a character reference "&name;", a numeric one "&#digits;".
    HTML_TAG = 2,
    HTML_CHARACTER_REFERENCE = 3,
    HTML_NUMERIC_REFERENCE = 4,
    // RFC 822 addresses.
    ADDRESS_WORD = 5,        // a word of a display name or quoted string
    ADDRESS_COMMENT_WORD = 6,
    ADDRESS_LOCAL_PART = 7,  // between "<" and "@"
    ADDRESS_ANGLE = 8,       // between "<" and ">"
    ADDRESS_LOCAL_WORD = 9,
    ADDRESS_DOMAIN_WORD = 10,
    ADDRESS_WHOLE = 11,
    // Query syntax.
    QUERY_EXCLUSION = 12,     // "-" before a term
    QUERY_TAG_PROPERTY = 13,  // the property name "tag" before ":"
    QUERY_PROPERTY = 14,      // another property name before ":"
    QUERY_OR = 15,
    QUERY_GROUP_OPEN = 16,
    QUERY_GROUP_CLOSE = 17,
  };

  const char* text = nullptr;
  uint64_t length = 0;
  uint32_t type = REGULAR;
  // The address or group the token belongs to; -1 when none.
  int32_t group = -1;
  // Left to the caller (the search query code keeps its stop-word mark here).
  uint8_t caller_byte = 0;
  // 1 when the token is an acronym ("U.S.A.", "I B M").
  uint8_t acronym = 0;
};

}  // namespace zud

#endif  // ZUD_TOKENIZER_TOKEN_H_
