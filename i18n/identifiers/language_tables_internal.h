// The built-in texts of the language-tag registry, in the forms its constructor reads:
// word sets as words separated by "," and blanks; pair lists as key ":" value joined by ", ";
// the extlang groups separated by ";", each a comma list whose first word is the prefix; the
// warm-up list separated by ",".
#ifndef ZUD_I18N_IDENTIFIERS_LANGUAGE_TABLES_INTERNAL_H_
#define ZUD_I18N_IDENTIFIERS_LANGUAGE_TABLES_INTERNAL_H_

#include <cstddef>

#include "strings/stringpiece.h"

namespace zud {
namespace language_tables {

extern const char kPseudoLocales[];
extern const char kLegacyTags[];
extern const char kLanguageAliases[];
extern const char kVariants[];
extern const char kExtlangs[];
// Keyword names and types (typed) and the IANA time-zone ids of the CLDR BCP 47 data
// (generated), both mapping a long form to its short one.
extern const char kKeywordAliases[];
extern const char kTimeZoneKeywordAliases[];
// Common tag texts, and some malformed ones, looked up when the registry is built.
extern const char kWarmUpTags[];

}  // namespace language_tables

// Whether `code` (lower case) is a known ISO 639 code: one of 190 two-letter codes (those of
// ISO 639-1 and the withdrawn "in", "iw", "ji", "jw", "mo", "sh") or a three-letter code of
// ISO 639-2 or ISO 639-3, including qaa to qtz, "und", "mul", "mis" and "zxx".
bool IsKnownLanguageCode(StringPiece code);

// The bitmap behind IsKnownLanguageCode: a two-letter code c0 c1 has the bit
// 26·(c0−'a') + (c1−'a'), a three-letter code 676 + 676·(c0−'a') + 26·(c1−'a') + (c2−'a').
constexpr size_t kLanguageCodeBits = 18240;
extern const unsigned long long kKnownLanguageCodeBits[(kLanguageCodeBits + 63) / 64];

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_LANGUAGE_TABLES_INTERNAL_H_
