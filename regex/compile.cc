// Translation of parse trees into programs. Fragments carry the list of their unfilled exits;
// each operator allocates a few instructions and patches its children's exits.
#include <cstring>

#include "regex/compiler_internal.h"

namespace zud::quorl {

namespace {

// The memory budget charges a fixed amount for the program object and 8 bytes per instruction.
constexpr int64_t kProgCharge = 432;
constexpr int64_t kInstCharge = 8;
// With at most 2^24 instructions, a patch value (id << 1) | 1 stays below 2^25 and fits the 28
// bits of out, where lists are threaded. The doubled budget passed to the walk fits an int for the
// same reason.
constexpr int kMaxInstCap = 1 << 24;
constexpr int kDefaultMaxInst = 100000;
constexpr int64_t kDefaultDFAMem = 1 << 20;

// out lives in the upper 28 bits of word 0; out1 is all of word 1.
uint32_t GetSlot(Prog::Inst* inst0, uint32_t p) {
  Prog::Inst* ip = &inst0[p >> 1];
  return (p & 1) ? static_cast<uint32_t>(ip->out1()) : static_cast<uint32_t>(ip->out());
}

void SetSlot(Prog::Inst* inst0, uint32_t p, uint32_t val) {
  Prog::Inst* ip = &inst0[p >> 1];
  if (p & 1) {
    ip->set_out1(static_cast<int>(val));
  } else {
    ip->set_out(static_cast<int>(val));
  }
}

}  // namespace

// The links live in the very slots being filled, so the next value is read before a slot is
// overwritten. Example: p = 7 names out1 of instruction 3; if that slot holds 10, the walk goes on
// to out of instruction 5, and a 0 there ends it. Patching destroys the links, so a list can be
// used once.
void PatchList::Patch(Prog::Inst* inst0, PatchList l, uint32_t val) {
  uint32_t p = l.p;
  while (p != 0) {
    uint32_t next = GetSlot(inst0, p);
    SetSlot(inst0, p, val);
    p = next;
  }
}

// Walks l1 to the slot that holds 0 and links l2 there, so the cost grows with the length of l1.
// Both lists must be unpatched and share no slot.
PatchList PatchList::Append(Prog::Inst* inst0, PatchList l1, PatchList l2) {
  if (l1.p == 0) return l2;
  if (l2.p == 0) return l1;
  uint32_t p = l1.p;
  for (;;) {
    uint32_t next = GetSlot(inst0, p);
    if (next == 0) break;
    p = next;
  }
  SetSlot(inst0, p, l2.p);
  return l1;
}

Compiler::Compiler() = default;
Compiler::~Compiler() = default;

// Returns the first of n consecutive indexes, or -1 once the budget would be passed. failed_ is
// sticky: after one refusal each later request fails too, so callers can just return NoMatch.
// Growth replaces the array, so hold indexes across a call, not Prog::Inst pointers.
int Compiler::AllocInst(int n) {
  if (failed_ || ninst_ + n > max_ninst_) {
    failed_ = true;
    return -1;
  }
  if (ninst_ + n > inst_cap_) {
    int cap = inst_cap_ == 0 ? 8 : inst_cap_;
    while (ninst_ + n > cap) cap *= 2;
    std::unique_ptr<Prog::Inst[]> ip(new Prog::Inst[cap]);
    for (int i = 0; i < ninst_; i++) ip[i] = inst_[i];
    inst_ = std::move(ip);
    inst_cap_ = cap;
  }
  int id = ninst_;
  for (int i = 0; i < n; i++) inst_[id + i] = Prog::Inst();
  ninst_ += n;
  return id;
}

Frag Compiler::Cat(Frag a, Frag b) {
  if (IsNoMatch(a) || IsNoMatch(b)) return NoMatch();
  // A lone Nop is elided.
  Prog::Inst* begin = &inst_[a.begin];
  // The Nop qualifies while its one exit is its own out slot with no further link. It is still
  // patched, so that anything already pointing at it goes on to b.
  if (begin->opcode() == kInstNop && a.end.p == (a.begin << 1) && begin->out() == 0) {
    PatchList::Patch(inst_.get(), a.end, b.begin);
    return b;
  }
  // A reversed program reads the text backwards, so b runs first: its exits lead to a, and the
  // result is entered at b and left from a.
  if (reversed_) {
    PatchList::Patch(inst_.get(), b.end, a.begin);
    return Frag(b.begin, a.end);
  }
  PatchList::Patch(inst_.get(), a.end, b.begin);
  return Frag(a.begin, b.end);
}

// Puts a in out, the preferred branch, and b in out1. A no-match side drops out without costing an
// instruction.
Frag Compiler::Alt(Frag a, Frag b) {
  if (IsNoMatch(a)) return b;
  if (IsNoMatch(b)) return a;
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitAlt(a.begin, b.begin);
  return Frag(id, PatchList::Append(inst_.get(), a.end, b.end));
}

// Patches the exits of a back to the new Alt, which closes the loop. Preference lies in the slot
// order: greedy puts the body in out and leaves out1 as the exit, non-greedy the reverse. For id 5
// the exit list is 11 when greedy and 10 when not.
Frag Compiler::Star(Frag a, bool nongreedy) {
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitAlt(0, 0);
  PatchList::Patch(inst_.get(), a.end, id);
  if (nongreedy) {
    inst_[id].set_out1(a.begin);
    return Frag(id, PatchList::Mk(id << 1));
  }
  inst_[id].set_out(a.begin);
  return Frag(id, PatchList::Mk((id << 1) | 1));
}

// Entering at the body instead of the Alt forces one pass before the loop can be left. A no-match
// body has begin 0, so the result is no-match as well.
Frag Compiler::Plus(Frag a, bool nongreedy) { return Frag(a.begin, Star(a, nongreedy).end); }

Frag Compiler::Quest(Frag a, bool nongreedy) {
  // Zero copies of something that cannot match is still the empty string, hence a Nop and not
  // NoMatch.
  if (IsNoMatch(a)) return Nop();
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  PatchList pl;
  if (nongreedy) {
    inst_[id].InitAlt(0, a.begin);
    pl = PatchList::Mk(id << 1);
  } else {
    inst_[id].InitAlt(a.begin, 0);
    pl = PatchList::Mk((id << 1) | 1);
  }
  return Frag(id, PatchList::Append(inst_.get(), pl, a.end));
}

Frag Compiler::ByteRange(int lo, int hi, bool foldcase) {
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitByteRange(lo, hi, foldcase, 0);
  return Frag(id, PatchList::Mk(id << 1));
}

Frag Compiler::Nop() {
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitNop(0);
  return Frag(id, PatchList::Mk(id << 1));
}

Frag Compiler::Match(int match_id) {
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitMatch(match_id);
  return Frag(id, PatchList());
}

Frag Compiler::EmptyWidth(EmptyOp empty) {
  int id = AllocInst(1);
  if (id < 0) return NoMatch();
  inst_[id].InitEmptyWidth(empty, 0);
  return Frag(id, PatchList::Mk(id << 1));
}

// Group n uses slots 2n and 2n + 1, so group 3 records its bounds in 6 and 7.
Frag Compiler::Capture(Frag a, int n) {
  if (IsNoMatch(a)) return NoMatch();
  int id = AllocInst(2);
  if (id < 0) return NoMatch();
  inst_[id].InitCapture(2 * n, a.begin);
  inst_[id + 1].InitCapture(2 * n + 1, 0);
  PatchList::Patch(inst_.get(), a.end, id + 1);
  return Frag(id, PatchList::Mk((id + 1) << 1));
}

Frag Compiler::Literal(Rune r, bool foldcase) {
  if (encoding_ == kEncodingLatin1) return ByteRange(r, r, foldcase);
  if (r < kRuneSelf) return ByteRange(r, r, foldcase);
  char buf[kUTFMax];
  int n = EncodeRune(buf, r);
  // U+00E9 becomes C3 then A9. When reversed_ is set, Cat links the two so that A9 is read first.
  Frag f = ByteRange(static_cast<uint8_t>(buf[0]), static_cast<uint8_t>(buf[0]), false);
  for (int i = 1; i < n; i++) {
    f = Cat(f, ByteRange(static_cast<uint8_t>(buf[i]), static_cast<uint8_t>(buf[i]), false));
  }
  return f;
}

Frag Compiler::PreVisit(Regexp* re, Frag parent_arg, bool* stop) {
  if (failed_) *stop = true;
  return Frag();
}

Frag Compiler::ShortVisit(Regexp* re, Frag parent_arg) {
  failed_ = true;
  return NoMatch();
}

Frag Compiler::Copy(Frag arg) {
  // Shared children are compiled again, never copied.
  failed_ = true;
  return NoMatch();
}

Frag Compiler::PostVisit(Regexp* re, Frag parent_arg, Frag pre_arg, Frag* child_frags,
                         int nchild_frags) {
  if (failed_) return NoMatch();
  switch (re->op()) {
    case kRegexpNoMatch:
      return NoMatch();
    case kRegexpEmptyMatch:
      return Nop();
    case kRegexpHaveMatch:
      // Patterns are always anchored at both ends here, so no leading loop is needed.
      return Match(re->match_id());
    case kRegexpConcat: {
      Frag f = child_frags[0];
      for (int i = 1; i < nchild_frags; i++) f = Cat(f, child_frags[i]);
      return f;
    }
    case kRegexpAlternate: {
      Frag f = child_frags[0];
      for (int i = 1; i < nchild_frags; i++) f = Alt(f, child_frags[i]);
      return f;
    }
    case kRegexpStar:
      return Star(child_frags[0], (re->parse_flags() & Regexp::NonGreedy) != 0);
    case kRegexpPlus:
      return Plus(child_frags[0], (re->parse_flags() & Regexp::NonGreedy) != 0);
    case kRegexpQuest:
      return Quest(child_frags[0], (re->parse_flags() & Regexp::NonGreedy) != 0);
    case kRegexpLiteral:
      return Literal(re->rune(), (re->parse_flags() & Regexp::FoldCase) != 0);
    case kRegexpLiteralString: {
      // An empty string is also what IsAnchor leaves in place of a removed anchor. As the first
      // operand of a Cat, its Nop is elided.
      if (re->nrunes() == 0) return Nop();
      Frag f;
      for (int i = 0; i < re->nrunes(); i++) {
        Frag f1 = Literal(re->runes()[i], (re->parse_flags() & Regexp::FoldCase) != 0);
        f = i == 0 ? f1 : Cat(f, f1);
      }
      return f;
    }
    case kRegexpAnyChar:
      BeginRange();
      AddRuneRange(0, kRuneMax, false);
      return EndRange();
    case kRegexpAnyByte:
      return ByteRange(0x00, 0xFF, false);
    case kRegexpCharClass: {
      CharClass* cc = re->cc();
      if (cc->empty()) {
        failed_ = true;
        return NoMatch();
      }
      // A class that treats A-Z like a-z keeps only its lower-case letters, with foldcase.
      bool foldascii = cc->FoldsASCII();
      BeginRange();
      for (const RuneRange& r : *cc) {
        if (foldascii && 'A' <= r.lo && r.hi <= 'Z') continue;
        // Folding gains nothing for a range that holds all the letters or none of them. Example:
        // for [0-9A-Za-z], 0-9 goes in plain, A-Z is skipped and a-z goes in once with fold set.
        bool fold = foldascii;
        if ((r.lo <= 'A' && 'z' <= r.hi) || r.hi < 'A' || 'z' < r.lo ||
            ('Z' < r.lo && r.hi < 'a')) {
          fold = false;
        }
        AddRuneRange(r.lo, r.hi, fold);
      }
      return EndRange();
    }
    case kRegexpCapture:
      if (re->cap() < 0) return child_frags[0];
      return Capture(child_frags[0], re->cap());
    // Going backwards, the end of a line or text is met where a forward program meets its start,
    // so these four tests swap. Word boundaries look the same from both sides.
    case kRegexpBeginLine:
      return EmptyWidth(reversed_ ? kEmptyEndLine : kEmptyBeginLine);
    case kRegexpEndLine:
      return EmptyWidth(reversed_ ? kEmptyBeginLine : kEmptyEndLine);
    case kRegexpBeginText:
      return EmptyWidth(reversed_ ? kEmptyEndText : kEmptyBeginText);
    case kRegexpEndText:
      return EmptyWidth(reversed_ ? kEmptyBeginText : kEmptyEndText);
    case kRegexpWordBoundary:
      return EmptyWidth(kEmptyWordBoundary);
    case kRegexpNoWordBoundary:
      return EmptyWidth(kEmptyNonWordBoundary);
    case kRegexpRepeat:  // removed by simplification
    default:
      failed_ = true;
      return NoMatch();
  }
}

namespace {

// Replaces a leading \A (within 4 levels of concatenations and captures) by an empty match.
bool IsAnchor(Regexp** pre, int depth, bool at_start) {
  // On success *pre holds a new tree and the old reference has been released; on failure *pre is
  // unchanged. With at_start false the search follows the last child and looks for the end of the
  // text instead.
  Regexp* re = *pre;
  if (re == nullptr || depth >= 4) return false;
  switch (re->op()) {
    case kRegexpConcat:
      if (re->nsub() > 0) {
        int k = at_start ? 0 : re->nsub() - 1;
        // The recursive call releases the node it replaces, so it gets a reference of its own and
        // the parent's stays intact.
        Regexp* sub = re->sub()[k]->Incref();
        if (IsAnchor(&sub, depth + 1, at_start)) {
          int n = re->nsub();
          Regexp** subs = new Regexp*[n];
          // The old node may be shared, so it is not edited: a new concatenation takes the changed
          // child and an extra reference to each of the others.
          for (int i = 0; i < n; i++) subs[i] = i == k ? sub : re->sub()[i]->Incref();
          *pre = Regexp::Concat(subs, n, re->parse_flags());
          delete[] subs;
          re->Decref();
          return true;
        }
        sub->Decref();
      }
      return false;
    case kRegexpCapture: {
      Regexp* sub = re->sub()[0]->Incref();
      if (IsAnchor(&sub, depth + 1, at_start)) {
        *pre = Regexp::Capture(sub, re->parse_flags(), re->cap());
        re->Decref();
        return true;
      }
      sub->Decref();
      return false;
    }
    case kRegexpBeginText:
    case kRegexpEndText:
      if (re->op() != (at_start ? kRegexpBeginText : kRegexpEndText)) return false;
      *pre = Regexp::LiteralString(nullptr, 0, re->parse_flags());
      re->Decref();
      return true;
    default:
      return false;
  }
}

}  // namespace

// Turns the byte budget into an instruction limit: 1232 bytes give (1232 - 432) / 8 = 100. Zero or
// a negative budget selects the default, while 1 to 439 leaves no room for a single instruction.
void Compiler::Setup(int flags, int64_t max_mem) {
  if (flags & Regexp::Latin1) encoding_ = kEncodingLatin1;
  max_mem_ = max_mem;
  if (max_mem <= 0) {
    max_ninst_ = kDefaultMaxInst;
  } else if (max_mem <= kProgCharge) {
    max_ninst_ = 0;
  } else {
    int64_t m = (max_mem - kProgCharge) / kInstCharge;
    if (m > kMaxInstCap) m = kMaxInstCap;
    max_ninst_ = static_cast<int>(m);
  }
}

Prog* Compiler::Compile(Regexp* re, bool reversed, int64_t max_mem, bool finish) {
  Compiler c;
  c.prog_.reset(new Prog);
  c.Setup(re->parse_flags(), max_mem);
  c.reversed_ = reversed;
  c.prog_->set_flags(re->parse_flags());

  // Instruction 0 is always Fail. With a budget of no instructions at all the compile fails.
  int fail = c.AllocInst(1);
  if (fail < 0) return nullptr;
  // Having Fail at index 0 is what lets 0 stand for the no-match fragment and for the end of a
  // patch list. A slot left at 0 simply leads to Fail.
  c.inst_[fail].InitFail();

  Regexp* sre = re->Simplify();
  if (sre == nullptr) return nullptr;
  // Must run before the walk: the anchors leave the tree and live on as flags of the program, so
  // no empty-width instruction is emitted for them.
  bool is_anchor_start = IsAnchor(&sre, 0, true);
  bool is_anchor_end = IsAnchor(&sre, 0, false);

  // Shared subtrees are visited once per use, which can blow up on nested repeats, so the visits
  // are capped too and running out counts as failure.
  Frag all = c.WalkExponential(sre, Frag(), 2 * c.max_ninst_);
  sre->Decref();
  if (c.stopped_early()) c.failed_ = true;
  if (c.failed_) return nullptr;

  // Match and the search loop are joined in program order even for a reversed program, so Cat has
  // to link forwards from here on.
  c.reversed_ = false;
  all = c.Cat(all, c.Match(0));
  c.prog_->set_reversed(reversed);
  // A reversed program starts at the end of the text, so the pattern's end anchor becomes its
  // start anchor.
  if (reversed) {
    c.prog_->set_anchor_start(is_anchor_end);
    c.prog_->set_anchor_end(is_anchor_start);
  } else {
    c.prog_->set_anchor_start(is_anchor_start);
    c.prog_->set_anchor_end(is_anchor_end);
  }
  // Recorded before the loop is prepended, so an anchored search can enter past it. For an
  // anchored pattern both entries are the same.
  c.prog_->set_start(all.begin);
  if (!c.prog_->anchor_start()) {
    // Unanchored searches begin with a non-greedy loop over every byte.
    all = c.Cat(c.Star(c.ByteRange(0x00, 0xFF, false), true), all);
  }
  c.prog_->set_start_unanchored(all.begin);
  // Match and the loop allocate as well, so the budget may run out after the earlier check.
  if (c.failed_) return nullptr;
  return c.Finish(finish);
}

Prog* Compiler::Finish(bool finish) {
  // Both entries at Fail mean that nothing can match, so only instruction 0 is kept.
  if (prog_->start() == 0 && prog_->start_unanchored() == 0) ninst_ = 1;
  prog_->inst_ = std::move(inst_);
  prog_->size_ = ninst_;
  if (!finish) return prog_.release();
  prog_->Optimize();
  prog_->Flatten();
  prog_->ComputeByteMap();
  if (max_mem_ <= 0) {
    prog_->set_dfa_mem(kDefaultDFAMem);
  } else {
    // The DFA gets what the program leaves over: a budget of 10000 with 100 instructions gives
    // 10000 - 432 - 800 = 8768. ninst_ is the count from before the finishing passes.
    int64_t m = max_mem_ - kProgCharge - kInstCharge * ninst_;
    prog_->set_dfa_mem(m < 0 ? 0 : m);
  }
  return prog_.release();
}

Prog* Prog::CompileRegexp(Regexp* re, bool reversed, int64_t max_mem) {
  return Compiler::Compile(re, reversed, max_mem);
}

}  // namespace zud::quorl
