// Parsing and canonicalisation of language tags: BCP 47 (RFC 5646) with the "-u" (RFC 6067),
// "-t" (RFC 6497) and "-x" extensions, legacy ICU ids with "_" and ICU keywords after "@".
// The tables come from the LanguageInfo passed in, which the parser calls back for the codes of
// languages, parents and bases.
//
// Thread-safety: the functions hold no state of their own; they are as safe as the registry.
#ifndef ZUD_I18N_IDENTIFIERS_LANGUAGE_TAG_PARSER_H_
#define ZUD_I18N_IDENTIFIERS_LANGUAGE_TAG_PARSER_H_

#include <string>

#include "i18n/identifiers/lang_code.h"
#include "i18n/identifiers/language_info.h"

namespace zud {

enum ParsingStatus {
  NO_ERROR = 0,
  ILLFORMED_LANGUAGE_CODE = 1,
  INVALID_LANGUAGE_CODE = 2,
  ILLEGAL_SUBTAG_LENGTH = 3,
  ILLEGAL_SUBTAG = 4,
  ILLEGAL_CHARACTERS = 5,
  PARSING_STATUS_COUNT = 6,
};

// Translates every byte of `tag` into *normalized (same length): letters to lower case, "_" to
// "-", "," to ";"; digits, "-", ";", "=" and "@" stay. Returns true when some byte is none of
// these (the tag is then unusable).
bool NormalizeAndTestLanguageTag(const std::string& tag, std::string* normalized);

// Fills the language, script, region, flags, variants and extensions of *record from a
// normalised tag. A record filled by a failed parse is only partly filled.
ParsingStatus InternalParse(LanguageInfo& info, const std::string& normalized_tag,
                            LangCodeData* record, LanguageInfo::SynonymMode mode);

// The part of InternalParse before the first extension.
ParsingStatus ParseBaseLocale(LanguageInfo& info, const std::string& tag, LangCodeData* record,
                              LanguageInfo::SynonymMode mode, bool has_extensions);

// Writes the canonical tag, the base and the parent of a parsed record.
void CalculateCanonicalized(LanguageInfo& info, const std::string& normalized_tag,
                            LangCodeData* record);

// Appends the extensions of `record` in canonical form: "-t" with its language and fields,
// "-u" with its keywords, "-x-" with the private-use text.
void AppendExtensions(const LangCodeData& record, std::string* out);

}  // namespace zud

#endif  // ZUD_I18N_IDENTIFIERS_LANGUAGE_TAG_PARSER_H_
