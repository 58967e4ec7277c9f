// Factoring of alternations, applied when an alternation node is built: common literal
// prefixes, common leading elements, runs of single characters and runs of empty matches.
#include <cstring>

#include "regex/regexp.h"

namespace zud::quorl {

Rune* Regexp::LeadingString(Regexp* re, int* nrune, int* flags) {
  while (re->op() == kRegexpConcat && re->nsub() > 0) re = re->sub()[0];
  *flags = re->parse_flags_ & FoldCase;
  if (re->op() == kRegexpLiteral) {
    *nrune = 1;
    return &re->arguments.rune;
  }
  if (re->op() == kRegexpLiteralString) {
    *nrune = re->nrunes();
    return re->runes();
  }
  *nrune = 0;
  return nullptr;
}

namespace {

// Drops a leading EmptyMatch from the concatenation held in *slot.
void DropLeadingEmpty(Regexp** slot) {
  Regexp* re = *slot;
  Regexp** sub = re->sub();
  if (sub[0]->op() != kRegexpEmptyMatch) return;
  if (re->nsub() == 2) {
    Regexp* other = sub[1]->Incref();
    *slot = other;
    re->Decref();
    return;
  }
  // A longer concatenation moves its remaining children down; rebuilt so that the node's
  // child count stays consistent with its array.
  int n = re->nsub() - 1;
  Regexp** rest = new Regexp*[n];
  for (int i = 0; i < n; i++) rest[i] = sub[i + 1]->Incref();
  *slot = Regexp::Concat(rest, n, re->parse_flags());
  delete[] rest;
  re->Decref();
}

// Removes the first n runes of the leading literal of the tree in *slot.
void RemoveLeadingStringAt(Regexp** slot, int n) {
  Regexp** stk[4];
  int d = 0;
  Regexp** cur = slot;
  while ((*cur)->op() == kRegexpConcat) {
    if (d < 4) stk[d++] = cur;
    cur = &(*cur)->sub()[0];
  }
  Regexp* re = *cur;
  int flags = re->parse_flags();
  if (re->op() == kRegexpLiteral) {
    re->Decref();
    *cur = Regexp::NewNode(kRegexpEmptyMatch, flags);
  } else if (re->op() == kRegexpLiteralString) {
    int left = re->nrunes() - n;
    Regexp* repl = Regexp::LiteralString(re->runes() + n, left < 0 ? 0 : left, flags);
    re->Decref();
    *cur = repl;
  }
  while (d > 0) DropLeadingEmpty(stk[--d]);
}

}  // namespace

Regexp* Regexp::LeadingRegexp(Regexp* re) {
  if (re->op() == kRegexpEmptyMatch) return nullptr;
  if (re->op() == kRegexpConcat && re->nsub() >= 2) {
    Regexp* first = re->sub()[0];
    if (first->op() == kRegexpEmptyMatch) return nullptr;
    return first;
  }
  return re;
}

Regexp* Regexp::RemoveLeadingRegexp(Regexp* re) {
  if (re->op() == kRegexpEmptyMatch) return re;
  if (re->op() == kRegexpConcat && re->nsub() >= 2) {
    // Rebuilt rather than changed in place: the concatenation may be shared.
    Regexp** sub = re->sub();
    int n = re->nsub() - 1;
    Regexp* nre;
    if (n == 1) {
      nre = sub[1]->Incref();
    } else {
      Regexp** rest = new Regexp*[n];
      for (int i = 0; i < n; i++) rest[i] = sub[i + 1]->Incref();
      nre = Concat(rest, n, re->parse_flags());
      delete[] rest;
    }
    re->Decref();
    return nre;
  }
  int flags = re->parse_flags();
  re->Decref();
  return NewNode(kRegexpEmptyMatch, flags);
}

namespace {

bool IsFactorableLeader(Regexp* first) {
  switch (first->op()) {
    case kRegexpAnyChar:
    case kRegexpAnyByte:
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpBeginText:
    case kRegexpEndText:
    case kRegexpCharClass:
      return true;
    case kRegexpRepeat: {
      if (first->min() != first->max()) return false;
      RegexpOp op = first->sub()[0]->op();
      return op == kRegexpLiteral || op == kRegexpCharClass || op == kRegexpAnyChar ||
             op == kRegexpAnyByte;
    }
    default:
      return false;
  }
}

}  // namespace

int Regexp::FactorAlternation(Regexp** sub, int n, int flags, int maxdepth) {
  if (maxdepth <= 0) return n;

  // Round 1: common literal prefixes.
  int out = 0;
  int start = 0;
  Rune* rune = nullptr;
  int nrune = 0;
  int runeflags = NoParseFlags;
  for (int i = 0; i <= n; i++) {
    Rune* rune_i = nullptr;
    int nrune_i = 0;
    int runeflags_i = NoParseFlags;
    if (i < n) {
      rune_i = LeadingString(sub[i], &nrune_i, &runeflags_i);
      if (runeflags_i == runeflags && i > start) {
        int same = 0;
        while (same < nrune && same < nrune_i && rune[same] == rune_i[same]) same++;
        if (same > 0) {
          nrune = same;
          continue;
        }
      }
    }
    if (i - start >= 2) {
      Regexp* x[2];
      x[0] = LiteralString(rune, nrune, runeflags);
      for (int j = start; j < i; j++) RemoveLeadingStringAt(&sub[j], nrune);
      int nn = FactorAlternation(sub + start, i - start, flags, maxdepth - 1);
      x[1] = AlternateNoFactor(sub + start, nn, flags);
      sub[out++] = Concat(x, 2, flags);
    } else if (i - start == 1) {
      sub[out++] = sub[start];
    }
    start = i;
    rune = rune_i;
    nrune = nrune_i;
    runeflags = runeflags_i;
  }
  n = out;

  // Round 2: a common leading element.
  out = 0;
  start = 0;
  Regexp* first = nullptr;
  for (int i = 0; i <= n; i++) {
    Regexp* first_i = nullptr;
    if (i < n) {
      first_i = LeadingRegexp(sub[i]);
      if (i > start && first != nullptr && first_i != nullptr && IsFactorableLeader(first) &&
          Equal(first, first_i)) {
        continue;
      }
    }
    if (i - start >= 2) {
      Regexp* x[2];
      x[0] = first->Incref();
      for (int j = start; j < i; j++) sub[j] = RemoveLeadingRegexp(sub[j]);
      int nn = FactorAlternation(sub + start, i - start, flags, maxdepth - 1);
      x[1] = AlternateNoFactor(sub + start, nn, flags);
      sub[out++] = Concat(x, 2, flags);
    } else if (i - start == 1) {
      sub[out++] = sub[start];
    }
    start = i;
    first = first_i;
  }
  n = out;

  // Round 3: runs of single characters merge into one class.
  out = 0;
  start = 0;
  for (int i = 0; i <= n; i++) {
    if (i < n) {
      RegexpOp op = sub[i]->op();
      if (op == kRegexpLiteral || op == kRegexpCharClass) continue;
    }
    // sub[start, i) are single characters (possibly none); sub[i] is not.
    if (i - start >= 2) {
      CharClassBuilder ccb;
      for (int j = start; j < i; j++) {
        Regexp* re = sub[j];
        if (re->op() == kRegexpCharClass) {
          for (const RuneRange& r : *re->cc()) ccb.AddRange(r.lo, r.hi);
        } else {
          ccb.AddRangeFlags(re->rune(), re->rune(), re->parse_flags());
        }
        re->Decref();
      }
      sub[out++] = NewCharClass(ccb.GetCharClass(), flags);
    } else if (i - start == 1) {
      sub[out++] = sub[start];
    }
    if (i < n) sub[out++] = sub[i];
    start = i + 1;
  }
  n = out;

  // Round 4: of each run of empty matches only the last stays.
  out = 0;
  for (int i = 0; i < n; i++) {
    if (i + 1 < n && sub[i]->op() == kRegexpEmptyMatch &&
        sub[i + 1]->op() == kRegexpEmptyMatch) {
      sub[i]->Decref();
      continue;
    }
    sub[out++] = sub[i];
  }
  return out;
}

}  // namespace zud::quorl
