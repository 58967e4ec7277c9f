/*
 * Packs instructions into their two words, prints them, and answers two questions for the
 * matchers: which empty-width conditions hold at a position, and which single byte, if any, must
 * begin a match. The first-byte walk steps through lists by id + 1 and last(), so it needs a
 * program that Flatten has already laid out. Its result is computed once, on first request, and
 * kept in the program.
 */
#include "regex/prog.h"

#include <cstdio>

#include "base/logging.h"

namespace zud::quorl {

void Prog::Inst::InitAlt(uint32_t out, uint32_t out1) {
  // The shift leaves 28 bits for out. Both words are overwritten, so an Init call also clears a
  // mark made by set_last.
  out_opcode_ = (out << 4) | kInstAlt;
  arg_ = out1;
}

void Prog::Inst::InitByteRange(int lo, int hi, int foldcase, uint32_t out) {
  out_opcode_ = (out << 4) | kInstByteRange;
  // For a-z with folding the word is 0x017A61: lo 0x61, hi 0x7A, then the fold flag.
  arg_ = (lo & 0xFF) | ((hi & 0xFF) << 8) | ((foldcase & 0xFF) << 16);
}

void Prog::Inst::InitCapture(int cap, uint32_t out) {
  out_opcode_ = (out << 4) | kInstCapture;
  arg_ = static_cast<uint32_t>(cap);
}

void Prog::Inst::InitEmptyWidth(int empty, uint32_t out) {
  out_opcode_ = (out << 4) | kInstEmptyWidth;
  arg_ = static_cast<uint32_t>(empty);
}

void Prog::Inst::InitMatch(int id) {
  // No successor is stored, so out() reads as 0.
  out_opcode_ = kInstMatch;
  arg_ = static_cast<uint32_t>(id);
}

void Prog::Inst::InitNop(uint32_t out) {
  out_opcode_ = (out << 4) | kInstNop;
  arg_ = 0;
}

void Prog::Inst::InitFail() {
  out_opcode_ = kInstFail;
  arg_ = 0;
}

bool Prog::Inst::greedy(const Prog* p) const {
  const Inst* o = p->inst(out());
  return o->opcode() == kInstByteRange ||
         (o->opcode() == kInstNop && p->inst(o->out())->opcode() == kInstByteRange);
}

std::string Prog::Inst::Dump() const {
  char buf[96];
  switch (opcode()) {
    case kInstAlt:
      snprintf(buf, sizeof buf, "alt -> %d | %d", out(), out1());
      break;
    case kInstAltMatch:
      snprintf(buf, sizeof buf, "altmatch -> %d | %d", out(), out1());
      break;
    case kInstByteRange:
      snprintf(buf, sizeof buf, "byte%s [%02x-%02x] -> %d", foldcase() ? "/i" : "", lo(), hi(),
               out());
      break;
    case kInstCapture:
      snprintf(buf, sizeof buf, "capture %d -> %d", cap(), out());
      break;
    case kInstEmptyWidth:
      snprintf(buf, sizeof buf, "emptywidth %#x -> %d", empty(), out());
      break;
    case kInstMatch:
      snprintf(buf, sizeof buf, "match! %d", match_id());
      break;
    case kInstNop:
      snprintf(buf, sizeof buf, "nop -> %d", out());
      break;
    case kInstFail:
      snprintf(buf, sizeof buf, "fail");
      break;
    default:
      snprintf(buf, sizeof buf, "opcode %d", opcode());
      break;
  }
  return buf;
}

std::string Prog::Dump() const {
  std::string s;
  for (int id = 0; id < size_; id++) {
    s += std::to_string(id) + ". " + inst_[id].Dump();
    // The last bit is given its meaning by Flatten, so it is not shown before then.
    if (did_flatten_ && inst_[id].last()) s += " (last)";
    s += "\n";
  }
  return s;
}

// p must lie within context, ends included. In "a\nb" at offset 2 the result is kEmptyBeginLine |
// kEmptyWordBoundary: a newline precedes p, and the newline and b differ as word characters.
uint32_t Prog::EmptyFlags(std::string_view context, const char* p) {
  const char* begin = context.data();
  const char* end = context.data() + context.size();
  uint32_t flags = 0;
  if (p == begin) {
    flags |= kEmptyBeginText | kEmptyBeginLine;
  } else if (p[-1] == '\n') {
    flags |= kEmptyBeginLine;
  }
  if (p == end) {
    flags |= kEmptyEndText | kEmptyEndLine;
  } else if (p < end && p[0] == '\n') {
    flags |= kEmptyEndLine;
  }
  // The ends are tested first so that p[-1] is not read at the beginning nor p[0] at the end.
  if (p == begin && p == end) {
    // No bytes on either side: no boundary.
  } else if (p == begin) {
    if (IsWordChar(p[0])) flags |= kEmptyWordBoundary;
  } else if (p == end) {
    if (IsWordChar(p[-1])) flags |= kEmptyWordBoundary;
  } else if (IsWordChar(p[-1]) != IsWordChar(p[0])) {
    flags |= kEmptyWordBoundary;
  }
  if (!(flags & kEmptyWordBoundary)) flags |= kEmptyNonWordBoundary;
  return flags;
}

void Prog::ComputeFirstByte(void* self) {
  Prog* prog = static_cast<Prog*>(self);
  // The set doubles as a work queue: it grows while k advances, and ids already present are not
  // added again, so loops in the program terminate.
  SparseSet q(prog->size_);
  q.insert(prog->start_);
  int b = -1;
  for (int k = 0; k < q.size(); k++) {
    int id = q.at(k);
    const Inst* ip = prog->inst(id);
    switch (ip->opcode()) {
      case kInstAltMatch:
        q.insert(id + 1);
        break;
      case kInstByteRange:
        if (!ip->last()) q.insert(id + 1);
        // Must match a single byte, not a folded letter, and the same byte every time.
        if (ip->lo() != ip->hi() || (ip->foldcase() && 'a' <= ip->lo() && ip->lo() <= 'z') ||
            (b != -1 && b != ip->lo())) {
          prog->first_byte_ = -1;
          return;
        }
        b = ip->lo();
        break;
      case kInstNop:
      case kInstCapture:
      case kInstEmptyWidth:
        if (!ip->last()) q.insert(id + 1);
        // Conditions are passed through as if they held. That can only add candidate bytes, so the
        // answer may fall back to -1 but does not name a wrong byte.
        if (ip->out() != 0) q.insert(ip->out());
        break;
      case kInstMatch:
        prog->first_byte_ = -1;  // the empty string matches
        return;
      case kInstFail:
      case kInstAlt:
      default:
        break;
    }
  }
  prog->first_byte_ = b;
}

int Prog::first_byte() {
  // The acquire load keeps the read of first_byte_ below from moving ahead of this check.
  if (first_byte_once_.load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(&first_byte_once_, nullptr, &Prog::ComputeFirstByte, this);
  }
  return first_byte_;
}

}  // namespace zud::quorl

namespace zud::quorl {

Prog::Prog() = default;

// The DFAs hang from raw atomic pointers, so they are freed by hand, while the mutex and
// instructions still exist.
Prog::~Prog() { DeleteDFAs(); }

}  // namespace zud::quorl
