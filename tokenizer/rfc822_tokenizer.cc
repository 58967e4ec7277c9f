/*
 * Splits a list of mail addresses into typed tokens with a stack of states that NextToken steps
 * one rune at a time. The bottom state is the current address; quoted strings, comments and angle
 * brackets are pushed on top of it and popped at their closing rune. A bracketed address is walked
 * twice, first to find its "@" and ">", then from its start again for the single words. An empty
 * stack means the stream has ended, and Reset puts the first address state back.
 */
#include "tokenizer/rfc822_tokenizer.h"

#include "tokenizer/char_classes.h"
#include "tokenizer/pebra_log.h"

namespace zud {

Rfc822Tokenizer::Rfc822Tokenizer(const char* text, const char* text_end)
    : Tokenizer(text, text_end) {
  Reset();
}

void Rfc822Tokenizer::Reset() {
  cursor_ = text_;
  stack_.clear();
  stack_.push_back({kAddress, text_, nullptr, false});
  address_index_ = 0;
}

bool Rfc822Tokenizer::AdvanceToTokenStart() {
  char32 rune;
  for (int n; cursor_ < text_end_; cursor_ += n) {
    n = DecodeAt(cursor_, &rune);
    if (IsWordChar(rune)) return true;
  }
  return false;
}

// Returns true even when the cursor has not moved, so callers compare the cursor with the start.
// The top of the stack decides whether a backslash escapes: inside quotes, a\"b followed by the
// closing quote is one word, backslash included.
bool Rfc822Tokenizer::AdvanceToTokenEnd() {
  bool nested = !stack_.empty() && stack_.back().kind != kAddress;
  bool ended_escaped = false;
  char32 rune;
  while (cursor_ < text_end_) {
    int n = DecodeAt(cursor_, &rune);
    if (nested && rune == '\\' && cursor_ + n < text_end_) {
      char32 escaped;
      cursor_ += n + DecodeAt(cursor_ + n, &escaped);
      ended_escaped = true;
      continue;
    }
    if (!IsWordChar(rune)) break;
    cursor_ += n;
    ended_escaped = false;
  }
  // A word that ends on an escaped rune stops one byte earlier.
  if (ended_escaped) --cursor_;
  return true;
}

bool Rfc822Tokenizer::Emit(Token* token, const char* start, const char* end, uint32_t type) {
  token->text = start;
  token->length = static_cast<uint64_t>(end - start);
  token->type = type;
  token->group = static_cast<int32_t>(address_index_);
  token->acronym = 0;
  return true;
}

bool Rfc822Tokenizer::Unterminated() {
  PebraLog(kPebraError, nullptr, "Unexpected state encountered in RFC822");
  // Emptying the stack makes later calls return false without logging again; the unfinished
  // address gets no whole-address token.
  stack_.clear();
  cursor_ = text_end_;
  return false;
}

bool Rfc822Tokenizer::NextToken(Token* token) {
  char32 rune;
  while (!stack_.empty()) {
    State& state = stack_.back();
    if (cursor_ >= text_end_) {
      if (state.kind != kAddress) return Unterminated();
      // Copied out first, because pop_back ends the life of what state refers to.
      const char* start = state.start;
      stack_.pop_back();
      if (start >= text_end_) return false;  // nothing after the last comma
      return Emit(token, start, text_end_, Token::ADDRESS_WHOLE);
    }
    int n = DecodeAt(cursor_, &rune);
    switch (state.kind) {
      case kAddress:
        if (rune == '(' || rune == '"' || rune == '<') {
          cursor_ += n;
          Kind kind = rune == '(' ? kComment : rune == '"' ? kQuoted : kAngle;
          stack_.push_back({kind, cursor_, nullptr, false});
        } else if (rune == ',') {
          const char* start = state.start;
          const char* comma = cursor_;
          stack_.pop_back();
          for (cursor_ += n; cursor_ < text_end_ && IsAsciiSpace(static_cast<unsigned char>(*cursor_));) {
            ++cursor_;
          }
          // Emitted before the index grows, so the token still carries the group of the address it
          // closes.
          Emit(token, start, comma, Token::ADDRESS_WHOLE);
          ++address_index_;
          stack_.push_back({kAddress, cursor_, nullptr, false});
          return true;
        } else if (IsWordChar(rune)) {
          const char* start = cursor_;
          AdvanceToTokenEnd();
          // In "John Smith" the first call gives "John"; the scan of "Smith" reaches the end, so
          // the next token is the whole "John Smith".
          if (cursor_ < text_end_) return Emit(token, start, cursor_, Token::ADDRESS_WORD);
          // The text ends with this word: the whole address takes its place.
        } else {
          cursor_ += n;
        }
        break;
      case kQuoted:
      case kComment: {
        bool quoted = state.kind == kQuoted;
        if (rune == (quoted ? '"' : ')')) {
          cursor_ += n;
          stack_.pop_back();
        } else if (!quoted && rune == '(') {
          cursor_ += n;
          stack_.push_back({kComment, cursor_, nullptr, false});
        } else if (rune == '\\' || IsWordChar(rune)) {
          const char* start = cursor_;
          AdvanceToTokenEnd();
          if (cursor_ == start) cursor_ += n;  // a lone backslash at the end
          if (cursor_ > start) {
            return Emit(token, start, cursor_,
                        quoted ? Token::ADDRESS_WORD : Token::ADDRESS_COMMENT_WORD);
          }
        } else {
          cursor_ += n;
        }
        break;
      }
      case kAngle:
        if (rune == '\\' && cursor_ + n < text_end_) {
          char32 escaped;
          cursor_ += n + DecodeAt(cursor_ + n, &escaped);
        } else if (rune == '"') {
          state.quoting = !state.quoting;
          cursor_ += n;
        } else if (rune == '@' && !state.quoting && state.at == nullptr && cursor_ > state.start) {
          // Only the first unquoted "@" with text before it splits the address: <"a@b"@c> has the
          // local part "a@b", quotes included.
          state.at = cursor_;
          cursor_ += n;
          return Emit(token, state.start, state.at, Token::ADDRESS_LOCAL_PART);
        } else if (rune == '>' && !state.quoting) {
          const char* open = state.start;
          const char* close = cursor_;
          const char* at = state.at;
          // The entry is reused for the second walk: start now marks the ">" and the cursor goes
          // back to just behind the "<". For <a@b> the tokens are a, a@b, then the words a and b.
          state = {kParts, close, at, false};
          cursor_ = open;
          return Emit(token, open, close, Token::ADDRESS_ANGLE);
        } else {
          cursor_ += n;
        }
        break;
      case kParts:
        if (cursor_ >= state.start) {
          cursor_ = state.start + 1;  // past the ">"
          stack_.pop_back();
        } else if (IsWordChar(rune)) {
          const char* start = cursor_;
          AdvanceToTokenEnd();
          if (cursor_ > state.start) cursor_ = state.start;
          if (cursor_ == start) cursor_ += n;
          // Without an "@" each word counts as a domain word, as in <root>.
          bool local = state.at != nullptr && start <= state.at;
          return Emit(token, start, cursor_,
                      local ? Token::ADDRESS_LOCAL_WORD : Token::ADDRESS_DOMAIN_WORD);
        } else {
          cursor_ += n;
        }
        break;
    }
  }
  return false;
}

}  // namespace zud
