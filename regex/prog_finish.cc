// The finishing passes of a compiled program: Nop bypass and AltMatch marking, flattening into
// lists, and the partition of the byte values into classes.
#include <algorithm>
#include <utility>
#include <vector>

#include "regex/prog.h"

namespace zud::quorl {

namespace {

void AddToQueue(SparseSet* q, int id) {
  // Id 0 stands for failure, so there is nothing to follow.
  if (id != 0) q->insert(id);
}

// Whether ip leads to Match through Capture and Nop instructions only.
bool IsMatch(Prog* prog, Prog::Inst* ip) {
  // An EmptyWidth instruction ends the walk with false, since a match behind a condition is not
  // certain.
  for (;;) {
    switch (ip->opcode()) {
      case kInstCapture:
      case kInstNop:
        ip = prog->inst(ip->out());
        break;
      case kInstMatch:
        return true;
      default:
        return false;
    }
  }
}

bool IsAnyByteLoopTo(Prog::Inst* ip, int id) {
  return ip->opcode() == kInstByteRange && ip->out() == id && ip->lo() == 0x00 &&
         ip->hi() == 0xFF;
}

}  // namespace

// Walks the graph twice from start_, using a growing set as the queue. Links are rewritten in
// place and bypassed Nops stay in the array; Flatten later drops what no list reaches.
void Prog::Optimize() {
  SparseSet q(size_);

  // Bypass Nop chains.
  AddToQueue(&q, start_);
  for (int k = 0; k < q.size(); k++) {
    Inst* ip = inst(q.at(k));
    // If 5 leads to Nop 6, Nop 7 and then 8, instruction 5 is pointed straight at 8.
    int j = ip->out();
    while (j != 0 && inst(j)->opcode() == kInstNop) j = inst(j)->out();
    ip->set_out(j);
    AddToQueue(&q, j);
    // Only an Alt keeps a second successor in arg_; in other instructions the same word holds a
    // byte range, capture number or match id.
    if (ip->opcode() == kInstAlt) {
      j = ip->out1();
      while (j != 0 && inst(j)->opcode() == kInstNop) j = inst(j)->out();
      ip->set_out1(j);
      AddToQueue(&q, j);
    }
  }

  // Mark the Alts of a .* loop that ends in a match.
  q.clear();
  // Needs the first pass complete: IsAnyByteLoopTo compares out() with the Alt's own id, and a Nop
  // on the way back would hide the loop.
  AddToQueue(&q, start_);
  for (int k = 0; k < q.size(); k++) {
    int id = q.at(k);
    Inst* ip = inst(id);
    AddToQueue(&q, ip->out());
    // Must come before the opcode changes below, as an AltMatch would fail this test and its
    // second branch would not be queued.
    if (ip->opcode() == kInstAlt) AddToQueue(&q, ip->out1());
    if (ip->opcode() == kInstAlt) {
      Inst* j = inst(ip->out());
      Inst* k1 = inst(ip->out1());
      // Loop first is the greedy form, match first the non-greedy one; Inst::greedy tells them
      // apart later.
      if ((IsAnyByteLoopTo(j, id) && IsMatch(this, k1)) ||
          (IsMatch(this, j) && IsAnyByteLoopTo(k1, id))) {
        ip->set_opcode(kInstAltMatch);
      }
    }
  }
}

namespace {

// Emits the list rooted at `root` into flat (see Prog::Flatten).
void EmitList(Prog* prog, int root, SparseArray<int>* rootmap, std::vector<Prog::Inst>* flat,
              SparseSet* reachable, std::vector<int>* stk) {
  // Both containers are scratch space lent by Flatten, so each list starts by emptying them.
  reachable->clear();
  stk->clear();
  stk->push_back(root);
  while (!stk->empty()) {
    int id = stk->back();
    stk->pop_back();
    for (;;) {
      // A second path to the same instruction adds nothing, because the earlier occurrence already
      // has priority.
      if (reachable->contains(id)) break;
      reachable->insert_new(id);
      if (id != root && rootmap->has_index(id)) {
        // Another list reached through Alt or Nop links: point at it.
        Prog::Inst nop;
        nop.InitNop(0);
        nop.set_out(rootmap->get_existing(id));
        flat->push_back(nop);
        break;
      }
      Prog::Inst* ip = prog->inst(id);
      bool stop = false;
      switch (ip->opcode()) {
        case kInstAltMatch: {
          Prog::Inst am;
          am.InitAlt(0, 0);
          am.set_opcode(kInstAltMatch);
          // These are final positions in flat, not list numbers: an AltMatch placed at 10 points
          // to 11 and 12, where its branches follow.
          am.set_out(static_cast<int>(flat->size()) + 1);
          am.set_out1(static_cast<int>(flat->size()) + 2);
          flat->push_back(am);
          [[fallthrough]];
        }
        case kInstAlt:
          // Postponing out1 and following out first emits the preferred branch earlier, which
          // keeps priority order.
          stk->push_back(ip->out1());
          id = ip->out();
          break;
        case kInstByteRange:
        case kInstCapture:
        case kInstEmptyWidth: {
          Prog::Inst copy = *ip;
          // Here out becomes a list number, since the target list may not have been emitted yet.
          // The lookup relies on Flatten having registered every such successor as a root.
          copy.set_out(rootmap->get_existing(ip->out()));
          flat->push_back(copy);
          stop = true;
          break;
        }
        case kInstNop:
          id = ip->out();
          break;
        case kInstMatch:
        case kInstFail:
        default:
          flat->push_back(*ip);
          stop = true;
          break;
      }
      if (stop) break;
    }
  }
}

}  // namespace

void Prog::Flatten() {
  // A second run would take finished lists for the original graph and lose the alternatives that
  // follow by position.
  if (did_flatten_) return;
  did_flatten_ = true;

  SparseSet reachable(size_);
  std::vector<int> stk;
  stk.reserve(size_);

  // Roots: instruction 0, the two entries, and every successor of a ByteRange, Capture or
  // EmptyWidth instruction reachable from the unanchored entry.
  SparseArray<int> rootmap(size_);
  // Numbers are handed out in order: 0 for instruction 0, 1 for the unanchored entry, 2 for start_
  // if it differs. The entry remapping below depends on this.
  rootmap.set_new(0, rootmap.size());
  if (!rootmap.has_index(start_unanchored_)) rootmap.set_new(start_unanchored_, rootmap.size());
  if (!rootmap.has_index(start_)) rootmap.set_new(start_, rootmap.size());
  stk.push_back(start_unanchored_);
  while (!stk.empty()) {
    int id = stk.back();
    stk.pop_back();
    for (;;) {
      if (reachable.contains(id)) break;
      reachable.insert_new(id);
      Inst* ip = inst(id);
      bool stop = false;
      switch (ip->opcode()) {
        case kInstAltMatch:
        case kInstAlt:
          stk.push_back(ip->out1());
          id = ip->out();
          break;
        case kInstByteRange:
        case kInstCapture:
        case kInstEmptyWidth:
          // The successor becomes a root, yet the walk goes on into it to find further roots.
          if (!rootmap.has_index(ip->out())) rootmap.set_new(ip->out(), rootmap.size());
          id = ip->out();
          break;
        case kInstNop:
          id = ip->out();
          break;
        default:
          stop = true;
          break;
      }
      if (stop) break;
    }
  }

  // Emit one list per root; flatmap takes a list number to its first instruction.
  std::vector<int> flatmap(rootmap.size());
  // For a|b, with Alt 1 to bytes 2 and 3 and Match 4, the roots are 0, 1 and 4. The output is
  // Fail, byte a, byte b, Match, and flatmap is {0, 1, 3}, so both bytes end up pointing to 3.
  std::vector<Inst> flat;
  flat.reserve(size_);
  for (const auto& entry : rootmap) {
    flatmap[entry.value()] = static_cast<int>(flat.size());
    EmitList(this, entry.index(), &rootmap, &flat, &reachable, &stk);
    flat.back().set_last();
  }

  list_count_ = static_cast<int>(flatmap.size());
  for (int& c : inst_count_) c = 0;

  if (start_unanchored_ == 0) {
    // Nothing can match; only the Fail list is left.
  } else if (start_unanchored_ == start_) {
    start_unanchored_ = flatmap[1];
    start_ = flatmap[1];
  } else {
    start_unanchored_ = flatmap[1];
    start_ = flatmap[2];
  }

  size_ = static_cast<int>(flat.size());
  // Replaces the old array, so Inst pointers taken before Flatten are no longer valid.
  inst_.reset(new Inst[size_]);
  for (int id = 0; id < size_; id++) {
    Inst* ip = &flat[id];
    // Turns list numbers into positions now that all lists are placed. AltMatch already holds
    // positions and would be corrupted by a second mapping.
    if (ip->opcode() != kInstAltMatch) ip->set_out(flatmap[ip->out()]);
    inst_count_[ip->opcode()]++;
    inst_[id] = *ip;
  }
}

namespace {

// 256-bit set of bytes.
class Bitmap256 {
 public:
  bool Test(int c) const { return (words_[c >> 6] >> (c & 63)) & 1; }
  void Set(int c) { words_[c >> 6] |= uint64_t{1} << (c & 63); }
  // The smallest set bit at or above c, or -1.
  int FindNextSetBit(int c) const {
    for (int i = c >> 6; i < 4; i++) {
      uint64_t w = words_[i];
      // Drops bits below c in the first word only; for c = 70 that hides 64 to 69.
      if (i == (c >> 6)) w &= ~uint64_t{0} << (c & 63);
      if (w != 0) return i * 64 + __builtin_ctzll(w);
    }
    return -1;
  }

 private:
  uint64_t words_[4] = {};
};

// Partitions the bytes into classes that no instruction tells apart.
class ByteMapBuilder {
 public:
  // A split marks the last byte of a segment, and colors_ is meaningful only at splits. With 255
  // always set, a search from any byte finds one. Colours start at 256 to stay clear of the final
  // numbers that Build assigns.
  ByteMapBuilder() {
    splits_.Set(255);
    colors_[255] = 256;
  }

  void Mark(int lo, int hi) {
    // A range covering all bytes distinguishes none of them.
    if (lo == 0 && hi == 255) return;
    ranges_.emplace_back(lo, hi);
  }

  // Applies the marked ranges as one batch. Marking a-z on a new builder adds splits at 96 and
  // 122, both inheriting colour 256, then recolours the segment ending at 122 to 257. Build then
  // gives a-z class 1 and both sides class 0.
  void Merge() {
    for (const auto& r : ranges_) {
      int lo = r.first - 1;
      int hi = r.second;
      // A range starting at 0 makes lo -1 and needs no split on its left.
      if (0 <= lo && !splits_.Test(lo)) {
        splits_.Set(lo);
        colors_[lo] = colors_[splits_.FindNextSetBit(lo + 1)];
      }
      if (!splits_.Test(hi)) {
        splits_.Set(hi);
        colors_[hi] = colors_[splits_.FindNextSetBit(hi + 1)];
      }
      int c = lo + 1;
      while (c < 256) {
        int next = splits_.FindNextSetBit(c);
        colors_[next] = Recolor(colors_[next]);
        if (next == hi) break;
        c = next + 1;
      }
    }
    // Forgetting the mapping makes the next batch draw new colours, so its bytes are told apart
    // from this one's.
    colormap_.clear();
    ranges_.clear();
  }

  void Build(uint8_t* bytemap, int* bytemap_range) {
    // Restarts at 0 for dense class numbers. Merge must have run since the last Mark, or those
    // ranges are ignored and old mappings could interfere.
    nextcolor_ = 0;
    int c = 0;
    while (c < 256) {
      int next = splits_.FindNextSetBit(c);
      uint8_t b = static_cast<uint8_t>(Recolor(colors_[next]));
      while (c <= next) bytemap[c++] = b;
    }
    *bytemap_range = nextcolor_;
  }

 private:
  // Linear: there are at most 256 colours.
  int Recolor(int oldcolor) {
    for (const auto& kv : colormap_) {
      // Matching the new colour too leaves a segment alone when overlapping ranges in one batch
      // visit it twice.
      if (kv.first == oldcolor || kv.second == oldcolor) return kv.second;
    }
    int newcolor = nextcolor_++;
    colormap_.emplace_back(oldcolor, newcolor);
    return newcolor;
  }

  Bitmap256 splits_;
  int colors_[256] = {};
  int nextcolor_ = 257;
  std::vector<std::pair<int, int>> colormap_;
  std::vector<std::pair<int, int>> ranges_;
};

}  // namespace

// Relies on Flatten's layout, as it uses last() and the next id to see which ranges belong
// together.
void Prog::ComputeByteMap() {
  ByteMapBuilder builder;
  bool marked_line_boundaries = false;
  bool marked_word_boundaries = false;
  for (int id = 0; id < size_; id++) {
    Inst* ip = inst(id);
    if (ip->opcode() == kInstByteRange) {
      int lo = ip->lo();
      int hi = ip->hi();
      builder.Mark(lo, hi);
      if (ip->foldcase() && lo <= 'z' && hi >= 'a') {
        // Matches lowers A-Z first, so the upper-case twins need marking too: x-~ is clipped to
        // x-z and marks X-Z.
        int foldlo = std::max(lo, static_cast<int>('a'));
        int foldhi = std::min(hi, static_cast<int>('z'));
        builder.Mark(foldlo + 'A' - 'a', foldhi + 'A' - 'a');
      }
      // Ranges of one list that share a successor are merged together.
      if (!ip->last() && id + 1 < size_ && inst(id + 1)->opcode() == kInstByteRange &&
          ip->out() == inst(id + 1)->out()) {
        // Delaying the merge lets 0-9 and a-f of one class share a colour instead of using two.
        continue;
      }
      builder.Merge();
    } else if (ip->opcode() == kInstEmptyWidth) {
      if ((ip->empty() & (kEmptyBeginLine | kEmptyEndLine)) && !marked_line_boundaries) {
        // Line conditions depend on whether a neighbouring byte is a newline, so it needs a class
        // of its own.
        builder.Mark('\n', '\n');
        builder.Merge();
        marked_line_boundaries = true;
      }
      if ((ip->empty() & (kEmptyWordBoundary | kEmptyNonWordBoundary)) &&
          !marked_word_boundaries) {
        // Word runs form one batch and the other runs a second, so \b alone yields just two
        // classes even though the word characters lie in several runs.
        for (bool isword : {true, false}) {
          int j;
          for (int i = 0; i < 256; i = j) {
            for (j = i + 1; j < 256 && IsWordChar(i) == IsWordChar(j); j++) {
            }
            if (IsWordChar(i) == isword) builder.Mark(i, j - 1);
          }
          builder.Merge();
        }
        marked_word_boundaries = true;
      }
    }
  }
  builder.Build(bytemap_, &bytemap_range_);
}

}  // namespace zud::quorl
