// The one-pass matcher: for programs in which the next input byte always decides the single path
// a match takes, a table of states with one action per byte class, built once per program.
#include <algorithm>
#include <cstring>
#include <vector>

#include "regex/prog.h"

namespace zud::quorl {

namespace {

// Action and match-condition word: bits 0-5 empty-width conditions, bit 6 kMatchWins, bits 7-14
// capture registers 2..9, bits 16-31 the next state.
constexpr uint32_t kMatchWins = 1 << 6;
// Register i sits at bit i + 5, so register 2 is bit 7 (0x80) and register 9 is bit 14 (0x4000).
// Registers 0 and 1 would fall on other fields and are kept by SearchOnePass itself.
constexpr int kCapShift = 5;
constexpr uint32_t kCapMask = 0x7F80;
constexpr int kIndexShift = 16;
// A position is either a word boundary or not, so a condition that asks for both can never hold.
// This marks empty table entries without using up a bit.
constexpr uint32_t kImpossible = kEmptyWordBoundary | kEmptyNonWordBoundary;
constexpr int kMaxCap = 10;
// Keeps state numbers within the 16 bits above kIndexShift.
constexpr int kMaxNodes = 65000;

// Returns false if id was already in the set, which IsOnePass takes as a second path to one
// instruction. Id 0 is exempt, so several paths may lead to it.
bool AddQ(SparseSet* q, int id) {
  if (id == 0) return true;
  if (q->contains(id)) return false;
  q->insert(id);
  return true;
}

bool Satisfy(uint32_t cond, std::string_view context, const char* p) {
  return (cond & kEmptyAllFlags & ~Prog::EmptyFlags(context, p)) == 0;
}

void ApplyCaptures(uint32_t cond, const char* p, const char** cap, int ncap) {
  for (int i = 2; i < ncap; i++) {
    if (cond & ((1u << kCapShift) << i)) cap[i] = p;
  }
}

struct InstCond {
  int id;
  uint32_t cond;
};

}  // namespace

// Builds the table by flooding the program from start_, and gives up as soon as a byte could lead
// two ways. The outcome is kept, so later calls only read it. A state stands for an instruction
// reached after a byte: word 0 is its match condition, word 1 + b the action for byte class b.
bool Prog::IsOnePass() {
  if (did_onepass_) return onepass_start_ >= 0;
  did_onepass_ = true;
  if (start_ == 0) return false;

  // The table may take at most a quarter of the DFA budget.
  int maxnodes = 2 + inst_count(kInstByteRange);
  int statewords = 1 + bytemap_range_;
  int statesize = 4 * statewords;
  // Tested against the upper bound before anything is built. With 10 ByteRange instructions and 3
  // byte classes, 12 states of 16 bytes must fit in a quarter of dfa_mem_, which takes at least
  // 768 bytes.
  if (maxnodes >= kMaxNodes || dfa_mem_ / 4 / statesize < maxnodes) return false;

  std::vector<InstCond> stack(inst_count(kInstCapture) + inst_count(kInstEmptyWidth) +
                              inst_count(kInstNop) + 1);
  std::vector<int> nodebyid(size_, -1);
  std::vector<uint32_t> nodes(static_cast<size_t>(statewords));
  int nnodes = 1;
  SparseSet tovisit(size_);
  SparseSet workq(size_);
  AddQ(&tovisit, start_);
  nodebyid[start_] = 0;

  // tovisit grows while the loop runs, as new targets are found, so its size is read again each
  // time.
  for (int k = 0; k < tovisit.size(); k++) {
    int id0 = tovisit.at(k);
    int nodeindex = nodebyid[id0];
    uint32_t* node = &nodes[static_cast<size_t>(nodeindex) * statewords];
    for (int b = 0; b < statewords; b++) node[b] = kImpossible;  // matchcond and actions
    workq.clear();
    bool matched = false;
    int nstack = 0;
    stack[nstack++] = {id0, 0};
    while (nstack > 0) {
      int id = stack[--nstack].id;
      uint32_t cond = stack[nstack].cond;
      for (;;) {
        const Inst* ip = inst(id);
        bool stop = false;
        switch (ip->opcode()) {
          case kInstAltMatch:
            if (!AddQ(&workq, id + 1)) return false;
            id = id + 1;
            break;
          case kInstByteRange: {
            int nextindex = nodebyid[ip->out()];
            if (nextindex == -1) {
              if (nnodes >= maxnodes) return false;
              nextindex = nnodes++;
              nodebyid[ip->out()] = nextindex;
              nodes.resize(static_cast<size_t>(nnodes) * statewords);
              // resize may have moved the array, so node is taken afresh before mark writes
              // through it.
              node = &nodes[static_cast<size_t>(nodeindex) * statewords];
              AddQ(&tovisit, ip->out());
            }
            // A byte range reached after Match has lower priority than that match, and the bit
            // tells SearchOnePass so.
            if (matched) cond |= kMatchWins;
            uint32_t newact = (static_cast<uint32_t>(nextindex) << kIndexShift) | cond;
            // Enters newact for the byte classes of lo to hi. An entry already taken must be
            // identical, conditions and captures included. In a*a the byte a can stay in the loop
            // or leave it, which gives two different actions, so the build fails.
            auto mark = [&](int lo, int hi) {
              for (int c = lo; c <= hi; c++) {
                int b = bytemap_[c];
                while (c < 255 && bytemap_[c + 1] == b) c++;
                uint32_t& act = node[1 + b];
                if ((act & kImpossible) == kImpossible) {
                  act = newact;
                } else if (act != newact) {
                  return false;
                }
              }
              return true;
            };
            if (!mark(ip->lo(), ip->hi())) return false;
            if (ip->foldcase()) {
              // Only the part of the range within a to z has capitals: c-f also marks C-F, while
              // for 0-9 lo ends up above hi and nothing is marked.
              int lo = std::max(ip->lo(), static_cast<int>('a')) + 'A' - 'a';
              int hi = std::min(ip->hi(), static_cast<int>('z')) + 'A' - 'a';
              if (!mark(lo, hi)) return false;
            }
            if (ip->last()) {
              stop = true;
            } else {
              if (!AddQ(&workq, id + 1)) return false;
              id = id + 1;
            }
            break;
          }
          case kInstCapture:
          case kInstEmptyWidth:
          case kInstNop:
            if (!ip->last()) {
              if (!AddQ(&workq, id + 1)) return false;
              stack[nstack++] = {id + 1, cond};
            }
            if (ip->opcode() == kInstCapture && ip->cap() < kMaxCap) {
              cond |= (1u << kCapShift) << ip->cap();
            }
            if (ip->opcode() == kInstEmptyWidth) cond |= ip->empty();
            // Two paths to one instruction: the next byte would not decide between them.
            if (!AddQ(&workq, ip->out())) return false;
            id = ip->out();
            break;
          case kInstMatch:
            if (matched) return false;
            matched = true;
            node[0] = cond;
            if (ip->last()) {
              stop = true;
            } else {
              if (!AddQ(&workq, id + 1)) return false;
              id = id + 1;
            }
            break;
          default:  // Fail, and Alt, which flattening removed
            stop = true;
            break;
        }
        if (stop) break;
      }
    }
  }

  onepass_statesize_ = statesize;
  onepass_nodes_.reset(new uint8_t[static_cast<size_t>(nnodes) * statesize]);
  memcpy(onepass_nodes_.get(), nodes.data(), static_cast<size_t>(nnodes) * statesize);
  // Only the states really built are charged to the DFA budget, not the upper bound tested
  // earlier.
  dfa_mem_ -= static_cast<int64_t>(nnodes) * statesize;
  onepass_start_ = 0;
  return true;
}

// Needs a successful IsOnePass first. False can mean no match, no table or too many submatches;
// match is written only on success.
bool Prog::SearchOnePass(std::string_view text, std::string_view context, Anchor anchor,
                         MatchKind kind, std::string_view* match, int nmatch) {
  if (onepass_start_ < 0) return false;
  // Room for 10 registers allows nmatch up to 5, the whole match and four groups.
  int ncap = std::max(2, 2 * nmatch);
  if (ncap > kMaxCap) return false;
  const char* cap[kMaxCap] = {};
  const char* matchcap[kMaxCap] = {};
  if (context.data() == nullptr) context = text;
  if (anchor_start_ && context.data() != text.data()) return false;
  if (anchor_end_ && context.data() + context.size() != text.data() + text.size()) return false;
  if (anchor_end_) kind = kFullMatch;

  int statewords = onepass_statesize_ / 4;
  const uint32_t* nodes = reinterpret_cast<const uint32_t*>(onepass_nodes_.get());
  const uint32_t* state = nodes;
  const char* bp = text.data();
  const char* ep = text.data() + text.size();
  const char* p;
  bool matched = false;
  matchcap[0] = bp;
  cap[0] = bp;
  uint32_t nextmatchcond = state[0];
  for (p = bp; p < ep; p++) {
    int c = bytemap_[static_cast<uint8_t>(*p)];
    uint32_t matchcond = nextmatchcond;
    uint32_t cond = state[1 + c];
    // An empty table entry holds kImpossible, which fails this test, so a dead end and an unmet
    // condition take the same path.
    if ((cond & kEmptyAllFlags) == 0 || Satisfy(cond, context, p)) {
      state = nodes + static_cast<size_t>(cond >> kIndexShift) * statewords;
      nextmatchcond = state[0];
    } else {
      state = nullptr;
      nextmatchcond = kImpossible;
    }
    // A match here is recorded unless the next state stands in for it.
    bool record = kind != kFullMatch && matchcond != kImpossible &&
                  !((cond & kMatchWins) == 0 && (nextmatchcond & kEmptyAllFlags) == 0) &&
                  ((matchcond & kEmptyAllFlags) == 0 || Satisfy(matchcond, context, p));
    if (record) {
      // The captures are copied before the match's own are added, so cap stays right for a longer
      // match that may follow.
      for (int i = 2; i < 2 * nmatch; i++) matchcap[i] = cap[i];
      if (nmatch > 1 && (matchcond & kCapMask)) ApplyCaptures(matchcond, p, matchcap, ncap);
      matchcap[1] = p;
      matched = true;
      // In first-match mode the match ranks above going on, so the search ends here. Longest match
      // goes on and may overwrite it.
      if (kind == kFirstMatch && (cond & kMatchWins)) goto done;
    }
    // The path ends here, but a match recorded earlier still counts.
    if (state == nullptr) goto done;
    if ((cond & kCapMask) && nmatch > 1) ApplyCaptures(cond, p, cap, ncap);
  }
  {
    // A match at the end of the text.
    uint32_t matchcond = state[0];
    // Also handles empty text, where the loop never runs and state is still the start state. For a
    // full match this is the only place that records one.
    if (matchcond != kImpossible &&
        ((matchcond & kEmptyAllFlags) == 0 || Satisfy(matchcond, context, p))) {
      if (nmatch > 1 && (matchcond & kCapMask)) ApplyCaptures(matchcond, p, cap, ncap);
      for (int i = 2; i < ncap; i++) matchcap[i] = cap[i];
      matchcap[1] = p;
      matched = true;
    }
  }
done:
  if (!matched) return false;
  for (int i = 0; i < nmatch; i++) {
    const char* b = matchcap[2 * i];
    const char* e = matchcap[2 * i + 1];
    match[i] = (b == nullptr || e == nullptr) ? std::string_view()
                                              : std::string_view(b, static_cast<size_t>(e - b));
  }
  return true;
}

}  // namespace zud::quorl
