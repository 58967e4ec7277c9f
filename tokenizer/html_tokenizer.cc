/*
 * Cuts HTML text into tags, character references and words by overriding the scans for a token's
 * start and end. SkipToTokenStart sets in_tag_ when it stops at "<", and SkipToTokenEnd then
 * consumes through ">" and clears it. NextTokenInternal reads the flag between the two scans to
 * type the token, and tries to widen anything that is not a tag into a reference.
 */
#include "tokenizer/html_tokenizer.h"

#include <cstring>

#include "tokenizer/char_classes.h"

namespace zud {
namespace {

// "&" belongs to the word set but is kept out of words here, so that "&amp;" yields the word "amp"
// with the "&" just before it, where TakeReference looks.
bool StartsWord(char32 r) { return (IsInWordSet(r) && r != '&') || IsCjkRune(r); }
bool EndsWord(char32 r) { return !IsInWordSet(r) || r == '&' || IsCjkRune(r); }

// Past the next ">" at or after p, or the end.
const char* PastTagEnd(const char* p, const char* end) {
  const void* gt = std::memchr(p, '>', static_cast<size_t>(end - p));
  return gt == nullptr ? end : static_cast<const char*>(gt) + 1;
}

}  // namespace

void HtmlTokenizer::Reset() {
  in_tag_ = false;
  TokenizerImpl::Reset();
}

// For "&amp;" the word "amp" (3 bytes) grows to 5 and the cursor moves past the ";". The word
// itself is not checked, so "&#x26;" also counts as numeric.
uint32_t HtmlTokenizer::TakeReference(Token* token) {
  const char* start = token->text;
  const char* end = start + token->length;
  if (end >= text_end_ || *end != ';') return Token::REGULAR;
  if (start - text_ >= 1 && start[-1] == '&') {
    token->text = start - 1;
    token->length += 2;
    cursor_ = end + 1;
    return Token::HTML_CHARACTER_REFERENCE;
  }
  if (start - text_ >= 2 && start[-2] == '&' && start[-1] == '#') {
    token->text = start - 2;
    token->length += 3;
    cursor_ = end + 1;
    return Token::HTML_NUMERIC_REFERENCE;
  }
  return Token::REGULAR;
}

bool HtmlTokenizer::NextTokenInternal(Token* token) {
  for (;;) {
    if (AdvanceToTokenStart()) {
      // Must be read before AdvanceToTokenEnd, since finishing the tag clears in_tag_.
      bool tag = in_tag_;
      const char* start = cursor_;
      bool ended = AdvanceToTokenEnd();
      size_t length = static_cast<size_t>(cursor_ - start);
      if (ended || length > 0) {
        // Work on a copy, so that a skipped reference leaves the caller's token untouched.
        Token found = *token;
        found.text = start;
        found.length = length;
        found.acronym = acronym_ ? 1 : 0;
        uint32_t kind = tag ? static_cast<uint32_t>(Token::HTML_TAG) : TakeReference(&found);
        bool segmented = segmented_;
        segmented_ = false;
        acronym_ = false;
        if (kind == Token::HTML_CHARACTER_REFERENCE || kind == Token::HTML_NUMERIC_REFERENCE) {
          if (skip_tags_) continue;
        }
        // A type already set in the caller's token wins over the kind found here, and SEGMENTED
        // applies only when the type is still REGULAR.
        if (kind != Token::REGULAR && found.type == Token::REGULAR) found.type = kind;
        if (found.type == Token::REGULAR && segmented) found.type = Token::SEGMENTED;
        *token = found;
        return true;
      }
      segmented_ = false;
      acronym_ = false;
    }
    if (cursor_ >= text_end_) return false;
  }
}

bool HtmlTokenizer::SkipToTokenStart(char32 rune, int length) {
  bool found = length > 0 && StartsWord(rune);
  while (!found && cursor_ < text_end_) {
    cursor_ += length;
    length = DecodeAt(cursor_, &rune);
    if (StartsWord(rune)) {
      found = true;
    } else if (rune == '<') {
      if (skip_tags_) {
        cursor_ = PastTagEnd(cursor_, text_end_);
        // The cursor is already past the tag; with length 0 the next round decodes right there
        // instead of stepping over the width of "<".
        length = 0;
        SyncRegionState();
      } else {
        in_tag_ = true;
        found = true;
      }
    }
  }
  return found;
}

bool HtmlTokenizer::SkipToTokenEnd(char32 rune, int length) {
  if (in_tag_) {
    cursor_ = PastTagEnd(cursor_, text_end_);
    in_tag_ = false;
    return true;
  }
  if (TryAcronym()) return true;
  const char* pos = cursor_;
  bool done = length > 0 && EndsWord(rune);
  while (!done && pos < text_end_) {
    pos += length;
    length = DecodeAt(pos, &rune);
    if (rune == '$' || rune == '%' || rune == '+') {
      pos += SuffixLength(rune, length, pos);
      done = true;
      break;
    }
    done = EndsWord(rune);
  }
  // An ideograph at the cursor ends the scan at once with nothing consumed, so it is taken alone
  // as the token.
  if (pos == cursor_ && IsCjkRune(rune)) {
    TakeSingleIdeograph(length);
    return done;
  }
  cursor_ = pos;
  return done;
}

void HtmlTokenizer::ResetToTokenNoDelegate(const Token& token, size_t offset) {
  const char* old_cursor = cursor_;
  in_tag_ = false;
  Tokenizer::ResetToToken(token, offset);
  // A ">" before any "<" between the new and the old cursor: the new place is inside a tag.
  for (const char* p = cursor_; p < old_cursor && p < text_end_; ++p) {
    if (*p == '<') break;
    if (*p == '>') {
      // Starting from the ">" leaves the rest of the tag behind, so its name and attributes do not
      // come out as words.
      cursor_ = p;
      AdvanceToTokenStart();
      break;
    }
  }
}

}  // namespace zud
