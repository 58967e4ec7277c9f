// Character classes as byte-range automata. UTF-8 classes become tries of byte ranges whose
// suffixes are shared through a cache, so that large classes stay small.
#include "regex/compiler_internal.h"

namespace zud::quorl {

// The cache has to go with the old class: its nodes have exits on that class's list, which may
// since have been patched to other code.
void Compiler::BeginRange() {
  rune_cache_.clear();
  rune_range_.begin = 0;
  rune_range_.end = PatchList();
}

// begin is still 0, the no-match fragment, if no range was added, as for a Latin-1 class whose
// runes all lie above 0xFF.
Frag Compiler::EndRange() { return rune_range_; }

int Compiler::UncachedRuneByteSuffix(uint8_t lo, uint8_t hi, bool foldcase, int next) {
  Frag f = ByteRange(lo, hi, foldcase);
  if (IsNoMatch(f)) return 0;
  // A next of 0 marks the final byte read of an encoding, whose exit joins the exit list of the
  // whole class.
  if (next != 0) {
    PatchList::Patch(inst_.get(), f.end, next);
  } else {
    rune_range_.end = PatchList::Append(inst_.get(), rune_range_.end, f.end);
  }
  return f.begin;
}

namespace {

// Fold takes bit 0, hi bits 1-8, lo bits 9-16 and next the bits above, so different nodes get
// different keys. Example: 80-BF with next 0 gives 0x10000 | 0x17E = 0x1017E.
uint64_t SuffixKey(int next, int lo, int hi, bool foldcase) {
  return (static_cast<uint64_t>(next) << 17) | (static_cast<uint64_t>(lo) << 9) |
         (static_cast<uint64_t>(hi) << 1) | (foldcase ? 1 : 0);
}

}  // namespace

int Compiler::CachedRuneByteSuffix(uint8_t lo, uint8_t hi, bool foldcase, int next) {
  uint64_t key = SuffixKey(next, lo, hi, foldcase);
  auto it = rune_cache_.find(key);
  if (it != rune_cache_.end()) return it->second;
  int id = UncachedRuneByteSuffix(lo, hi, foldcase, next);
  rune_cache_[key] = id;
  return id;
}

// Rebuilds the key from the instruction's present contents. An uncached node with equal contents
// also answers true, which costs an extra instruction but no correctness.
bool Compiler::IsCachedRuneByteSuffix(int id) {
  const Prog::Inst& ip = inst_[id];
  return rune_cache_.find(SuffixKey(ip.out(), ip.lo(), ip.hi(), ip.foldcase() != 0)) !=
         rune_cache_.end();
}

void Compiler::AddSuffix(int id) {
  if (failed_) return;
  if (rune_range_.begin == 0) {
    rune_range_.begin = id;
    return;
  }
  if (encoding_ == kEncodingUTF8) {
    rune_range_.begin = AddSuffixRecursive(rune_range_.begin, id);
    return;
  }
  // Latin-1 ranges are single bytes with no prefix to share, so a plain chain of Alts is enough.
  int alt = AllocInst(1);
  if (alt < 0) {
    rune_range_.begin = 0;
    return;
  }
  inst_[alt].InitAlt(rune_range_.begin, id);
  rune_range_.begin = alt;
}

bool Compiler::ByteRangeEqual(int id1, int id2) {
  return inst_[id1].lo() == inst_[id2].lo() && inst_[id1].hi() == inst_[id2].hi() &&
         inst_[id1].foldcase() == inst_[id2].foldcase();
}

// Looks under root for a ByteRange equal to id's head. The result names the slot that points at
// it: end 0 means root itself, else the out (end even) or out1 (end odd) of instruction begin.
Frag Compiler::FindByteRange(int root, int id) {
  if (inst_[root].opcode() == kInstByteRange) {
    if (ByteRangeEqual(root, id)) return Frag(root, PatchList());
    return NoMatch();
  }
  while (inst_[root].opcode() == kInstAlt) {
    int out1 = inst_[root].out1();
    if (ByteRangeEqual(out1, id)) return Frag(root, PatchList::Mk((root << 1) | 1));
    // Ranges arrive in ascending order, so in forward mode only the newest alternative can match.
    if (!reversed_) return NoMatch();
    // Reversed encodings begin with their last byte, which does not arrive in ascending order, so
    // the older alternatives have to be searched too.
    int out = inst_[root].out();
    if (inst_[out].opcode() == kInstAlt) {
      root = out;
    } else if (ByteRangeEqual(out, id)) {
      return Frag(root, PatchList::Mk(root << 1));
    } else {
      return NoMatch();
    }
  }
  return NoMatch();
}

// Merges the encoding at id into the trie at root and returns the new root, or 0 on failure.
// Without an equal head, an Alt sets id beside root; otherwise one head is kept and the tails are
// merged a byte deeper. Example: C4 80 followed by C4 82 keeps one C4 leading to an Alt of 80 and
// 82.
int Compiler::AddSuffixRecursive(int root, int id) {
  Frag f = FindByteRange(root, id);
  if (IsNoMatch(f)) {
    int alt = AllocInst(1);
    if (alt < 0) return 0;
    inst_[alt].InitAlt(root, id);
    return alt;
  }

  int br;
  if (f.end.p == 0) {
    br = root;
  } else if (f.end.p & 1) {
    br = inst_[f.begin].out1();
  } else {
    br = inst_[f.begin].out();
  }

  if (IsCachedRuneByteSuffix(br)) {
    // A cached suffix is shared: change a clone of it instead.
    int byterange = AllocInst(1);
    if (byterange < 0) return 0;
    inst_[byterange].InitByteRange(inst_[br].lo(), inst_[br].hi(), inst_[br].foldcase(),
                                   inst_[br].out());
    br = byterange;
    // The slot that FindByteRange named must now lead to the clone, or the merged tail would be
    // unreachable.
    if (f.end.p == 0) {
      root = br;
    } else if (f.end.p & 1) {
      inst_[f.begin].set_out1(br);
    } else {
      inst_[f.begin].set_out(br);
    }
  }

  // Read first, because freeing the head below erases its link to the tail.
  int out = inst_[id].out();
  if (!IsCachedRuneByteSuffix(id)) {
    // The head is the newest instruction: free it instead of leaving it unreachable.
    if (id == ninst_ - 1) {
      inst_[id] = Prog::Inst();
      ninst_--;
    }
  }

  out = AddSuffixRecursive(inst_[br].out(), out);
  if (out == 0) return 0;
  inst_[br].set_out(out);
  return root;
}

void Compiler::AddRuneRange(Rune lo, Rune hi, bool foldcase) {
  if (encoding_ == kEncodingLatin1) {
    AddRuneRangeLatin1(lo, hi, foldcase);
  } else {
    AddRuneRangeUTF8(lo, hi, foldcase);
  }
}

void Compiler::AddRuneRangeLatin1(Rune lo, Rune hi, bool foldcase) {
  // Clamps to one byte: 0x80-0x10FFFF becomes 80-FF, and a range from 0x100 up adds nothing.
  if (lo > hi || lo > 0xFF) return;
  if (hi > 0xFF) hi = 0xFF;
  AddSuffix(UncachedRuneByteSuffix(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi), foldcase,
                                   0));
}

void Compiler::Add_80_10ffff() {
  // The twelve byte ranges of every encoding of U+0080..U+10FFFF, continuation nodes shared.
  int cont1 = UncachedRuneByteSuffix(0x80, 0xBF, false, 0);
  int cont2 = UncachedRuneByteSuffix(0x80, 0xBF, false, cont1);
  int cont3 = UncachedRuneByteSuffix(0x80, 0xBF, false, cont2);
  AddSuffix(UncachedRuneByteSuffix(0xC2, 0xDF, false, cont1));
  // The narrowed second bytes keep the encoding exact: A0 after E0 and 90 after F0 shut out
  // overlong forms, and 8F after F4 stops at U+10FFFF.
  int id = UncachedRuneByteSuffix(0xA0, 0xBF, false, cont1);
  AddSuffix(UncachedRuneByteSuffix(0xE0, 0xE0, false, id));
  AddSuffix(UncachedRuneByteSuffix(0xE1, 0xEF, false, cont2));
  id = UncachedRuneByteSuffix(0x90, 0xBF, false, cont2);
  AddSuffix(UncachedRuneByteSuffix(0xF0, 0xF0, false, id));
  AddSuffix(UncachedRuneByteSuffix(0xF1, 0xF3, false, cont3));
  id = UncachedRuneByteSuffix(0x80, 0x8F, false, cont2);
  AddSuffix(UncachedRuneByteSuffix(0xF4, 0xF4, false, id));
}

void Compiler::AddRuneRangeUTF8(Rune lo, Rune hi, bool foldcase) {
  if (lo > hi) return;
  // That graph is linked from lead byte to last byte, so reversed programs take the general path
  // below.
  if (lo == 0x80 && hi == 0x10FFFF && !reversed_) {
    Add_80_10ffff();
    return;
  }
  // Split where the encoding length changes.
  static const Rune kMaxRuneOfLength[] = {0x7F, 0x7FF, 0xFFFF};
  // Example: 0x41-0x900 becomes 41-7F, 80-7FF and 800-900, of one, two and three bytes.
  for (Rune max : kMaxRuneOfLength) {
    if (lo <= max && max < hi) {
      AddRuneRangeUTF8(lo, max, foldcase);
      AddRuneRangeUTF8(max + 1, hi, foldcase);
      return;
    }
  }
  if (hi < kRuneSelf) {
    AddSuffix(UncachedRuneByteSuffix(static_cast<uint8_t>(lo), static_cast<uint8_t>(hi),
                                     foldcase, 0));
    return;
  }
  // Split into pieces whose encodings agree on all but their trailing byte ranges.
  for (int i = 1; i < kUTFMax; i++) {
    // Example: for 0x101-0x180, m = 0x3F first cuts off 101-13F (C4 81-BF); the rest, 140-180,
    // then splits into 140-17F (C5 80-BF) and 180 (C6 80).
    uint32_t m = (1u << (6 * i)) - 1;
    if ((lo & ~m) != (hi & ~m)) {
      if ((lo & m) != 0) {
        AddRuneRangeUTF8(lo, lo | m, foldcase);
        AddRuneRangeUTF8((lo | m) + 1, hi, foldcase);
        return;
      }
      if ((hi & m) != m) {
        AddRuneRangeUTF8(lo, (hi & ~m) - 1, foldcase);
        AddRuneRangeUTF8(hi & ~m, hi, foldcase);
        return;
      }
    }
  }

  char ulo[kUTFMax];
  char uhi[kUTFMax];
  int n = EncodeRune(ulo, lo);
  EncodeRune(uhi, hi);
  int id = 0;
  if (reversed_) {
    for (int i = 0; i < n; i++) {
      uint8_t a = static_cast<uint8_t>(ulo[i]);
      uint8_t b = static_cast<uint8_t>(uhi[i]);
      // Built from the lead byte, which is read last and is therefore a suffix worth sharing. The
      // final continuation byte becomes the head and stays uncached, so AddSuffixRecursive can
      // merge it without a clone.
      if (i == 0 || (a == b && i != n - 1)) {
        id = CachedRuneByteSuffix(a, b, false, id);
      } else {
        id = UncachedRuneByteSuffix(a, b, false, id);
      }
    }
  } else {
    for (int i = n - 1; i >= 0; i--) {
      uint8_t a = static_cast<uint8_t>(ulo[i]);
      uint8_t b = static_cast<uint8_t>(uhi[i]);
      // Here the last byte is the common suffix and the lead byte the uncached head. Single middle
      // bytes also stay uncached, since they are prefixes that later ranges may be merged into.
      if (i == n - 1 || (a < b && i != 0)) {
        id = CachedRuneByteSuffix(a, b, false, id);
      } else {
        id = UncachedRuneByteSuffix(a, b, false, id);
      }
    }
  }
  AddSuffix(id);
}

}  // namespace zud::quorl
