// Simplification of parse trees: adjacent repetitions of one atom are coalesced, then counted
// repetitions are rewritten into concatenations of stars, pluses and quests, and empty or full
// classes become NoMatch or AnyChar. The input tree is not modified.
#include <vector>

#include "regex/regexp.h"
#include "regex/walker.h"

namespace zud::quorl {

namespace {

// Compares pointers, not structure: a visit that changes nothing returns the same node with one
// more reference, so identity is enough to tell that the original can be reused.
bool ChildrenUnchanged(Regexp* re, Regexp** child_args) {
  Regexp** sub = re->sub();
  for (int i = 0; i < re->nsub(); i++) {
    if (child_args[i] != sub[i]) return false;
  }
  return true;
}

// Each child result carries a reference. When the original node is returned instead of a new one,
// nothing takes those references over, and they have to be released here.
void DropChildArgs(Regexp** child_args, int n) {
  for (int i = 0; i < n; i++) child_args[i]->Decref();
}

}  // namespace

// Merges neighbours inside concatenations from the bottom up, for example a*a+ into a{1,}. Every
// visit returns a reference that its receiver owns, and untouched subtrees are shared with the
// input rather than copied.
class CoalesceWalker : public Walker<Regexp*> {
 public:
  Regexp* PostVisit(Regexp* re, Regexp* parent_arg, Regexp* pre_arg, Regexp** child_args,
                    int nchild_args) override;
  Regexp* Copy(Regexp* re) override { return re->Incref(); }
  Regexp* ShortVisit(Regexp* re, Regexp* parent_arg) override { return re->Incref(); }

 private:
  static bool CanCoalesce(Regexp* r1, Regexp* r2);
  static void DoCoalesce(Regexp** r1ptr, Regexp** r2ptr);
};

// Replaces counted repetitions and degenerate classes from the bottom up, and sets the simple bit
// on its results. That bit lets PreVisit skip a finished subtree, whose node then stands for
// itself in the new tree.
class SimplifyWalker : public Walker<Regexp*> {
 public:
  Regexp* PreVisit(Regexp* re, Regexp* parent_arg, bool* stop) override;
  Regexp* PostVisit(Regexp* re, Regexp* parent_arg, Regexp* pre_arg, Regexp** child_args,
                    int nchild_args) override;
  Regexp* Copy(Regexp* re) override { return re->Incref(); }
  Regexp* ShortVisit(Regexp* re, Regexp* parent_arg) override { return re->Incref(); }

 private:
  static Regexp* Concat2(Regexp* re1, Regexp* re2, int flags);
  static Regexp* SimplifyRepeat(Regexp* re, int min, int max, int flags);
  static Regexp* SimplifyCharClass(Regexp* re);
};

namespace {

// A copy of re's top (operator, flags, counts) over new children.
Regexp* CopyTop(Regexp* re, Regexp** child_args) {
  Regexp* nre;
  switch (re->op()) {
    case kRegexpRepeat:
      nre = Regexp::Repeat(child_args[0], re->parse_flags(), re->min(), re->max());
      break;
    case kRegexpCapture:
      nre = Regexp::Capture(child_args[0], re->parse_flags(), re->cap());
      break;
    default: {
      // This branch carries over no arguments, so it suits operators that keep nothing beside
      // their children. The new node takes over the references in child_args.
      nre = Regexp::NewNode(re->op(), re->parse_flags());
      nre->AllocSub(re->nsub());
      Regexp** nsub = nre->sub();
      for (int i = 0; i < re->nsub(); i++) nsub[i] = child_args[i];
      break;
    }
  }
  return nre;
}

// Atoms that consume one character or byte at a time, so that repetitions of them can be merged by
// adding their counts.
bool IsCoalescibleAtom(Regexp* re) {
  switch (re->op()) {
    case kRegexpLiteral:
    case kRegexpCharClass:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
      return true;
    default:
      return false;
  }
}

bool IsRepetition(Regexp* re) {
  switch (re->op()) {
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
    case kRegexpRepeat:
      return true;
    default:
      return false;
  }
}

}  // namespace

Regexp* CoalesceWalker::PostVisit(Regexp* re, Regexp* parent_arg, Regexp* pre_arg,
                                  Regexp** child_args, int nchild_args) {
  if (re->nsub() == 0) return re->Incref();
  if (re->op() != kRegexpConcat) {
    if (ChildrenUnchanged(re, child_args)) {
      DropChildArgs(child_args, re->nsub());
      return re->Incref();
    }
    return CopyTop(re, child_args);
  }

  // A first pass only looks for a mergeable pair, so that a concatenation without one can be
  // shared instead of rebuilt.
  bool can_coalesce = false;
  for (int i = 0; i + 1 < re->nsub(); i++) {
    if (CanCoalesce(child_args[i], child_args[i + 1])) {
      can_coalesce = true;
      break;
    }
  }
  if (!can_coalesce) {
    if (ChildrenUnchanged(re, child_args)) {
      DropChildArgs(child_args, re->nsub());
      return re->Incref();
    }
    return CopyTop(re, child_args);
  }

  // DoCoalesce leaves a merged result in the right-hand slot, where the next step sees it as the
  // left neighbour. For a*a+a the first step gives an empty match and a{1,}, and the second gives
  // a{2,}.
  for (int i = 0; i + 1 < re->nsub(); i++) {
    if (CanCoalesce(child_args[i], child_args[i + 1])) {
      DoCoalesce(&child_args[i], &child_args[i + 1]);
    }
  }
  // Empty matches are the slots vacated by merging, and they are left out of the new node. At
  // least one merged repetition remains, so n is 1 or more; with n = 1 the node is still a
  // concatenation, with a single child.
  int n = 0;
  for (int i = 0; i < re->nsub(); i++) {
    if (child_args[i]->op() != kRegexpEmptyMatch) n++;
  }
  Regexp* nre = Regexp::NewNode(re->op(), re->parse_flags());
  nre->AllocSub(n);
  Regexp** nsub = nre->sub();
  int j = 0;
  for (int i = 0; i < re->nsub(); i++) {
    if (child_args[i]->op() == kRegexpEmptyMatch) {
      // A dropped slot does not pass its reference on to nre, so it is released here.
      child_args[i]->Decref();
      continue;
    }
    nsub[j++] = child_args[i];
  }
  return nre;
}

// The left side must be a repetition of a single atom; aa* therefore stays as it is, while a*a
// merges. The right side may be a repetition of the same atom with the same greediness, the bare
// atom, or a literal string that begins with it under the same case folding.
bool CoalesceWalker::CanCoalesce(Regexp* r1, Regexp* r2) {
  if (!IsRepetition(r1) || !IsCoalescibleAtom(r1->sub()[0])) return false;
  if (IsRepetition(r2) && Regexp::Equal(r1->sub()[0], r2->sub()[0]) &&
      ((r1->parse_flags() & Regexp::NonGreedy) == (r2->parse_flags() & Regexp::NonGreedy))) {
    return true;
  }
  if (Regexp::Equal(r1->sub()[0], r2)) return true;
  if (r1->sub()[0]->op() == kRegexpLiteral && r2->op() == kRegexpLiteralString &&
      r2->runes()[0] == r1->sub()[0]->rune() &&
      ((r1->sub()[0]->parse_flags() & Regexp::FoldCase) ==
       (r2->parse_flags() & Regexp::FoldCase))) {
    return true;
  }
  return false;
}

// Expects a pair that CanCoalesce accepted. Both operands are turned into a minimum and a maximum,
// with -1 for no upper limit, and the bounds are added: a{2,3}a{1,4} becomes a{3,7}, and a?a
// becomes a{1,2}. Both slots are overwritten with nodes holding their own references.
void CoalesceWalker::DoCoalesce(Regexp** r1ptr, Regexp** r2ptr) {
  Regexp* r1 = *r1ptr;
  Regexp* r2 = *r2ptr;
  int min = 0;
  int max = -1;
  switch (r1->op()) {
    case kRegexpStar:
      break;
    case kRegexpPlus:
      min = 1;
      break;
    case kRegexpQuest:
      max = 1;
      break;
    default:  // kRegexpRepeat
      min = r1->min();
      max = r1->max();
      break;
  }
  int nre_flags = r1->parse_flags();
  // The new Repeat takes over a reference to the atom, which must outlive r1, released at the end.
  Regexp* atom = r1->sub()[0]->Incref();

  switch (r2->op()) {
    case kRegexpStar:
      max = -1;
      goto leave_empty;
    case kRegexpPlus:
      min++;
      max = -1;
      goto leave_empty;
    case kRegexpQuest:
      // An unlimited maximum stays unlimited; adding to -1 would turn it into a finite bound.
      if (max != -1) max++;
      goto leave_empty;
    case kRegexpRepeat:
      min += r2->min();
      if (r2->max() == -1 || max == -1) max = -1;
      else max += r2->max();
      goto leave_empty;
    case kRegexpLiteral:
    case kRegexpCharClass:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
      min++;
      if (max != -1) max++;
      goto leave_empty;
    leave_empty:
      *r1ptr = Regexp::NewNode(kRegexpEmptyMatch, Regexp::NoParseFlags);
      *r2ptr = Regexp::Repeat(atom, nre_flags, min, max);
      break;
    case kRegexpLiteralString: {
      Rune r = r1->sub()[0]->rune();
      // Starts at 1 because CanCoalesce has already matched the first rune. For a* followed by the
      // string aab, n reaches 2, giving a{2,} and the literal b.
      int n = 1;
      while (n < r2->nrunes() && r2->runes()[n] == r) n++;
      min += n;
      if (max != -1) max += n;
      // The repetition has absorbed the whole string, so a+ followed by aa leaves an empty match
      // and a{3,}.
      if (n == r2->nrunes()) goto leave_empty;
      *r1ptr = Regexp::Repeat(atom, nre_flags, min, max);
      *r2ptr = Regexp::LiteralString(r2->runes() + n, r2->nrunes() - n, r2->parse_flags());
      break;
    }
    default:
      atom->Decref();
      return;
  }
  // Released only after the replacements exist, since the remaining runes are copied out of r2.
  r1->Decref();
  r2->Decref();
}

Regexp* SimplifyWalker::PreVisit(Regexp* re, Regexp* parent_arg, bool* stop) {
  // Stopping here with another reference keeps the finished subtree as it is. Returning null
  // instead lets the walk go on to the children, and PostVisit makes no use of that value.
  if (re->simple()) {
    *stop = true;
    return re->Incref();
  }
  return nullptr;
}

Regexp* SimplifyWalker::PostVisit(Regexp* re, Regexp* parent_arg, Regexp* pre_arg,
                                  Regexp** child_args, int nchild_args) {
  switch (re->op()) {
    case kRegexpNoMatch:
    case kRegexpEmptyMatch:
    case kRegexpLiteral:
    case kRegexpLiteralString:
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpBeginText:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpEndText:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
    case kRegexpHaveMatch:
      re->set_simple(true);
      return re->Incref();

    case kRegexpConcat:
    case kRegexpAlternate: {
      if (ChildrenUnchanged(re, child_args)) {
        DropChildArgs(child_args, re->nsub());
        re->set_simple(true);
        return re->Incref();
      }
      Regexp* nre = CopyTop(re, child_args);
      nre->set_simple(true);
      return nre;
    }

    case kRegexpCapture: {
      Regexp* newsub = child_args[0];
      if (newsub == re->sub()[0]) {
        newsub->Decref();
        re->set_simple(true);
        return re->Incref();
      }
      Regexp* nre = Regexp::Capture(newsub, re->parse_flags(), re->cap());
      nre->set_simple(true);
      return nre;
    }

    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest: {
      Regexp* newsub = child_args[0];
      // Repeating the empty string matches it once.
      if (newsub->op() == kRegexpEmptyMatch) return newsub;
      if (newsub == re->sub()[0]) {
        newsub->Decref();
        re->set_simple(true);
        return re->Incref();
      }
      // Simplifying the child can expose a double operator: in (?:a{0,})* the inner part becomes
      // a*, and with equal flags the outer star adds nothing to it.
      if (re->op() == newsub->op() && re->parse_flags() == newsub->parse_flags()) return newsub;
      Regexp* nre = Regexp::NewNode(re->op(), re->parse_flags());
      nre->AllocSub(1);
      nre->sub()[0] = newsub;
      nre->set_simple(true);
      return nre;
    }

    case kRegexpRepeat: {
      Regexp* newsub = child_args[0];
      if (newsub->op() == kRegexpEmptyMatch) return newsub;
      Regexp* nre = SimplifyRepeat(newsub, re->min(), re->max(), re->parse_flags());
      // SimplifyRepeat takes its own reference for every copy it places, so the one held by the
      // child result still has to be given up.
      newsub->Decref();
      nre->set_simple(true);
      return nre;
    }

    case kRegexpCharClass: {
      Regexp* nre = SimplifyCharClass(re);
      nre->set_simple(true);
      return nre;
    }
    case kLeftParen:
    case kVerticalBar:
      break;
  }
  return re->Incref();
}

Regexp* SimplifyWalker::Concat2(Regexp* re1, Regexp* re2, int flags) {
  Regexp* re = Regexp::NewNode(kRegexpConcat, flags);
  re->AllocSub(2);
  re->sub()[0] = re1;
  re->sub()[1] = re2;
  return re;
}

// Expands a counted repetition and borrows re without consuming its reference. The copies are the
// same node placed in several slots, each with its own reference, so the result is not strictly a
// tree.
Regexp* SimplifyWalker::SimplifyRepeat(Regexp* re, int min, int max, int f) {
  if (max == -1) {
    if (min == 0) return Regexp::Star(re->Incref(), f);
    if (min == 1) return Regexp::Plus(re->Incref(), f);
    std::vector<Regexp*> v;
    // Without an upper limit, the last required copy carries the plus: x{3,} becomes xxx+.
    for (int i = 0; i < min - 1; i++) v.push_back(re->Incref());
    v.push_back(Regexp::Plus(re->Incref(), f));
    return Regexp::Concat(v.data(), static_cast<int>(v.size()), f);
  }
  if (min == 0 && max == 0) return Regexp::NewNode(kRegexpEmptyMatch, f);
  if (min == 1 && max == 1) return re->Incref();

  Regexp* nre = nullptr;
  if (min > 0) {
    std::vector<Regexp*> v;
    for (int i = 0; i < min; i++) v.push_back(re->Incref());
    // With min = 1 Concat returns the node itself, so x{1,2} gets no extra level.
    nre = Regexp::Concat(v.data(), min, f);
  }
  if (max > min) {
    // The optional copies are nested rather than placed side by side, so that a later one is tried
    // only after the one before has matched. For x{2,5} the loop runs twice and gives
    // xx(x(xx?)?)?.
    Regexp* suf = Regexp::Quest(re->Incref(), f);
    for (int i = min + 1; i < max; i++) suf = Regexp::Quest(Concat2(re->Incref(), suf, f), f);
    nre = nre == nullptr ? suf : Concat2(nre, suf, f);
  }
  // Bounds with 0 <= min <= max do not get here: they produce a required or an optional part, or
  // were returned above as {0,0}.
  if (nre == nullptr) return Regexp::NewNode(kRegexpNoMatch, f);
  return nre;
}

Regexp* SimplifyWalker::SimplifyCharClass(Regexp* re) {
  CharClass* cc = re->cc();
  if (cc->empty()) return Regexp::NewNode(kRegexpNoMatch, re->parse_flags());
  if (cc->full()) return Regexp::NewNode(kRegexpAnyChar, re->parse_flags());
  return re->Incref();
}

// Coalescing has to run first because it creates new Repeat nodes, which the second walk then
// expands. The intermediate tree can be released afterwards, since the result holds its own
// references to whatever it shares with it.
Regexp* Regexp::Simplify() {
  CoalesceWalker cw;
  Regexp* cre = cw.Walk(this, nullptr);
  if (cre == nullptr) return nullptr;
  SimplifyWalker sw;
  Regexp* sre = sw.Walk(cre, nullptr);
  cre->Decref();
  return sre;
}

namespace {

// Counts in a member as nodes are entered; the integers passed through the walk carry no
// information. A node handled by ShortVisit is not counted.
class NumCapturesWalker : public Walker<int> {
 public:
  int PreVisit(Regexp* re, int parent_arg, bool* stop) override {
    if (re->op() == kRegexpCapture) ncapture_++;
    return parent_arg;
  }
  int PostVisit(Regexp* re, int parent_arg, int pre_arg, int* child_args,
                int nchild_args) override {
    return pre_arg;
  }
  int ShortVisit(Regexp* re, int parent_arg) override { return parent_arg; }
  int ncapture() const { return ncapture_; }

 private:
  int ncapture_ = 0;
};

}  // namespace

int Regexp::NumCaptures() {
  NumCapturesWalker w;
  w.Walk(this, 0);
  return w.ncapture();
}

}  // namespace zud::quorl
