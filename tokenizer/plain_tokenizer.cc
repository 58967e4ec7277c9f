/*
 * Cuts text into words by moving one cursor to a token's start and then to its end; the bytes
 * between are the token, which points into the text and is not copied. The rules for where a word
 * starts and ends sit in the two SkipTo methods, while the loop in NextTokenInternal drives the
 * base class's Advance methods and fills in the record. What the end search learns travels in the
 * acronym_ and segmented_ flags, which are cleared after each attempt so that they cannot mark the
 * next token.
 */
#include "tokenizer/plain_tokenizer.h"

#include "tokenizer/char_classes.h"
#include "tokenizer/pebra_log.h"

namespace zud {
namespace {

constexpr char kCheckFile[] = "pebra/jni/core/tokenizer-impl.cc";

// U+2019 RIGHT SINGLE QUOTATION MARK.
constexpr char kRightQuote[] = "\xe2\x80\x99";

inline bool LetterAt(const char* p) { return IsAsciiLetter(static_cast<unsigned char>(*p)); }

// What may follow the last letter of an acronym.
inline bool EndsAcronym(const char* p, const char* end) {
  // The end is tested first because p may equal it, and then *p must not be read.
  return p == end || IsAsciiSpace(static_cast<unsigned char>(*p)) || *p == ',' || *p == ';';
}

}  // namespace

bool PlainTokenizer::NextTokenInternal(Token* token) {
  for (;;) {
    if (AdvanceToTokenStart()) {
      const char* start = cursor_;
      bool ended = AdvanceToTokenEnd();
      size_t length = static_cast<size_t>(cursor_ - start);
      // An empty span counts only if the end search reported an end; otherwise the loop looks for
      // another start.
      if (ended || length > 0) {
        token->text = start;
        token->length = length;
        token->acronym = acronym_ ? 1 : 0;
        // Only a REGULAR type is replaced, so a more specific type already in the record survives.
        if (token->type == Token::REGULAR && segmented_) token->type = Token::SEGMENTED;
        segmented_ = false;
        acronym_ = false;
        return true;
      }
      segmented_ = false;
      acronym_ = false;
    }
    if (cursor_ >= text_end_) return false;
  }
}

// A length of 0 means that no rune has been decoded yet: the first pass then moves by nothing and
// decodes at the cursor. With a positive length and a word character the cursor stays put.
bool PlainTokenizer::SkipToTokenStart(char32 rune, int length) {
  bool found = length > 0 && IsWordChar(rune);
  while (!found && cursor_ < text_end_) {
    cursor_ += length;
    length = DecodeAt(cursor_, &rune);
    found = IsWordChar(rune);
  }
  return found;
}

bool PlainTokenizer::TryAcronym() {
  const char* p = cursor_;
  const char* end = text_end_;
  if (end - p <= 2 || !LetterAt(p) || (p[1] != '.' && p[1] != ' ')) return false;
  const char* acronym_end = nullptr;
  if (p[1] == ' ') {
    // Letters at even offsets, each later one followed by a space, ",", ";" or the end.
    for (const char* letter = p; end - letter >= 3 && letter[1] == ' ' && LetterAt(letter + 2);
         letter += 2) {
      // In "a b c, d" the end moves from 3 to 5 and the comma stops the loop, giving "a b c". In
      // "a bc" the "c" after "b" breaks at once, so there is no acronym.
      const char* after = letter + 3;
      if (!(after == end || *after == ' ' || *after == ',' || *after == ';')) break;
      acronym_end = after;
    }
  } else {
    for (const char* letter = p;;) {
      // letter[1] is a dot here.
      const char* next = letter + 2;
      if (EndsAcronym(next, end)) {
        acronym_end = next;  // the final dot is included
        break;
      }
      // "a.b.-" fails here and "a.bc" at the dot test below; both are then cut as ordinary words.
      if (!LetterAt(next)) return false;
      const char* after = next + 1;
      if (EndsAcronym(after, end)) {
        acronym_end = after;
        break;
      }
      if (*after != '.') return false;
      letter = next;
    }
  }
  // Drops a lone letter with its dot: "a. b" gets here with an end of 2 and yields the plain token
  // "a".
  if (acronym_end == nullptr || acronym_end - p < 3) return false;
  cursor_ = acronym_end;
  acronym_ = true;
  return true;
}

int PlainTokenizer::SuffixLength(char32 rune, int length, const char* pos) const {
  const char* after = pos + length;
  char32 next;
  if (rune == '+') {
    while (after < text_end_ && *after == '+') ++after;
    int run = static_cast<int>(after - pos);
    if (after >= text_end_) return run;
    DecodeAt(after, &next);
    // "A++" at the end of the text keeps both signs, but in "A++11" a word character follows, so
    // the result is 0 and the token is "A".
    return IsCjkRune(next) || !IsInWordSet(next) ? run : 0;
  }
  if (after >= text_end_) return length;
  DecodeAt(after, &next);
  switch (next) {
    case '"':
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '[':
    case ']':
      return length;
    default:
      return IsAsciiSpace(next) || IsCjkRune(next) ? length : 0;
  }
}

// The result is 3 for the ASCII quote and 5 for U+2019, which takes three bytes. The size tests
// come first and keep the reads inside the text.
int PlainTokenizer::ApostropheStep(const char* pos) const {
  size_t left = static_cast<size_t>(text_end_ - pos);
  if (left > 2 && LetterAt(pos) && pos[1] == '\'' && LetterAt(pos + 2)) return 3;
  if (left > 4 && LetterAt(pos) && pos[1] == kRightQuote[0] && pos[2] == kRightQuote[1] &&
      pos[3] == kRightQuote[2] && LetterAt(pos + 4)) {
    return 2 + 3;
  }
  return 0;
}

void PlainTokenizer::TakeSingleIdeograph(int length) {
  PEBRA_CHECK(kCheckFile, !in_segmented_region_);
  // NextTokenInternal turns this flag into the SEGMENTED type.
  segmented_ = true;
  cursor_ += length;
}

bool PlainTokenizer::SkipToTokenEnd(char32 rune, int length) {
  // Must come first: the general scan would stop at the dot or space after the first letter.
  if (TryAcronym()) return true;
  const char* pos = cursor_;
  bool done = length > 0 && IsDelimiter(rune);
  bool apostrophe_taken = false;
  while (!done && pos < text_end_) {
    pos += length;
    length = DecodeAt(pos, &rune);
    if (rune == '$' || rune == '%' || rune == '+') {
      pos += SuffixLength(rune, length, pos);
      done = true;
      break;
    }
    // After one apostrophe only delimiters matter, so a second one ends the token: the U+2019 form
    // of "rock'n'roll" gives "rock'n" and "roll".
    if (apostrophe_taken) {
      done = IsDelimiter(rune);
      continue;
    }
    int step = ApostropheStep(pos);
    if (step == 0) {
      done = IsDelimiter(rune);
      continue;
    }
    pos += step;
    // pos already stands behind the step, so the next pass must not add the old length again.
    length = 0;
    if (pos >= text_end_) {
      done = true;
      break;
    }
    apostrophe_taken = true;
    done = IsDelimiter(rune);
  }
  // pos has not moved, so the ideograph itself stopped the scan. Without this branch the token
  // would be empty.
  if (pos == cursor_ && IsCjkRune(rune)) {
    TakeSingleIdeograph(length);
    return done;
  }
  cursor_ = pos;
  return done;
}

}  // namespace zud
