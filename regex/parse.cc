// The pattern parser: one pass over the pattern with an explicit operand stack linked through
// the nodes' down_ fields. Literals, classes and groups are pushed; repetition operators wrap the
// stack top; '|' and ')' collapse stack segments into concatenations and alternations.
#include <vector>

#include "regex/parser_internal.h"
#include "regex/walker.h"

namespace zud::quorl {

namespace {

// Smallest value left after dividing 1,000 by the counts of nested repetitions; 0 means that
// the nesting expands beyond 1,000 copies.
class RepetitionWalker : public Walker<int> {
 public:
  // parent_arg is the copy budget left for this subtree, divided on the way down so that a node
  // sees the effect of the repeats around it. For (a{100}){20} the outer repeat leaves 1000/20 =
  // 50 and the inner one 50/100 = 0. Truncating at each level gives the same result as one
  // division by the product.
  int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
    int arg = parent_arg;
    if (re->op() == kRegexpRepeat) {
      int m = re->max();
      // An open-ended repeat counts by its minimum, so x{5,} divides by 5. A count of 0 leaves the
      // budget as it is, which also avoids dividing by zero.
      if (m < 0) m = re->min();
      if (m > 0) arg /= m;
    }
    return arg;
  }
  // Passes the smallest budget in the subtree upwards, so a single branch that nests too deeply
  // makes the whole walk return 0.
  int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
                int nchild_args) override {
    int arg = pre_arg;
    for (int i = 0; i < nchild_args; i++) {
      if (child_args[i] < arg) arg = child_args[i];
    }
    return arg;
  }
  int ShortVisit(Regexp* re, int parent_arg) override { return 0; }
};

// Limits a single {n,m} count directly and, as the starting budget of RepetitionWalker, the
// product of nested counts.
constexpr int kMaxRepeat = 1000;

}  // namespace

// Releases whatever an abandoned parse left on the stack; error paths rely on this and simply
// return. The link is read before Decref because the node may be gone afterwards.
Parser::~Parser() {
  Regexp* next;
  for (Regexp* re = stacktop_; re != nullptr; re = next) {
    next = re->down_;
    re->down_ = nullptr;
    re->Decref();
  }
}

// Prepares a stack node to become a child or the final result. It clears down_, so a caller that
// still needs the link must read it first. A class is frozen here: its builder is turned into cc
// and deleted, so ranges can only be added before this point.
Regexp* Parser::FinishRegexp(Regexp* re) {
  if (re == nullptr) return nullptr;
  re->down_ = nullptr;
  if (re->op_ == kRegexpCharClass && re->arguments.char_class.ccb != nullptr) {
    CharClassBuilder* ccb = re->arguments.char_class.ccb;
    re->arguments.char_class.ccb = nullptr;
    re->arguments.char_class.cc = ccb->GetCharClass();
    delete ccb;
  }
  return re;
}

// Takes over ccb when one is given. FoldCase is masked out because a class spells out its case
// variants as ranges.
Regexp* Parser::NewClassNode(CharClassBuilder* ccb) {
  Regexp* re = Regexp::NewNode(kRegexpCharClass, flags_ & ~Regexp::FoldCase);
  re->arguments.char_class.ccb = ccb != nullptr ? ccb : new CharClassBuilder;
  return re;
}

// Takes over re. The two literals on top are merged first, since re is about to cover them and
// MaybeConcatString looks only at the top two nodes.
bool Parser::PushRegexp(Regexp* re) {
  MaybeConcatString(-1, Regexp::NoParseFlags);

  if (re->op_ == kRegexpCharClass && re->arguments.char_class.ccb != nullptr) {
    CharClassBuilder* ccb = re->arguments.char_class.ccb;
    // Trimming has to come before the size tests. A case-folded 'k' yields K, k and U+212A; with a
    // rune_max_ of 0xFF only two remain, and the class can shrink to a folded literal.
    ccb->RemoveAbove(rune_max_);
    if (ccb->size() == 1) {
      Rune r = ccb->begin()->lo;
      re->Decref();
      re = Regexp::NewLiteral(r, flags_);
    } else if (ccb->size() == 2) {
      Rune r = ccb->begin()->lo;
      // The capital is the lower code of an ASCII pair, so it is the one found at begin(). [Aa]
      // becomes the literal 'a' with FoldCase.
      if ('A' <= r && r <= 'Z' && ccb->contains(r + 'a' - 'A')) {
        re->Decref();
        re = Regexp::NewLiteral(r + 'a' - 'A', flags_ | Regexp::FoldCase);
      }
    }
  }
  // Markers only structure the stack and do not take part in simplification.
  if (!IsMarker(re->op())) re->simple_ = re->ComputeSimple();
  re->down_ = stacktop_;
  stacktop_ = re;
  return true;
}

// A rune with case variants becomes a class, built by following the fold cycle until it returns to
// the starting rune. PushRegexp then reduces a plain ASCII pair to one folded literal, so most
// letters still end up as literals.
bool Parser::PushLiteral(Rune r) {
  if ((flags_ & Regexp::FoldCase) && CycleFoldRune(r) != r) {
    Regexp* re = NewClassNode();
    Rune r1 = r;
    do {
      if (!(flags_ & Regexp::NeverNL) || r != '\n') re->arguments.char_class.ccb->AddRange(r, r);
      r = CycleFoldRune(r);
    } while (r != r1);
    return PushRegexp(re);
  }
  if ((flags_ & Regexp::NeverNL) && r == '\n') {
    return PushRegexp(Regexp::NewNode(kRegexpNoMatch, flags_));
  }
  // True means that r already sits in the recycled top node; pushing it as well would duplicate
  // it.
  if (MaybeConcatString(r, flags_)) return true;
  return PushRegexp(Regexp::NewLiteral(r, flags_));
}

bool Parser::PushSimpleOp(RegexpOp op) { return PushRegexp(Regexp::NewNode(op, flags_)); }

bool Parser::PushCaret() {
  return PushSimpleOp((flags_ & Regexp::OneLine) ? kRegexpBeginText : kRegexpBeginLine);
}

bool Parser::PushDollar() {
  if (flags_ & Regexp::OneLine) {
    // The same op is pushed for \z, so WasDollar is what tells the two spellings apart later.
    return PushRegexp(Regexp::NewNode(kRegexpEndText, flags_ | Regexp::WasDollar));
  }
  return PushSimpleOp(kRegexpEndLine);
}

bool Parser::PushDot() {
  if ((flags_ & Regexp::DotNL) && !(flags_ & Regexp::NeverNL)) {
    return PushSimpleOp(kRegexpAnyChar);
  }
  // Where newline must not match, the dot is a class with a hole at 10: the ranges are 0 to 9 and
  // 11 to rune_max_.
  Regexp* re = NewClassNode();
  re->arguments.char_class.ccb->AddRange(0, '\n' - 1);
  re->arguments.char_class.ccb->AddRange('\n' + 1, rune_max_);
  return PushRegexp(re);
}

bool Parser::PushWordBoundary(bool word) {
  return PushSimpleOp(word ? kRegexpWordBoundary : kRegexpNoWordBoundary);
}

// Replaces the stack top with a node that wraps it, so the operator binds to the last operand
// only. For abc* that is just c, because MaybeConcatString keeps the newest rune in a node of its
// own. An empty stack or a marker on top, as in "*a", "(*" or "|*", leaves nothing to repeat.
bool Parser::PushRepeatOp(RegexpOp op, std::string_view s, bool nongreedy) {
  if (stacktop_ == nullptr || IsMarker(stacktop_->op())) {
    status_->set_code(kRegexpRepeatArgument);
    status_->set_error_arg(s);
    return false;
  }
  int fl = flags_;
  // The suffix toggles the flag rather than setting it: under (?U), x* is non-greedy and x*? is
  // greedy.
  if (nongreedy) fl ^= Regexp::NonGreedy;
  Regexp* re = Regexp::NewNode(op, fl);
  re->AllocSub(1);
  // Copy the link before FinishRegexp clears it, or the rest of the stack is lost.
  re->down_ = stacktop_->down_;
  re->sub()[0] = FinishRegexp(stacktop_);
  re->simple_ = re->ComputeSimple();
  stacktop_ = re;
  return true;
}

bool Parser::PushRepetition(int min, int max, std::string_view s, bool nongreedy) {
  // A max of -1 means no upper bound, so it is exempt from the order check.
  if ((max != -1 && max < min) || min > kMaxRepeat || max > kMaxRepeat) {
    status_->set_code(kRegexpRepeatSize);
    status_->set_error_arg(s);
    return false;
  }
  if (stacktop_ == nullptr || IsMarker(stacktop_->op())) {
    status_->set_code(kRegexpRepeatArgument);
    status_->set_error_arg(s);
    return false;
  }
  int fl = flags_;
  if (nongreedy) fl ^= Regexp::NonGreedy;
  Regexp* re = Regexp::NewNode(kRegexpRepeat, fl);
  re->arguments.repeat.min = min;
  re->arguments.repeat.max = max;
  re->AllocSub(1);
  re->down_ = stacktop_->down_;
  re->sub()[0] = FinishRegexp(stacktop_);
  re->simple_ = re->ComputeSimple();
  stacktop_ = re;
  // Counts of 0 and 1 cannot lower the budget, so the walk is skipped for them. On failure the new
  // node is already on the stack and is released with it by the destructor.
  if (min >= 2 || max >= 2) {
    RepetitionWalker w;
    if (w.Walk(stacktop_, kMaxRepeat) == 0) {
      status_->set_code(kRegexpRepeatSize);
      status_->set_error_arg(s);
      return false;
    }
  }
  return true;
}

// Numbers are given out at the opening parenthesis, so an outer group gets a lower number than the
// groups inside it. The marker also records the current flags_, which DoRightParen restores.
bool Parser::DoLeftParen(const std::string_view* name) {
  Regexp* re = Regexp::NewNode(kLeftParen, flags_);
  re->arguments.capture.cap = ++ncap_;
  if (name != nullptr) re->arguments.capture.name = new std::string(*name);
  return PushRegexp(re);
}

bool Parser::DoLeftParenNoCapture() {
  Regexp* re = Regexp::NewNode(kLeftParen, flags_);
  // A value that fails the cap() > 0 test in DoRightParen, which then drops the marker instead of
  // turning it into a capture.
  re->arguments.capture.cap = -1;
  return PushRegexp(re);
}

// Merges the top two nodes if both are literals or strings with the same case folding. With r >= 0
// the emptied top node is reused for r and the result is true; with r = -1 it is popped and the
// result is false, even after a merge. For "abc", reading c folds b into the string "ab" and
// leaves c alone on top, ready for a repetition operator.
bool Parser::MaybeConcatString(Rune r, int flags) {
  Regexp* re1 = stacktop_;
  if (re1 == nullptr) return false;
  Regexp* re2 = re1->down_;
  if (re2 == nullptr) return false;
  if (re1->op_ != kRegexpLiteral && re1->op_ != kRegexpLiteralString) return false;
  if (re2->op_ != kRegexpLiteral && re2->op_ != kRegexpLiteralString) return false;
  // FoldCase applies to a whole node, so runes that differ in it cannot share a string.
  if ((re1->parse_flags_ & Regexp::FoldCase) != (re2->parse_flags_ & Regexp::FoldCase)) {
    return false;
  }
  // The lower node comes first in the pattern, so it becomes the string and the upper node's runes
  // are appended to it. The rune is saved first because the string fields are about to be set up
  // in arguments.
  if (re2->op_ == kRegexpLiteral) {
    Rune rune = re2->arguments.rune;
    re2->op_ = kRegexpLiteralString;
    re2->arguments.literal_string.nrunes = 0;
    re2->arguments.literal_string.runes = nullptr;
    re2->AddRuneToString(rune);
  }
  if (re1->op_ == kRegexpLiteral) {
    re2->AddRuneToString(re1->arguments.rune);
  } else {
    for (int i = 0; i < re1->nrunes(); i++) re2->AddRuneToString(re1->runes()[i]);
    delete[] re1->arguments.literal_string.runes;
    re1->arguments.literal_string.runes = nullptr;
    re1->arguments.literal_string.nrunes = 0;
  }
  if (r >= 0) {
    re1->op_ = kRegexpLiteral;
    re1->arguments.rune = r;
    re1->parse_flags_ = static_cast<uint16_t>(flags);
    return true;
  }
  stacktop_ = re2;
  re1->op_ = kRegexpLiteral;  // holds nothing to free any more
  re1->Decref();
  return false;
}

void Parser::DoConcatenation() {
  Regexp* r1 = stacktop_;
  if (r1 == nullptr || IsMarker(r1->op())) {
    // An empty segment is the empty match.
    PushRegexp(Regexp::NewNode(kRegexpEmptyMatch, flags_));
  }
  // Gathers everything down to the nearest marker, so afterwards the current segment is exactly
  // one node.
  DoCollapse(kRegexpConcat);
}

// DoVerticalBar finishes the last alternative and leaves a bar on top of them all. Popping that
// bar exposes the alternatives as one run for DoCollapse.
void Parser::DoAlternation() {
  DoVerticalBar();
  Regexp* r1 = stacktop_;
  stacktop_ = r1->down_;
  r1->Decref();
  DoCollapse(kRegexpAlternate);
}

// Replaces the run of nodes above the nearest marker with a single op node. The first pass counts
// operands and the second fills the array from the end, because the stack holds them in reverse:
// c, b, a from the top becomes a, b, c. Nodes that already have this op are flattened into their
// children.
void Parser::DoCollapse(RegexpOp op) {
  Regexp* next = nullptr;
  Regexp* sub;
  int n = 0;
  for (sub = stacktop_; sub != nullptr && !IsMarker(sub->op()); sub = next) {
    next = sub->down_;
    if (sub->op_ == op) {
      n += sub->nsub_;
    } else {
      n++;
    }
  }
  // next is now the marker or null. If it directly follows the top, there is a single operand and
  // no wrapper is needed.
  if (stacktop_ != nullptr && stacktop_->down_ == next) return;

  std::vector<Regexp*> subs(n);
  next = nullptr;
  int i = n;
  for (sub = stacktop_; sub != nullptr && !IsMarker(sub->op()); sub = next) {
    next = sub->down_;
    if (sub->op_ == op) {
      Regexp** sub_subs = sub->sub();
      // The children get their own reference before the parent is released, or they could go away
      // with it.
      for (int k = sub->nsub_ - 1; k >= 0; k--) subs[--i] = sub_subs[k]->Incref();
      sub->down_ = nullptr;
      sub->Decref();
    } else {
      subs[--i] = FinishRegexp(sub);
    }
  }
  Regexp* re = Regexp::ConcatOrAlternate(op, subs.data(), n, flags_, true);
  re->simple_ = re->ComputeSimple();
  re->down_ = next;
  stacktop_ = re;
}

// Keeps at most one bar per group, lying above the finished alternatives. For a|b|c the stack from
// the top goes from bar, a to b, bar, a, then to bar, b, a. The concatenation step guarantees an
// operand, so "a||b" gets an empty match in the middle.
bool Parser::DoVerticalBar() {
  MaybeConcatString(-1, Regexp::NoParseFlags);
  DoConcatenation();

  Regexp* r1 = stacktop_;
  Regexp* r2 = r1 != nullptr ? r1->down_ : nullptr;
  if (r2 != nullptr && r2->op() == kVerticalBar) {
    Regexp* r3 = r2->down_;
    if (r3 != nullptr && (r1->op() == kRegexpAnyChar || r3->op() == kRegexpAnyChar)) {
      auto is_char = [](Regexp* re) {
        return re->op() == kRegexpLiteral || re->op() == kRegexpCharClass ||
               re->op() == kRegexpAnyChar;
      };
      // An AnyChar alternative subsumes a single-character one on either side.
      if (r3->op() == kRegexpAnyChar && is_char(r1)) {
        // The earlier alternative already matches any character, so the new one is dropped and the
        // bar is on top again.
        stacktop_ = r2;
        r1->down_ = nullptr;
        r1->Decref();
        return true;
      }
      if (r1->op() == kRegexpAnyChar && is_char(r3)) {
        // The new AnyChar takes the place of the earlier alternative, directly under the bar.
        r1->down_ = r3->down_;
        r2->down_ = r1;
        stacktop_ = r2;
        r3->down_ = nullptr;
        r3->Decref();
        return true;
      }
    }
    // Move the new alternative below the bar.
    r1->down_ = r2->down_;
    r2->down_ = r1;
    stacktop_ = r2;
    return true;
  }
  return PushSimpleOp(kVerticalBar);
}

// Reduces the group to one node, which must then lie directly on its kLeftParen marker; anything
// else means a ')' without a '('.
bool Parser::DoRightParen() {
  DoAlternation();
  Regexp* r1 = stacktop_;
  Regexp* r2 = r1 != nullptr ? r1->down_ : nullptr;
  if (r2 == nullptr || r2->op() != kLeftParen) {
    status_->set_code(kRegexpMissingParen);
    status_->set_error_arg(whole_regexp_);
    return false;
  }
  stacktop_ = r2->down_;
  Regexp* re = r2;
  // Flag changes made inside the group end here: in (a(?i)b)c, the c is case-sensitive again.
  flags_ = re->parse_flags();
  if (re->cap() > 0) {
    // The marker itself becomes the capture node and keeps its number and name.
    re->op_ = kRegexpCapture;
    re->AllocSub(1);
    re->sub()[0] = FinishRegexp(r1);
    re->simple_ = re->ComputeSimple();
  } else {
    // A non-capturing group leaves no node behind; its body is pushed as an ordinary operand, so a
    // following operator repeats all of it.
    re->down_ = nullptr;
    re->Decref();
    re = r1;
  }
  return PushRegexp(re);
}

Regexp* Parser::DoFinish() {
  DoAlternation();
  Regexp* re = stacktop_;
  // After the final collapse a second node can only come from a '(' that was not closed.
  if (re != nullptr && re->down_ != nullptr) {
    status_->set_code(kRegexpMissingParen);
    status_->set_error_arg(whole_regexp_);
    return nullptr;
  }
  // Emptying the stack hands the tree to the caller; otherwise the destructor would release it
  // too.
  stacktop_ = nullptr;
  return FinishRegexp(re);
}

// Handles "(?P<name>", "(?flags)" and "(?flags:". The caller has checked that s starts with "(?".
// On success s moves past the construct; on failure status is set and the parse ends.
bool Parser::ParsePerlFlags(std::string_view* s) {
  std::string_view t = *s;
  t.remove_prefix(2);  // "(?"

  if (t.size() > 2 && t[0] == 'P' && t[1] == '<') {
    size_t end = t.find('>', 2);
    if (end == std::string_view::npos) {
      if (!IsValidUTF8(*s, status_)) return false;
      status_->set_code(kRegexpBadNamedCapture);
      status_->set_error_arg(*s);
      return false;
    }
    // t starts after "(?", so the slice goes back 2 bytes. With "P<ab>" the '>' is at 4: the
    // capture is 7 bytes long and the name is 2.
    std::string_view capture(t.data() - 2, end + 3);  // "(?P<name>"
    std::string_view name(t.data() + 2, end - 2);
    if (!IsValidUTF8(name, status_)) return false;
    bool valid = !name.empty();
    for (char c : name) {
      if (!(('0' <= c && c <= '9') || ('a' <= c && c <= 'z') || ('A' <= c && c <= 'Z') ||
            c == '_')) {
        valid = false;
      }
    }
    if (!valid) {
      status_->set_code(kRegexpBadNamedCapture);
      status_->set_error_arg(capture);
      return false;
    }
    if (!DoLeftParen(&name)) return false;
    s->remove_prefix(capture.size());
    return true;
  }

  bool negated = false;
  bool sawflag = false;
  // Changes are collected in a copy and stored only at the end. For "(?i:" the marker must be
  // pushed while flags_ still has the outer value, since that is what ')' restores.
  int nflags = flags_;
  for (bool done = false; !done;) {
    if (t.empty()) goto bad_perl_op;
    Rune c;
    if (StringPieceToRune(&c, &t, status_) < 0) return false;
    switch (c) {
      default:
        goto bad_perl_op;
      case 'i':
        sawflag = true;
        nflags = negated ? nflags & ~Regexp::FoldCase : nflags | Regexp::FoldCase;
        break;
      case 'm':  // the opposite of OneLine
        sawflag = true;
        nflags = negated ? nflags | Regexp::OneLine : nflags & ~Regexp::OneLine;
        break;
      case 's':
        sawflag = true;
        nflags = negated ? nflags & ~Regexp::DotNL : nflags | Regexp::DotNL;
        break;
      case 'U':
        sawflag = true;
        nflags = negated ? nflags & ~Regexp::NonGreedy : nflags | Regexp::NonGreedy;
        break;
      case '-':
        if (negated) goto bad_perl_op;
        negated = true;
        // Clearing sawflag demands a letter after the minus: "(?i-s)" passes, "(?i-)" fails.
        sawflag = false;  // "(?-)" negates nothing
        break;
      case ':':
        if (!DoLeftParenNoCapture()) return false;
        done = true;
        break;
      case ')':
        done = true;
        break;
    }
  }
  if (negated && !sawflag) goto bad_perl_op;
  flags_ = nflags;
  *s = t;
  return true;

bad_perl_op:
  status_->set_code(kRegexpBadPerlOp);
  status_->set_error_arg(std::string_view(s->data(), t.data() - s->data()));
  return false;
}

namespace {

// Parses {n}, {n,} or {n,m} at the start of *sp; max -1 for no upper bound.
bool MaybeParseRepeat(std::string_view* sp, int* lo, int* hi) {
  // Works on a copy, so *sp is unchanged on failure and the caller can treat '{' as a literal, as
  // for "{,5}" or "{2".
  std::string_view s = *sp;
  if (s.empty() || s[0] != '{') return false;
  s.remove_prefix(1);
  int ilo;
  if (!ParseInteger(&s, &ilo)) return false;
  if (s.empty()) return false;
  int ihi;
  if (s[0] == ',') {
    s.remove_prefix(1);
    if (s.empty()) return false;
    if (s[0] == '}') {
      ihi = -1;
    } else if (!ParseInteger(&s, &ihi)) {
      return false;
    }
  } else {
    ihi = ilo;
  }
  if (s.empty() || s[0] != '}') return false;
  s.remove_prefix(1);
  *lo = ilo;
  *hi = ihi;
  *sp = s;
  return true;
}

// Dispatches on the next byte, with each case consuming what it handles. Errors return null and
// leave cleanup to the destructor of ps. The loop reads ps.flags() instead of global_flags because
// groups like (?i) change flags during the parse.
Regexp* ParseBody(std::string_view s, int global_flags, RegexpStatus* status) {
  int rune_max = (global_flags & Regexp::Latin1) ? 0xFF : kRuneMax;
  Parser ps(global_flags, rune_max, s, status);
  std::string_view t = s;

  if (global_flags & Regexp::Literal) {
    while (!t.empty()) {
      Rune r;
      if (StringPieceToRune(&r, &t, status) < 0) return nullptr;
      if (!ps.PushLiteral(r)) return nullptr;
    }
    return ps.DoFinish();
  }

  // Text of the repetition operator just before the current position, empty if there was none.
  std::string_view last_repeat;
  while (!t.empty()) {
    std::string_view is_repeat;
    switch (t[0]) {
      default: {
        Rune r;
        if (StringPieceToRune(&r, &t, status) < 0) return nullptr;
        if (!ps.PushLiteral(r)) return nullptr;
        break;
      }
      case '(':
        if ((ps.flags() & Regexp::PerlX) && t.size() >= 2 && t[1] == '?') {
          if (!ps.ParsePerlFlags(&t)) return nullptr;
          break;
        }
        if (ps.flags() & Regexp::NeverCapture) {
          if (!ps.DoLeftParenNoCapture()) return nullptr;
        } else if (!ps.DoLeftParen(nullptr)) {
          return nullptr;
        }
        t.remove_prefix(1);
        break;
      case '|':
        if (!ps.DoVerticalBar()) return nullptr;
        t.remove_prefix(1);
        break;
      case ')':
        if (!ps.DoRightParen()) return nullptr;
        t.remove_prefix(1);
        break;
      // The results of PushCaret, PushDollar and PushDot can be ignored, because PushRegexp
      // returns true on every path.
      case '^':
        ps.PushCaret();
        t.remove_prefix(1);
        break;
      case '$':
        ps.PushDollar();
        t.remove_prefix(1);
        break;
      case '.':
        ps.PushDot();
        t.remove_prefix(1);
        break;
      case '[': {
        Regexp* re;
        if (!ps.ParseCharClass(&t, &re)) return nullptr;
        ps.PushRegexp(re);
        break;
      }
      case '*':
      case '+':
      case '?': {
        RegexpOp op = t[0] == '*' ? kRegexpStar : t[0] == '+' ? kRegexpPlus : kRegexpQuest;
        std::string_view opstr = t;
        bool nongreedy = false;
        t.remove_prefix(1);
        if (ps.flags() & Regexp::PerlX) {
          if (!t.empty() && t[0] == '?') {
            nongreedy = true;
            t.remove_prefix(1);
          }
          if (!last_repeat.empty()) {
            // Stacked repetition operators ('a**') are an error in Perl syntax.
            status->set_code(kRegexpRepeatOp);
            status->set_error_arg(
                std::string_view(last_repeat.data(), t.data() - last_repeat.data()));
            return nullptr;
          }
        }
        // Cuts the text to the operator and its optional '?', for use in error messages and as
        // last_repeat.
        opstr = opstr.substr(0, t.data() - opstr.data());
        if (!ps.PushRepeatOp(op, opstr, nongreedy)) return nullptr;
        is_repeat = opstr;
        break;
      }
      case '{': {
        std::string_view opstr = t;
        int lo, hi;
        if (!MaybeParseRepeat(&t, &lo, &hi)) {
          if (!ps.PushLiteral('{')) return nullptr;
          t.remove_prefix(1);
          break;
        }
        bool nongreedy = false;
        if (ps.flags() & Regexp::PerlX) {
          if (!t.empty() && t[0] == '?') {
            nongreedy = true;
            t.remove_prefix(1);
          }
          if (!last_repeat.empty()) {
            status->set_code(kRegexpRepeatOp);
            status->set_error_arg(
                std::string_view(last_repeat.data(), t.data() - last_repeat.data()));
            return nullptr;
          }
        }
        opstr = opstr.substr(0, t.data() - opstr.data());
        if (!ps.PushRepetition(lo, hi, opstr, nongreedy)) return nullptr;
        is_repeat = opstr;
        break;
      }
      case '\\': {
        if ((ps.flags() & Regexp::PerlB) && t.size() >= 2 && (t[1] == 'b' || t[1] == 'B')) {
          ps.PushWordBoundary(t[1] == 'b');
          t.remove_prefix(2);
          break;
        }
        if ((ps.flags() & Regexp::PerlX) && t.size() >= 2) {
          if (t[1] == 'A') {
            ps.PushSimpleOp(kRegexpBeginText);
            t.remove_prefix(2);
            break;
          }
          if (t[1] == 'z') {
            ps.PushSimpleOp(kRegexpEndText);
            t.remove_prefix(2);
            break;
          }
          if (t[1] == 'C') {
            ps.PushSimpleOp(kRegexpAnyByte);
            t.remove_prefix(2);
            break;
          }
          if (t[1] == 'Q') {
            // Up to \E, or to the end of the pattern if there is none, runes are pushed as
            // literals, with case folding still applied.
            t.remove_prefix(2);
            while (!t.empty()) {
              if (t.size() >= 2 && t[0] == '\\' && t[1] == 'E') {
                t.remove_prefix(2);
                break;
              }
              Rune r;
              if (StringPieceToRune(&r, &t, status) < 0) return nullptr;
              if (!ps.PushLiteral(r)) return nullptr;
            }
            break;
          }
        }
        if (t.size() >= 2 && (t[1] == 'p' || t[1] == 'P')) {
          CharClassBuilder* ccb = new CharClassBuilder;
          ParseStatus st = ParseUnicodeGroup(&t, ps.flags(), ccb, status);
          if (st == kParseOk) {
            ps.PushRegexp(ps.NewClassNode(ccb));
            break;
          }
          delete ccb;
          if (st == kParseError) return nullptr;
        }
        // ParseEscape comes last because it rejects letters it does not know, so group and class
        // escapes must be tried first.
        if (const UGroup* g = MaybeParsePerlCharClass(&t, ps.flags())) {
          CharClassBuilder* ccb = new CharClassBuilder;
          AddUGroup(ccb, g, g->sign, ps.flags());
          ps.PushRegexp(ps.NewClassNode(ccb));
          break;
        }
        Rune r;
        if (!ParseEscape(&t, &r, status, ps.rune_max())) return nullptr;
        if (!ps.PushLiteral(r)) return nullptr;
        break;
      }
    }
    // is_repeat starts empty in each round, so any other token between two operators resets the
    // check.
    last_repeat = is_repeat;
  }
  return ps.DoFinish();
}

}  // namespace

// Returns null on failure. A local status stands in for a null one, so the parser can write to it
// without checking.
Regexp* Regexp::Parse(std::string_view s, ParseFlags global_flags, RegexpStatus* status) {
  RegexpStatus xstatus;
  if (status == nullptr) status = &xstatus;
  status->set_code(kRegexpSuccess);
  status->set_error_arg(std::string_view());
  return ParseBody(s, global_flags, status);
}

}  // namespace zud::quorl
