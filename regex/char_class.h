// Character classes: the mutable CharClassBuilder used while parsing and the immutable CharClass
// kept in finished parse trees, plus case folding over the Unicode fold orbits.
//
// Neither type locks itself; a finished CharClass is never modified and may be read by several
// threads.
#ifndef ZUD_REGEX_CHAR_CLASS_H_
#define ZUD_REGEX_CHAR_CLASS_H_

#include <cstdint>
#include <set>

#include "regex/utf8_internal.h"

namespace zud::quorl {

// Inclusive range of code points.
struct RuneRange {
  Rune lo = 0;
  Rune hi = 0;
  RuneRange() = default;
  RuneRange(Rune l, Rune h) : lo(l), hi(h) {}
};

// Orders ranges so that a lookup with a one-rune range finds the range that contains it.
struct RuneRangeLess {
  bool operator()(const RuneRange& a, const RuneRange& b) const { return a.hi < b.lo; }
};

// Immutable set of code points: sorted, non-overlapping, non-adjacent ranges in one block.
class CharClass {
 public:
  using iterator = const RuneRange*;
  iterator begin() const { return ranges_; }
  iterator end() const { return ranges_ + nranges_; }

  int size() const { return nrunes_; }
  int nranges() const { return nranges_; }
  bool empty() const { return nrunes_ == 0; }
  bool full() const { return nrunes_ == kRuneMax + 1; }
  bool FoldsASCII() const { return folds_ascii_; }
  bool Contains(Rune r) const;

  // Frees the class (made by CharClassBuilder::GetCharClass).
  void Delete();

 private:
  friend class CharClassBuilder;
  CharClass() = default;
  ~CharClass() = default;
  static CharClass* New(int nranges);

  bool folds_ascii_ = false;
  int nrunes_ = 0;
  RuneRange* ranges_ = nullptr;
  int nranges_ = 0;
};

// Mutable set of code points with letter masks that make the A-Z/a-z fold test constant-time.
class CharClassBuilder {
 public:
  using iterator = std::set<RuneRange, RuneRangeLess>::const_iterator;

  CharClassBuilder() = default;
  iterator begin() const { return ranges_.begin(); }
  iterator end() const { return ranges_.end(); }

  int size() const { return nrunes_; }
  bool empty() const { return nrunes_ == 0; }
  bool full() const { return nrunes_ == kRuneMax + 1; }
  bool contains(Rune r) const { return ranges_.find(RuneRange(r, r)) != ranges_.end(); }
  bool FoldsASCII() const;

  // Adds [lo, hi]; false when hi < lo or the range was already wholly present.
  bool AddRange(Rune lo, Rune hi);
  // Adds [lo, hi] under parse flags: leaves out U+000A when newlines must be cut and adds the
  // case-fold orbits under FoldCase.
  void AddRangeFlags(Rune lo, Rune hi, int parse_flags);
  // Adds [lo, hi] and, recursively up to depth 10, every rune its members fold to.
  void AddFoldedRange(Rune lo, Rune hi, int depth);
  void AddCharClass(const CharClassBuilder* other);
  // Complement within 0..U+10FFFF.
  void Negate();
  // Drops every rune above r.
  void RemoveAbove(Rune r);
  CharClassBuilder* Copy() const { return new CharClassBuilder(*this); }
  // New finished class; the caller owns it and frees it with CharClass::Delete.
  CharClass* GetCharClass() const;

 private:
  static constexpr uint32_t kAlphaMask = (1u << 26) - 1;
  uint32_t upper_ = 0;  // bit i: letter 'A' + i present
  uint32_t lower_ = 0;  // bit i: letter 'a' + i present
  int nrunes_ = 0;
  std::set<RuneRange, RuneRangeLess> ranges_;
};

// One row of the case-folding table: every rune in [lo, hi] goes to the next rune of its orbit.
struct CaseFold {
  Rune lo;
  Rune hi;
  int32_t delta;
};

constexpr int32_t kEvenOdd = 1;
constexpr int32_t kOddEven = -1;
constexpr int32_t kEvenOddSkip = 1 << 30;
constexpr int32_t kOddEvenSkip = (1 << 30) + 1;

// The Unicode 8.0 fold table (generated).
extern const CaseFold kUnicodeCaseFold[];
extern const int kNumUnicodeCaseFold;

// The row containing r, else the first row above r, else null.
const CaseFold* LookupCaseFold(const CaseFold* table, int n, Rune r);
// The image of r under row f.
Rune ApplyFold(const CaseFold* f, Rune r);
// The next rune of r's fold orbit, or r itself.
Rune CycleFoldRune(Rune r);

}  // namespace zud::quorl

#endif  // ZUD_REGEX_CHAR_CLASS_H_
