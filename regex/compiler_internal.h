// The compiler from simplified parse trees to programs: fragments with patch lists, the
// per-operator translation and the UTF-8 / Latin-1 automata of character classes.
// One compiler per compile.
#ifndef ZUD_REGEX_COMPILER_INTERNAL_H_
#define ZUD_REGEX_COMPILER_INTERNAL_H_

#include <cstdint>
#include <map>
#include <memory>

#include "regex/prog.h"
#include "regex/regexp.h"
#include "regex/walker.h"

namespace zud::quorl {

// A list of unfilled successor slots: p >> 1 is the instruction, p & 1 picks out (0) or out1
// (1). Each slot holds the next list value; 0 ends the list.
struct PatchList {
  uint32_t p = 0;
  static PatchList Mk(uint32_t p) { return PatchList{p}; }
  static void Patch(Prog::Inst* inst0, PatchList l, uint32_t val);
  static PatchList Append(Prog::Inst* inst0, PatchList l1, PatchList l2);
};

// A compiled piece: the entry instruction and its exits. begin 0 is the no-match fragment.
struct Frag {
  uint32_t begin = 0;
  PatchList end;
  Frag() = default;
  Frag(uint32_t b, PatchList e) : begin(b), end(e) {}
};

class Compiler : public Walker<Frag> {
 public:
  Compiler();
  ~Compiler() override;

  // Compiles re into a finished program; null when the budget is exceeded. With finish false
  // the program is left as compiled, before the finishing passes (for tests).
  static Prog* Compile(Regexp* re, bool reversed, int64_t max_mem, bool finish = true);

  Frag PreVisit(Regexp* re, Frag parent_arg, bool* stop) override;
  Frag PostVisit(Regexp* re, Frag parent_arg, Frag pre_arg, Frag* child_args,
                 int nchild_args) override;
  Frag ShortVisit(Regexp* re, Frag parent_arg) override;
  Frag Copy(Frag arg) override;

 private:
  enum Encoding { kEncodingUTF8 = 1, kEncodingLatin1 = 2 };

  void Setup(int flags, int64_t max_mem);
  Prog* Finish(bool finish);

  int AllocInst(int n);
  Frag NoMatch() { return Frag(); }
  static bool IsNoMatch(Frag a) { return a.begin == 0; }
  Frag Cat(Frag a, Frag b);
  Frag Alt(Frag a, Frag b);
  Frag Star(Frag a, bool nongreedy);
  Frag Plus(Frag a, bool nongreedy);
  Frag Quest(Frag a, bool nongreedy);
  Frag ByteRange(int lo, int hi, bool foldcase);
  Frag Nop();
  Frag Match(int id);
  Frag EmptyWidth(EmptyOp empty);
  Frag Capture(Frag a, int n);
  Frag Literal(Rune r, bool foldcase);

  void BeginRange();
  void AddRuneRange(Rune lo, Rune hi, bool foldcase);
  void AddRuneRangeLatin1(Rune lo, Rune hi, bool foldcase);
  void AddRuneRangeUTF8(Rune lo, Rune hi, bool foldcase);
  void Add_80_10ffff();
  Frag EndRange();
  int UncachedRuneByteSuffix(uint8_t lo, uint8_t hi, bool foldcase, int next);
  int CachedRuneByteSuffix(uint8_t lo, uint8_t hi, bool foldcase, int next);
  bool IsCachedRuneByteSuffix(int id);
  void AddSuffix(int id);
  int AddSuffixRecursive(int root, int id);
  bool ByteRangeEqual(int id1, int id2);
  Frag FindByteRange(int root, int id);

  std::unique_ptr<Prog> prog_;
  bool failed_ = false;
  Encoding encoding_ = kEncodingUTF8;
  bool reversed_ = false;
  int max_ninst_ = 0;
  std::unique_ptr<Prog::Inst[]> inst_;
  int ninst_ = 0;
  int inst_cap_ = 0;
  int64_t max_mem_ = 0;
  std::map<uint64_t, int> rune_cache_;
  Frag rune_range_;
};

}  // namespace zud::quorl

#endif  // ZUD_REGEX_COMPILER_INTERNAL_H_
