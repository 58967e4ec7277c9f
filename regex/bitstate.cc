// The bit-state matcher: a backtracking search that remembers every (instruction, position) pair
// it has tried, so no work is repeated. Serves small programs on short texts.
#include <cstring>
#include <vector>

#include "regex/prog.h"

namespace zud::quorl {

namespace {

// Job arrays up to this many entries stay with their thread after a search.
constexpr size_t kKeptJobs = 4096;

// An entry of the explicit backtracking stack. For a capture continuation, p is not a place to
// resume from but the old register value to put back.
struct Job {
  int id;
  int arg;  // 0: first visit; 1: continuation
  const char* p;
};

// The arrays of a search, kept per thread and reused: a search allocates only when it needs
// more room than every earlier search of its thread (searches do not nest).
struct Scratch {
  std::vector<const char*> cap;
  std::vector<uint32_t> visited;
  std::vector<Job> job;
};

// Holds references into the Scratch, so two live searches must not share one.
class BitState {
 public:
  BitState(Prog* prog, Scratch* scratch)
      : prog_(prog), cap_(scratch->cap), visited_(scratch->visited), job_(scratch->job) {}
  bool Search(std::string_view text, std::string_view context, bool anchored, bool longest,
              std::string_view* submatch, int nsubmatch);

 private:

  // Tests and marks in one step. A row has text size + 1 slots because p may equal the end: with 3
  // bytes of text, id 8 at offset 3 is bit 8 * 4 + 3 = 35, which is bit 3 of word 1.
  bool ShouldVisit(int id, const char* p) {
    size_t n = static_cast<size_t>(id) * (text_.size() + 1) + (p - text_.data());
    if (visited_[n / 32] & (1u << (n & 31))) return false;
    visited_[n / 32] |= 1u << (n & 31);
    return true;
  }
  void Push(int id, const char* p, int arg) {
    if (prog_->inst(id)->opcode() == kInstFail) return;
    // Continuations skip the visited test, since their pair was already marked on the first visit
    // and would be dropped here.
    if (arg == 0 && !ShouldVisit(id, p)) return;
    job_.push_back(Job{id, arg, p});
  }
  bool TrySearch(int id0, const char* p0);

  Prog* prog_;
  std::string_view text_;
  std::string_view context_;
  bool anchored_ = false;
  bool longest_ = false;
  bool endmatch_ = false;
  std::string_view* submatch_ = nullptr;
  int nsubmatch_ = 0;
  std::vector<const char*>& cap_;
  std::vector<uint32_t>& visited_;
  std::vector<Job>& job_;
};

// Follows one path in the inner loop and pushes the alternatives. The stack is last in, first out,
// so the most recent alternative is resumed first, which gives priority order. Alternatives sit at
// consecutive ids, up to the instruction whose last() is true.
bool BitState::TrySearch(int id0, const char* p0) {
  bool matched = false;
  bool inaltmatch = false;
  const char* end = text_.data() + text_.size();
  job_.clear();
  Push(id0, p0, 0);
  while (!job_.empty()) {
    Job job = job_.back();
    job_.pop_back();
    int id = job.id;
    int arg = job.arg;
    const char* p = job.p;
    bool check = false;  // the first instruction of a job was checked when it was pushed
    for (;;) {
      if (check && !ShouldVisit(id, p)) break;
      check = true;
      const Prog::Inst* ip = prog_->inst(id);
      bool next = false;
      bool done = false;
      switch (ip->opcode()) {
        case kInstFail:
          done = true;
          break;
        case kInstAltMatch:
          if (arg == 1) {
            inaltmatch = false;
            done = true;
            break;
          }
          inaltmatch = true;
          // Pushed beneath the branch job, so it is popped after it and clears inaltmatch. While
          // that flag is set, a failed instruction does not move on to id + 1.
          Push(id, p, 1);
          if (ip->greedy(prog_)) {
            Push(ip->out1(), p, 0);
            id = ip->out1();
            p = end;
          } else {
            Push(ip->out(), end, 0);
            id = ip->out();
          }
          arg = 0;
          break;
        case kInstByteRange: {
          // At the end of the text c is -1, a value no byte can have.
          int c = p < end ? static_cast<uint8_t>(*p) : -1;
          if (!ip->Matches(c)) {
            next = true;
            break;
          }
          // Saved before p advances, so the alternative starts from the same byte.
          if (!ip->last()) Push(id + 1, p, 0);
          id = ip->out();
          p++;
          arg = 0;
          break;
        }
        case kInstCapture:
          if (arg == 1) {
            // Restore the register's old value.
            cap_[ip->cap()] = p;
            done = true;
            break;
          }
          // The order of the two pushes matters: the restore job lands above the alternative, so
          // the register has its old value again before id + 1 is tried. Registers beyond cap_ are
          // passed through without recording; with nsubmatch 1, just 0 and 1 are kept.
          if (!ip->last()) Push(id + 1, p, 0);
          if (0 <= ip->cap() && ip->cap() < static_cast<int>(cap_.size())) {
            Push(id, cap_[ip->cap()], 1);
            cap_[ip->cap()] = p;
          }
          id = ip->out();
          arg = 0;
          break;
        case kInstEmptyWidth:
          // Fails if any required condition is missing at p. The flags come from the context, so
          // for text "b" inside context "ab" there is no word boundary before the b.
          if (ip->empty() & ~Prog::EmptyFlags(context_, p)) {
            next = true;
            break;
          }
          if (!ip->last()) Push(id + 1, p, 0);
          id = ip->out();
          arg = 0;
          break;
        case kInstNop:
          if (!ip->last()) Push(id + 1, p, 0);
          id = ip->out();
          arg = 0;
          break;
        case kInstMatch: {
          if (endmatch_ && p != end) {
            next = true;
            break;
          }
          // With no submatches requested, the answer alone is enough and submatch_ is never
          // touched.
          if (nsubmatch_ == 0) return true;
          matched = true;
          cap_[1] = p;
          // A null submatch_[0] means nothing is recorded yet, which relies on Search clearing the
          // array first.
          if (submatch_[0].data() == nullptr ||
              (longest_ && p > submatch_[0].data() + submatch_[0].size())) {
            for (int i = 0; i < nsubmatch_; i++) {
              const char* b = cap_[2 * i];
              const char* e = cap_[2 * i + 1];
              submatch_[i] = (b == nullptr || e == nullptr)
                                 ? std::string_view()
                                 : std::string_view(b, static_cast<size_t>(e - b));
            }
          }
          if (!longest_) return true;
          // No match from this start can be longer than one reaching the end; a shorter one in
          // longest mode keeps the search going.
          if (p == end) return true;
          next = true;
          break;
        }
        default:
          done = true;
          break;
      }
      if (next) {
        if (ip->last() || inaltmatch) break;
        id++;
        arg = 0;
        continue;
      }
      if (done) break;
    }
  }
  return matched;
}

bool BitState::Search(std::string_view text, std::string_view context, bool anchored,
                      bool longest, std::string_view* submatch, int nsubmatch) {
  text_ = text;
  context_ = context.data() == nullptr ? text : context;
  if (prog_->anchor_start() && context_.data() != text.data()) return false;
  if (prog_->anchor_end() && context_.data() + context_.size() != text.data() + text.size()) {
    return false;
  }
  anchored_ = anchored || prog_->anchor_start();
  longest_ = longest || prog_->anchor_end();
  endmatch_ = prog_->anchor_end();
  submatch_ = submatch;
  nsubmatch_ = nsubmatch;
  for (int i = 0; i < nsubmatch_; i++) submatch_[i] = std::string_view();

  size_t nvisited = static_cast<size_t>(prog_->size()) * (text.size() + 1);
  // Rounds up to whole words: 10 instructions on 3 bytes need 40 bits, so 2 words.
  visited_.assign((nvisited + 31) / 32, 0);
  // At least two registers, because 0 and 1 are written even when nsubmatch is 0.
  cap_.assign(std::max(2, 2 * nsubmatch), nullptr);
  job_.reserve(256);

  const char* end = text.data() + text.size();
  if (anchored_) {
    cap_[0] = text.data();
    return TrySearch(prog_->start(), text.data());
  }
  // The visited bits are kept across start positions, so the total work stays linear.
  int first_byte = prog_->first_byte();
  // Includes p == end, where an empty match is still possible. Keeping the visited bits is correct
  // because a failed TrySearch has exhausted the pairs it marked, and its restore jobs have reset
  // the registers.
  for (const char* p = text.data(); p <= end; p++) {
    if (first_byte >= 0 && p < end && static_cast<uint8_t>(*p) != first_byte) {
      const char* q = static_cast<const char*>(memchr(p, first_byte, end - p));
      p = q == nullptr ? end : q;
    }
    cap_[0] = p;
    if (TrySearch(prog_->start(), p)) return true;
  }
  return false;
}

}  // namespace

bool Prog::SearchBitState(std::string_view text, std::string_view context, Anchor anchor,
                          MatchKind kind, std::string_view* match, int nmatch) {
  std::string_view sp0;
  // The final check reads match[0], so a caller that asked for no submatches gets a local one.
  if (kind == kFullMatch) {
    anchor = kAnchored;
    if (nmatch < 1) {
      match = &sp0;
      nmatch = 1;
    }
  }
  thread_local Scratch scratch;
  BitState b(this, &scratch);
  const bool found =
      b.Search(text, context, anchor == kAnchored, kind != kFirstMatch, match, nmatch);
  // The visited bits are bounded by the callers' limit on program size times text length; the
  // job array of a rare deep search is not kept.
  if (scratch.job.capacity() > kKeptJobs) std::vector<Job>().swap(scratch.job);
  if (!found) return false;
  // A full match takes the longest match from the start and then requires it to reach the end: for
  // a|ab on "ab", the first match would stop after 1 byte, the longest covers both. On this
  // failure match still holds the shorter result.
  if (kind == kFullMatch && match[0].data() + match[0].size() != text.data() + text.size()) {
    return false;
  }
  return true;
}

}  // namespace zud::quorl
