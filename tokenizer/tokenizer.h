// The tokenizer framework: a tokenizer walks a cursor over a UTF-8 text it does not own (the
// text must outlive it) and yields Token records; TokenizerImpl adds the hand-over of
// ideographic and Thai stretches to a delegate that returns their words (see
// segment_tokenizer.h).
//
// Invalid UTF-8 is read as U+FFFD one byte at a time; no tokenizer reads outside
// [text, text_end). Broken invariants (a cursor outside the text, a non-regular token handed to
// ResetToToken) are fatal checks of the tokenizer library (pebra_log.h).
//
// Thread-safety: a tokenizer is used by one thread at a time.
#ifndef ZUD_TOKENIZER_TOKENIZER_H_
#define ZUD_TOKENIZER_TOKENIZER_H_

#include <cstddef>
#include <cstdint>
#include <memory>

#include "tokenizer/token.h"
#include "util/utf8/utf8.h"

namespace zud {

class Tokenizer {
 public:
  Tokenizer(const char* text, const char* text_end)
      : text_(text), text_end_(text_end), cursor_(text) {}
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  virtual ~Tokenizer() = default;

  // Fills start, length, type and acronym flag of the next token and moves the cursor past it;
  // false when no token is left.
  virtual bool NextToken(Token* token) = 0;
  // Rewinds so that the next token is the one that starts at or after `offset` bytes before
  // `token` (a REGULAR token of this text).
  virtual void ResetToToken(const Token& token, size_t offset);
  // Moves the cursor to the start of the next token; false when there is none.
  virtual bool AdvanceToTokenStart() = 0;
  // Moves the cursor from a token's start to its end; false when it does not end there.
  virtual bool AdvanceToTokenEnd() = 0;
  // Whether this tokenizer is itself a stretch segmenter.
  virtual bool IsSegmenter() const { return false; }
  virtual void Reset() {}
  virtual void SyncRegionState() {}

  const char* text() const { return text_; }
  const char* text_end() const { return text_end_; }
  const char* cursor() const { return cursor_; }

 protected:
  // The code point at p and its byte length; (0, 0) at or beyond text_end_.
  int DecodeAt(const char* p, char32* rune) const;

  const char* text_;
  const char* text_end_;
  const char* cursor_;
  // The token being built came from a segmented stretch / is an acronym.
  bool segmented_ = false;
  bool acronym_ = false;
};

// Word mode: a delimiter is an ideographic rune or one outside the word set. In any other mode
// only ASCII white space and U+0000 delimit.
inline constexpr uint32_t kWordMode = 1;

class TokenizerImpl : public Tokenizer {
 public:
  TokenizerImpl(const char* text, const char* text_end, uint32_t mode)
      : Tokenizer(text, text_end), mode_(mode) {}
  ~TokenizerImpl() override;

  bool NextToken(Token* token) override;
  void ResetToToken(const Token& token, size_t offset) override;
  bool AdvanceToTokenStart() override;
  bool AdvanceToTokenEnd() override;
  // Restarts the delegate (if any) at its start.
  void Reset() override;
  void SyncRegionState() override;

  bool in_segmented_region() const { return in_segmented_region_; }

 protected:
  virtual bool NextTokenInternal(Token* token) = 0;
  virtual void PostProcessToken(Token* token) {}
  virtual void ResetToTokenNoDelegate(const Token& token, size_t offset) {
    Tokenizer::ResetToToken(token, offset);
  }
  // Called with the rune at the cursor and its length (0 to read it first).
  virtual bool SkipToTokenStart(char32 rune, int length) = 0;
  virtual bool SkipToTokenEnd(char32 rune, int length) = 0;
  virtual void OnRegionEnd() {}
  virtual bool CanSegment() const { return true; }

  // Leaves the segmented region after the delegate's stretch.
  void LeaveRegion();

  bool IsDelimiter(char32 rune) const;

  std::unique_ptr<Tokenizer> delegate_;
  bool in_segmented_region_ = false;
  bool in_tag_ = false;
  bool skip_tags_ = false;
  uint32_t mode_;

 private:
  friend bool SegmentCjkRegion(TokenizerImpl* tokenizer, char32* rune, int* length);
  // Enters a region at the cursor when one starts there (always true inside one).
  bool TryEnterRegion();
};

}  // namespace zud

#endif  // ZUD_TOKENIZER_TOKENIZER_H_
