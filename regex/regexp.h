// Parse trees of regular expressions: reference-counted Regexp nodes, their operators and parse
// flags, the tree constructors (with alternation factoring) and structural equality.
//
// Ownership: every constructor returns a node holding one reference and takes over one reference
// of each child it is given; Decref releases. A finished tree is never modified, so several
// threads may read it; building and tearing down happen on one thread at a time. Reference counts
// above 65,534 live in a process-wide table guarded by a mutex.
#ifndef ZUD_REGEX_REGEXP_H_
#define ZUD_REGEX_REGEXP_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "regex/char_class.h"
#include "regex/utf8_internal.h"

namespace zud::quorl {

enum RegexpOp : uint8_t {
  kRegexpNoMatch = 1,
  kRegexpEmptyMatch,
  kRegexpLiteral,
  kRegexpLiteralString,
  kRegexpConcat,
  kRegexpAlternate,
  kRegexpStar,
  kRegexpPlus,
  kRegexpQuest,
  kRegexpRepeat,
  kRegexpCapture,
  kRegexpAnyChar,
  kRegexpAnyByte,
  kRegexpBeginLine,
  kRegexpEndLine,
  kRegexpWordBoundary,
  kRegexpNoWordBoundary,
  kRegexpBeginText,
  kRegexpEndText,
  kRegexpCharClass,
  kRegexpHaveMatch,
  kMaxRegexpOp = kRegexpHaveMatch,
  // Markers that exist only on the parser's stack.
  kLeftParen = kMaxRegexpOp + 1,
  kVerticalBar,
};

// Parser status codes; CodeText gives their texts.
enum RegexpStatusCode {
  kRegexpSuccess = 0,
  kRegexpInternalError,
  kRegexpBadEscape,
  kRegexpBadCharClass,
  kRegexpBadCharRange,
  kRegexpMissingBracket,
  kRegexpMissingParen,
  kRegexpTrailingBackslash,
  kRegexpRepeatArgument,
  kRegexpRepeatSize,
  kRegexpRepeatOp,
  kRegexpBadPerlOp,
  kRegexpBadUTF8,
  kRegexpBadNamedCapture,
};

// Outcome of a parse: a code and the fragment of the pattern at fault (a view into the pattern).
class RegexpStatus {
 public:
  void set_code(RegexpStatusCode code) { code_ = code; }
  void set_error_arg(std::string_view arg) { error_arg_ = arg; }
  RegexpStatusCode code() const { return code_; }
  std::string_view error_arg() const { return error_arg_; }
  bool ok() const { return code_ == kRegexpSuccess; }
  // The code's text; a code outside the table reads as kRegexpInternalError.
  static std::string CodeText(RegexpStatusCode code);
  // The code's text, then ": " and the argument when it is not empty.
  std::string Text() const;

 private:
  RegexpStatusCode code_ = kRegexpSuccess;
  std::string_view error_arg_;
};

class Regexp {
 public:
  enum ParseFlags {
    NoParseFlags = 0,
    FoldCase = 1 << 0,
    Literal = 1 << 1,
    ClassNL = 1 << 2,
    DotNL = 1 << 3,
    MatchNL = ClassNL | DotNL,
    OneLine = 1 << 4,
    Latin1 = 1 << 5,
    NonGreedy = 1 << 6,
    PerlClasses = 1 << 7,
    PerlB = 1 << 8,
    PerlX = 1 << 9,
    UnicodeGroups = 1 << 10,
    NeverNL = 1 << 11,
    NeverCapture = 1 << 12,
    LikePerl = ClassNL | OneLine | PerlClasses | PerlB | PerlX | UnicodeGroups,
    WasDollar = 1 << 15,
    AllParseFlags = (1 << 16) - 1,
  };

  static constexpr int kMaxNsub = 0xFFFF;

  RegexpOp op() const { return static_cast<RegexpOp>(op_); }
  int parse_flags() const { return parse_flags_; }
  int nsub() const { return nsub_; }
  bool simple() const { return simple_ != 0; }
  void set_simple(bool s) { simple_ = s; }
  Regexp** sub() { return nsub_ <= 1 ? &subone_ : submany_; }

  int min() const { return arguments.repeat.min; }
  int max() const { return arguments.repeat.max; }
  Rune rune() const { return arguments.rune; }
  CharClass* cc() const { return arguments.char_class.cc; }
  CharClassBuilder* ccb() const { return arguments.char_class.ccb; }
  int cap() const { return arguments.capture.cap; }
  const std::string* name() const { return arguments.capture.name; }
  Rune* runes() const { return arguments.literal_string.runes; }
  int nrunes() const { return arguments.literal_string.nrunes; }
  int match_id() const { return arguments.match_id; }

  // Reference counting; Incref returns this node. Decref destroys the node at zero, without
  // recursion however deep the tree.
  Regexp* Incref();
  void Decref();
  int Ref();  // the current count (test and debug use)

  // Constructors. Each returns a node with one reference and takes over one reference of sub.
  static Regexp* Plus(Regexp* sub, int flags);
  static Regexp* Star(Regexp* sub, int flags);
  static Regexp* Quest(Regexp* sub, int flags);
  static Regexp* Concat(Regexp** subs, int nsubs, int flags);
  static Regexp* Alternate(Regexp** subs, int nsubs, int flags);
  static Regexp* AlternateNoFactor(Regexp** subs, int nsubs, int flags);
  static Regexp* Capture(Regexp* sub, int flags, int cap);
  static Regexp* Repeat(Regexp* sub, int flags, int min, int max);
  static Regexp* NewLiteral(Rune rune, int flags);
  static Regexp* NewCharClass(CharClass* cc, int flags);  // takes ownership of cc
  static Regexp* LiteralString(const Rune* runes, int nrunes, int flags);
  static Regexp* HaveMatch(int match_id, int flags);
  static Regexp* NewNode(RegexpOp op, int flags) { return new Regexp(op, flags); }

  // Parses pattern under flags; null with *status filled on failure (status may be null).
  static Regexp* Parse(std::string_view pattern, ParseFlags flags, RegexpStatus* status);

  // Rewrites the tree into the operator set the compiler handles; a new tree or null.
  Regexp* Simplify();

  // Number of capture nodes.
  int NumCaptures();

  // When the tree is a concatenation of one or more \A nodes, a literal and the rest: stores
  // the literal's bytes (runes as single bytes under Latin1, else UTF-8) and its FoldCase flag,
  // and a new tree of the rest (an empty match when nothing remains) in *suffix.
  bool RequiredPrefix(std::string* prefix, bool* foldcase, Regexp** suffix);

  // Structural equality; null equals only null.
  static bool Equal(Regexp* a, Regexp* b);

  // Whether the node is already in simplified form.
  bool ComputeSimple();

  // Appends r to a LiteralString node.
  void AddRuneToString(Rune r);

  // Gives the node n child slots; n outside 0..65,535 is a fatal check.
  void AllocSub(int n);

  // A readable dump of the tree, for tests: op names with their arguments in brackets.
  std::string Dump();

  // Compacts sub[0..n) of an alternation by factoring common parts; returns the new count.
  static int FactorAlternation(Regexp** sub, int n, int flags, int maxdepth);

 private:
  friend class Parser;
  friend class CoalesceWalker;
  friend class SimplifyWalker;
  friend class Compiler;
  friend bool IsAnchorStartHelper(Regexp** pre, int depth);
  friend bool IsAnchorEndHelper(Regexp** pre, int depth);
  friend bool TopEqual(Regexp* a, Regexp* b);

  Regexp(RegexpOp op, int flags);
  ~Regexp();
  void Destroy();
  static Regexp* ConcatOrAlternate(RegexpOp op, Regexp** subs, int nsubs, int flags,
                                   bool can_factor);
  static Regexp* StarPlusOrQuest(RegexpOp op, Regexp* sub, int flags);
  static Regexp* LeadingRegexp(Regexp* re);
  static Regexp* RemoveLeadingRegexp(Regexp* re);
  static Rune* LeadingString(Regexp* re, int* nrune, int* flags);

  uint8_t op_;
  uint8_t simple_ = 0;
  uint16_t parse_flags_;
  uint16_t ref_ = 1;
  uint16_t nsub_ = 0;
  union {
    Regexp** submany_;
    Regexp* subone_;
  };
  Regexp* down_ = nullptr;
  union {
    struct {
      int max;
      int min;
    } repeat;
    struct {
      int cap;
      std::string* name;
    } capture;
    struct {
      int nrunes;
      Rune* runes;
    } literal_string;
    struct {
      CharClass* cc;
      CharClassBuilder* ccb;
    } char_class;
    Rune rune;
    int match_id;
    void* the_union_[2];
  } arguments;

  Regexp(const Regexp&) = delete;
  Regexp& operator=(const Regexp&) = delete;
};

inline Regexp::ParseFlags operator|(Regexp::ParseFlags a, Regexp::ParseFlags b) {
  return static_cast<Regexp::ParseFlags>(static_cast<int>(a) | static_cast<int>(b));
}

// Compares only the top nodes of a and b (for Equal).
bool TopEqual(Regexp* a, Regexp* b);

}  // namespace zud::quorl

#endif  // ZUD_REGEX_REGEXP_H_
