/*
 * Answers exact and prefix lookups on a path-compressed trie read straight from its bit stream,
 * with no node objects built. Opening a region splits it into value bytes and trie bits. Both a
 * lookup and a new iterator then copy the trie's bit reader and, unless the key is empty, walk it
 * down with Descend, summing the value bytes passed on the way. That running sum is the only link
 * from a node to its value, so bits and value bytes must be skipped in step. The iterator
 * continues from the reached node with a stack of frames, each holding its own reader and sum.
 */
#include "offline/search/index/labelled_trie_dictionary.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "offline/common/io/byte_source.h"
#include "offline/search/index/bit_reader.h"
#include "util/coding/prefix_varint.h"

namespace zud {

// Matches the order in which the iterator reports terms, where a node follows its whole subtree:
// "ab" sorts before "a", and "a" before "b". The n == 0 case keeps memcmp away from the data
// pointer of an empty piece.
bool TermOrderLess(StringPiece a, StringPiece b) {
  const size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  // One begins with the other: the longer one comes first.
  return a.size() > b.size();
}

std::unique_ptr<MemBlock> TermDictionary::ReadValuePart(const std::string& term, uint64_t offset,
                                                        uint64_t length) const {
  std::string completion;
  std::unique_ptr<MemBlock> value;
  // A non-empty completion means the term ended inside a label, so it is only a prefix of stored
  // terms. Testing offset first keeps the subtraction after it from wrapping.
  if (!Lookup(term, &completion, &value) || !completion.empty() || value == nullptr ||
      offset > value->length() || length > value->length() - offset) {
    return nullptr;
  }
  // The part points into the value's own bytes, so shared ownership of the whole is handed over
  // with it.
  std::shared_ptr<const MemBlock> whole(std::move(value));
  return std::make_unique<SharedMemBlock>(whole, whole->data() + offset,
                                          static_cast<size_t>(length));
}

namespace {

// Reads n label bytes onto *out; false (reader marked) when they are not all there.
bool ReadLabelBytes(BitReader* r, uint64_t n, std::string* out) {
  // Checking the full length first stops a damaged n from growing *out by a huge amount before the
  // bits run out.
  if (n * 8 > r->BitsLeft()) {
    r->SetOverrun();
    return false;
  }
  for (uint64_t i = 0; i < n; ++i) out->push_back(static_cast<char>(r->ReadBits(8)));
  return true;
}

class LabelledTrieDictionary : public TermDictionary {
 public:
  LabelledTrieDictionary(std::unique_ptr<MemBlock> region, const char* values, uint64_t values_size)
      : region_(std::move(region)), values_(values), values_size_(values_size) {
    // Uses region_, since the parameter has already been moved from. Moving the owner leaves the
    // bytes where they are, so `values` still points into them.
    const auto* end = reinterpret_cast<const uint8_t*>(region_->data() + region_->length());
    trie_.Init(reinterpret_cast<const uint8_t*>(values + values_size), end);
  }

  bool Lookup(const std::string& key, std::string* completion, std::unique_ptr<MemBlock>* value,
              Status* error) const override;
  std::unique_ptr<TermIterator> NewIterator(const std::string& prefix) const override;
  // Positions count from the first value byte: a copy of those bytes, as a lookup gives.
  std::unique_ptr<MemBlock> ReadStored(uint64_t position, uint64_t length) const override {
    if (position > values_size_ || length > values_size_ - position) return nullptr;
    return NewMemoryBlock(values_ + position, static_cast<size_t>(length));
  }

  // Moves *r from the node it stands on to the node reached by `key` (not empty), adding the
  // value bytes passed over to *value_offset; *completion receives the rest of the last label.
  // False when no term begins with key, or on damage (r->overrun()).
  bool Descend(BitReader* r, uint64_t* value_offset, const std::string& key,
               std::string* completion) const;

  const char* values() const { return values_; }
  uint64_t values_size() const { return values_size_; }
  const BitReader& trie() const { return trie_; }

 private:
  std::unique_ptr<MemBlock> region_;
  const char* values_;
  uint64_t values_size_;
  BitReader trie_;
};

// Takes one trie level per round: it reads the node's header, scans the child headers for a label
// starting with key[i], then jumps to that child's subtree. The reached node's own header is left
// unread, with *r standing on it and *value_offset at its value.
bool LabelledTrieDictionary::Descend(BitReader* r, uint64_t* value_offset, const std::string& key,
                                     std::string* completion) const {
  size_t i = 0;
  while (true) {
    const uint32_t v = r->ReadGamma();
    // In pre-order a node's own value comes before those of its subtree, so going below the node
    // passes it.
    if (v >= 2) *value_offset += v - 2;
    const uint32_t children = r->ReadGamma() - 1;
    if (children == 0 || r->overrun()) return false;
    bool matched = false;
    std::string rest;
    uint64_t skip_bits = 0;
    for (uint32_t j = 0; j < children; ++j) {
      const uint32_t n = r->ReadGamma();
      const auto first = static_cast<char>(r->ReadBits(8));
      if (n == 0 || r->overrun()) return false;
      // At most one child can match, as labels of one node differ in their first byte. key[i]
      // exists because the loop only repeats while key bytes remain.
      if (!matched && first == key[i]) {
        matched = true;
        if (!ReadLabelBytes(r, n - 1, &rest)) return false;
      } else {
        r->SkipTo(uint64_t{n - 1} * 8);
      }
      // The last child carries no sizes, because no sibling follows that would need to skip it.
      if (j + 1 < children) {
        // Headers after the match must still be read through, since the subtrees start behind the
        // last header. Their sizes do not count: only subtrees before the matched one are skipped.
        // With subtrees of 10 and 20 bits ahead of a matching third child, skip_bits ends at 30.
        if (matched) {
          r->SkipGamma();
          r->SkipGamma();
        } else {
          skip_bits += r->ReadGamma();
          *value_offset += r->ReadGamma() - 1;
        }
      }
      if (r->overrun()) return false;
    }
    if (!matched || *value_offset > values_size_) return false;
    r->SkipTo(skip_bits);
    if (r->overrun()) return false;
    // The first byte of the label is already matched, so `rest` is compared with what follows
    // key[i]. Key "abc" against label "abcd" leaves remaining = 2 and rest = "bcd"; "bc" agrees
    // and the completion is "d".
    const size_t remaining = key.size() - (i + 1);
    if (remaining <= rest.size()) {
      if (rest.compare(0, remaining, key, i + 1, remaining) != 0) return false;
      completion->assign(rest, remaining, std::string::npos);
      return true;
    }
    // The label is used up before the key. Key "abcd" against label "ab" compares one byte, "b",
    // and goes on at i = 2.
    if (key.compare(i + 1, rest.size(), rest) != 0) return false;
    i += 1 + rest.size();
  }
}

// An empty key stays on the root. Success means only that some term begins with the key:
// *completion tells how far the node lies beyond it, and a null *value that the node is no term.
bool LabelledTrieDictionary::Lookup(const std::string& key, std::string* completion,
                                    std::unique_ptr<MemBlock>* value, Status* error) const {
  // Working on a copy leaves trie_ at the root for the next call.
  BitReader r = trie_;
  uint64_t offset = 0;
  std::string rest;
  if (!key.empty() && !Descend(&r, &offset, key, &rest)) {
    if (r.overrun() && error != nullptr) *error = Status(kCodeFailure, 0);
    return false;
  }
  if (value != nullptr) {
    // v = 2 is a term with an empty value and gives a block of length 0, unlike v = 1, which gives
    // null.
    const uint32_t v = r.ReadGamma();
    if (r.overrun() || (v >= 2 && offset + (v - 2) > values_size_)) {
      if (error != nullptr) *error = Status(kCodeFailure, 0);
      return false;
    }
    *value = v >= 2 ? NewMemoryBlock(values_ + offset, v - 2) : nullptr;
  }
  if (completion != nullptr) *completion = std::move(rest);
  return true;
}

// Frames of the nodes still to visit; a node's own term is reported after its subtree.
class LabelledTrieIterator : public TermIterator {
 public:
  // Keeps a plain pointer, so the dictionary must outlive the iterator. After construction it is
  // done; Push and then Advance bring it to its first term.
  explicit LabelledTrieIterator(const LabelledTrieDictionary* dictionary) : dictionary_(dictionary) {}

  void Push(std::string key, BitReader reader, uint64_t value_offset) {
    frames_.push_back(Frame{std::move(key), reader, value_offset, false, 0});
  }
  void Advance();
  void SetDamaged() { Fail(); }

  const std::string& key() const override { return done() ? empty_ : frames_.back().key; }
  // Points into the dictionary's value bytes without copying. Between calls the top frame is a
  // term with its length filled in, because Advance stops only there or on an empty stack.
  std::pair<const char*, size_t> value() const override {
    if (done()) return {nullptr, 0};
    const Frame& f = frames_.back();
    return {dictionary_->values() + f.value_offset, f.value_length};
  }
  bool done() const override { return frames_.empty(); }
  void Next() override {
    if (done()) return;
    frames_.pop_back();
    Advance();
  }
  const Status& status() const override { return status_; }
  int64_t value_position() const override {
    return done() ? -1 : static_cast<int64_t>(frames_.back().value_offset);
  }

 private:
  // While has_value is false the reader stands on an unread node header; once true, the subtree's
  // frames have been stacked above and the frame waits to be reported.
  struct Frame {
    std::string key;
    BitReader reader;
    uint64_t value_offset;  // of the node's first value byte in pre-order
    bool has_value;
    uint64_t value_length;
  };
  // For the last child both sizes stay 0, which is harmless as no frame is placed after it.
  struct Child {
    std::string label;
    uint64_t bits;
    uint64_t value_bytes;
  };
  void Fail() {
    // Damage ends the iteration with an error beside it.
    frames_.clear();
    status_ = Status(kCodeFailure, 0);
  }

  const LabelledTrieDictionary* dictionary_;
  std::vector<Frame> frames_;
  // Scratch of Advance, kept for their capacity: a node's child headers and child frames.
  std::vector<Child> headers_;
  std::vector<Frame> pushed_;
  Status status_;
  const std::string empty_;
};

// Expands the top frame until a term is on top. Take "a" with a 3-byte value and "ab" with 2
// bytes. Expanding "a" at offset 0 puts it back with length 3 and stacks "ab" at offset 3 above
// it, so "ab" is reported first and "a" after the next pop.
void LabelledTrieIterator::Advance() {
  std::vector<Child>& headers = headers_;
  std::vector<Frame>& pushed = pushed_;
  while (!frames_.empty()) {
    if (frames_.back().has_value) return;
    Frame node = std::move(frames_.back());
    frames_.pop_back();
    BitReader& r = node.reader;
    const uint32_t v = r.ReadGamma();
    const uint32_t children = r.ReadGamma() - 1;
    // Must precede any use of `children`, which would have wrapped if the read had failed.
    if (r.overrun()) return Fail();
    uint64_t offset = node.value_offset;
    if (v >= 2) {
      if (offset + (v - 2) > dictionary_->values_size()) return Fail();
      offset += v - 2;
    }
    headers.clear();
    for (uint32_t j = 0; j < children; ++j) {
      Child c{std::string(), 0, 0};
      const uint32_t n = r.ReadGamma();
      if (n == 0 || r.overrun() || !ReadLabelBytes(&r, n, &c.label)) return Fail();
      if (j + 1 < children) {
        c.bits = r.ReadGamma();
        c.value_bytes = r.ReadGamma() - 1;
      }
      if (r.overrun()) return Fail();
      headers.push_back(std::move(c));
    }
    // The frames of the children, first child on top; the node's own term below them.
    pushed.clear();
    // After the last header r stands on the first child's subtree; each further child starts where
    // the previous one's bits and value bytes end.
    BitReader child = r;
    uint64_t child_offset = offset;
    for (const Child& c : headers) {
      if (child_offset > dictionary_->values_size()) return Fail();
      pushed.push_back(Frame{node.key + c.label, child, child_offset, false, 0});
      child.SkipTo(c.bits);
      child_offset += c.value_bytes;
    }
    // The key is moved away here, so the child keys above have to be built first. A node that is
    // no term is simply dropped.
    if (v >= 2) {
      node.has_value = true;
      node.value_length = v - 2;
      frames_.push_back(std::move(node));
    }
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) frames_.push_back(std::move(*it));
  }
}

// A prefix that no term begins with gives an iterator that is done from the start; only an overrun
// also sets an error status.
std::unique_ptr<TermIterator> LabelledTrieDictionary::NewIterator(const std::string& prefix) const {
  auto iterator = std::make_unique<LabelledTrieIterator>(this);
  BitReader r = trie_;
  uint64_t offset = 0;
  std::string rest;
  if (!prefix.empty() && !Descend(&r, &offset, prefix, &rest)) {
    if (r.overrun()) iterator->SetDamaged();
    return iterator;
  }
  // The node may lie beyond the prefix: "abc" inside label "abcd" starts at key "abcd".
  iterator->Push(prefix + rest, r, offset);
  iterator->Advance();
  return iterator;
}

}  // namespace

StatusOr<std::unique_ptr<TermDictionary>> OpenLabelledTrieDictionary(
    std::unique_ptr<MemBlock> region) {
  if (region == nullptr || region->length() == 0) return Status(kCodeFailure, 0);
  const char* begin = region->data();
  const char* end = begin + region->length();
  uint32_t values_size;
  const char* values = PrefixVarint::Decode32WithLimit(begin, end, &values_size);
  // The null test comes first, as values_size is only set by a successful decode.
  if (values == nullptr || values_size > static_cast<uint64_t>(end - values)) {
    return Status(kCodeFailure, 0);
  }
  return std::unique_ptr<TermDictionary>(
      std::make_unique<LabelledTrieDictionary>(std::move(region), values, values_size));
}

}  // namespace zud
