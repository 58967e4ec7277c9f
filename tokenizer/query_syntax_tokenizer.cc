/*
 * Splits a search query into words, property names with their values, exclusions, parentheses and
 * OR. The start search notes operators in pending_type_, the end search adds property names, and
 * NextTokenInternal turns that into the token's type and the next state_. The state decides how
 * the following bytes are read: as a new term, as the value after a colon, or as a term being
 * segmented. Since it depends on everything to the left, rewinding replays the query from its
 * start.
 */
#include "tokenizer/query_syntax_tokenizer.h"

#include <cstring>

#include "tokenizer/char_classes.h"
#include "tokenizer/pebra_log.h"

namespace zud {
namespace {

constexpr char kCheckFile[] = "pebra/jni/core/tokenizer-impl.cc";

Token MakeRecord(const char* text, uint64_t length) {
  Token token;
  token.text = text;
  token.length = length;
  return token;
}

// Lengths are compared before the bytes, so memcmp stays inside both texts. The match is exact:
// "or" is not the operator.
bool SameRecord(const Token& a, const Token& b) {
  return a.type == b.type && a.length == b.length && std::memcmp(a.text, b.text, a.length) == 0;
}

bool EndsGroup(char32 r) { return IsAsciiSpace(r) || r == '(' || r == ')'; }

// The characters a property name may consist of; any other rune in a word rules out reading it as
// a name.
bool NameByte(char32 r) {
  return IsAsciiLetter(r) || (r >= '0' && r <= '9') || r == '_' || r == '/' || r == '#' ||
         r == ';';
}

}  // namespace

// Built on the first call and kept for the life of the process, so the reference stays valid.
const Token& QueryOrToken() {
  static const Token token = MakeRecord("OR", 2);
  return token;
}

const Token& QueryTagToken() {
  static const Token token = MakeRecord("tag", 3);
  return token;
}

void QuerySyntaxTokenizer::Reset() {
  group_ = 0;
  state_ = kTermStart;
  pending_type_ = Token::REGULAR;
  not_a_name_ = false;
  ideographic_ = false;
  TokenizerImpl::Reset();
}

// Steps over the rune passed in without testing it, then decodes afresh; a length of 0 therefore
// examines the rune at the cursor.
bool QuerySyntaxTokenizer::SkipToTokenStart(char32 rune, int length) {
  for (;;) {
    cursor_ += length;
    if (cursor_ >= text_end_) return false;
    length = DecodeAt(cursor_, &rune);
    if ((state_ == kAfterProperty || state_ == kAfterTag) && rune == ':') {
      cursor_ += length;  // the value starts after the colon
      // With nothing behind the colon there is no value and so no token.
      return cursor_ < text_end_;
    }
    if (EndsGroup(rune)) {
      // A blank or parenthesis ends the effect of a property or tag, and also leaves the
      // segmenting state. The blank is skipped, while a parenthesis becomes a token.
      state_ = kTermStart;
      ++group_;
      if (rune == '(' || rune == ')') {
        pending_type_ = rune == '(' ? Token::QUERY_GROUP_OPEN : Token::QUERY_GROUP_CLOSE;
        return true;
      }
      continue;
    }
    if (IsWordChar(rune)) return true;
    // In "-foo" the dash becomes an exclusion token and "foo" follows as its own; in "- foo" the
    // dash is skipped.
    if (state_ == kTermStart && rune == '-') {
      char32 next;
      if (DecodeAt(cursor_ + length, &next) > 0 && IsWordChar(next)) {
        pending_type_ = Token::QUERY_EXCLUSION;
        return true;
      }
    }
  }
}

// Finds the end of the word at the cursor without moving it, and reports whether the word is a
// property name. ideographic_ must already describe the word's first rune.
const char* QuerySyntaxTokenizer::WordEnd(bool* property) const {
  *property = false;
  const char* pos = cursor_;
  char32 rune;
  // A tag value runs to the next blank or parenthesis, whatever it contains.
  if (state_ == kAfterTag) {
    while (pos < text_end_) {
      int n = DecodeAt(pos, &rune);
      if (EndsGroup(rune)) break;
      pos += n;
    }
    return pos;
  }
  bool name = true;
  bool first = true;
  while (pos < text_end_) {
    int n = DecodeAt(pos, &rune);
    // A word that began in another script stops before an ideograph, so that the ideographic part
    // becomes a term of its own.
    if (!first && !ideographic_ && IsCjkRune(rune)) break;
    first = false;
    if (rune == '\'') {
      char32 next;
      if (DecodeAt(pos + n, &next) > 0 && IsWordChar(next)) {
        name = false;
        pos += n;
        continue;
      }
      break;
    }
    if (!(IsInWordSet(rune) || IsCjkRune(rune) || rune == ';' || rune == '/' || rune == '#')) {
      if (rune == ':' && name && pos > cursor_) {
        char32 next;
        // "site:x" makes "site" a property, but in "site: x" a blank follows the colon and "site"
        // stays a plain word.
        if (DecodeAt(pos + 1, &next) > 0 && !EndsGroup(next)) *property = true;
      }
      break;
    }
    if (!NameByte(rune)) name = false;
    pos += n;
  }
  // A property wins over the "@" rule: "to:a@b" gives "to" first, and then "a@b" as its value.
  if (*property) return pos;
  // A word with "@" before the next blank or parenthesis runs to it.
  const char* scan = cursor_;
  bool at = false;
  while (scan < text_end_) {
    int n = DecodeAt(scan, &rune);
    if (EndsGroup(rune)) break;
    if (rune == '@') at = true;
    scan += n;
  }
  return at ? scan : pos;
}

bool QuerySyntaxTokenizer::AdvanceToTokenEnd() {
  if (state_ == kSegmenting) return TokenizerImpl::AdvanceToTokenEnd();
  if (pending_type_ == Token::QUERY_EXCLUSION || pending_type_ == Token::QUERY_GROUP_OPEN ||
      pending_type_ == Token::QUERY_GROUP_CLOSE) {
    // The dash and both parentheses are one byte long.
    ++cursor_;
    return true;
  }
  char32 rune;
  DecodeAt(cursor_, &rune);
  // Has to be set before WordEnd, which reads it.
  ideographic_ = NeedsSegmentation(rune);
  bool property = false;
  const char* end = WordEnd(&property);
  not_a_name_ = !property;
  if (property) pending_type_ = Token::QUERY_PROPERTY;
  cursor_ = end;
  return true;
}

bool QuerySyntaxTokenizer::NextTokenInternal(Token* token) {
  for (;;) {
    // The start search sets this only for operators, so an old value would mislabel the next word.
    pending_type_ = Token::REGULAR;
    if (!AdvanceToTokenStart()) {
      if (cursor_ >= text_end_) return false;
      continue;
    }
    const char* start = cursor_;
    bool ideographic_start = false;
    // Examined now because the end search moves the cursor off the first rune.
    if (state_ != kSegmenting && pending_type_ == Token::REGULAR) {
      char32 rune;
      DecodeAt(cursor_, &rune);
      ideographic_start = NeedsSegmentation(rune);
    }
    AdvanceToTokenEnd();
    if (cursor_ == start) {
      if (cursor_ >= text_end_) return false;
      continue;
    }
    token->text = start;
    token->length = static_cast<uint64_t>(cursor_ - start);
    token->acronym = 0;
    bool segmented = segmented_;
    segmented_ = false;
    acronym_ = false;
    if (state_ == kSegmenting) {
      if (token->type == Token::REGULAR && segmented) token->type = Token::SEGMENTED;
      return true;
    }
    if (pending_type_ == Token::QUERY_PROPERTY) {
      if (SameRecord(*token, QueryTagToken())) {
        token->type = Token::QUERY_TAG_PROPERTY;
        // A tag value is kept whole, even an ideographic one, whereas the value of another
        // property may still be segmented.
        state_ = kAfterTag;
      } else {
        token->type = Token::QUERY_PROPERTY;
        state_ = kAfterProperty;
      }
    } else if (pending_type_ != Token::REGULAR) {
      token->type = pending_type_;
    } else if (SameRecord(*token, QueryOrToken())) {
      token->type = Token::QUERY_OR;
    } else if (ideographic_start && state_ != kAfterTag) {
      // The term is ideographic or Thai: cut it into words instead.
      state_ = kSegmenting;
      // Goes back to the start of the term and reads it again. In kSegmenting, AdvanceToTokenEnd
      // leaves the cutting to the base class, so WordEnd does not take the whole term a second
      // time.
      cursor_ = start;
      Token segmented_token = *token;
      segmented_token.text = nullptr;
      segmented_token.length = 0;
      // Works on a copy, so *token takes over the segmented word only on success.
      if (TokenizerImpl::NextToken(&segmented_token)) {
        *token = segmented_token;
        return true;
      }
      if (cursor_ >= text_end_) return false;
      continue;
    }
    pending_type_ = Token::REGULAR;
    return true;
  }
}

void QuerySyntaxTokenizer::ResetToTokenNoDelegate(const Token& token, size_t offset) {
  PEBRA_CHECK_OP(kCheckFile, ==, token.type, Token::REGULAR);
  // Holds the token's start just for the two range checks; restart() sets it back to the start of
  // the text.
  cursor_ = token.text;
  PEBRA_CHECK_OP(kCheckFile, >=, cursor_, text_);
  PEBRA_CHECK_OP(kCheckFile, <, cursor_, text_end_);
  // Limited to the start of the text: a token at byte 6 with offset 3 gives byte 3, and offset 100
  // gives byte 0.
  const char* target =
      static_cast<size_t>(token.text - text_) <= offset ? text_ : token.text - offset;
  // Count the tokens that start before the target, then replay exactly that many.
  auto restart = [this] {
    cursor_ = text_;
    delegate_.reset();
    in_segmented_region_ = false;
    segmented_ = acronym_ = false;
    Reset();
  };
  restart();
  size_t before = 0;
  for (Token scratch; NextToken(&scratch) && scratch.text < target; scratch = Token()) ++before;
  // Counting has already read one token at or past the target, or run out of text, so the replay
  // needs a second fresh start.
  restart();
  for (Token scratch; before > 0 && NextToken(&scratch); scratch = Token()) --before;
}

}  // namespace zud
