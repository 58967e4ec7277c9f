// Prog: a compiled pattern, an array of two-word instructions executed by the matchers over the
// bytes of UTF-8 or Latin-1 text. After finishing (Optimize, Flatten, ComputeByteMap) the program
// holds no Alt instructions: it is a sequence of lists, each a run of instructions ending with
// one marked `last`, standing for alternatives in priority order.
//
// A finished program is immutable except for its lazily built parts (the first byte and the two
// DFAs), which are built once under once-controls; so several threads may search with one
// program at a time.
#ifndef ZUD_REGEX_PROG_H_
#define ZUD_REGEX_PROG_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/port/mutex.h"
#include "base/port/once.h"
#include "regex/sparse_set.h"

namespace zud::quorl {

class DFA;
class Regexp;

enum InstOp {
  kInstAlt = 0,
  kInstAltMatch,
  kInstByteRange,
  kInstCapture,
  kInstEmptyWidth,
  kInstMatch,
  kInstNop,
  kInstFail,
  kNumInstOp,
};

// Empty-width conditions.
enum EmptyOp {
  kEmptyBeginLine = 1 << 0,
  kEmptyEndLine = 1 << 1,
  kEmptyBeginText = 1 << 2,
  kEmptyEndText = 1 << 3,
  kEmptyWordBoundary = 1 << 4,
  kEmptyNonWordBoundary = 1 << 5,
  kEmptyAllFlags = (1 << 6) - 1,
};

class Prog {
 public:
  Prog();
  ~Prog();

  // Instruction: word 0 is opcode (bits 0-2), last (bit 3) and out (bits 4-31); word 1 by
  // opcode: out1, cap, match_id, {lo, hi, foldcase} or the empty-width conditions.
  class Inst {
   public:
    void InitAlt(uint32_t out, uint32_t out1);
    void InitByteRange(int lo, int hi, int foldcase, uint32_t out);
    void InitCapture(int cap, uint32_t out);
    void InitEmptyWidth(int empty, uint32_t out);
    void InitMatch(int id);
    void InitNop(uint32_t out);
    void InitFail();

    InstOp opcode() const { return static_cast<InstOp>(out_opcode_ & 7); }
    bool last() const { return (out_opcode_ >> 3) & 1; }
    int out() const { return static_cast<int>(out_opcode_ >> 4); }
    int out1() const { return static_cast<int>(arg_); }
    int cap() const { return static_cast<int>(arg_); }
    int lo() const { return arg_ & 0xFF; }
    int hi() const { return (arg_ >> 8) & 0xFF; }
    int foldcase() const { return (arg_ >> 16) & 0xFF; }
    int match_id() const { return static_cast<int>(arg_); }
    int empty() const { return static_cast<int>(arg_); }

    // Whether byte c (0-255) is accepted; A-Z is lowered first under foldcase.
    bool Matches(int c) const {
      if (foldcase() && 'A' <= c && c <= 'Z') c += 'a' - 'A';
      return lo() <= c && c <= hi();
    }
    // An AltMatch whose byte loop comes first.
    bool greedy(const Prog* p) const;

    void set_out(int out) { out_opcode_ = (static_cast<uint32_t>(out) << 4) | (out_opcode_ & 15); }
    void set_out1(int out1) { arg_ = static_cast<uint32_t>(out1); }
    void set_opcode(InstOp op) { out_opcode_ = (out_opcode_ & ~7u) | op; }
    void set_last() { out_opcode_ |= 8; }

    std::string Dump() const;

   private:
    friend class Compiler;
    friend class Prog;
    uint32_t out_opcode_ = 0;
    uint32_t arg_ = 0;
  };

  enum Anchor { kUnanchored, kAnchored };
  enum MatchKind { kFirstMatch, kLongestMatch, kFullMatch, kManyMatch };

  Inst* inst(int id) { return &inst_[id]; }
  const Inst* inst(int id) const { return &inst_[id]; }
  int start() const { return start_; }
  int start_unanchored() const { return start_unanchored_; }
  void set_start(int start) { start_ = start; }
  void set_start_unanchored(int start) { start_unanchored_ = start; }
  int size() const { return size_; }
  bool reversed() const { return reversed_; }
  void set_reversed(bool reversed) { reversed_ = reversed; }
  bool anchor_start() const { return anchor_start_; }
  void set_anchor_start(bool b) { anchor_start_ = b; }
  bool anchor_end() const { return anchor_end_; }
  void set_anchor_end(bool b) { anchor_end_ = b; }
  int bytemap_range() const { return bytemap_range_; }
  const uint8_t* bytemap() const { return bytemap_; }
  int list_count() const { return list_count_; }
  int inst_count(InstOp op) const { return inst_count_[op]; }
  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }
  int64_t dfa_mem() const { return dfa_mem_; }
  void set_dfa_mem(int64_t mem) { dfa_mem_ = mem; }

  // The only byte that can start a match from `start`, or -1 (computed once).
  int first_byte();

  // Empty-width conditions holding at p within context.
  static uint32_t EmptyFlags(std::string_view context, const char* p);
  static bool IsWordChar(uint8_t c) {
    return ('A' <= c && c <= 'Z') || ('a' <= c && c <= 'z') || ('0' <= c && c <= '9') ||
           c == '_';
  }

  // Finishing passes (the compiler runs them in this order).
  void Optimize();
  void Flatten();
  void ComputeByteMap();

  // DFA search: whether text (within context; an absent context, data() null, is the text)
  // matches; *match0 gets the match when not null. *failed is set when the DFA ran out of
  // memory, and the answer is then meaningless. matches collects match ids in many-match mode.
  bool SearchDFA(std::string_view text, std::string_view context, Anchor anchor, MatchKind kind,
                 std::string_view* match0, bool* failed, SparseSet* matches);
  // The DFA for a kind, built on first use.
  DFA* GetDFA(MatchKind kind);

  // Submatch searches; match[0..nmatch) get the whole match and the groups.
  bool SearchNFA(std::string_view text, std::string_view context, Anchor anchor, MatchKind kind,
                 std::string_view* match, int nmatch);
  bool IsOnePass();
  bool SearchOnePass(std::string_view text, std::string_view context, Anchor anchor,
                     MatchKind kind, std::string_view* match, int nmatch);
  bool SearchBitState(std::string_view text, std::string_view context, Anchor anchor,
                      MatchKind kind, std::string_view* match, int nmatch);

  // Compiles re (not consumed) into a new program, or null when the budget is exceeded.
  static Prog* CompileRegexp(Regexp* re, bool reversed, int64_t max_mem);

  // Instruction listing, one "id. text" line each, with lists separated after `last`.
  std::string Dump() const;

 private:
  friend class Compiler;
  friend class DFA;

  static void ComputeFirstByte(void* self);
  void DeleteDFAs();

  bool anchor_start_ = false;
  bool anchor_end_ = false;
  bool reversed_ = false;
  bool did_flatten_ = false;
  bool did_onepass_ = false;
  int start_ = 0;
  int start_unanchored_ = 0;
  int size_ = 0;
  int bytemap_range_ = 0;
  int first_byte_ = -1;
  int flags_ = 0;
  int onepass_statesize_ = 0;
  int list_count_ = 0;
  int inst_count_[kNumInstOp] = {};
  std::unique_ptr<Inst[]> inst_;

  Mutex dfa_mutex_;
  std::atomic<DFA*> dfa_first_{nullptr};
  std::atomic<DFA*> dfa_longest_{nullptr};
  int64_t dfa_mem_ = 0;
  uint8_t bytemap_[256] = {};
  std::unique_ptr<uint8_t[]> onepass_nodes_;
  int onepass_start_ = -1;
  OnceWord first_byte_once_{kOnceIdle};

  Prog(const Prog&) = delete;
  Prog& operator=(const Prog&) = delete;
};

}  // namespace zud::quorl

#endif  // ZUD_REGEX_PROG_H_
