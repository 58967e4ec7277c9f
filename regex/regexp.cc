/*
 * Builds, shares, compares and frees the nodes of a parse tree. Trees grow bottom-up: the static
 * constructors take over the callers' references to the children, size the child slots with
 * AllocSub and fill them at once. Concatenations and alternations share one path that handles
 * empty, single and oversized child lists. A node's count sits in a 16-bit field until it reaches
 * 65,535, then moves to a shared map, and returns to the field on the way down. When a count
 * reaches zero, Destroy takes the tree apart in a loop, and Equal likewise walks two trees with an
 * explicit stack, so depth does not consume call stack.
 */
#include "regex/regexp.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/logging.h"
#include "base/port/mutex.h"
#include "base/port/once.h"

namespace zud::quorl {

namespace {

// The record of a failed AllocSub names this source and line.
constexpr char kRegexpLogFile[] = "quorl/regexp";
constexpr int kAllocSubLogLine = 501;

// Doubles as a marker: a ref_ of this value means that the real count is in ref_map, so the field
// itself can count only up to 65,534.
constexpr uint16_t kMaxRef = 0xFFFF;

// Counts of nodes referenced more than 65,534 times.
OnceWord ref_once{kOnceIdle};
// Plain pointers rather than objects, so no destructor runs at program exit and a node released
// late can still reach the table.
Mutex* ref_mutex = nullptr;
std::map<Regexp*, int>* ref_map = nullptr;

void InitRefTable() {
  ref_mutex = new Mutex;
  ref_map = new std::map<Regexp*, int>;
}

}  // namespace

// Clearing both words of the union gives every variant a null pointer and a zero count. The
// destructor relies on this when it deletes a name, runes or a class that was never set, and
// AddRuneToString relies on nrunes starting at 0.
Regexp::Regexp(RegexpOp op, int flags)
    : op_(op), parse_flags_(static_cast<uint16_t>(flags)), submany_(nullptr) {
  arguments.the_union_[0] = nullptr;
  arguments.the_union_[1] = nullptr;
}

// Frees only what the node itself owns. The children's references must already have been dropped,
// which Destroy does before it deletes a node.
Regexp::~Regexp() {
  // With one child the union holds the child pointer itself, not an array, so only a count above 1
  // means there is something to delete here.
  if (nsub_ > 1) delete[] submany_;
  switch (op_) {
    case kRegexpCapture:
    case kLeftParen:
      delete arguments.capture.name;
      break;
    case kRegexpLiteralString:
      delete[] arguments.literal_string.runes;
      break;
    case kRegexpCharClass:
      if (arguments.char_class.cc != nullptr) arguments.char_class.cc->Delete();
      delete arguments.char_class.ccb;
      break;
    default:
      break;
  }
}

int Regexp::Ref() {
  if (ref_ < kMaxRef) return ref_;
  MutexLock l(ref_mutex);
  return (*ref_map)[this];
}

Regexp* Regexp::Incref() {
  // At 65,534 the next reference no longer fits beside the marker, so the table receives the full
  // new count, 65,535, and the field becomes the marker. The table is created on this path first,
  // which is why Ref and Decref can use it without a check once they see the marker.
  if (ref_ >= kMaxRef - 1) {
    OnceInit(&ref_once, InitRefTable);
    MutexLock l(ref_mutex);
    if (ref_ == kMaxRef) {
      (*ref_map)[this]++;
    } else {
      (*ref_map)[this] = kMaxRef;
      ref_ = kMaxRef;
    }
    return this;
  }
  ref_++;
  return this;
}

void Regexp::Decref() {
  if (ref_ == kMaxRef) {
    MutexLock l(ref_mutex);
    int r = (*ref_map)[this] - 1;
    // A count of 65,534 fits the field again, so it moves back and the map entry goes away; the
    // map holds entries only for nodes that carry the marker. This branch cannot reach zero, so it
    // has no need to call Destroy.
    if (r < kMaxRef) {
      ref_ = static_cast<uint16_t>(r);
      ref_map->erase(this);
    } else {
      (*ref_map)[this] = r;
    }
    return;
  }
  ref_--;
  if (ref_ == 0) Destroy();
}

// Expects the count to be zero already. A node without children is deleted directly; otherwise
// nodes whose count has run out are linked through down_, which needs no allocation during
// teardown.
void Regexp::Destroy() {
  if (nsub_ == 0) {
    delete this;
    return;
  }
  // Tear the tree down with an explicit stack threaded through down_.
  down_ = nullptr;
  Regexp* stack = this;
  while (stack != nullptr) {
    Regexp* re = stack;
    stack = re->down_;
    Regexp** subs = re->sub();
    // One reference is dropped per slot, not per distinct child. A child that fills two slots with
    // a count of 2 goes to 1 and then to 0, and is freed or stacked only at the second slot.
    for (int i = 0; i < re->nsub_; i++) {
      Regexp* sub = subs[i];
      if (sub == nullptr) continue;
      // A count kept in the table has to go down through Decref; decrementing the marker directly
      // would lose the real count. Afterwards ref_ is at least 65,534, so the zero test below
      // fails for such a child.
      if (sub->ref_ == kMaxRef) {
        sub->Decref();
      } else {
        --sub->ref_;
      }
      if (sub->ref_ == 0) {
        if (sub->nsub_ > 0) {
          sub->down_ = stack;
          stack = sub;
        } else {
          delete sub;
        }
      }
    }
    // Comes last because subs points into re, or into the array that re owns.
    delete re;
  }
}

// Call it once per node: a second call would overwrite the array pointer. For n above 1 the new
// slots are uninitialized, so the caller must fill all of them before the node is read or
// released. A single child uses the slot inside the node, with no allocation.
void Regexp::AllocSub(int n) {
  if (n < 0 || n > kMaxNsub) {
    LOG_AT(kRegexpLogFile, kAllocSubLogLine, FATAL) << "Cannot AllocSub " << n;
  }
  if (n > 1) submany_ = new Regexp*[n];
  nsub_ = static_cast<uint16_t>(n);
}

void Regexp::AddRuneToString(Rune r) {
  int& n = arguments.literal_string.nrunes;
  Rune*& runes = arguments.literal_string.runes;
  if (n == 0) {
    runes = new Rune[8];
  } else if (n >= 8 && (n & (n - 1)) == 0) {
    Rune* old = runes;
    runes = new Rune[n * 2];
    memcpy(runes, old, n * sizeof(Rune));
    delete[] old;
  }
  runes[n++] = r;
}

Regexp* Regexp::StarPlusOrQuest(RegexpOp op, Regexp* sub, int flags) {
  // Repeating the same operator with the same flags adds nothing, so a** becomes a*. Returning sub
  // hands the caller's own reference back, which keeps the count right without an Incref.
  if (sub->op() == op && flags == sub->parse_flags()) return sub;
  Regexp* re = new Regexp(op, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  return re;
}

Regexp* Regexp::Plus(Regexp* sub, int flags) { return StarPlusOrQuest(kRegexpPlus, sub, flags); }
Regexp* Regexp::Star(Regexp* sub, int flags) { return StarPlusOrQuest(kRegexpStar, sub, flags); }
Regexp* Regexp::Quest(Regexp* sub, int flags) { return StarPlusOrQuest(kRegexpQuest, sub, flags); }

Regexp* Regexp::ConcatOrAlternate(RegexpOp op, Regexp** sub, int nsub, int flags,
                                  bool can_factor) {
  // A single child is returned as it is, so the result of Concat or Alternate need not have the
  // operator asked for. The empty cases differ: an alternation of nothing matches nothing, while a
  // concatenation of nothing matches the empty string.
  if (nsub == 1) return sub[0];
  if (nsub == 0) return new Regexp(op == kRegexpAlternate ? kRegexpNoMatch : kRegexpEmptyMatch, flags);

  // Factoring compacts its array in place, so it works on a copy and the caller's array keeps its
  // contents. The vector is declared at this level because sub points into it until the function
  // returns.
  std::vector<Regexp*> factored;
  if (op == kRegexpAlternate && can_factor) {
    factored.assign(sub, sub + nsub);
    sub = factored.data();
    nsub = FactorAlternation(sub, nsub, flags, 8);
    if (nsub == 1) return sub[0];
  }

  if (nsub > kMaxNsub) {
    // Too many children for one node: a node of nodes, each over a chunk.
    int nbigsub = (nsub + kMaxNsub - 1) / kMaxNsub;
    Regexp* re = new Regexp(op, flags);
    re->AllocSub(nbigsub);
    Regexp** subs = re->sub();
    // Chunks are built with factoring off, since the list has already been through it if it was
    // wanted. For 70,000 children nbigsub is 2: one full chunk of 65,535 and a last one of 4,465.
    for (int i = 0; i < nbigsub - 1; i++) {
      subs[i] = ConcatOrAlternate(op, sub + i * kMaxNsub, kMaxNsub, flags, false);
    }
    subs[nbigsub - 1] = ConcatOrAlternate(op, sub + (nbigsub - 1) * kMaxNsub,
                                          nsub - (nbigsub - 1) * kMaxNsub, flags, false);
    return re;
  }

  Regexp* re = new Regexp(op, flags);
  re->AllocSub(nsub);
  Regexp** subs = re->sub();
  for (int i = 0; i < nsub; i++) subs[i] = sub[i];
  return re;
}

Regexp* Regexp::Concat(Regexp** sub, int nsub, int flags) {
  return ConcatOrAlternate(kRegexpConcat, sub, nsub, flags, false);
}

Regexp* Regexp::Alternate(Regexp** sub, int nsub, int flags) {
  return ConcatOrAlternate(kRegexpAlternate, sub, nsub, flags, true);
}

Regexp* Regexp::AlternateNoFactor(Regexp** sub, int nsub, int flags) {
  return ConcatOrAlternate(kRegexpAlternate, sub, nsub, flags, false);
}

Regexp* Regexp::Capture(Regexp* sub, int flags, int cap) {
  Regexp* re = new Regexp(kRegexpCapture, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  re->arguments.capture.cap = cap;
  return re;
}

Regexp* Regexp::Repeat(Regexp* sub, int flags, int min, int max) {
  Regexp* re = new Regexp(kRegexpRepeat, flags);
  re->AllocSub(1);
  re->sub()[0] = sub;
  re->arguments.repeat.min = min;
  re->arguments.repeat.max = max;
  return re;
}

Regexp* Regexp::NewLiteral(Rune rune, int flags) {
  Regexp* re = new Regexp(kRegexpLiteral, flags);
  re->arguments.rune = rune;
  return re;
}

// Strings of zero or one rune become EmptyMatch or Literal nodes, so a LiteralString node built
// here has at least two runes. The runes are copied, and the caller keeps its array.
Regexp* Regexp::LiteralString(const Rune* runes, int nrunes, int flags) {
  if (nrunes <= 0) return new Regexp(kRegexpEmptyMatch, flags);
  if (nrunes == 1) return NewLiteral(runes[0], flags);
  Regexp* re = new Regexp(kRegexpLiteralString, flags);
  for (int i = 0; i < nrunes; i++) re->AddRuneToString(runes[i]);
  return re;
}

Regexp* Regexp::HaveMatch(int match_id, int flags) {
  Regexp* re = new Regexp(kRegexpHaveMatch, flags);
  re->arguments.match_id = match_id;
  return re;
}

Regexp* Regexp::NewCharClass(CharClass* cc, int flags) {
  Regexp* re = new Regexp(kRegexpCharClass, flags);
  re->arguments.char_class.cc = cc;
  return re;
}

// Looks one level down only and trusts the simple bits stored in the children, so those must be
// set before the parent is asked.
bool Regexp::ComputeSimple() {
  Regexp** subs;
  switch (op_) {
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
      return true;
    case kRegexpConcat:
    case kRegexpAlternate:
      subs = sub();
      for (int i = 0; i < nsub_; i++) {
        if (!subs[i]->simple()) return false;
      }
      return true;
    // An empty or full class counts as not simple because simplification replaces it with NoMatch
    // or AnyChar. A node that has a builder is judged by the builder.
    case kRegexpCharClass:
      if (ccb() != nullptr) return !ccb()->empty() && !ccb()->full();
      return !cc()->empty() && !cc()->full();
    case kRegexpCapture:
      return sub()[0]->simple();
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest: {
      Regexp* s = sub()[0];
      if (!s->simple()) return false;
      // A repetition directly over another repetition, or over an empty match or NoMatch, still
      // has room for rewriting even when the operand itself is simple.
      switch (s->op_) {
        case kRegexpStar:
        case kRegexpPlus:
        case kRegexpQuest:
        case kRegexpEmptyMatch:
        case kRegexpNoMatch:
          return false;
        default:
          return true;
      }
    }
    case kRegexpRepeat:
    default:
      return false;
  }
}

// Flags are compared only where they change what the node means, such as FoldCase on literals or
// NonGreedy on repetitions. Concatenations and alternations compare just their child counts here;
// Equal goes on to the children.
bool TopEqual(Regexp* a, Regexp* b) {
  if (a->op() != b->op()) return false;
  switch (a->op()) {
    case kRegexpNoMatch:
    case kRegexpEmptyMatch:
    case kRegexpAnyChar:
    case kRegexpAnyByte:
    case kRegexpBeginLine:
    case kRegexpEndLine:
    case kRegexpWordBoundary:
    case kRegexpNoWordBoundary:
    case kRegexpBeginText:
      return true;
    case kRegexpEndText:
      return ((a->parse_flags() ^ b->parse_flags()) & Regexp::WasDollar) == 0;
    case kRegexpLiteral:
      return a->rune() == b->rune() &&
             ((a->parse_flags() ^ b->parse_flags()) & Regexp::FoldCase) == 0;
    case kRegexpLiteralString:
      return a->nrunes() == b->nrunes() &&
             ((a->parse_flags() ^ b->parse_flags()) & Regexp::FoldCase) == 0 &&
             memcmp(a->runes(), b->runes(), a->nrunes() * sizeof(Rune)) == 0;
    case kRegexpAlternate:
    case kRegexpConcat:
      return a->nsub() == b->nsub();
    case kRegexpStar:
    case kRegexpPlus:
    case kRegexpQuest:
      return ((a->parse_flags() ^ b->parse_flags()) & Regexp::NonGreedy) == 0;
    case kRegexpRepeat:
      return ((a->parse_flags() ^ b->parse_flags()) & Regexp::NonGreedy) == 0 &&
             a->min() == b->min() && a->max() == b->max();
    case kRegexpCapture:
      return a->cap() == b->cap() && a->name() == b->name();
    case kRegexpHaveMatch:
      return a->match_id() == b->match_id();
    case kLeftParen:
    case kVerticalBar:
      return false;
    case kRegexpCharClass: {
      CharClass* acc = a->cc();
      CharClass* bcc = b->cc();
      // std::equal is given no end for the second class, so the range counts have to match before
      // it runs.
      return acc->size() == bcc->size() && acc->nranges() == bcc->nranges() &&
             std::equal(acc->begin(), acc->end(), bcc->begin(),
                        [](const RuneRange& x, const RuneRange& y) {
                          return x.lo == y.lo && x.hi == y.hi;
                        });
    }
  }
  return false;
}

bool Regexp::Equal(Regexp* a, Regexp* b) {
  if (a == nullptr || b == nullptr) return a == b;
  if (!TopEqual(a, b)) return false;
  // Holds pairs whose tops have already compared equal but whose children have not been looked at.
  // Since equal tops imply equal child counts, indexing b by a's count stays in range.
  std::vector<std::pair<Regexp*, Regexp*>> stack;
  for (;;) {
    switch (a->op()) {
      case kRegexpAlternate:
      case kRegexpConcat:
        for (int i = 0; i < a->nsub(); i++) {
          Regexp* a2 = a->sub()[i];
          Regexp* b2 = b->sub()[i];
          if (!TopEqual(a2, b2)) return false;
          stack.emplace_back(a2, b2);
        }
        break;
      case kRegexpStar:
      case kRegexpPlus:
      case kRegexpQuest:
      case kRegexpRepeat:
      case kRegexpCapture: {
        Regexp* a2 = a->sub()[0];
        Regexp* b2 = b->sub()[0];
        if (!TopEqual(a2, b2)) return false;
        // A single child needs no stack entry: the loop simply moves down to it, so a long chain
        // of nested captures or stars uses no extra memory.
        a = a2;
        b = b2;
        continue;
      }
      default:
        break;
    }
    if (stack.empty()) return true;
    a = stack.back().first;
    b = stack.back().second;
    stack.pop_back();
  }
}

bool Regexp::RequiredPrefix(std::string* prefix, bool* foldcase, Regexp** suffix) {
  // The outputs are reset first, and each false return comes before anything is stored in them, so
  // failure leaves an empty prefix, false and null.
  prefix->clear();
  *foldcase = false;
  *suffix = nullptr;
  if (op_ != kRegexpConcat) return false;
  Regexp** subs = sub();
  int i = 0;
  while (i < nsub_ && subs[i]->op_ == kRegexpBeginText) i++;
  // Fails when the tree does not start with an anchor, and also when it consists of anchors alone.
  if (i == 0 || i >= nsub_) return false;
  Regexp* re = subs[i];
  if (re->op_ != kRegexpLiteral && re->op_ != kRegexpLiteralString) return false;
  i++;
  if (i < nsub_) {
    // Concat takes over one reference per child while this tree keeps its own, so each remaining
    // child needs an extra one. If one child remains, Concat returns that very node and the suffix
    // shares it with this tree.
    for (int j = i; j < nsub_; j++) subs[j]->Incref();
    *suffix = Concat(subs + i, nsub_ - i, parse_flags());
  } else {
    *suffix = new Regexp(kRegexpEmptyMatch, parse_flags());
  }
  bool latin1 = (re->parse_flags() & Latin1) != 0;
  const Rune* runes = re->op_ == kRegexpLiteral ? &re->arguments.rune : re->runes();
  int nrunes = re->op_ == kRegexpLiteral ? 1 : re->nrunes();
  for (int k = 0; k < nrunes; k++) {
    // U+00E9 becomes the single byte E9 under Latin1, but the two bytes C3 A9 in UTF-8.
    if (latin1) {
      prefix->push_back(static_cast<char>(runes[k]));
    } else {
      char buf[kUTFMax];
      prefix->append(buf, EncodeRune(buf, runes[k]));
    }
  }
  *foldcase = (re->parse_flags() & FoldCase) != 0;
  return true;
}

std::string RegexpStatus::CodeText(RegexpStatusCode code) {
  static const char* const kTexts[] = {
      "no error",
      "unexpected error",
      "invalid escape sequence",
      "invalid character class",
      "invalid character class range",
      "missing ]",
      "missing )",
      "trailing \\",
      "no argument for repetition operator",
      "invalid repetition size",
      "bad repetition operator",
      "invalid perl operator",
      "invalid UTF-8",
      "invalid named capture group",
  };
  int c = static_cast<int>(code);
  // The table is indexed by the numeric code, so its order has to follow the enum. Anything
  // outside it falls back to entry 1.
  if (c < 0 || c >= static_cast<int>(sizeof(kTexts) / sizeof(kTexts[0]))) c = 1;
  return kTexts[c];
}

std::string RegexpStatus::Text() const {
  std::string s = CodeText(code_);
  if (!error_arg_.empty()) {
    s += ": ";
    s.append(error_arg_.data(), error_arg_.size());
  }
  return s;
}

}  // namespace zud::quorl
