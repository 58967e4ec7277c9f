// Segmentation of ideographic and Thai stretches: SegmentCjkRegion cuts the stretch at a
// tokenizer's cursor into words with the installed word breaker (lang_util.h) and hands it to a
// SegmentTokenizer delegate, which returns the words as Token::SEGMENTED tokens.
//
// Thread-safety: a SegmentTokenizer belongs to one tokenizer; word breakers run under the
// process-wide segmentation mutex.
#ifndef ZUD_TOKENIZER_SEGMENT_TOKENIZER_H_
#define ZUD_TOKENIZER_SEGMENT_TOKENIZER_H_

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "tokenizer/tokenizer.h"

namespace zud {

// Releases memory of the C allocator (word-breaker bound arrays).
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using BoundsArray = std::unique_ptr<uint32_t[], FreeDeleter>;

// Walks the words of one stretch [text, text_end). The bounds are n pairs (skip, length): the
// bytes from the previous word's end (or the stretch start) to the word, and the word's length.
class SegmentTokenizer : public Tokenizer {
 public:
  SegmentTokenizer(const char* text, const char* text_end) : Tokenizer(text, text_end) {}

  // Takes the bounds; the caller has checked that the words lie inside the stretch.
  void SetBounds(BoundsArray bounds, size_t word_count);
  size_t word_count() const { return word_count_; }

  bool NextToken(Token* token) override;
  // Restarts at the first word when the target (token start - offset) is at or before the
  // stretch, exhausts the walk at or after its end, else positions at the word that holds or
  // follows the target.
  void ResetToToken(const Token& token, size_t offset) override;
  bool AdvanceToTokenStart() override;
  bool AdvanceToTokenEnd() override;
  void Reset() override;

 private:
  uint32_t Skip(size_t word) const { return bounds_[2 * word]; }
  uint32_t Length(size_t word) const { return bounds_[2 * word + 1]; }
  void CheckCursor() const;

  BoundsArray bounds_;
  size_t word_count_ = 0;
  size_t next_word_ = 0;
  bool in_word_ = false;
};

// Enters a segmented region at the tokenizer's cursor: true when one is entered (or the
// tokenizer is in one already); false when the tokenizer cannot segment, the cursor is at the
// end, the rune there needs no segmentation, or the stretch yields no word (logged as a
// warning; the tokenizer then treats each ideographic rune as a token of its own). *rune
// receives the rune at the cursor when it was read; *length is always set to 0.
bool SegmentCjkRegion(TokenizerImpl* tokenizer, char32* rune, int* length);

}  // namespace zud

#endif  // ZUD_TOKENIZER_SEGMENT_TOKENIZER_H_
