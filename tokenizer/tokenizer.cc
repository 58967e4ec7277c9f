/*
 * Walks a cursor over UTF-8 text and takes tokens from two sources: the subclass's own scanning,
 * and a delegate that walks one ideographic or Thai stretch. NextToken and the two advance methods
 * first try to enter a stretch; inside one the delegate moves and its cursor is copied back. When
 * the delegate reaches the end of its stretch, the region flag drops and scanning goes on in the
 * outer text. Rewinding has to bring cursor, delegate and flag back into agreement.
 */
#include "tokenizer/tokenizer.h"

#include <algorithm>

#include "tokenizer/char_classes.h"
#include "tokenizer/pebra_log.h"
#include "tokenizer/segment_tokenizer.h"

namespace zud {
namespace {

// The source name the tokenizer library's checks report.
constexpr char kCheckFile[] = "pebra/jni/core/tokenizer-impl.cc";

// True for 0x80 to 0xBF, which cannot start a rune: 0x9D & 0xC0 is 0x80, while the lead byte 0xE6
// gives 0xC0.
inline bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int Tokenizer::DecodeAt(const char* p, char32* rune) const {
  if (p >= text_end_) {
    *rune = 0;
    return 0;
  }
  return Utf8DecodeRune(rune, p, static_cast<size_t>(text_end_ - p));
}

void Tokenizer::ResetToToken(const Token& token, size_t offset) {
  PEBRA_CHECK_OP(kCheckFile, ==, token.type, Token::REGULAR);
  cursor_ = token.text;
  PEBRA_CHECK_MSG(kCheckFile, cursor_ >= text_ && cursor_ < text_end_, "cursor %p s %p e %p",
                  static_cast<const void*>(cursor_), static_cast<const void*>(text_),
                  static_cast<const void*>(text_end_));
  segmented_ = false;
  acronym_ = false;
  if (static_cast<size_t>(token.text - text_) <= offset) {
    cursor_ = text_;
    Reset();
    return;
  }
  // Formed only after the check above, so it cannot point before text_. Of the 7 bytes backed up,
  // at most three are skipped as continuation bytes in valid UTF-8, which leaves room for a
  // four-byte rune and so for a known previous rune.
  const char* target = token.text - offset;
  // Back up a little, find a lead byte, then walk whole runes up to the target.
  const char* p = std::max(text_, target - 7);
  while (p < text_end_ && IsContinuationByte(*p)) ++p;
  bool have_previous = false;
  char32 previous = 0, rune = 0;
  while (p < target) {
    int length = DecodeAt(p, &previous);
    have_previous = true;
    p += length;
  }
  // When the target falls inside a rune, p has passed it: one byte into a three-byte rune, the
  // cursor lands two bytes further on.
  cursor_ = p;
  int length = DecodeAt(p, &rune);
  bool word = length > 0 && IsWordChar(rune);
  bool previous_word = have_previous && IsWordChar(previous);
  if (word && !previous_word) return;  // a token starts right here
  // The target is in the middle of a word, so the rest of that word is skipped. The skip may set
  // the token flags, which must not leak into the next token.
  if (word && previous_word) {
    AdvanceToTokenEnd();
    segmented_ = false;
    acronym_ = false;
  }
  AdvanceToTokenStart();
}

TokenizerImpl::~TokenizerImpl() = default;

bool TokenizerImpl::IsDelimiter(char32 rune) const {
  if (mode_ == kWordMode) return IsCjkRune(rune) || !IsInWordSet(rune);
  return IsAsciiSpace(rune) || rune == 0;
}

bool TokenizerImpl::TryEnterRegion() {
  char32 rune;
  int length;
  return SegmentCjkRegion(this, &rune, &length);
}

void TokenizerImpl::LeaveRegion() {
  segmented_ = false;
  in_segmented_region_ = false;
  OnRegionEnd();
}

bool TokenizerImpl::NextToken(Token* token) {
  for (;;) {
    if (!TryEnterRegion()) {
      bool found = NextTokenInternal(token);
      if (found) PostProcessToken(token);
      return found;
    }
    bool found = delegate_->NextToken(token);
    cursor_ = delegate_->cursor();
    // Checked even when a word was found, so that after the stretch's last word the next call
    // scans the outer text.
    if (delegate_->cursor() >= delegate_->text_end()) LeaveRegion();
    if (found) {
      PostProcessToken(token);
      return true;
    }
    // The stretch ended in runes that form no word: go on with the text after it.
    if (in_segmented_region_) {
      cursor_ = delegate_->text_end();
      LeaveRegion();
    }
  }
}

bool TokenizerImpl::AdvanceToTokenStart() {
  if (!TryEnterRegion()) {
    char32 rune;
    DecodeAt(cursor_, &rune);
    return SkipToTokenStart(rune, 0);
  }
  if (delegate_->AdvanceToTokenStart()) {
    cursor_ = delegate_->cursor();
    return true;
  }
  // No word is left in the stretch: continue after it.
  cursor_ = delegate_->text_end();
  LeaveRegion();
  // The cursor is now past the stretch, so the recursion works on a shorter rest of the text.
  return AdvanceToTokenStart();
}

bool TokenizerImpl::AdvanceToTokenEnd() {
  if (!TryEnterRegion()) {
    segmented_ = false;
    char32 rune;
    DecodeAt(cursor_, &rune);
    return SkipToTokenEnd(rune, 0);
  }
  bool ended = delegate_->AdvanceToTokenEnd();
  if (ended) {
    cursor_ = delegate_->cursor();
    segmented_ = true;
  }
  // LeaveRegion is not called here because it would clear segmented_, which was just set for the
  // token that ends here.
  if (delegate_->cursor() >= delegate_->text_end()) {
    in_segmented_region_ = false;
    OnRegionEnd();
  }
  return ended;
}

void TokenizerImpl::Reset() {
  if (delegate_ == nullptr) return;
  delegate_->Reset();
  // The cursor is not moved here; ResetToToken puts it at text_ first, so the flag holds only if
  // the stretch opens the text.
  in_segmented_region_ = delegate_->text() == text_;
}

void TokenizerImpl::SyncRegionState() {
  in_segmented_region_ = delegate_ != nullptr && delegate_->text() <= cursor_ &&
                         cursor_ < delegate_->text_end();
}

void TokenizerImpl::ResetToToken(const Token& token, size_t offset) {
  const char* target =
      static_cast<size_t>(token.text - text_) <= offset ? text_ : token.text - offset;
  if (delegate_ != nullptr && target >= delegate_->text() && target < delegate_->text_end()) {
    delegate_->ResetToToken(token, offset);
    cursor_ = delegate_->cursor();
    segmented_ = false;
    acronym_ = false;
    SyncRegionState();
    return;
  }
  // The target lies outside the current stretch: the parent rewinds by itself, then the
  // delegate (if one is still there) is put before, on or after the new cursor.
  in_segmented_region_ = false;
  // The base rewind calls the virtual advance methods, which can enter a stretch, so the delegate
  // is looked at only afterwards.
  ResetToTokenNoDelegate(token, offset);
  if (delegate_ != nullptr) {
    if (cursor_ < delegate_->text()) {
      delegate_->Reset();
    } else if (cursor_ < delegate_->text_end()) {
      Token at;
      at.text = cursor_;
      delegate_->ResetToToken(at, 0);
      cursor_ = delegate_->cursor();
    } else {
      Token at;
      at.text = delegate_->text_end();
      delegate_->ResetToToken(at, 0);
    }
  }
  SyncRegionState();
}

}  // namespace zud
