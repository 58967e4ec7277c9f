/*
 * Cuts the query into words, searches the same bytes separately for "#" marks, and merges the two
 * lists by byte offset before any text is normalised. Spans refer to the original text throughout,
 * so folding or transliteration may change a token's length without moving its span. The token's
 * text and its typed prefix go through the same normalisation with the same acronym flag, which
 * keeps them comparable.
 */
#include "offline/search/query/query_tokenizer.h"

#include <vector>

#include "offline/search/query/char_fold_map.h"
#include "regex/quorl.h"
#include "strings/stringpiece.h"
#include "tokenizer/plain_tokenizer.h"
#include "tokenizer/string_util.h"
#include "util/utf8/utf8.h"

namespace zud {
namespace {

// A unit number after "#": a letter with digits, or digits with one letter, then a non-word
// character or the end. Compiled once per process, not once per "#", so that a query of many
// "#" stays linear.
LazyQuorl kUnitNumber = {"^#\\s*([A-Za-z]\\d*|\\d+[A-Za-z]?)(\\W|$)", 0, nullptr, {kOnceIdle}};

// A half-open byte span. The acronym flag travels with it because normalisation must drop blanks
// and full stops inside an acronym: "U.S.A." has the span 0-6 and the text "usa".
struct RawToken {
  uint32_t begin;
  uint32_t end;
  bool acronym;
};

std::vector<RawToken> WordTokens(const std::string& text) {
  std::vector<RawToken> tokens;
  PlainTokenizer tokenizer(text.data(), text.data() + text.size(), kWordMode);
  Token token;
  for (;;) {
    token = Token();
    if (!tokenizer.NextToken(&token)) break;
    // The token points into the text itself, so the pointer difference is its byte offset.
    const auto begin = static_cast<uint32_t>(token.text - text.data());
    tokens.push_back({begin, static_cast<uint32_t>(begin + token.length), token.acronym != 0});
  }
  return tokens;
}

std::vector<uint32_t> UnitMarks(const std::string& text) {
  std::vector<uint32_t> marks;
  const Quorl* pattern = kUnitNumber.LazyInitGet();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '#') continue;
    // The pattern is anchored, so each "#" is tried against the text that starts at it. "#5" and
    // "# 12B" match; "# main" does not, because the letter "m" is followed by another word
    // character.
    if (Quorl::PartialMatch(StringPiece(text.data() + i, text.size() - i), *pattern)) {
      marks.push_back(static_cast<uint32_t>(i));
    }
  }
  return marks;
}

// Puts a one-byte token before a raw token for the first mark between the previous token's
// end and its start; marks covered by a token, or after the last one, are dropped.
std::vector<RawToken> RestoreMarks(const std::vector<RawToken>& raw,
                                   const std::vector<uint32_t>& marks) {
  std::vector<RawToken> tokens;
  tokens.reserve(raw.size());
  size_t next_mark = 0;
  uint32_t prev_end = 0;
  for (const RawToken& token : raw) {
    while (next_mark < marks.size() && marks[next_mark] < prev_end) ++next_mark;
    // In "#5 Main St" the mark at 0 lies before the token 1-2, so the span 0-1 goes in first and
    // the list stays in text order.
    if (next_mark < marks.size() && marks[next_mark] < token.begin) {
      tokens.push_back({marks[next_mark], marks[next_mark] + 1, false});
      ++next_mark;
    }
    tokens.push_back(token);
    prev_end = token.end;
  }
  return tokens;
}

}  // namespace

std::string NormalizeToken(const char* text, size_t length, bool skip_blank_and_dot) {
  const CharFoldMap& fold = CharFoldMap::Get();
  std::string folded;
  size_t i = 0;
  while (i < length && text[i] != '\0') {
    char32 rune;
    const int n = Utf8DecodeRune(&rune, text + i, length - i);
    // Decoding stops here but keeps what was folded so far. A replacement character that is really
    // in the text ends the token as well.
    if (n <= 0 || rune == kReplacementChar) break;
    // The offset moves on before the skip below, so a dropped rune cannot stall the loop; the copy
    // of an unfolded rune therefore starts at i - n.
    i += static_cast<size_t>(n);
    if (skip_blank_and_dot && (rune == 0x20 || rune == 0x2E)) continue;
    const std::optional<uint32_t> image = fold.Find(static_cast<uint32_t>(rune));
    if (image.has_value()) {
      char bytes[4];
      folded.append(bytes, static_cast<size_t>(Utf8EncodeRune(bytes, static_cast<char32>(*image))));
    } else {
      folded.append(text + i - n, static_cast<size_t>(n));
    }
  }
  std::string lower;
  // Lower-casing comes after folding, so a full-width capital is first folded to its plain form
  // and then lowered.
  AppendLowercaseUtf8(folded.data(), folded.size(), &lower);
  std::vector<RuneSpan> spans;
  FindRuneRules(lower, &spans);
  std::string transliterated;
  // Without a matching rule, or when the replacement fails, the lower-cased text is the result.
  if (!spans.empty() && ApplySpanReplacements(spans, lower, &transliterated)) {
    return transliterated;
  }
  return lower;
}

TokenizedQuery QueryTokenizer::Tokenize(const std::string& text, bool with_cursor,
                                        int32_t cursor) const {
  const std::vector<RawToken> tokens = RestoreMarks(WordTokens(text), UnitMarks(text));
  // A cursor outside the text is taken as its nearest end.
  const uint32_t at = cursor < 0 ? 0
                      : static_cast<size_t>(cursor) > text.size()
                          ? static_cast<uint32_t>(text.size())
                          : static_cast<uint32_t>(cursor);
  TokenizedQuery query;
  query.tokens.reserve(tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    const RawToken& raw = tokens[i];
    QueryToken token;
    token.begin = raw.begin;
    token.end = raw.end;
    token.text = NormalizeToken(text.data() + raw.begin, raw.end - raw.begin, raw.acronym);
    // The comparison is strict: a cursor on a token's first byte has typed nothing of it. In "main
    // st" a cursor at 5 therefore belongs to "main", not to "st".
    if (with_cursor && raw.begin < at) {
      if (at <= raw.end) {
        // The cut is made in bytes; a character split by the cursor is an incomplete sequence, at
        // which normalisation stops.
        token.prefix = NormalizeToken(text.data() + raw.begin, at - raw.begin, raw.acronym);
      } else if (i + 1 == tokens.size() || tokens[i + 1].begin >= at) {
        token.prefix = token.text;
        // A blank between the token and the cursor shows that the word is finished, so "main st"
        // at 5 gives "main ". When no blank follows, find returns npos, which is never below the
        // cursor.
        if (text.find(' ', raw.end) < at) token.prefix += ' ';
      }
    }
    query.tokens.push_back(std::move(token));
  }
  query.text = text;
  return query;
}

std::string QueryTokenizer::Normalize(const char* text, size_t length) const {
  std::string lower;
  AppendLowercaseUtf8(text, length, &lower);
  return lower;
}

}  // namespace zud
