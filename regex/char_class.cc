/*
 * Builds sets of runes as disjoint ranges, then freezes them into sorted arrays searched by
 * bisection. AddRangeFlags filters newlines and passes ranges to AddRange, directly or through
 * AddFoldedRange, which adds case variants from the fold table. The builder's range set, rune
 * count and two ASCII letter masks describe the same set, so an edit must update them together.
 * GetCharClass copies the result into a separate CharClass.
 */
#include "regex/char_class.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "regex/regexp.h"

namespace zud::quorl {

CharClass* CharClass::New(int nranges) {
  // Header and ranges share one block.
  void* block = ::operator new(sizeof(CharClass) + nranges * sizeof(RuneRange));
  CharClass* cc = new (block) CharClass;
  cc->ranges_ = reinterpret_cast<RuneRange*>(static_cast<char*>(block) + sizeof(CharClass));
  cc->nranges_ = 0;
  return cc;
}

// Counterpart of New: the ranges lie in the same block as the header, so one deallocation releases
// both.
void CharClass::Delete() {
  this->~CharClass();
  ::operator delete(static_cast<void*>(this));
}

// Relies on sorted, disjoint ranges. With 0-9, A-Z, a-z and r = 'b', the middle range A-Z is too
// low, so the search moves to a-z and succeeds.
bool CharClass::Contains(Rune r) const {
  const RuneRange* lo = ranges_;
  int n = nranges_;
  while (n > 0) {
    int m = n / 2;
    if (lo[m].hi < r) {
      lo += m + 1;
      n -= m + 1;
    } else if (r < lo[m].lo) {
      n = m;
    } else {
      return true;
    }
  }
  return false;
}

namespace {

// Letter mask bits for the part of [lo, hi] within [first, first + 25].
uint32_t LetterBits(Rune lo, Rune hi, Rune first) {
  // Clips to the alphabet: X to c gives bits 23 to 25 for first = 'A' and bits 0 to 2 for 'a'.
  Rune a = std::max(lo, first);
  Rune b = std::min(hi, first + 25);
  if (a > b) return 0;
  uint32_t bits = 0;
  for (Rune r = a; r <= b; r++) bits |= 1u << (r - first);
  return bits;
}

}  // namespace

bool CharClassBuilder::FoldsASCII() const { return ((upper_ ^ lower_) & kAlphaMask) == 0; }

// Returns true only if the set grew, which AddFoldedRange uses to stop. Adding 4-6 to {1-3, 7-9}
// absorbs both neighbours into 1-9, and the count goes 6 - 3 - 3 + 9 = 9.
bool CharClassBuilder::AddRange(Rune lo, Rune hi) {
  if (hi < lo) return false;
  upper_ |= LetterBits(lo, hi, 'A');
  lower_ |= LetterBits(lo, hi, 'a');

  // Already wholly present?
  auto it = ranges_.find(RuneRange(lo, lo));
  if (it != ranges_.end() && it->lo <= lo && hi <= it->hi) return false;

  // Merge with a range that touches lo - 1 or hi + 1.
  if (lo > 0) {
    it = ranges_.find(RuneRange(lo - 1, lo - 1));
    if (it != ranges_.end()) {
      lo = it->lo;
      hi = std::max(hi, it->hi);
      nrunes_ -= it->hi - it->lo + 1;
      ranges_.erase(it);
    }
  }
  if (hi < kRuneMax) {
    it = ranges_.find(RuneRange(hi + 1, hi + 1));
    if (it != ranges_.end()) {
      lo = std::min(lo, it->lo);
      hi = it->hi;
      nrunes_ -= it->hi - it->lo + 1;
      ranges_.erase(it);
    }
  }
  // Remove everything the new range overlaps.
  for (;;) {
    it = ranges_.find(RuneRange(lo, hi));
    if (it == ranges_.end()) break;
    nrunes_ -= it->hi - it->lo + 1;
    ranges_.erase(it);
  }
  nrunes_ += hi - lo + 1;
  ranges_.insert(RuneRange(lo, hi));
  return true;
}

void CharClassBuilder::AddRangeFlags(Rune lo, Rune hi, int parse_flags) {
  // Newline stays only with ClassNL set and NeverNL clear. Otherwise 8-12 is split into 8-9 and
  // 11-12.
  bool cutnl = !(parse_flags & Regexp::ClassNL) || (parse_flags & Regexp::NeverNL);
  if (cutnl && lo <= '\n' && '\n' <= hi) {
    if (lo < '\n') AddRangeFlags(lo, '\n' - 1, parse_flags);
    if (hi > '\n') AddRangeFlags('\n' + 1, hi, parse_flags);
    return;
  }
  if (parse_flags & Regexp::FoldCase) {
    AddFoldedRange(lo, hi, 0);
  } else {
    AddRange(lo, hi);
  }
}

void CharClassBuilder::AddFoldedRange(Rune lo, Rune hi, int depth) {
  // Orbits are short; the depth bound only guards against a malformed table.
  if (depth > 10) return;
  // Ends the recursion once folding leads back to runes already present.
  if (!AddRange(lo, hi)) return;
  while (lo <= hi) {
    const CaseFold* f = LookupCaseFold(kUnicodeCaseFold, kNumUnicodeCaseFold, lo);
    if (f == nullptr) break;
    // The lookup may return a later entry; runes before it have no fold and are skipped.
    if (lo < f->lo) {
      lo = f->lo;
      continue;
    }
    Rune lo1 = lo;
    Rune hi1 = std::min(hi, f->hi);
    switch (f->delta) {
      default:
        lo1 += f->delta;
        hi1 += f->delta;
        break;
      case kEvenOdd:
        // Widens to whole even-odd pairs: 5-6 becomes 4-7.
        if (lo1 % 2 == 1) lo1--;
        if (hi1 % 2 == 0) hi1++;
        break;
      case kOddEven:
        if (lo1 % 2 == 0) lo1--;
        if (hi1 % 2 == 1) hi1++;
        break;
    }
    AddFoldedRange(lo1, hi1, depth + 1);
    if (f->hi >= hi) break;
    lo = f->hi + 1;
  }
}

void CharClassBuilder::AddCharClass(const CharClassBuilder* other) {
  for (const RuneRange& r : *other) AddRange(r.lo, r.hi);
}

void CharClassBuilder::Negate() {
  std::set<RuneRange, RuneRangeLess> out;
  Rune next = 0;
  for (const RuneRange& r : ranges_) {
    if (r.lo > next) out.insert(RuneRange(next, r.lo - 1));
    // Passes kRuneMax if the last range reaches it, so no tail is added.
    next = r.hi + 1;
  }
  if (next <= kRuneMax) out.insert(RuneRange(next, kRuneMax));
  ranges_.swap(out);
  upper_ = ~upper_ & kAlphaMask;
  lower_ = ~lower_ & kAlphaMask;
  nrunes_ = kRuneMax + 1 - nrunes_;
}

void CharClassBuilder::RemoveAbove(Rune r) {
  if (r >= kRuneMax) return;
  // Keeps the letters up to r: for 'c' the mask is (1 << 3) - 1 = 7, meaning a, b and c.
  if (r < 'z') lower_ &= r < 'a' ? 0 : (1u << (r - 'a' + 1)) - 1;
  if (r < 'Z') upper_ &= r < 'A' ? 0 : (1u << (r - 'A' + 1)) - 1;
  for (;;) {
    auto it = ranges_.find(RuneRange(r + 1, kRuneMax));
    if (it == ranges_.end()) break;
    RuneRange rr = *it;
    ranges_.erase(it);
    nrunes_ -= rr.hi - rr.lo + 1;
    // A range straddling r keeps its lower part: 10-20 cut at 15 becomes 10-15.
    if (rr.lo <= r) {
      rr.hi = r;
      ranges_.insert(rr);
      nrunes_ += rr.hi - rr.lo + 1;
    }
  }
}

// The set's iteration order supplies the sorting Contains needs. The result is a new block, to be
// released with Delete.
CharClass* CharClassBuilder::GetCharClass() const {
  CharClass* cc = CharClass::New(static_cast<int>(ranges_.size()));
  int n = 0;
  for (const RuneRange& r : ranges_) cc->ranges_[n++] = r;
  cc->nranges_ = n;
  cc->nrunes_ = nrunes_;
  cc->folds_ascii_ = FoldsASCII();
  return cc;
}

const CaseFold* LookupCaseFold(const CaseFold* table, int n, Rune r) {
  const CaseFold* ef = table + n;
  while (n > 0) {
    int m = n / 2;
    if (table[m].lo <= r && r <= table[m].hi) return &table[m];
    if (r < table[m].lo) {
      n = m;
    } else {
      table += m + 1;
      n -= m + 1;
    }
  }
  // No entry holds r, so this is the next one above it; callers must compare r with its lo.
  if (table < ef) return table;
  return nullptr;
}

Rune ApplyFold(const CaseFold* f, Rune r) {
  switch (f->delta) {
    default:
      return r + f->delta;
    case kEvenOddSkip:
      // In the skip variants, only runes at an even offset from lo fold.
      if ((r - f->lo) % 2) return r;
      [[fallthrough]];
    case kEvenOdd:
      return r % 2 == 0 ? r + 1 : r - 1;
    case kOddEvenSkip:
      if ((r - f->lo) % 2) return r;
      [[fallthrough]];
    case kOddEven:
      return r % 2 == 1 ? r + 1 : r - 1;
  }
}

Rune CycleFoldRune(Rune r) {
  const CaseFold* f = LookupCaseFold(kUnicodeCaseFold, kNumUnicodeCaseFold, r);
  if (f == nullptr || r < f->lo) return r;
  return ApplyFold(f, r);
}

}  // namespace zud::quorl
