/*
 * Turns the text of a language tag into a filled record, then into its canonical tag. After
 * byte-wise normalisation the tag is cut at the first singleton or "@": the left part gives
 * language, script, region and variants, the right part extensions or keywords. Canonicalisation
 * needs a successfully parsed record and links it to its parent and base. Both steps call back
 * into the registry for simpler texts, so one lookup can cause several nested ones.
 */
#include "i18n/identifiers/language_tag_parser.h"

#include <array>
#include <vector>

#include "i18n/identifiers/language_tables_internal.h"
#include "regex/quorl.h"
#include "strings/ascii_ctype.h"

namespace zud {
namespace {

using Mode = LanguageInfo::SynonymMode;

// 0 marks a byte outside the tag alphabet.
constexpr std::array<char, 256> MakeNormalizationTable() {
  // Value-initialised to 0, so each byte not set below, NUL included, counts as outside the
  // alphabet.
  std::array<char, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<char>(c - 'A' + 'a');
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<char>(c);
  table['_'] = '-';
  table[','] = ';';
  for (char c : {'-', ';', '=', '@'}) table[static_cast<unsigned char>(c)] = c;
  return table;
}
constexpr std::array<char, 256> kNormalization = MakeNormalizationTable();

// The first singleton ("-" letter or digit "-") or "@" of a tag.
const Quorl& ExtensionFinder() {
  static const Quorl* const finder = new Quorl("(-[a-z0-9]-|@)");
  return *finder;
}

bool IsAlpha(const std::string& s) {
  for (char c : s) {
    if (!ascii_isalpha(c)) return false;
  }
  return true;
}
bool IsNumeric(const std::string& s) {
  for (char c : s) {
    if (!ascii_isdigit(c)) return false;
  }
  return true;
}
bool IsAlphanumeric(const std::string& s) {
  for (char c : s) {
    if (!ascii_isalpha(c) && !ascii_isdigit(c)) return false;
  }
  return true;
}

// Pieces of `text` between the delimiters; empty pieces are kept.
std::vector<std::string> SplitKeepingEmpty(const std::string& text, char delimiter) {
  // N delimiters give N + 1 pieces: "en-" becomes "en" and "". An empty text gives one empty
  // piece, so pieces[0] exists for every caller.
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find(delimiter, start);
    if (end == std::string::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& pieces, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i <= last; ++i) {
    if (i > first) text += '-';
    text += pieces[i];
  }
  return text;
}

// Takes pieces[*next] into *subtag.
ParsingStatus NextSubtag(const std::vector<std::string>& pieces, size_t* next,
                         std::string* subtag) {
  *subtag = pieces[(*next)++];
  if (subtag->empty() || subtag->size() > 8) return ILLEGAL_SUBTAG_LENGTH;
  // Bytes such as "=" and ";" pass normalisation, so they are caught here, as in "us=x".
  if (!IsAlphanumeric(*subtag)) return ILLEGAL_CHARACTERS;
  return NO_ERROR;
}

// The "-u" extension from pieces[*i] (the "u"); on return *i is at the next singleton or the end.
ParsingStatus ParseUnicodeExtension(const std::vector<std::string>& pieces, size_t* i,
                                    LangCodeData* record) {
  // A successful run stores at least one key, so a non-empty map means a second "-u".
  if (!record->u_keywords.empty()) return ILLFORMED_LANGUAGE_CODE;
  size_t j = *i + 1;
  if (pieces[j].size() == 1) return ILLFORMED_LANGUAGE_CODE;
  std::string key;
  size_t first_value = 0, last_value = 0;  // 0: no value subtag (piece 0 is the singleton)
  // Stores the key read so far. In "u-ca-islamic-civil" the value runs from piece 2 to 3 and gives
  // "islamic-civil". A repeated key overwrites the earlier value, and "true" becomes empty because
  // a bare key means the same.
  auto flush = [&] {
    if (key.empty()) return;
    std::string value = first_value == 0 ? "" : Join(pieces, first_value, last_value);
    if (value == "true") value.clear();
    record->u_keywords[key] = value;
  };
  for (; j < pieces.size(); ++j) {
    const std::string& subtag = pieces[j];
    if (subtag.empty()) return ILLFORMED_LANGUAGE_CODE;
    if (subtag.size() == 1) break;
    if (subtag.size() == 2) {
      flush();
      key = subtag;
      first_value = last_value = 0;
    } else {
      if (key.empty()) return ILLFORMED_LANGUAGE_CODE;  // an attribute
      if (first_value == 0) first_value = j;
      last_value = j;
    }
  }
  flush();
  *i = j;
  return NO_ERROR;
}

// The "-t" extension from pieces[*i] (the "t"); on return *i is at the next singleton or the end.
ParsingStatus ParseTransformedExtension(LanguageInfo& info, const std::vector<std::string>& pieces,
                                        size_t* i, LangCodeData* record, Mode mode) {
  if (!record->t_language.is_null() || !record->t_fields.empty()) return ILLFORMED_LANGUAGE_CODE;
  std::vector<std::string> language;
  std::string key;
  size_t first_value = 0, last_value = 0;
  bool any_field = false;
  // Unlike a "-u" keyword, a field needs a value: "t-m0" makes this return false.
  auto flush = [&]() -> bool {
    if (key.empty()) return true;
    if (first_value == 0) return false;
    record->t_fields[key] = Join(pieces, first_value, last_value);
    return true;
  };
  size_t j = *i + 1;
  for (; j < pieces.size(); ++j) {
    const std::string& subtag = pieces[j];
    if (subtag.empty()) return ILLFORMED_LANGUAGE_CODE;
    if (subtag.size() == 1) break;
    // Letter then digit marks a field key, which keeps "m0" apart from a region such as "us" in
    // the language part.
    if (subtag.size() == 2 && ascii_isalpha(subtag[0]) && ascii_isdigit(subtag[1])) {
      if (!flush()) return ILLFORMED_LANGUAGE_CODE;
      key = subtag;
      first_value = last_value = 0;
      any_field = true;
    } else if (!key.empty()) {
      if (first_value == 0) first_value = j;
      last_value = j;
    } else {
      language.push_back(subtag);
    }
  }
  if (!flush()) return ILLFORMED_LANGUAGE_CODE;
  if (language.empty() && !any_field) return ILLFORMED_LANGUAGE_CODE;
  if (!language.empty()) {
    std::string text = Join(language, 0, language.size() - 1);
    // The joined text has no one-character subtag, so this nested lookup meets no further
    // extension.
    record->t_language = info.FromOther(text, mode);
    if (record->t_language == info.Unknown()) {
      CodeStatus status = info.GetStatus(text, mode);
      if (status == ILLFORMED) return ILLFORMED_LANGUAGE_CODE;
      if (status == UNKNOWN) return INVALID_LANGUAGE_CODE;
    }
  }
  *i = j;
  return NO_ERROR;
}

// Extensions from the singleton at `position` of `tag` to the end.
ParsingStatus ParseExtensions(LanguageInfo& info, const std::string& tag, size_t position,
                              LangCodeData* record, Mode mode) {
  std::vector<std::string> pieces = SplitKeepingEmpty(tag.substr(position), '-');
  size_t i = 0;
  // At the top of each round pieces[i] is a one-character subtag: the finder matched one, and both
  // parsers stop only at a singleton or the end.
  while (i < pieces.size()) {
    if (i + 1 == pieces.size()) return INVALID_LANGUAGE_CODE;  // a singleton ends the tag
    ParsingStatus status;
    switch (pieces[i][0]) {
      case 'u':
        status = ParseUnicodeExtension(pieces, &i, record);
        break;
      case 't':
        status = ParseTransformedExtension(info, pieces, &i, record, mode);
        break;
      case 'x':
        // Private use runs to the end of the tag, so "x-foo-u-bar" keeps "foo-u-bar" and no
        // keyword is read from it.
        for (size_t j = i + 1; j < pieces.size(); ++j) {
          if (pieces[j].empty() || pieces[j].size() > 8) return ILLFORMED_LANGUAGE_CODE;
        }
        record->private_use = Join(pieces, i + 1, pieces.size() - 1);
        return NO_ERROR;
      default:
        return INVALID_LANGUAGE_CODE;
    }
    if (status != NO_ERROR) return status;
  }
  return NO_ERROR;
}

// ICU keywords after "@": "key=value" pieces separated by ";".
ParsingStatus ParseKeywords(LanguageInfo& info, const std::string& text, LangCodeData* record) {
  for (const std::string& piece : SplitKeepingEmpty(text, ';')) {
    if (piece.empty()) continue;
    std::vector<std::string> parts = SplitKeepingEmpty(piece, '=');
    if (parts.size() != 2 || parts[0] == "attribute") return ILLFORMED_LANGUAGE_CODE;
    // Keys must be names in the alias table, so "calendar" works and the short "ca" does not.
    const std::string* key = info.KeywordAlias(parts[0]);
    if (key == nullptr) return ILLFORMED_LANGUAGE_CODE;
    std::string value = parts[1];
    // The meaning of "traditional" depends on its key, so it is settled before the shared alias
    // table is asked: "trad" for "co", "traditio" for "nu", unchanged for others such as "ca".
    if (value == "traditional") {
      if (*key == "co") value = "trad";
      if (*key == "nu") value = "traditio";
    } else if (const std::string* alias = info.KeywordAlias(value)) {
      value = *alias;
    }
    record->u_keywords[*key] = value;
  }
  return NO_ERROR;
}

std::string Upper(std::string s) {
  for (char& c : s) c = ascii_toupper(c);
  return s;
}

}  // namespace

bool NormalizeAndTestLanguageTag(const std::string& tag, std::string* normalized) {
  normalized->resize(tag.size());
  bool invalid = false;
  for (size_t i = 0; i < tag.size(); ++i) {
    char c = kNormalization[static_cast<unsigned char>(tag[i])];
    if (c == 0) {
      invalid = true;
      // The byte is kept and the loop goes on, so the output has full length even for a rejected
      // tag.
      c = tag[i];
    }
    (*normalized)[i] = c;
  }
  return invalid;
}

ParsingStatus InternalParse(LanguageInfo& info, const std::string& normalized_tag,
                            LangCodeData* record, Mode mode) {
  StringPiece match[2];
  // The leftmost match wins: in "en-us-u-co-phonebk" the position is 5, and an "@" ahead of any
  // singleton selects keywords.
  bool found = ExtensionFinder().Match(normalized_tag, 0, normalized_tag.size(),
                                       Quorl::kUnanchored, match, 2);
  size_t position = found ? match[1].data() - normalized_tag.data() : normalized_tag.size();
  // No language stands before the extension, as in "-u-foo". "x-pseudo" is not caught, since its
  // "x" has no hyphen in front.
  if (found && position == 0) return INVALID_LANGUAGE_CODE;
  bool keywords = found && match[1] == "@";
  // An "@" after a singleton would put ICU keywords behind BCP 47 extensions, a mix that is
  // refused.
  if (found && !keywords && normalized_tag.find('@', position) != std::string::npos) {
    return INVALID_LANGUAGE_CODE;
  }
  ParsingStatus status =
      ParseBaseLocale(info, normalized_tag.substr(0, position), record, mode, found);
  if (status != NO_ERROR || !found) return status;
  if (keywords) return ParseKeywords(info, normalized_tag.substr(position + 1), record);
  return ParseExtensions(info, normalized_tag, position + 1, record, mode);
}

ParsingStatus ParseBaseLocale(LanguageInfo& info, const std::string& tag, LangCodeData* record,
                              Mode mode, bool has_extensions) {
  std::string text = tag;
  bool replaced = false;
  // Legacy tags are matched whole, before splitting; the flag records that text is no longer the
  // tag passed in.
  if (const std::string* replacement = info.LegacyReplacement(text)) {
    text = *replacement;
    replaced = true;
  }
  std::vector<std::string> pieces = SplitKeepingEmpty(text, '-');
  size_t next = 0;
  std::string language;
  std::string subtag;
  bool has_subtag = false;
  ParsingStatus extlang_status = NO_ERROR;
  // Pseudo-locales skip the grammar, under which the "x" of "x-pseudo" would be too short for a
  // language.
  if (info.IsPseudoLocale(text)) {
    language = text;
    next = pieces.size();
  } else {
    ParsingStatus status = NextSubtag(pieces, &next, &language);
    if (status != NO_ERROR) return status;
    if (language.size() < 2 || !IsAlpha(language)) return ILLFORMED_LANGUAGE_CODE;
    if (!IsKnownLanguageCode(language)) return INVALID_LANGUAGE_CODE;
    if (next < pieces.size()) {
      extlang_status = NextSubtag(pieces, &next, &subtag);
      // Directly after the language, three letters can only be an extlang, which takes the
      // language's place: "zh-yue" becomes "yue", while "zh-abc" is invalid.
      if (extlang_status == NO_ERROR && subtag.size() == 3 && IsAlpha(subtag)) {
        if (IsKnownLanguageCode(subtag) && info.IsExtlang(language, subtag)) {
          language = subtag;
          if (next < pieces.size()) {
            extlang_status = NextSubtag(pieces, &next, &subtag);
            has_subtag = extlang_status == NO_ERROR;
          }
        } else {
          extlang_status = INVALID_LANGUAGE_CODE;
        }
      } else {
        has_subtag = extlang_status == NO_ERROR;
      }
    }
  }
  if (mode == LanguageInfo::FOLD_SYNONYMS) {
    if (const std::string* alias = info.LanguageAlias(language)) language = *alias;
  }
  // The language is filled in even when the subtag after it failed, so that a non-strict lookup
  // keeps it.
  if (!replaced && !has_extensions && language == text) {
    // A bare language is its own language; asking the registry for it would mean looking up the
    // very text being parsed. With extensions, as in "en-u-nu-thai", the record differs from "en"
    // and the lookup below is used.
    record->language = LangCode(record);
  } else {
    // An alias can bring more than a language: for "sh-RS" in fold mode this copies the script of
    // "sr-Latn" before the region is read. A script or region in the tag itself overwrites the
    // copied one.
    LangCode code = info.FromOther(language, mode);
    const LangCodeData& from = *code.data();
    record->language = from.language;
    record->script = from.script;
    record->has_script = from.has_script;
    record->region = from.region;
    record->has_region = from.has_region;
    record->variants = from.variants;
  }
  if (extlang_status != NO_ERROR) return extlang_status;
  if (!has_subtag) return NO_ERROR;

  // Script, region and variants are each optional but come in this order; a script after a region
  // drops through to the variant loop and fails its shape test.
  if (subtag.size() == 4 && IsAlpha(subtag)) {
    const ScriptConverter* scripts = info.script_converter();
    CodeStatus status = scripts->Classify(subtag);
    if (status == ILLFORMED) return ILLFORMED_LANGUAGE_CODE;
    if (status == UNKNOWN) return INVALID_LANGUAGE_CODE;
    record->script = scripts->FromString(subtag);
    record->has_script = true;
    if (next == pieces.size()) return NO_ERROR;
    ParsingStatus next_status = NextSubtag(pieces, &next, &subtag);
    if (next_status != NO_ERROR) return next_status;
  }
  if ((subtag.size() == 2 && IsAlpha(subtag)) || (subtag.size() == 3 && IsNumeric(subtag))) {
    const RegionConverter* regions = info.region_converter();
    CodeStatus status = regions->Classify(subtag);
    if (status == ILLFORMED) return ILLFORMED_LANGUAGE_CODE;
    if (status == UNKNOWN) return INVALID_LANGUAGE_CODE;
    record->region = regions->FromString(subtag);
    record->has_region = true;
    if (next == pieces.size()) return NO_ERROR;
    ParsingStatus next_status = NextSubtag(pieces, &next, &subtag);
    if (next_status != NO_ERROR) return next_status;
  }
  while (true) {
    // Four characters need a leading digit, so "1901" has the shape and a misplaced "latn" has
    // not.
    bool variant_shape = (subtag.size() >= 5 && subtag.size() <= 8) ||
                         (subtag.size() == 4 && ascii_isdigit(subtag[0]));
    if (!variant_shape) return ILLEGAL_SUBTAG;
    if (!info.IsVariant(subtag)) return INVALID_LANGUAGE_CODE;
    // Upper case is the stored form, which is why "valencia" is written back as "VALENCIA".
    std::string upper = Upper(subtag);
    // A variant may appear once (RFC 5646 2.2.5). This also bounds the chain of parents, one
    // per variant, that canonicalisation looks up.
    for (const std::string& earlier : record->variants) {
      if (earlier == upper) return INVALID_LANGUAGE_CODE;
    }
    record->variants.push_back(upper);
    if (next == pieces.size()) return NO_ERROR;
    ParsingStatus next_status = NextSubtag(pieces, &next, &subtag);
    if (next_status != NO_ERROR) return next_status;
  }
}

// The order matters: "-x-" has to come last, since everything after it would be read as private
// use.
void AppendExtensions(const LangCodeData& record, std::string* out) {
  if (!record.t_language.is_null() || !record.t_fields.empty()) {
    *out += "-t";
    if (!record.t_language.is_null()) {
      *out += '-';
      *out += record.t_language.ToString();
    }
    for (const auto& [key, value] : record.t_fields) {
      *out += '-';
      *out += key;
      if (!value.empty()) *out += '-' + value;
    }
  }
  if (!record.u_keywords.empty()) {
    *out += "-u";
    for (const auto& [key, value] : record.u_keywords) {
      *out += '-';
      *out += key;
      if (!value.empty()) *out += '-' + value;
    }
  }
  if (!record.private_use.empty()) *out += "-x-" + record.private_use;
}

void CalculateCanonicalized(LanguageInfo& info, const std::string& normalized_tag,
                            LangCodeData* record) {
  // A record that is its own language has no canonical tag to borrow yet, so the normalised text
  // serves.
  std::string tag =
      record->language.data() == record ? normalized_tag : record->language.ToString();
  size_t last_subtag_start = 0;
  if (record->has_script) {
    last_subtag_start = tag.size();
    tag += '-';
    tag += info.script_converter()->ToString(record->script);
  }
  const std::string language_script = tag;
  if (record->has_region) {
    last_subtag_start = tag.size();
    tag += '-';
    tag += info.region_converter()->ToString(record->region);
  }
  for (const std::string& variant : record->variants) {
    last_subtag_start = tag.size();
    tag += '-';
    tag += variant;
  }
  std::string extensions;
  AppendExtensions(*record, &extensions);
  tag += extensions;
  record->tag = tag;

  // Such a tag hangs directly below the root and is its own base, even with extensions: the parent
  // of "en-u-nu-thai" is not "en".
  if (last_subtag_start == 0) {
    record->parent = info.root();
    record->base = LangCode(record);
    return;
  }
  // The parent loses its last subtag but keeps the extensions: "en-US-u-co-phonebk" gives
  // "en-u-co-phonebk". Each parent is one subtag shorter, so the nested lookups end at a language.
  std::string parent_text = tag.substr(0, last_subtag_start) + extensions;
  // Folding is off so that the parent keeps its spelling; with it, a parent "sh" would turn into
  // "sr-Latn".
  record->parent = info.FromOther(parent_text, LanguageInfo::DISTINGUISH_SYNONYMS);
  // "en-US" has the parent "en", equal to language_script, so the base is the parent.
  // "en-US-POSIX" has "en-US", greater than "en", so "en" is looked up. "sr-Latn" has "sr", which
  // is smaller, so it is its own base.
  if (parent_text == language_script) {
    record->base = record->parent;
  } else if (parent_text > language_script) {
    // Extensions land here too: "sr-Latn-u-nu-thai" has the parent text "sr-u-nu-thai", and "u"
    // sorts after "L", so the base is "sr-Latn" without the extension.
    record->base = info.FromOther(language_script, LanguageInfo::DISTINGUISH_SYNONYMS);
  } else {
    record->base = LangCode(record);
  }
}

}  // namespace zud
