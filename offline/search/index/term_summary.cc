#include "offline/search/index/term_summary.h"

#include <algorithm>
#include <utility>

namespace zud {
namespace {

// Filter bits per entry and bits set per entry: about 1.5% false "maybe" for a block filter.
constexpr uint64_t kBitsPerEntry = 12;
constexpr int kBitsSet = 6;

constexpr uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
// Terms and prefixes are fingerprinted apart: "ab" as a term is not "ab" as a prefix.
constexpr uint64_t kTermSalt = 0x5bd1e9955bd1e995ull;
constexpr uint64_t kPrefixSalt = 0x9e3779b97f4a7c15ull;

uint64_t Mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

uint64_t Step(uint64_t state, char byte) {
  return (state ^ static_cast<uint8_t>(byte)) * kFnvPrime;
}

// The fingerprint of a string of `length` bytes whose running state is `state`.
uint64_t Finish(uint64_t state, size_t length, uint64_t salt) {
  return Mix(state ^ Mix(length + salt));
}

uint64_t TermFingerprint(StringPiece term) {
  uint64_t state = kFnvOffset;
  for (const char c : term) state = Step(state, c);
  return Finish(state, term.size(), kTermSalt);
}

size_t CommonPrefix(StringPiece a, StringPiece b) {
  const size_t n = std::min(a.size(), b.size());
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Appends the fingerprints of `term` and of its prefixes longer than `known` (those up to
// `known` bytes were added with an earlier term).
void AddFingerprints(StringPiece term, size_t known, std::vector<uint64_t>* out) {
  uint64_t state = kFnvOffset;
  for (size_t i = 0; i < term.size(); ++i) {
    state = Step(state, term[i]);
    const size_t length = i + 1;
    if (length > known && length <= TermSummary::kPrefixBytes) {
      out->push_back(Finish(state, length, kPrefixSalt));
    }
  }
  out->push_back(Finish(state, term.size(), kTermSalt));
}

}  // namespace

std::unique_ptr<TermSummary> TermSummary::Build(
    const TermDictionary& dictionary,
    const std::function<void(const std::string&, StringPiece, int64_t)>& visit) {
  std::unique_ptr<TermIterator> terms = dictionary.NewIterator("");
  if (terms == nullptr) return nullptr;
  std::vector<uint64_t> fingerprints;
  std::string previous;
  for (; !terms->done(); terms->Next()) {
    // Terms come in term order, so those sharing a prefix are neighbours: a prefix longer than
    // what a term shares with the one before is new.
    const std::string& term = terms->key();
    AddFingerprints(term, CommonPrefix(previous, term), &fingerprints);
    previous = term;
    if (visit != nullptr) {
      const auto [data, size] = terms->value();
      visit(term, StringPiece(data, size), terms->value_position());
    }
  }
  if (!terms->status().ok()) return nullptr;
  return std::unique_ptr<TermSummary>(new TermSummary(fingerprints));
}

std::unique_ptr<TermSummary> TermSummary::FromTerms(const std::vector<std::string>& terms) {
  std::vector<uint64_t> fingerprints;
  for (const std::string& term : terms) AddFingerprints(term, 0, &fingerprints);
  return std::unique_ptr<TermSummary>(new TermSummary(fingerprints));
}

TermSummary::TermSummary(const std::vector<uint64_t>& fingerprints)
    : blocks_(std::max<uint64_t>(1, (fingerprints.size() * kBitsPerEntry + 511) / 512)),
      entries_(fingerprints.size()) {
  for (Block& block : blocks_) std::fill(std::begin(block.words), std::end(block.words), 0);
  for (const uint64_t f : fingerprints) Add(f);
}

// The block comes from the high half of the fingerprint, the bits within it from a second
// mix: kBitsSet positions of 9 bits each.
void TermSummary::Add(uint64_t fingerprint) {
  Block& block = blocks_[((fingerprint >> 32) * blocks_.size()) >> 32];
  uint64_t positions = Mix(fingerprint ^ kPrefixSalt);
  for (int i = 0; i < kBitsSet; ++i, positions >>= 9) {
    block.words[(positions >> 6) & 7] |= uint64_t{1} << (positions & 63);
  }
}

bool TermSummary::MayHold(uint64_t fingerprint) const {
  const Block& block = blocks_[((fingerprint >> 32) * blocks_.size()) >> 32];
  uint64_t positions = Mix(fingerprint ^ kPrefixSalt);
  for (int i = 0; i < kBitsSet; ++i, positions >>= 9) {
    if ((block.words[(positions >> 6) & 7] & (uint64_t{1} << (positions & 63))) == 0) {
      return false;
    }
  }
  return true;
}

bool TermSummary::MayHoldTerm(StringPiece term) const { return MayHold(TermFingerprint(term)); }

bool TermSummary::MayHoldPrefix(StringPiece prefix) const {
  if (prefix.empty()) return true;
  const size_t length = std::min(prefix.size(), kPrefixBytes);
  uint64_t state = kFnvOffset;
  for (size_t i = 0; i < length; ++i) state = Step(state, prefix[i]);
  return MayHold(Finish(state, length, kPrefixSalt));
}

}  // namespace zud
