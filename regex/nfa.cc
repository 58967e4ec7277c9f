// The NFA: all threads of a flattened program run in lock step over the text, one byte at a time,
// keeping for each program position the highest-priority thread and its capture positions.
// Time is proportional to program size times text length. All state is per search.
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "base/logging.h"
#include "regex/prog.h"

namespace zud::quorl {

namespace {

// The record of bad arguments names this source and line.
constexpr char kNFALogFile[] = "quorl/nfa";
constexpr int kBadArgsLogLine = 455;

}  // namespace

// Holds the state of one search. The queues q0_ and q1_ swap roles after every step: one holds the
// threads waiting at the current position, the other collects those for the next. Queue order is
// priority order. Threads are reference counted because several entries can share one; each
// non-null entry owns one reference, which Step or ReleaseAll gives back.
class NFA {
 public:
  explicit NFA(Prog* prog);

  bool Search(std::string_view text, std::string_view context, bool anchored, bool longest,
              std::string_view* submatch, int nsubmatch);

 private:
  struct Thread {
    int ref;
    Thread* next_free;
    // Has ncapture_ slots, with the start and end of submatch i at 2*i and 2*i+1. Slot 0 also
    // serves as the start position that Step compares in longest-match mode.
    const char** capture;
  };
  struct AddState {
    int id;
    Thread* t;  // when set: make t the current thread again
  };
  using Threadq = SparseArray<Thread*>;

  Thread* AllocThread();
  Thread* Incref(Thread* t) {
    t->ref++;
    return t;
  }
  void Decref(Thread* t);
  void CopyCapture(const char** dst, const char** src) {
    memcpy(dst, src, ncapture_ * sizeof(const char*));
  }
  void AddToThreadq(Threadq* q, int id0, int c, const char* p, Thread* t0);
  int Step(Threadq* runq, Threadq* nextq, int c, const char* p);
  void ReleaseAll(Threadq* q);

  Prog* prog_;
  int start_;
  int ncapture_ = 0;
  bool longest_ = false;
  bool endmatch_ = false;
  const char* etext_ = nullptr;
  std::string_view context_;
  Threadq q0_;
  Threadq q1_;
  std::vector<AddState> stack_;
  std::vector<const char*> match_;
  bool matched_ = false;
  Thread* free_threads_ = nullptr;
  // A deque, because growing it at the end leaves its elements in place while the queues and the
  // free list point to them.
  std::deque<Thread> arena_;
  std::deque<std::unique_ptr<const char*[]>> capture_arena_;
};

// The stack is sized once for the worst case of AddToThreadq, which does not check for overflow.
// An instruction is explored at most once per queue, a capture pushes up to two entries, an
// empty-width test or no-op up to one, and the start takes one. With 4 captures, 1 empty-width
// test and 3 no-ops that is 8+1+3+1 = 13. A new push there must be counted here.
NFA::NFA(Prog* prog) : prog_(prog), start_(prog->start()), q0_(prog->size()), q1_(prog->size()) {
  int nstack = 2 * prog_->inst_count(kInstCapture) + prog_->inst_count(kInstEmptyWidth) +
               prog_->inst_count(kInstNop) + 1;
  stack_.resize(nstack);
}

// Returns a thread with one reference, owned by the caller. Its capture slots hold old or
// uninitialized values, so the caller must fill them all with CopyCapture before use.
NFA::Thread* NFA::AllocThread() {
  Thread* t = free_threads_;
  if (t == nullptr) {
    arena_.emplace_back();
    t = &arena_.back();
    capture_arena_.emplace_back(new const char*[ncapture_]);
    t->capture = capture_arena_.back().get();
  } else {
    free_threads_ = t->next_free;
  }
  t->ref = 1;
  return t;
}

void NFA::Decref(Thread* t) {
  if (--t->ref > 0) return;
  t->next_free = free_threads_;
  free_threads_ = t;
}

// Follows all the instructions reachable from id0 without consuming a byte and queues the threads
// that wait there. c is the byte at p, or -1 at the end of the text. An explicit stack replaces
// recursion, and the preferred branch is followed first, so an id already in q belongs to a path
// of higher priority and is left alone. The caller keeps its own reference to t0.
void NFA::AddToThreadq(Threadq* q, int id0, int c, const char* p, Thread* t0) {
  if (id0 == 0) return;
  AddState* stk = stack_.data();
  int nstk = 0;
  stk[nstk++] = {id0, nullptr};
  while (nstk > 0) {
    AddState a = stk[--nstk];
    for (;;) {
      if (a.t != nullptr) {
        // The capture copy is done with: back to the thread it was made from.
        Decref(t0);
        t0 = a.t;
      }
      int id = a.id;
      if (id == 0) break;
      if (q->has_index(id)) break;
      // The entry exists even when it holds no thread, so that id is not explored twice.
      q->set_new(id, nullptr);
      Thread** tp = &q->get_existing(id);
      const Prog::Inst* ip = prog_->inst(id);
      bool stop = false;
      switch (ip->opcode()) {
        case kInstFail:
          stop = true;
          break;
        case kInstAltMatch:
          *tp = Incref(t0);
          a = {id + 1, nullptr};
          break;
        case kInstNop:
          // The alternative at id + 1 has lower priority, so it waits on the stack until
          // everything behind out() has been explored.
          if (!ip->last()) stk[nstk++] = {id + 1, nullptr};
          a = {ip->out(), nullptr};
          break;
        case kInstCapture: {
          if (!ip->last()) stk[nstk++] = {id + 1, nullptr};
          int j = ip->cap();
          if (j < ncapture_) {
            // Pushed above the alternative, so that it is popped first: the alternative must
            // continue with the captures from before this instruction. Id 0 makes the entry do
            // nothing beyond restoring t0.
            stk[nstk++] = {0, t0};
            Thread* t = AllocThread();
            CopyCapture(t->capture, t0->capture);
            t->capture[j] = p;
            t0 = t;
          }
          a = {ip->out(), nullptr};
          break;
        }
        case kInstByteRange:
          // The byte is tested here, one step ahead, so Step can advance a ByteRange thread
          // without testing again. At the end of the text c is -1 and stands for no byte.
          if (ip->Matches(c)) *tp = Incref(t0);
          if (ip->last()) {
            stop = true;
          } else {
            a = {id + 1, nullptr};
          }
          break;
        case kInstMatch:
          *tp = Incref(t0);
          if (ip->last()) {
            stop = true;
          } else {
            a = {id + 1, nullptr};
          }
          break;
        case kInstEmptyWidth:
          if (!ip->last()) stk[nstk++] = {id + 1, nullptr};
          if (ip->empty() & ~Prog::EmptyFlags(context_, p)) {
            stop = true;
          } else {
            a = {ip->out(), nullptr};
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

void NFA::ReleaseAll(Threadq* q) {
  for (auto& entry : *q) {
    if (entry.value() != nullptr) Decref(entry.value());
  }
  q->clear();
}

// Runs the threads of runq (at the position before p) over the byte before p into nextq.
// Returns the instruction that leads straight to a match when an AltMatch short cut applies.
int NFA::Step(Threadq* runq, Threadq* nextq, int c, const char* p) {
  nextq->clear();
  for (auto it = runq->begin(); it != runq->end(); ++it) {
    Thread* t = it->value();
    if (t == nullptr) continue;
    if (longest_ && matched_ && match_[0] < t->capture[0]) {
      // Started after the best match: can only be worse.
      Decref(t);
      continue;
    }
    int id = it->index();
    const Prog::Inst* ip = prog_->inst(id);
    switch (ip->opcode()) {
      case kInstByteRange:
        AddToThreadq(nextq, ip->out(), c, p, t);
        break;
      case kInstAltMatch:
        // Only the first entry may take the short cut: any entry before it has higher priority and
        // might still lead to another match.
        if (it != runq->begin()) break;
        if (ip->greedy(prog_) || longest_) {
          // Every continuation matches: the match runs to the end of the text.
          CopyCapture(match_.data(), t->capture);
          matched_ = true;
          Decref(t);
          for (++it; it != runq->end(); ++it) {
            if (it->value() != nullptr) Decref(it->value());
          }
          runq->clear();
          return ip->greedy(prog_) ? ip->out1() : ip->out();
        }
        break;
      case kInstMatch: {
        // A match is noticed one step late: the thread was queued at p - 1, so that is where the
        // match ends.
        if (endmatch_ && p - 1 != etext_) break;
        if (longest_) {
          if (!matched_ || t->capture[0] < match_[0] ||
              (t->capture[0] == match_[0] && p - 1 > match_[1])) {
            CopyCapture(match_.data(), t->capture);
            match_[1] = p - 1;
            matched_ = true;
          }
        } else {
          // Leftmost-first: lower-priority threads can only give worse matches.
          CopyCapture(match_.data(), t->capture);
          match_[1] = p - 1;
          matched_ = true;
          Decref(t);
          for (++it; it != runq->end(); ++it) {
            if (it->value() != nullptr) Decref(it->value());
          }
          runq->clear();
          return 0;
        }
        break;
      }
      default:
        break;
    }
    Decref(t);
  }
  runq->clear();
  return 0;
}

bool NFA::Search(std::string_view text, std::string_view context, bool anchored, bool longest,
                 std::string_view* submatch, int nsubmatch) {
  if (start_ == 0) return false;
  if (context.data() == nullptr) context = text;
  const char* tb = text.data();
  const char* te = text.data() + text.size();
  if (tb < context.data() || te > context.data() + context.size()) {
    LOG_AT(kNFALogFile, kBadArgsLogLine, FATAL)
        << "Bad args: context does not contain text " << static_cast<const void*>(context.data())
        << "+" << context.size() << " " << static_cast<const void*>(text.data()) << "+"
        << text.size();
  }
  if (prog_->anchor_start() && context.data() != tb) return false;
  if (prog_->anchor_end() && context.data() + context.size() != te) return false;
  anchored |= prog_->anchor_start();
  if (prog_->anchor_end()) {
    longest = true;
    endmatch_ = true;
  }
  if (nsubmatch < 0) return false;

  // At least two slots are needed even when the caller wants no submatches, because the search
  // itself tracks the start and end of the match in them.
  ncapture_ = nsubmatch == 0 ? 2 : 2 * nsubmatch;
  longest_ = longest;
  match_.assign(ncapture_, nullptr);
  matched_ = false;
  context_ = context;
  etext_ = te;

  Threadq* runq = &q0_;
  Threadq* nextq = &q1_;
  int first_byte = prog_->first_byte();
  // Runs up to p == te + 1, since a match is seen one step after its last byte. For the text ab
  // and a program for ab, the thread starts at offset 0, moves on at 1, reaches Match at 2, and
  // the step at 3 records the end as 2.
  for (const char* p = tb;; p++) {
    int c = p < te ? static_cast<uint8_t>(*p) : -1;
    int id = Step(runq, nextq, c, p);
    std::swap(runq, nextq);
    nextq->clear();
    if (id != 0) {
      // A match runs to the end of the text: record the remaining captures.
      p = te;
      for (;;) {
        const Prog::Inst* ip = prog_->inst(id);
        if (ip->opcode() == kInstCapture) {
          if (ip->cap() < ncapture_) match_[ip->cap()] = p;
          id = ip->out();
          continue;
        }
        if (ip->opcode() == kInstNop) {
          id = ip->out();
          continue;
        }
        if (ip->opcode() == kInstMatch) {
          match_[1] = p;
          matched_ = true;
        }
        break;
      }
      break;
    }
    if (p > te) break;
    // A new start is added after the older threads have moved on, so it ranks below them. Once
    // there is a match, a later start could not be further left, and none is added.
    if (!matched_ && (!anchored || p == tb)) {
      if (!anchored && runq->size() == 0 && p < te && first_byte >= 0 &&
          static_cast<uint8_t>(*p) != first_byte) {
        // Nothing alive: skip to the next possible start.
        const char* q = static_cast<const char*>(memchr(p, first_byte, te - p));
        p = q == nullptr ? te : q;
      }
      Thread* t = AllocThread();
      CopyCapture(t->capture, match_.data());
      t->capture[0] = p;
      // The byte is read again because the skip above may have moved p, which leaves c out of
      // date.
      AddToThreadq(runq, start_, p < te ? static_cast<uint8_t>(*p) : -1, p, t);
      Decref(t);
    }
    // Explored ids count even if no thread waits there, so the queue is empty only when nothing
    // was added, as after an anchored search has died or a match has ended the others.
    if (runq->size() == 0) break;
  }
  ReleaseAll(runq);
  ReleaseAll(nextq);

  if (!matched_) return false;
  for (int i = 0; i < nsubmatch; i++) {
    const char* b = match_[2 * i];
    const char* e = match_[2 * i + 1];
    if (b == nullptr || e == nullptr) {
      submatch[i] = std::string_view();
    } else {
      submatch[i] = std::string_view(b, static_cast<uint32_t>(e - b));
    }
  }
  return true;
}

bool Prog::SearchNFA(std::string_view text, std::string_view context, Anchor anchor,
                     MatchKind kind, std::string_view* match, int nmatch) {
  NFA nfa(this);
  std::string_view sp;
  // A full match is searched for as an anchored longest match and then checked to reach the end of
  // text. That check reads match[0], so a local view stands in when the caller passed no array.
  if (kind == kFullMatch) {
    anchor = kAnchored;
    if (nmatch == 0) {
      match = &sp;
      nmatch = 1;
    }
  }
  if (!nfa.Search(text, context, anchor == kAnchored, kind != kFirstMatch, match, nmatch)) {
    return false;
  }
  if (kind == kFullMatch && match[0].data() + match[0].size() != text.data() + text.size()) {
    return false;
  }
  return true;
}

}  // namespace zud::quorl
