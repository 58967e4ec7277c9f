// The lazy DFA: states are sets of program positions, built with their transitions the first
// time a search needs them and kept in a cache bounded by a memory budget. When the budget runs
// out the cache is rebuilt; when that happens too often the search reports failure so that the
// caller can use another matcher.
//
// Locking: cache_mutex_ is held for the whole of each search (exclusively, also for reading), and
// mutex_ around the work queues and state creation. Transitions and start records are published
// with release stores and read with acquire loads, so a complete state is always seen.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "base/port/mutex.h"
#include "regex/prog.h"
#include "util/hash/hash.h"

namespace zud::quorl {

namespace {

// Charges of the memory budget, in bytes.
constexpr int64_t kDFACharge = 352;
constexpr int64_t kStateHeaderCharge = 16;
constexpr int64_t kStateCacheOverhead = 32;
// One past the largest byte value, so it fits in the same int as a real byte. ByteMap sends it to
// the extra slot after the byte classes.
constexpr int kByteEndText = 256;
// Negative, so it cannot be an instruction id. A Workq gives each mark its own number from n up
// instead, because a set cannot hold one value twice.
constexpr int kMark = -1;

// State flag bits.
constexpr uint32_t kFlagEmptyMask = 0xFFF;
// The flag word has three parts: in the low 12 bits the empty-width conditions that held on entry,
// then these two bits, and from bit 16 up the conditions that waiting instructions ask for.
constexpr uint32_t kFlagMatch = 0x1000;
constexpr uint32_t kFlagLastWord = 0x2000;
constexpr int kFlagNeedShift = 16;

// Start record indexes.
constexpr int kStartBeginText = 0;
constexpr int kStartBeginLine = 2;
constexpr int kStartAfterWordChar = 4;
constexpr int kStartAfterNonWordChar = 6;
constexpr int kMaxStart = 8;
constexpr int kStartAnchored = 1;

// First byte values of start records.
constexpr int kFbUnknown = -1;
constexpr int kFbMany = -2;
constexpr int kFbNone = -3;

// A work queue: instruction ids below n, marks (priority separators) from n up.
class Workq : public SparseSet {
 public:
  Workq(int n, int maxmark) : SparseSet(n + maxmark), n_(n), maxmark_(maxmark), nextmark_(n) {}
  bool is_mark(int i) const { return i >= n_; }
  int maxmark() const { return maxmark_; }
  void clear() {
    SparseSet::clear();
    nextmark_ = n_;
  }
  // A second mark in a row would enclose an empty group, so it is ignored. That bounds the marks
  // by the ids inserted, plus one in front.
  void mark() {
    if (last_was_mark_) return;
    last_was_mark_ = true;
    SparseSet::insert_new(nextmark_++);
  }
  int capacity() const { return n_ + maxmark_; }
  void insert_new(int id) {
    last_was_mark_ = false;
    SparseSet::insert_new(id);
  }

 private:
  int n_;
  int maxmark_;
  int nextmark_;
  bool last_was_mark_ = true;
};

}  // namespace

// Search lets AnalyzeSearch find or build the start state, and SearchLoop then follows
// transitions. RunStateOnByte fills in a missing one: it unpacks the state into q0_, steps the
// queue over the byte and packs the result with WorkqToCachedState. The queues and stack_ are
// scratch space for all searches, so the code that uses them runs under mutex_. A null state
// returned from these steps means that the budget has run out, not that the text cannot match; the
// caller resets the cache or reports failure.
class DFA {
 public:
  DFA(Prog* prog, Prog::MatchKind kind, int64_t max_mem);
  ~DFA();

  bool ok() const { return !init_failed_; }
  bool Search(std::string_view text, std::string_view context, bool anchored,
              bool want_earliest_match, bool run_forward, bool* failed, const char** epp,
              SparseSet* matches);

 private:
  // A cached state is one block: this header, then its transitions, then its ids. The
  // transitions sit at a fixed offset from the header so that the search loop reaches the next
  // state with one load from the current one, not two.
  struct alignas(std::atomic<void*>) State {
    int* inst;  // ids, with kMark between priority groups in longest-match mode
    int ninst;
    uint32_t flag;
    // bytemap_range + 1 entries; the last for end of text. Only for states made by CachedState.
    std::atomic<State*>* next() { return reinterpret_cast<std::atomic<State*>*>(this + 1); }
    bool IsMatch() const { return (flag & kFlagMatch) != 0; }
  };

  // Hash and comparison read the contents, not the address, so equal ids with equal flags share
  // one state. These fields must not change while a state is in state_cache_.
  struct StateHash {
    size_t operator()(const State* s) const {
      return static_cast<size_t>(Hash64StringWithSeed(reinterpret_cast<const char*>(s->inst),
                                                      s->ninst * sizeof(int), s->flag));
    }
  };
  struct StateEqual {
    bool operator()(const State* a, const State* b) const {
      return a->flag == b->flag && a->ninst == b->ninst &&
             (a->ninst == 0 || memcmp(a->inst, b->inst, a->ninst * sizeof(int)) == 0);
    }
  };

  struct StartInfo {
    std::atomic<State*> start{nullptr};
    std::atomic<int> first_byte{kFbUnknown};
  };

  // Holds cache_mutex_; both modes lock it exclusively.
  class RWLocker {
   public:
    explicit RWLocker(Mutex* mu) : mu_(mu) { mu_->Lock(); }
    ~RWLocker() { mu_->Unlock(); }
    // The first call lets go of the lock for a moment, and another search may run and reset the
    // cache before it is taken again. State pointers from before the call must not be used after
    // it.
    void LockForWriting() {
      if (!writing_) {
        mu_->Unlock();
        mu_->Lock();
        writing_ = true;
      }
    }

   private:
    Mutex* mu_;
    bool writing_ = false;
  };

  struct SearchParams {
    std::string_view text;
    std::string_view context;
    bool anchored = false;
    bool want_earliest_match = false;
    bool run_forward = false;
    State* start = nullptr;
    int first_byte = kFbUnknown;
    RWLocker* cache_lock = nullptr;
    bool failed = false;
    const char* ep = nullptr;
    SparseSet* matches = nullptr;
  };

  // Copies a state's contents so that it can be found again after a cache reset.
  class StateSaver {
   public:
    StateSaver(DFA* dfa, State* state) : dfa_(dfa) {
      if (IsSpecial(state)) {
        special_ = state;
        return;
      }
      flag_ = state->flag;
      inst_.assign(state->inst, state->inst + state->ninst);
    }
    // The result may lie at another address than the saved state, and is null if the budget cannot
    // hold it. mutex_ is taken here, so the caller must not hold it.
    State* Restore() {
      if (special_ != nullptr) return special_;
      MutexLock l(&dfa_->mutex_);
      return dfa_->CachedState(inst_.data(), static_cast<int>(inst_.size()), flag_);
    }

   private:
    DFA* dfa_;
    State* special_ = nullptr;
    uint32_t flag_ = 0;
    std::vector<int> inst_;
  };

  // Addresses 1 and 2 cannot be real states, which are aligned like pointers. There is no header
  // behind them, so IsSpecial, which is also true for null, must come before a state is read.
  static State* DeadState() { return reinterpret_cast<State*>(1); }
  static State* FullMatchState() { return reinterpret_cast<State*>(2); }
  static bool IsSpecial(State* s) { return reinterpret_cast<uintptr_t>(s) <= 2; }

  int ByteMap(int c) const {
    return c == kByteEndText ? prog_->bytemap_range() : prog_->bytemap()[c];
  }

  void AddToQueue(Workq* q, int id, uint32_t flag);
  void StateToWorkq(State* s, Workq* q);
  void RunWorkqOnEmptyString(Workq* oldq, Workq* newq, uint32_t flag);
  void RunWorkqOnByte(Workq* oldq, Workq* newq, int c, uint32_t flag, bool* ismatch);
  State* WorkqToCachedState(Workq* q, uint32_t flag);
  State* CachedState(const int* inst, int ninst, uint32_t flag);
  State* RunStateOnByte(State* state, int c);
  State* RunStateOnByteUnlocked(State* state, int c) {
    MutexLock l(&mutex_);
    return RunStateOnByte(state, c);
  }
  void ResetCache(RWLocker* cache_lock);
  void ClearCache();
  bool AnalyzeSearch(SearchParams* params);
  bool AnalyzeSearchHelper(SearchParams* params, StartInfo* info, uint32_t flags);
  template <bool have_first_byte, bool want_earliest_match, bool run_forward>
  bool InlinedSearchLoop(SearchParams* params);
  bool SearchLoop(SearchParams* params);
  void CollectMatches(State* s, SparseSet* matches);

  Prog* prog_;
  Prog::MatchKind kind_;
  bool init_failed_ = false;
  Mutex mutex_;
  std::unique_ptr<Workq> q0_;
  std::unique_ptr<Workq> q1_;
  std::unique_ptr<int[]> stack_;
  int nstack_ = 0;
  Mutex cache_mutex_;
  int64_t mem_budget_ = 0;
  int64_t state_budget_ = 0;
  std::unordered_set<State*, StateHash, StateEqual> state_cache_;
  StartInfo start_[kMaxStart];
  bool cache_warned_ = false;

  DFA(const DFA&) = delete;
  DFA& operator=(const DFA&) = delete;
};

DFA::DFA(Prog* prog, Prog::MatchKind kind, int64_t max_mem)
    : prog_(prog), kind_(kind), mem_budget_(max_mem) {
  int nmark = kind_ == Prog::kLongestMatch ? prog_->size() : 0;
  // Bounds stack_: an id enters a queue once, and only capture, empty-width and nop instructions
  // push an alternative. nmark covers the marks, and the 1 is the id that AddToQueue begins with.
  nstack_ = prog_->inst_count(kInstCapture) + prog_->inst_count(kInstEmptyWidth) +
            prog_->inst_count(kInstNop) + nmark + 1;
  mem_budget_ -= kDFACharge;
  mem_budget_ -= static_cast<int64_t>(prog_->size() + nmark) * 16;  // two work queues
  mem_budget_ -= static_cast<int64_t>(nstack_) * 4;                 // the stack
  if (mem_budget_ < 0) {
    init_failed_ = true;
    return;
  }
  state_budget_ = mem_budget_;
  // Room for at least 20 typical states, or the DFA would do little but rebuild its cache.
  int64_t one_state = kStateHeaderCharge + (prog_->bytemap_range() + 1) * 8 +
                      static_cast<int64_t>(prog_->list_count() + nmark) * 4;
  // With 5 byte classes, 10 lists and no marks one state takes 16 + 6 * 8 + 10 * 4 = 104 bytes, so
  // less than 2080 is refused.
  if (state_budget_ < 20 * one_state) {
    init_failed_ = true;
    return;
  }
  q0_ = std::make_unique<Workq>(prog_->size(), nmark);
  q1_ = std::make_unique<Workq>(prog_->size(), nmark);
  stack_.reset(new int[nstack_]);
}

DFA::~DFA() { ClearCache(); }

void DFA::ClearCache() {
  std::vector<State*> states(state_cache_.begin(), state_cache_.end());
  state_cache_.clear();
  for (State* s : states) {
    s->~State();
    delete[] reinterpret_cast<char*>(s);
  }
}

// Returns the one state with these contents, or null when a new one does not fit the budget. The
// ids are copied, so the caller keeps its array. Needs mutex_.
DFA::State* DFA::CachedState(const int* inst, int ninst, uint32_t flag) {
  State key;
  key.inst = const_cast<int*>(inst);
  key.ninst = ninst;
  key.flag = flag;
  auto it = state_cache_.find(&key);
  if (it != state_cache_.end()) return *it;

  int nnext = prog_->bytemap_range() + 1;
  int64_t mem = kStateHeaderCharge + nnext * 8 + static_cast<int64_t>(ninst) * 4;
  if (mem_budget_ < mem + kStateCacheOverhead) {
    // From here on requests for new states fail, even for small ones, until ResetCache restores
    // the budget. States already cached are still found.
    mem_budget_ = -1;
    return nullptr;
  }
  mem_budget_ -= mem + kStateCacheOverhead;

  // Header, transitions and ids in one block.
  size_t size = sizeof(State) + nnext * sizeof(std::atomic<State*>) + ninst * sizeof(int);
  char* block = new char[size];
  State* s = new (block) State;
  for (int i = 0; i < nnext; i++) new (&s->next()[i]) std::atomic<State*>(nullptr);
  s->inst = reinterpret_cast<int*>(block + sizeof(State) + nnext * sizeof(std::atomic<State*>));
  if (ninst > 0) memcpy(s->inst, inst, ninst * sizeof(int));
  s->ninst = ninst;
  s->flag = flag;
  state_cache_.insert(s);
  return s;
}

// Adds id and what it reaches without reading a byte, in priority order: the loop follows out at
// once and leaves the alternative, id + 1, on the stack. With a capture at 4 that leads to 9 and
// is not last, 9 and its successors are handled before 5. flag holds the empty-width conditions
// that are true at this position.
void DFA::AddToQueue(Workq* q, int id, uint32_t flag) {
  int* stk = stack_.get();
  int nstk = 0;
  stk[nstk++] = id;
  while (nstk > 0) {
    id = stk[--nstk];
    for (;;) {
      if (id == kMark) {
        q->mark();
        break;
      }
      if (id == 0) break;
      // The first arrival has the best priority, so a later one is dropped. This also ends empty
      // loops.
      if (q->contains(id)) break;
      q->insert_new(id);
      const Prog::Inst* ip = prog_->inst(id);
      bool stop = false;
      switch (ip->opcode()) {
        case kInstByteRange:
        case kInstMatch:
          if (ip->last()) {
            stop = true;
          } else {
            id = id + 1;
          }
          break;
        case kInstCapture:
        case kInstNop:
          if (!ip->last()) stk[nstk++] = id + 1;
          // Threads that start later in a longest-match search rank below the current ones.
          if (ip->opcode() == kInstNop && q->maxmark() > 0 && id == prog_->start_unanchored() &&
              id != prog_->start()) {
            // Lying above id + 1, the mark is popped first, so it separates what out reaches from
            // what id + 1 reaches.
            stk[nstk++] = kMark;
          }
          id = ip->out();
          break;
        case kInstAltMatch:
          id = id + 1;
          break;
        case kInstEmptyWidth:
          if (!ip->last()) stk[nstk++] = id + 1;
          // A required condition is missing. The id stays queued, so the state records what it
          // waits for and a later run with more flags can pass it.
          if (ip->empty() & ~flag) {
            stop = true;
          } else {
            id = ip->out();
          }
          break;
        default:
          stop = true;
          break;
      }
      if (stop) break;
    }
  }
}

// A state keeps only the heads of instruction lists; AddToQueue rebuilds the rest under the
// state's own flags, in the same order.
void DFA::StateToWorkq(State* s, Workq* q) {
  q->clear();
  for (int i = 0; i < s->ninst; i++) {
    if (s->inst[i] == kMark) {
      q->mark();
    } else {
      AddToQueue(q, s->inst[i], s->flag & kFlagEmptyMask);
    }
  }
}

// Instructions stuck on a condition get past it if flag now has it, and what lies behind them
// enters right after them, ahead of threads of lower priority.
void DFA::RunWorkqOnEmptyString(Workq* oldq, Workq* newq, uint32_t flag) {
  newq->clear();
  for (int id : *oldq) {
    if (oldq->is_mark(id)) {
      AddToQueue(newq, kMark, flag);
    } else {
      AddToQueue(newq, id, flag);
    }
  }
}

// *ismatch is about the position before c, since the match instruction was in oldq before the byte
// was read.
void DFA::RunWorkqOnByte(Workq* oldq, Workq* newq, int c, uint32_t flag, bool* ismatch) {
  newq->clear();
  for (int id : *oldq) {
    if (oldq->is_mark(id)) {
      if (*ismatch) break;
      newq->mark();
      continue;
    }
    const Prog::Inst* ip = prog_->inst(id);
    switch (ip->opcode()) {
      case kInstByteRange:
        if (c != kByteEndText && ip->Matches(c)) AddToQueue(newq, ip->out(), flag);
        break;
      case kInstMatch:
        if (prog_->anchor_end() && c != kByteEndText) break;
        *ismatch = true;
        // Threads after the match rank lower and are dropped. Those before it are already in newq
        // and may still bring a preferred match.
        if (kind_ == Prog::kFirstMatch) return;
        break;
      default:
        break;
    }
  }
}

DFA::State* DFA::WorkqToCachedState(Workq* q, uint32_t flag) {
  std::vector<int> inst;
  inst.reserve(q->size());
  uint32_t needflags = 0;
  bool sawmatch = false;
  bool sawmark = false;
  for (int k = 0; k < q->size(); k++) {
    int id = q->at(k);
    if (sawmatch && (kind_ == Prog::kFirstMatch || q->is_mark(id))) break;
    if (q->is_mark(id)) {
      if (!inst.empty() && inst.back() != kMark) {
        sawmark = true;
        inst.push_back(kMark);
      }
      continue;
    }
    const Prog::Inst* ip = prog_->inst(id);
    // Needs a match already seen and no better thread ahead: first-match mode wants this id at the
    // front and greedy, longest-match mode wants it in the first group. Many-match mode is left
    // out because it must report which patterns matched.
    if (ip->opcode() == kInstAltMatch && kind_ != Prog::kManyMatch &&
        (kind_ != Prog::kFirstMatch || (k == 0 && ip->greedy(prog_))) &&
        (kind_ != Prog::kLongestMatch || !sawmark) && (flag & kFlagMatch)) {
      // Every continuation from here matches.
      return FullMatchState();
    }
    // Each list is recorded once, by its head.
    if (prog_->inst(id - 1)->last()) inst.push_back(id);
    if (ip->opcode() == kInstEmptyWidth) needflags |= ip->empty();
    if (ip->opcode() == kInstMatch && !prog_->anchor_end()) sawmatch = true;
  }
  if (!inst.empty() && inst.back() == kMark) inst.pop_back();
  // Flags matter only to states that have empty-width instructions waiting.
  if (needflags == 0) flag &= kFlagMatch;
  // No ids but a match flag still makes a state, as the search has yet to see that match. Its next
  // step is dead.
  if (inst.empty() && flag == 0) return DeadState();
  if (kind_ == Prog::kLongestMatch) {
    // Groups between marks are unordered; sorting makes equal sets equal states.
    auto b = inst.begin();
    while (b != inst.end()) {
      auto e = std::find(b, inst.end(), kMark);
      // For example 7 3 mark 9 5 becomes 3 7 mark 5 9; the order of the groups is the priority and
      // stays.
      std::sort(b, e);
      b = e == inst.end() ? e : e + 1;
    }
  }
  flag |= needflags << kFlagNeedShift;
  return CachedState(inst.data(), static_cast<int>(inst.size()), flag);
}

// Returns the state after c, computed on the first call and then read from the slot. beforeflag
// completes the conditions at the position in front of c, afterflag holds those behind it. Null
// means that the budget is spent, but DeadState also yields null, so callers stop there first.
// Needs mutex_.
DFA::State* DFA::RunStateOnByte(State* state, int c) {
  if (IsSpecial(state) || state == nullptr) {
    if (state == FullMatchState()) return FullMatchState();
    return nullptr;
  }
  State* ns = state->next()[ByteMap(c)].load(std::memory_order_acquire);
  if (ns != nullptr) return ns;

  StateToWorkq(state, q0_.get());
  uint32_t needflag = state->flag >> kFlagNeedShift;
  uint32_t beforeflag = state->flag & kFlagEmptyMask;
  uint32_t oldbeforeflag = beforeflag;
  uint32_t afterflag = 0;
  if (c == '\n') {
    beforeflag |= kEmptyEndLine;
    afterflag |= kEmptyBeginLine;
  }
  if (c == kByteEndText) beforeflag |= kEmptyEndLine | kEmptyEndText;
  bool islastword = (state->flag & kFlagLastWord) != 0;
  bool isword = c != kByteEndText && Prog::IsWordChar(static_cast<uint8_t>(c));
  beforeflag |= isword == islastword ? kEmptyNonWordBoundary : kEmptyWordBoundary;
  // Re-run on the empty string only when new, needed flags appeared.
  if (beforeflag & ~oldbeforeflag & needflag) {
    RunWorkqOnEmptyString(q0_.get(), q1_.get(), beforeflag);
    std::swap(q0_, q1_);
  }
  bool ismatch = false;
  RunWorkqOnByte(q0_.get(), q1_.get(), c, afterflag, &ismatch);
  // For the end-of-text step in many-match mode q0_ keeps the set from before the step, because
  // CollectMatches reads the match ids out of the resulting state.
  if (!(c == kByteEndText && kind_ == Prog::kManyMatch)) std::swap(q0_, q1_);

  uint32_t flag = afterflag;
  if (ismatch) flag |= kFlagMatch;
  if (isword) flag |= kFlagLastWord;
  ns = WorkqToCachedState(q0_.get(), flag);
  if (ns == nullptr) return nullptr;
  state->next()[ByteMap(c)].store(ns, std::memory_order_release);
  return ns;
}

// Frees the cached states, so a caller saves the ones it needs with StateSaver first. mutex_ must
// not be held: LockForWriting may wait for a search that needs it.
void DFA::ResetCache(RWLocker* cache_lock) {
  if (cache_warned_) {
    cache_lock->LockForWriting();
  } else {
    cache_lock->LockForWriting();
    cache_warned_ = true;
  }
  for (StartInfo& info : start_) {
    info.start.store(nullptr, std::memory_order_relaxed);
    info.first_byte.store(kFbUnknown, std::memory_order_relaxed);
  }
  ClearCache();
  mem_budget_ = state_budget_;
}

// Chooses the start record by the byte just outside text where the scan begins. For text "cd" in
// context "ab cd" a forward scan sees the space: record 6, or 7 when anchored.
bool DFA::AnalyzeSearch(SearchParams* params) {
  std::string_view text = params->text;
  std::string_view context = params->context;
  const char* tb = text.data();
  const char* te = text.data() + text.size();
  const char* cb = context.data();
  const char* ce = context.data() + context.size();
  if (tb < cb || te > ce) {
    params->start = DeadState();
    return true;
  }
  int start;
  uint32_t flags;
  if (params->run_forward) {
    if (tb == cb) {
      start = kStartBeginText;
      flags = kEmptyBeginText | kEmptyBeginLine;
    } else if (tb[-1] == '\n') {
      start = kStartBeginLine;
      flags = kEmptyBeginLine;
    } else if (Prog::IsWordChar(static_cast<uint8_t>(tb[-1]))) {
      start = kStartAfterWordChar;
      flags = kFlagLastWord;
    } else {
      start = kStartAfterNonWordChar;
      flags = 0;
    }
  } else {
    if (te == ce) {
      start = kStartBeginText;
      flags = kEmptyBeginText | kEmptyBeginLine;
    } else if (te[0] == '\n') {
      start = kStartBeginLine;
      flags = kEmptyBeginLine;
    } else if (Prog::IsWordChar(static_cast<uint8_t>(te[0]))) {
      start = kStartAfterWordChar;
      flags = kFlagLastWord;
    } else {
      start = kStartAfterNonWordChar;
      flags = 0;
    }
  }
  if (params->anchored || prog_->anchor_start()) start |= kStartAnchored;
  StartInfo* info = &start_[start];
  // The first failure may come from a budget that earlier searches used up. A second one, with an
  // empty cache, is final.
  if (!AnalyzeSearchHelper(params, info, flags)) {
    ResetCache(params->cache_lock);
    if (!AnalyzeSearchHelper(params, info, flags)) {
      params->failed = true;
      return false;
    }
  }
  params->start = info->start.load(std::memory_order_acquire);
  params->first_byte = info->first_byte.load(std::memory_order_acquire);
  return true;
}

bool DFA::AnalyzeSearchHelper(SearchParams* params, StartInfo* info, uint32_t flags) {
  if (info->first_byte.load(std::memory_order_acquire) != kFbUnknown) return true;
  MutexLock l(&mutex_);
  if (info->first_byte.load(std::memory_order_relaxed) != kFbUnknown) return true;
  q0_->clear();
  AddToQueue(q0_.get(), params->anchored ? prog_->start() : prog_->start_unanchored(), flags);
  State* start = WorkqToCachedState(q0_.get(), flags);
  if (start == nullptr) return false;
  info->start.store(start, std::memory_order_release);
  if (start == DeadState() || start == FullMatchState()) {
    info->first_byte.store(kFbNone, std::memory_order_release);
    return true;
  }
  // The first byte is the only byte that leaves the start state, if there is one.
  int first_byte = kFbNone;
  // The second byte that leaves the start state ends the loop, so at most two more states are
  // built here. If only z leaves it the result is 122; if A and a do, the loop ends at 97 with
  // kFbMany.
  for (int i = 0; i < 256; i++) {
    State* s = RunStateOnByte(start, i);
    if (s == nullptr) {
      info->first_byte.store(first_byte, std::memory_order_release);
      return false;
    }
    if (s == start) continue;
    if (first_byte == kFbNone) {
      first_byte = i;
    } else {
      first_byte = kFbMany;
      break;
    }
  }
  info->first_byte.store(first_byte, std::memory_order_release);
  return true;
}

void DFA::CollectMatches(State* s, SparseSet* matches) {
  matches->clear();
  for (int i = 0; i < s->ninst; i++) {
    int id = s->inst[i];
    if (id == kMark) continue;
    for (;;) {
      const Prog::Inst* ip = prog_->inst(id);
      if (ip->opcode() == kInstMatch) matches->insert(ip->match_id());
      if (ip->last()) break;
      id++;
    }
  }
}

// The flags are template parameters so that the loop tests none of them per byte. p runs from one
// edge of the text to ep, the other; s is never special inside the loop, because special states
// return at once.
template <bool have_first_byte, bool want_earliest_match, bool run_forward>
bool DFA::InlinedSearchLoop(SearchParams* params) {
  State* start = params->start;
  const uint8_t* bp = reinterpret_cast<const uint8_t*>(params->text.data());
  const uint8_t* p = bp;
  const uint8_t* ep = bp + params->text.size();
  // Null until this search itself resets the cache, so a budget spent by earlier searches does not
  // count against it.
  const uint8_t* resetp = nullptr;
  if (!run_forward) std::swap(p, ep);

  const uint8_t* bytemap = prog_->bytemap();
  const uint8_t* lastmatch = nullptr;
  bool matched = false;

  State* s = start;
  if (s->IsMatch()) {
    matched = true;
    lastmatch = p;
    if (want_earliest_match) {
      params->ep = reinterpret_cast<const char*>(lastmatch);
      return true;
    }
  }

  while (p != ep) {
    if (have_first_byte && s == start) {
      // Only the first byte leaves the start state: skip to it.
      if (run_forward) {
        p = static_cast<const uint8_t*>(memchr(p, params->first_byte, ep - p));
        if (p == nullptr) {
          p = ep;
          break;
        }
      } else {
        const uint8_t* q = static_cast<const uint8_t*>(memrchr(ep, params->first_byte, p - ep));
        if (q == nullptr) {
          p = ep;
          break;
        }
        p = q + 1;
      }
    }

    int c = run_forward ? *p++ : *--p;
    State* ns = s->next()[bytemap[c]].load(std::memory_order_acquire);
    if (ns == nullptr) {
      ns = RunStateOnByteUnlocked(s, c);
      if (ns == nullptr) {
        // Out of memory. Give up when the last reset was fewer than 10 bytes per cached state ago:
        // rebuilding the cache that often is slower than the other matchers.
        if (resetp != nullptr &&
            static_cast<size_t>(run_forward ? p - resetp : resetp - p) <
                10 * state_cache_.size()) {
          // With 50 states cached, running out 400 bytes after the last reset ends here; after 500
          // the cache is reset again.
          params->failed = true;
          return false;
        }
        resetp = p;
        // The reset frees both states, so their contents are copied first. start is restored too
        // because the skip above compares addresses.
        StateSaver save_start(this, start);
        StateSaver save_s(this, s);
        ResetCache(params->cache_lock);
        if ((start = save_start.Restore()) == nullptr || (s = save_s.Restore()) == nullptr) {
          params->failed = true;
          return false;
        }
        ns = RunStateOnByteUnlocked(s, c);
        if (ns == nullptr) {
          params->failed = true;
          return false;
        }
      }
    }
    if (IsSpecial(ns)) {
      if (ns == DeadState()) {
        params->ep = reinterpret_cast<const char*>(lastmatch);
        return matched;
      }
      params->ep = reinterpret_cast<const char*>(ep);
      return true;
    }
    s = ns;
    if (s->IsMatch()) {
      matched = true;
      // Matches are seen one byte late.
      lastmatch = run_forward ? p - 1 : p + 1;
      // Otherwise the scan goes on and a later match replaces this one; threads that this match
      // beats are no longer in the state.
      if (want_earliest_match) {
        params->ep = reinterpret_cast<const char*>(lastmatch);
        return true;
      }
    }
  }

  // One more step, with the byte after the text or the end-of-text marker.
  int lastbyte;
  const char* te = params->text.data() + params->text.size();
  const char* ce = params->context.data() + params->context.size();
  // A match that ends at the edge only shows in this step. Text "cat" in context "cats" is stepped
  // with s, so a word boundary after cat does not hold.
  if (run_forward) {
    lastbyte = te == ce ? kByteEndText : static_cast<uint8_t>(te[0]);
  } else {
    const char* tb = params->text.data();
    lastbyte = tb == params->context.data() ? kByteEndText : static_cast<uint8_t>(tb[-1]);
  }
  State* ns = s->next()[ByteMap(lastbyte)].load(std::memory_order_acquire);
  if (ns == nullptr) {
    ns = RunStateOnByteUnlocked(s, lastbyte);
    if (ns == nullptr) {
      StateSaver save_s(this, s);
      ResetCache(params->cache_lock);
      if ((s = save_s.Restore()) == nullptr) {
        params->failed = true;
        return false;
      }
      ns = RunStateOnByteUnlocked(s, lastbyte);
      if (ns == nullptr) {
        params->failed = true;
        return false;
      }
    }
  }
  if (IsSpecial(ns)) {
    if (ns == DeadState()) {
      params->ep = reinterpret_cast<const char*>(lastmatch);
      return matched;
    }
    params->ep = reinterpret_cast<const char*>(ep);
    return true;
  }
  s = ns;
  if (s->IsMatch()) {
    matched = true;
    // p has not moved in this step, so unlike in the loop there is nothing to take back.
    lastmatch = p;
    if (params->matches != nullptr && kind_ == Prog::kManyMatch) {
      MutexLock l(&mutex_);
      CollectMatches(s, params->matches);
    }
  }
  params->ep = reinterpret_cast<const char*>(lastmatch);
  return matched;
}

bool DFA::SearchLoop(SearchParams* params) {
  bool have_first_byte = params->first_byte >= 0;
  int index = (have_first_byte ? 4 : 0) + (params->want_earliest_match ? 2 : 0) +
              (params->run_forward ? 1 : 0);
  switch (index) {
    case 0: return InlinedSearchLoop<false, false, false>(params);
    case 1: return InlinedSearchLoop<false, false, true>(params);
    case 2: return InlinedSearchLoop<false, true, false>(params);
    case 3: return InlinedSearchLoop<false, true, true>(params);
    case 4: return InlinedSearchLoop<true, false, false>(params);
    case 5: return InlinedSearchLoop<true, false, true>(params);
    case 6: return InlinedSearchLoop<true, true, false>(params);
    default: return InlinedSearchLoop<true, true, true>(params);
  }
}

// A false result with *failed set says nothing about the text; without it there is no match. *epp
// is the edge of the match that the scan reaches last.
bool DFA::Search(std::string_view text, std::string_view context, bool anchored,
                 bool want_earliest_match, bool run_forward, bool* failed, const char** epp,
                 SparseSet* matches) {
  *epp = nullptr;
  if (!ok()) {
    *failed = true;
    return false;
  }
  *failed = false;
  RWLocker l(&cache_mutex_);
  SearchParams params;
  params.text = text;
  params.context = context;
  params.anchored = anchored;
  params.want_earliest_match = want_earliest_match;
  params.run_forward = run_forward;
  params.matches = matches;
  params.cache_lock = &l;
  if (!AnalyzeSearch(&params)) {
    *failed = true;
    return false;
  }
  if (params.start == DeadState()) return false;
  // The earliest match ends where the scan begins, the longest where it stops: forward with an
  // early stop gives the front of the text, backward with one the back.
  if (params.start == FullMatchState()) {
    *epp = run_forward == want_earliest_match ? text.data() : text.data() + text.size();
    return true;
  }
  bool ret = SearchLoop(&params);
  if (params.failed) {
    *failed = true;
    return false;
  }
  *epp = params.ep;
  return ret;
}

// Two threads may both find the slot empty; the second test under dfa_mutex_ keeps the later one
// from making another DFA. One whose constructor gave up is kept as well, so the attempt is not
// repeated.
DFA* Prog::GetDFA(MatchKind kind) {
  bool first = kind == kFirstMatch || kind == kManyMatch;
  std::atomic<DFA*>* slot = first ? &dfa_first_ : &dfa_longest_;
  DFA* dfa = slot->load(std::memory_order_acquire);
  if (dfa != nullptr) return dfa;
  MutexLock l(&dfa_mutex_);
  dfa = slot->load(std::memory_order_relaxed);
  if (dfa != nullptr) return dfa;
  MatchKind k = first ? kind : kLongestMatch;
  // A forward program shares its budget between its two DFAs.
  int64_t mem = (!reversed_ && (k == kFirstMatch || k == kLongestMatch)) ? dfa_mem_ / 2 : dfa_mem_;
  dfa = new DFA(this, k, mem);
  slot->store(dfa, std::memory_order_release);
  return dfa;
}

void Prog::DeleteDFAs() {
  delete dfa_first_.load(std::memory_order_relaxed);
  delete dfa_longest_.load(std::memory_order_relaxed);
}

// A forward program finds only where a match ends and a reversed one, scanning backward, where it
// begins, so both edges take two calls.
bool Prog::SearchDFA(std::string_view text, std::string_view context, Anchor anchor,
                     MatchKind kind, std::string_view* match0, bool* failed,
                     SparseSet* matches) {
  *failed = false;
  if (context.data() == nullptr) context = text;
  bool carat = anchor_start_;
  bool dollar = anchor_end_;
  if (reversed_) std::swap(carat, dollar);
  if (carat && context.data() != text.data()) return false;
  if (dollar && context.data() + context.size() != text.data() + text.size()) return false;

  bool anchored = anchor == kAnchored || anchor_start_ || kind == kFullMatch;
  bool endmatch = false;
  if (kind == kManyMatch) {
    endmatch = true;
  } else if (kind == kFullMatch || anchor_end_) {
    endmatch = true;
    // A full match is a longest match whose end is checked afterwards: a+ on aab ends at 2, not 3,
    // and is refused.
    kind = kLongestMatch;
  }
  bool want_earliest_match = false;
  // Whether a match exists does not depend on which one is preferred, so the scan can stop at the
  // first it sees.
  if (match0 == nullptr && !endmatch) {
    want_earliest_match = true;
    kind = kLongestMatch;
  }

  DFA* dfa = GetDFA(kind);
  const char* ep;
  bool matched =
      dfa->Search(text, context, anchored, want_earliest_match, !reversed_, failed, &ep, matches);
  if (*failed) return false;
  if (!matched) return false;
  if (endmatch && ep != (reversed_ ? text.data() : text.data() + text.size())) return false;
  // The other edge of *match0 is simply that of text: abc in xxxxabcxx gives 0 to 7, not 4 to 7.
  if (match0 != nullptr) {
    if (reversed_) {
      *match0 = std::string_view(ep, text.data() + text.size() - ep);
    } else {
      *match0 = std::string_view(text.data(), ep - text.data());
    }
  }
  return true;
}

}  // namespace zud::quorl
