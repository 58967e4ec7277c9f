#include "offline/search/index/paged_dictionary.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/trailing_descriptor.h"
#include "util/coding/prefix_varint64.h"

namespace zud {
namespace {

size_t CommonPrefix(StringPiece a, StringPiece b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// A value inside a block: [offset, offset + length) of the block's value bytes.
struct ValueRef {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// The decoding state of one block, with the bytes it owns.
class BlockCursor {
 public:
  // Opens the block that `pointer` names. False (and damaged()) when the pointer is not exactly
  // three numbers, the block cannot be read, or its first entry does not decode. With
  // `entries_only`, only the entry stream is read; a value is then read on its own when
  // ValueBlock asks for it (a lookup needs one value of a leaf, and the values of the others
  // may be large posting lists).
  bool Open(ByteSource* source, StringPiece pointer, bool entries_only = false);

  bool done() const { return done_; }
  bool damaged() const { return damaged_; }
  const std::string& term() const { return term_; }
  const ValueRef& value() const { return value_; }
  // Only for a block whose values were read.
  StringPiece ValueBytes(const ValueRef& v) const {
    return StringPiece(block_->data() + v.offset, v.length);
  }
  StringPiece value_bytes() const { return ValueBytes(value_); }
  // Where the current value begins in the source.
  uint64_t value_position() const { return values_start_ + value_.offset; }
  // The value's bytes, sharing the block, or read from the source when the block holds only
  // its entries; null when that read fails.
  std::unique_ptr<MemBlock> ValueBlock(const ValueRef& v) const;
  void set_floor(size_t floor) { floor_ = floor; }

  void NextEntry();
  struct Run {
    size_t shortest;
    size_t last_length;
    ValueRef last_value;
  };
  Run SkipRun(size_t keep);
  bool SeekPrefix(const std::string& target);

 private:
  // Reads the value length and the next drop count of the entry just formed.
  void ReadTail();
  void Damage() {
    damaged_ = true;
    done_ = true;
  }

  std::shared_ptr<MemBlock> block_;
  // Where the values are: in block_ from its first byte, or (entries only) in the source from
  // values_start_.
  ByteSource* source_ = nullptr;
  uint64_t values_start_ = 0;
  bool values_read_ = true;
  uint64_t values_size_ = 0;
  BitReader reader_;
  std::string term_;
  ValueRef value_;
  uint64_t drop_ = 0;
  size_t floor_ = 0;
  bool done_ = true;
  bool damaged_ = false;
};

bool BlockCursor::Open(ByteSource* source, StringPiece pointer, bool entries_only) {
  const char* p = pointer.data();
  const char* end = pointer.end();
  uint64_t a, b, c;
  if ((p = PrefixVarint64::Decode64WithLimit(p, end, &a)) == nullptr ||
      (p = PrefixVarint64::Decode64WithLimit(p, end, &b)) == nullptr ||
      (p = PrefixVarint64::Decode64WithLimit(p, end, &c)) == nullptr || p != end ||
      b > (uint64_t{1} << 62) || c > (uint64_t{1} << 62) || a > (uint64_t{1} << 62)) {
    Damage();
    return false;
  }
  const uint64_t skipped = entries_only ? b : 0;
  std::unique_ptr<MemBlock> block = source->ReadRange(static_cast<int64_t>(a + skipped),
                                                      static_cast<int64_t>(b + c - skipped));
  if (block == nullptr || block->length() != b + c - skipped) {
    Damage();
    return false;
  }
  block_ = std::move(block);
  source_ = source;
  values_start_ = a;
  values_read_ = !entries_only;
  values_size_ = b;
  const auto* bytes = reinterpret_cast<const uint8_t*>(block_->data());
  reader_.Init(bytes + b - skipped, bytes + b + c - skipped);
  done_ = false;
  if (reader_.ReadGamma() == 2) {
    done_ = true;
    return !reader_.overrun() || (Damage(), false);
  }
  const uint32_t m = reader_.ReadGamma();
  if (reader_.overrun() || uint64_t{m - 1} * 8 > reader_.BitsLeft()) {
    Damage();
    return false;
  }
  for (uint32_t i = 1; i < m; ++i) term_.push_back(static_cast<char>(reader_.ReadBits(8)));
  value_ = ValueRef{0, 0};
  ReadTail();
  return !damaged_;
}

std::unique_ptr<MemBlock> BlockCursor::ValueBlock(const ValueRef& v) const {
  if (values_read_) return NewSharedMemoryBlock(block_, block_->data() + v.offset, v.length);
  if (v.length == 0) return std::make_unique<StringMemBlock>(std::string());
  std::unique_ptr<MemBlock> value = source_->ReadRange(
      static_cast<int64_t>(values_start_ + v.offset), static_cast<int64_t>(v.length));
  if (value == nullptr || value->length() != v.length) return nullptr;
  return value;
}

void BlockCursor::ReadTail() {
  value_.length = reader_.ReadGamma() - 1;
  drop_ = reader_.ReadGamma();
  if (reader_.overrun() || value_.offset + value_.length > values_size_) Damage();
}

void BlockCursor::NextEntry() {
  if (done_) return;
  if (term_.size() < drop_ + floor_) {
    done_ = true;
    return;
  }
  term_.resize(term_.size() - drop_);
  const uint32_t m = reader_.ReadGamma();
  if (reader_.overrun() || uint64_t{m - 1} * 8 > reader_.BitsLeft()) return Damage();
  for (uint32_t i = 1; i < m; ++i) term_.push_back(static_cast<char>(reader_.ReadBits(8)));
  value_.offset += value_.length;
  ReadTail();
}

BlockCursor::Run BlockCursor::SkipRun(size_t keep) {
  const size_t k = std::max(floor_, keep);
  uint64_t length = term_.size();
  Run run{term_.size(), term_.size(), value_};
  // The entries that share the first k bytes are passed over without forming their terms; the
  // shortest length seen, the shared part after each drop included, is their common prefix.
  while (!done_ && length >= drop_ && length - drop_ >= k) {
    length -= drop_;
    run.shortest = std::min<size_t>(run.shortest, length);
    const uint32_t m = reader_.ReadGamma();
    if (reader_.overrun()) {
      Damage();
      return run;
    }
    reader_.SkipTo(uint64_t{m - 1} * 8);
    length += m - 1;
    value_.offset += value_.length;
    ReadTail();
    if (damaged_) return run;
    run.shortest = std::min<size_t>(run.shortest, length);
    run.last_length = length;
    run.last_value = value_;
  }
  if (done_) return run;
  // Only the shared bytes are valid; the next entry drops everything past them.
  term_.resize(std::min<uint64_t>(length, k));
  if (length > k) {
    // Bytes past k were not formed: the next entry shares fewer than k bytes and drops them.
    const uint64_t unformed = length - term_.size();
    if (drop_ < unformed) return Damage(), run;
    drop_ -= unformed;
  }
  NextEntry();
  return run;
}

bool BlockCursor::SeekPrefix(const std::string& target) {
  while (true) {
    if (done_) return false;
    const size_t l = CommonPrefix(target, term_);
    if (l == target.size()) return true;
    if (l == term_.size()) return false;
    if (static_cast<uint8_t>(term_[l]) > static_cast<uint8_t>(target[l])) return false;
    SkipRun(l + 1);
  }
}

class PagedDictionary : public TermDictionary {
 public:
  PagedDictionary(std::unique_ptr<ByteSource> source, std::string root, uint64_t levels)
      : source_(std::move(source)), root_(std::move(root)), levels_(levels) {}

  bool Lookup(const std::string& key, std::string* completion, std::unique_ptr<MemBlock>* value,
              Status* error) const override;
  std::unique_ptr<TermIterator> NewIterator(const std::string& prefix) const override;
  // Reads of the value's leaf only the entries and the part asked for.
  std::unique_ptr<MemBlock> ReadValuePart(const std::string& term, uint64_t offset,
                                          uint64_t length) const override;
  // A leaf's values lie in the source from the block's first byte (its pointer's first
  // number), so a value's position is that number plus the value's offset among them: the
  // place a lookup of the term reads its value from.
  std::unique_ptr<MemBlock> ReadStored(uint64_t position, uint64_t length) const override;

  ByteSource* source() const { return source_.get(); }
  const std::string& root() const { return root_; }
  uint64_t levels() const { return levels_; }

 private:
  // With `part`, *value is only that part of the key's value (none when the part passes the
  // value's end).
  bool LookupOrDamage(const std::string& key, std::string* completion,
                      std::unique_ptr<MemBlock>* value, bool* damaged,
                      const ValueRef* part = nullptr) const;

  std::unique_ptr<ByteSource> source_;
  std::string root_;
  uint64_t levels_;
};

// 0: no child can hold target; 1: target begins the current entry's term and its terms may
// continue in later children; 2: only the current entry's child can hold it.
int FindChild(BlockCursor* cursor, const std::string& target) {
  if (cursor->SeekPrefix(target)) {
    if (cursor->value().length > 0) return 1;
    cursor->NextEntry();
    if (cursor->done()) return 0;
    return TermOrderLess(cursor->term(), target) ? 1 : 2;
  }
  return !cursor->done() && cursor->value().length > 0 ? 2 : 0;
}

struct Pointers {
  std::string lo;
  std::string hi;
};

Pointers ChildPointers(BlockCursor* cursor, const std::string& target) {
  const int found = FindChild(cursor, target);
  if (found == 0) return {};
  const std::string current = cursor->value_bytes().ToString();
  if (found == 2) return {current, current};
  const BlockCursor::Run run = cursor->SkipRun(target.size());
  std::string hi = cursor->ValueBytes(run.last_value).ToString();
  if (hi.empty() && !cursor->done()) hi = cursor->value_bytes().ToString();
  return {current, hi};
}

struct LeafAnswer {
  bool found = false;
  bool unreadable = false;  // the value could not be read
  std::string term;
  std::unique_ptr<MemBlock> value;
};

LeafAnswer LeafLookup(BlockCursor* cursor, const std::string& target,
                      const ValueRef* part = nullptr) {
  LeafAnswer answer;
  answer.found = cursor->SeekPrefix(target);
  if (!answer.found) return answer;
  const std::string first = cursor->term();
  const BlockCursor::Run run = cursor->SkipRun(target.size());
  answer.term = first.substr(0, run.shortest);
  if (run.shortest == run.last_length) {
    ValueRef read = run.last_value;
    if (part != nullptr) {
      // A part beyond the value is not there; that is no damage.
      if (part->offset > read.length || part->length > read.length - part->offset) {
        return answer;
      }
      read = ValueRef{read.offset + part->offset, part->length};
    }
    answer.value = cursor->ValueBlock(read);
    answer.unreadable = answer.value == nullptr;
  }
  return answer;
}

bool PagedDictionary::LookupOrDamage(const std::string& key, std::string* completion,
                                     std::unique_ptr<MemBlock>* value, bool* damaged,
                                     const ValueRef* part) const {
  // `level` is the level of the block opened; of a leaf only the entries are read.
  auto open = [&](BlockCursor* cursor, StringPiece pointer, uint64_t level) {
    if (!cursor->Open(source_.get(), pointer, level == 0)) *damaged = true;
    return !*damaged;
  };
  BlockCursor cursor;
  if (!open(&cursor, root_, levels_ - 1)) return false;
  LeafAnswer leaf;
  uint64_t level = levels_ - 1;
  Pointers split;
  for (; level > 0; --level) {
    Pointers p = ChildPointers(&cursor, key);
    if (cursor.damaged()) return *damaged = true, false;
    if (p.lo.empty()) return false;
    if (p.lo != p.hi) {
      split = std::move(p);
      break;
    }
    cursor = BlockCursor();
    if (!open(&cursor, p.lo, level - 1)) return false;
  }
  if (level == 0) {
    leaf = LeafLookup(&cursor, key, part);
    if (cursor.damaged() || leaf.unreadable) return *damaged = true, false;
    if (!leaf.found) return false;
  } else {
    // The key's terms span several children: the high path gives the last of them, the low
    // path the first; the completion is what they share.
    BlockCursor high;
    if (split.hi.empty() || !open(&high, split.hi, level - 1)) return false;
    for (uint64_t l = level - 1; l > 0; --l) {
      Pointers p = ChildPointers(&high, key);
      if (high.damaged()) return *damaged = true, false;
      if (p.hi.empty()) return false;
      high = BlockCursor();
      if (!open(&high, p.hi, l - 1)) return false;
    }
    leaf = LeafLookup(&high, key, part);
    if (high.damaged() || leaf.unreadable) return *damaged = true, false;
    if (!leaf.found) return false;
    if (leaf.term.size() > key.size()) {
      BlockCursor low;
      if (!open(&low, split.lo, level - 1)) return false;
      for (uint64_t l = level - 1; l > 0; --l) {
        const int found = FindChild(&low, key);
        if (low.damaged()) return *damaged = true, false;
        if (found == 0) return false;
        const std::string child = low.value_bytes().ToString();
        low = BlockCursor();
        if (!open(&low, child, l - 1)) return false;
      }
      const bool seek = low.SeekPrefix(key);
      if (low.damaged()) return *damaged = true, false;
      if (!seek) return false;
      const size_t common = CommonPrefix(low.term(), leaf.term);
      if (common < leaf.term.size()) {
        leaf.term.resize(common);
        leaf.value.reset();
      }
    }
  }
  if (completion != nullptr) *completion = leaf.term.substr(key.size());
  if (value != nullptr) *value = std::move(leaf.value);
  return true;
}

bool PagedDictionary::Lookup(const std::string& key, std::string* completion,
                             std::unique_ptr<MemBlock>* value, Status* error) const {
  bool damaged = false;
  const bool found = LookupOrDamage(key, completion, value, &damaged);
  if (damaged) {
    if (error != nullptr) *error = Status(kCodeFailure, 0);
    return false;
  }
  return found;
}

std::unique_ptr<MemBlock> PagedDictionary::ReadValuePart(const std::string& term, uint64_t offset,
                                                         uint64_t length) const {
  bool damaged = false;
  std::string completion;
  std::unique_ptr<MemBlock> value;
  const ValueRef part{offset, length};
  if (!LookupOrDamage(term, &completion, &value, &damaged, &part) || damaged ||
      !completion.empty() || value == nullptr || value->length() != length) {
    return nullptr;
  }
  return value;
}

std::unique_ptr<MemBlock> PagedDictionary::ReadStored(uint64_t position, uint64_t length) const {
  if (position > (uint64_t{1} << 62) || length > (uint64_t{1} << 62)) return nullptr;
  if (length == 0) return std::make_unique<StringMemBlock>(std::string());
  std::unique_ptr<MemBlock> bytes =
      source_->ReadRange(static_cast<int64_t>(position), static_cast<int64_t>(length));
  if (bytes == nullptr || bytes->length() != length) return nullptr;
  return bytes;
}

// One block per level, index 0 the leaf.
class PagedIterator : public TermIterator {
 public:
  PagedIterator(const PagedDictionary* dictionary, std::string prefix)
      : dictionary_(dictionary), prefix_(std::move(prefix)), levels_(dictionary->levels()) {}

  // False on damage.
  bool Start();

  const std::string& key() const override { return done() ? empty_ : levels_[0].term(); }
  std::pair<const char*, size_t> value() const override {
    if (done()) return {nullptr, 0};
    const StringPiece v = levels_[0].value_bytes();
    return {v.data(), v.size()};
  }
  bool done() const override { return levels_.empty(); }
  void Next() override;
  const Status& status() const override { return status_; }
  int64_t value_position() const override {
    return done() ? -1 : static_cast<int64_t>(levels_[0].value_position());
  }

 private:
  bool Open(size_t level, StringPiece pointer) {
    levels_[level] = BlockCursor();
    if (levels_[level].Open(dictionary_->source(), pointer)) return true;
    Fail();
    return false;
  }
  void Fail() {
    levels_.clear();
    status_ = Status(kCodeFailure, 0);
  }
  void End() { levels_.clear(); }
  // Positions the leaf at the prefix's first term or ends.
  void SeekLeaf() {
    BlockCursor& leaf = levels_[0];
    if (!leaf.SeekPrefix(prefix_)) return leaf.damaged() ? Fail() : End();
    leaf.set_floor(prefix_.size());
  }

  const PagedDictionary* dictionary_;
  const std::string prefix_;
  std::vector<BlockCursor> levels_;
  Status status_;
  const std::string empty_;
};

bool PagedIterator::Start() {
  const size_t top = levels_.size() - 1;
  if (!Open(top, dictionary_->root())) return false;
  for (size_t level = top; level > 0; --level) {
    const int found = FindChild(&levels_[level], prefix_);
    if (levels_[level].damaged()) return Fail(), false;
    if (found == 0) return End(), true;
    const std::string child = levels_[level].value_bytes().ToString();
    if (!Open(level - 1, child)) return false;
  }
  SeekLeaf();
  return status_.ok();
}

void PagedIterator::Next() {
  if (done()) return;
  levels_[0].NextEntry();
  if (levels_[0].damaged()) return Fail();
  if (!levels_[0].done()) return;
  size_t i = 1;
  for (; i < levels_.size(); ++i) {
    BlockCursor& c = levels_[i];
    c.NextEntry();
    if (!c.done() && c.value().length == 0) c.NextEntry();
    if (c.damaged()) return Fail();
    if (!c.done()) break;
  }
  if (i == levels_.size()) return End();
  for (size_t level = i - 1; level > 0; --level) {
    const std::string child = levels_[level + 1].value_bytes().ToString();
    if (!Open(level, child)) return;
    if (!levels_[level].done() && levels_[level].value().length == 0) levels_[level].NextEntry();
    if (levels_[level].damaged()) return Fail();
    if (levels_[level].done()) return End();
  }
  const std::string leaf = levels_[1].value_bytes().ToString();
  if (!Open(0, leaf)) return;
  SeekLeaf();
}

std::unique_ptr<TermIterator> PagedDictionary::NewIterator(const std::string& prefix) const {
  auto iterator = std::make_unique<PagedIterator>(this, prefix);
  if (!iterator->Start()) return nullptr;
  return iterator;
}

}  // namespace

std::unique_ptr<TermDictionary> OpenPagedDictionary(std::unique_ptr<ByteSource> region) {
  if (region == nullptr) return nullptr;
  std::string header;
  if (!SplitTrailingDescriptor(&region, &header)) return nullptr;
  uint64_t levels;
  const char* rest =
      PrefixVarint64::Decode64WithLimit(header.data(), header.data() + header.size(), &levels);
  if (rest == nullptr || levels == 0 || levels > kMaxPagedDictionaryLevels) return nullptr;
  std::string root(rest, static_cast<size_t>(header.data() + header.size() - rest));
  return std::make_unique<PagedDictionary>(std::move(region), std::move(root), levels);
}

}  // namespace zud
