// The pattern parser's state and its helpers, shared by parse.cc (the main loop and the operand
// stack) and parse_class.cc (escapes, classes and named groups). One parser per parse.
#ifndef ZUD_REGEX_PARSER_INTERNAL_H_
#define ZUD_REGEX_PARSER_INTERNAL_H_

#include <string>
#include <string_view>

#include "regex/char_class.h"
#include "regex/regexp.h"
#include "regex/unicode_groups.h"

namespace zud::quorl {

enum ParseStatus { kParseOk, kParseError, kParseNothing };

// Decodes one rune of *sp into *r and advances; the byte count, or -1 with kRegexpBadUTF8.
int StringPieceToRune(Rune* r, std::string_view* sp, RegexpStatus* status);
// True when every rune of s decodes; else false with kRegexpBadUTF8.
bool IsValidUTF8(std::string_view s, RegexpStatus* status);
// Parses a repetition count: at least one digit, no leading zero, below 100,000,000.
bool ParseInteger(std::string_view* s, int* np);

// Escape after a backslash at the start of *s, bounded by rune_max.
bool ParseEscape(std::string_view* s, Rune* rp, RegexpStatus* status, int rune_max);
// \p{...} / \P{...} groups (only with UnicodeGroups).
ParseStatus ParseUnicodeGroup(std::string_view* s, int parse_flags, CharClassBuilder* cc,
                              RegexpStatus* status);
// [:name:] inside a class.
ParseStatus MaybeParseCCName(std::string_view* s, int parse_flags, CharClassBuilder* cc,
                             RegexpStatus* status);
// \d \s \w and their negations (only with PerlClasses); advances past them when found.
const UGroup* MaybeParsePerlCharClass(std::string_view* s, int parse_flags);
// Adds group g with the given sign under parse flags.
void AddUGroup(CharClassBuilder* cc, const UGroup* g, int sign, int parse_flags);

class Parser {
 public:
  Parser(int flags, int rune_max, std::string_view whole_regexp, RegexpStatus* status)
      : flags_(flags), whole_regexp_(whole_regexp), status_(status), rune_max_(rune_max) {}
  ~Parser();

  int flags() const { return flags_; }
  int rune_max() const { return rune_max_; }

  bool PushRegexp(Regexp* re);
  bool PushLiteral(Rune r);
  bool PushSimpleOp(RegexpOp op);
  bool PushCaret();
  bool PushDollar();
  bool PushDot();
  bool PushWordBoundary(bool word);
  bool PushRepeatOp(RegexpOp op, std::string_view s, bool nongreedy);
  bool PushRepetition(int min, int max, std::string_view s, bool nongreedy);
  bool DoLeftParen(const std::string_view* name);
  bool DoLeftParenNoCapture();
  bool DoVerticalBar();
  bool DoRightParen();
  Regexp* DoFinish();
  bool ParsePerlFlags(std::string_view* s);
  bool ParseCharClass(std::string_view* s, Regexp** out_re);
  // A class node (flags without FoldCase) owning ccb, or a new empty builder when null.
  Regexp* NewClassNode(CharClassBuilder* ccb = nullptr);

 private:
  static bool IsMarker(RegexpOp op) { return op >= kLeftParen; }
  static Regexp* FinishRegexp(Regexp* re);
  bool MaybeConcatString(Rune r, int flags);
  void DoConcatenation();
  void DoAlternation();
  void DoCollapse(RegexpOp op);

  int flags_;
  std::string_view whole_regexp_;
  RegexpStatus* status_;
  Regexp* stacktop_ = nullptr;
  int ncap_ = 0;
  int rune_max_;

  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
};

}  // namespace zud::quorl

#endif  // ZUD_REGEX_PARSER_INTERNAL_H_
