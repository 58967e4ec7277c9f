/*
 * Cuts a run of runes that need segmentation into words and walks them. SegmentCjkRegion measures
 * the run, gets its word bounds from BreakStretch and installs a SegmentTokenizer as the
 * tokenizer's delegate; that walks the bounds with a cursor, the index of the next word and
 * in_word_. When in_word_ is set, the cursor stands at the start of that word with its skip
 * already added; otherwise it stands where the previous word ended. The methods share this state,
 * so cursor and index have to move together.
 */
#include "tokenizer/segment_tokenizer.h"

#include <cstring>

#include "tokenizer/char_classes.h"
#include "tokenizer/lang_util.h"
#include "tokenizer/pebra_log.h"

namespace zud {
namespace {

constexpr char kCheckFile[] = "pebra/jni/core/tokenizer-impl.cc";

// Whether n (skip, length) pairs stay inside a stretch of `length` bytes.
bool BoundsFit(const uint32_t* bounds, size_t n, size_t length) {
  // For 9 bytes, the pairs (0,3) (3,3) add up to 0, 3, 6, 9 and fit. Leaving at the first sum past
  // the length keeps the 64-bit total from wrapping.
  uint64_t end = 0;
  for (size_t i = 0; i < 2 * n; ++i) {
    end += bounds[i];
    if (end > length) return false;
  }
  return true;
}

// Runs the installed breakers over the stretch; returns the word count and the bounds.
size_t BreakStretch(const char* text, size_t length, BoundsArray* bounds) {
  RecursiveMutexLock lock(SegmentationMutex());
  const LangUtilHooks& hooks = LangUtilHooks::Get();
  size_t n = 0;
  uint32_t* raw = nullptr;
  if (hooks.legacy_word_breaker() != nullptr) {
    uint8_t* bytes = nullptr;
    n = hooks.legacy_word_breaker()(text, length, &bytes);
    if (n > 0 && bytes != nullptr) {
      raw = static_cast<uint32_t*>(std::malloc(2 * n * sizeof(uint32_t)));
      if (raw == nullptr) {
        PebraLog(kPebraError, nullptr, "Unable to allocate bounds array, size: %zu", 2 * n);
        n = 0;
      } else {
        for (size_t i = 0; i < 2 * n; ++i) raw[i] = bytes[i];
      }
    }
    std::free(bytes);
  } else {
    n = hooks.word_breaker()(text, length, &raw);
  }
  bool installed = hooks.legacy_word_breaker() != nullptr || hooks.word_breaker() != &BreakIntoWords;
  // An extension's answer is used only when it stays inside the stretch.
  if (installed && n > 0 && (raw == nullptr || !BoundsFit(raw, n, length))) n = 0;
  // A rejected answer, a failed allocation and an empty result all lead to the built-in breaker;
  // the old array has to go first because raw is reused.
  if (n == 0 && installed) {
    std::free(raw);
    raw = nullptr;
    n = BreakIntoWords(text, length, &raw);
  }
  bounds->reset(raw);
  return n;
}

}  // namespace

void SegmentTokenizer::SetBounds(BoundsArray bounds, size_t word_count) {
  bounds_ = std::move(bounds);
  word_count_ = word_count;
  Reset();
}

void SegmentTokenizer::CheckCursor() const {
  PEBRA_CHECK_OP(kCheckFile, <=, cursor_, text_end_);
}

bool SegmentTokenizer::AdvanceToTokenStart() {
  if (next_word_ >= word_count_) return false;
  // Closing the current word clears in_word_, so the recursion goes one level deep at most.
  if (in_word_) {
    AdvanceToTokenEnd();
    return AdvanceToTokenStart();
  }
  cursor_ += Skip(next_word_);
  CheckCursor();
  in_word_ = true;
  return true;
}

bool SegmentTokenizer::AdvanceToTokenEnd() {
  if (next_word_ >= word_count_ || !in_word_) return false;
  cursor_ += Length(next_word_);
  CheckCursor();
  ++next_word_;
  in_word_ = false;
  return true;
}

bool SegmentTokenizer::NextToken(Token* token) {
  if (next_word_ >= word_count_) return false;
  // Positioned at a word's start already (after a rewind), that word comes next.
  if (!in_word_) AdvanceToTokenStart();
  token->text = cursor_;
  token->length = Length(next_word_);
  token->type = Token::SEGMENTED;
  AdvanceToTokenEnd();
  return true;
}

void SegmentTokenizer::Reset() {
  cursor_ = text_;
  next_word_ = 0;
  in_word_ = false;
}

void SegmentTokenizer::ResetToToken(const Token& token, size_t offset) {
  // The comparison comes before the subtraction, so no pointer before text_ is formed.
  const char* target =
      token.text < text_ || static_cast<size_t>(token.text - text_) <= offset ? text_
                                                                               : token.text - offset;
  Reset();
  if (target <= text_) {
    AdvanceToTokenStart();
    return;
  }
  if (target >= text_end_) {
    cursor_ = text_end_;
    next_word_ = word_count_;
    return;
  }
  // With words at [0,3) [3,6) [9,12), target 7 lies in the gap and gives the word at 9; target 4
  // lies inside the second word, which is passed over, and gives 9 as well.
  while (next_word_ < word_count_) {
    const char* start = cursor_ + Skip(next_word_);
    const char* end = start + Length(next_word_);
    if (target <= start) {  // in the gap before the word or at its start
      AdvanceToTokenStart();
      return;
    }
    cursor_ = end;
    ++next_word_;
    if (target < end) {  // inside the word: go on at the next one
      AdvanceToTokenStart();
      return;
    }
  }
}

bool SegmentCjkRegion(TokenizerImpl* t, char32* rune, int* length) {
  *length = 0;
  if (t->in_segmented_region_) return true;
  if (!t->CanSegment() || t->cursor_ >= t->text_end_) return false;
  int n = t->DecodeAt(t->cursor_, rune);
  if (!NeedsSegmentation(*rune)) return false;
  const char* end = t->cursor_ + n;
  for (char32 r; end < t->text_end_; end += n) {
    n = t->DecodeAt(end, &r);
    if (!NeedsSegmentation(r)) break;
  }
  const char* start = t->cursor_;
  size_t stretch = static_cast<size_t>(end - start);
  auto segmenter = std::make_unique<SegmentTokenizer>(start, end);
  BoundsArray bounds;
  size_t words = BreakStretch(start, stretch, &bounds);
  // The old delegate goes even when the new stretch fails; the cursor stays put and the region
  // flag unset, so a later call at the same place breaks the stretch again and repeats the
  // warning.
  t->delegate_.reset();
  if (words == 0 || bounds == nullptr) {
    PebraLog(kPebraWarning, nullptr, "Failed to segment CJK in %.*s", static_cast<int>(stretch),
             start);
    return false;
  }
  segmenter->SetBounds(std::move(bounds), words);
  t->delegate_ = std::move(segmenter);
  t->in_segmented_region_ = true;
  return true;
}

}  // namespace zud
