// TermSummary: an in-memory answer to "might this dictionary hold that term, or a term that
// begins with that prefix?", built by one pass over a term dictionary, so that lookups of
// terms a shard does not have skip its dictionary (whose blocks are read and deciphered from
// the file) altogether.
//
// It is a Bloom filter over the fingerprints of every term and of every distinct prefix of
// every term (prefixes up to kPrefixBytes long; a longer prefix is tested by its first
// kPrefixBytes bytes). "No" is certain; "maybe" is wrong for about one in a hundred strings
// that are not there. The summary holds no term bytes and is immutable after building, so it
// may be read from several threads and shared by every index over the same file.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_TERM_SUMMARY_H_
#define ZUD_OFFLINE_SEARCH_INDEX_TERM_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/term_dictionary.h"
#include "strings/stringpiece.h"

namespace zud {

class TermSummary {
 public:
  // Prefixes longer than this are summarised by their first kPrefixBytes bytes.
  static constexpr size_t kPrefixBytes = 16;

  // One pass over every term of `dictionary`. Null when the dictionary cannot be walked to its
  // end (damaged bytes): an index without a summary asks its dictionary every time, and so
  // meets the damage where it did before.
  // `visit`, when given, sees every term with its value on the way (the value is a view that
  // lasts for the call) and the value's position (TermIterator::value_position).
  static std::unique_ptr<TermSummary> Build(
      const TermDictionary& dictionary,
      const std::function<void(const std::string&, StringPiece, int64_t)>& visit = nullptr);
  // The summary of exactly these terms (any order).
  static std::unique_ptr<TermSummary> FromTerms(const std::vector<std::string>& terms);

  // False only when no stored term equals `term`.
  bool MayHoldTerm(StringPiece term) const;
  // False only when no stored term begins with `prefix`; always true for the empty prefix.
  bool MayHoldPrefix(StringPiece prefix) const;

  // The terms and distinct prefixes summarised, and the filter's size in bytes.
  size_t entries() const { return entries_; }
  size_t bytes() const { return blocks_.size() * sizeof(Block); }

 private:
  // 512 bits: every fingerprint sets its bits within one block, one cache line.
  struct alignas(64) Block {
    uint64_t words[8];
  };

  explicit TermSummary(const std::vector<uint64_t>& fingerprints);
  void Add(uint64_t fingerprint);
  bool MayHold(uint64_t fingerprint) const;

  std::vector<Block> blocks_;
  size_t entries_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_TERM_SUMMARY_H_
