// ShardInvertedIndex: the inverted index of one search shard — its term dictionary and the
// section table built from the index file's descriptor.
//
// The value of a term holds one posting list per (tile, section) in which the term occurs: a
// header of nested interpolative pair lists (tiles ascending, then each tile's sections), then
// the lists back to back in header order; each list's end is found by the codec of its
// (tile, section). A completion section c (with `completion_of` naming a base section b) holds,
// under a term t, the postings of b gathered from the longer terms that begin with t; prefix
// lookups read those instead of walking the dictionary. A plain section that some completion
// section names is "completed"; only completed sections take part in prefix lookups.
//
// Document keys are (shard << 48) | (tile << 32) | document number. The index is immutable
// after opening; iterators share its value blocks and may outlive a lookup, not the index.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_SHARD_INVERTED_INDEX_H_
#define ZUD_OFFLINE_SEARCH_INDEX_SHARD_INVERTED_INDEX_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/byte_source.h"
#include "offline/search/index/inverted_index.h"
#include "offline/search/index/posting_list_codec.h"
#include "offline/search/index/term_dictionary.h"
#include "offline/search/index/term_summary.h"
#include "offline/search/index/value_directory.h"
#include "proto/search/inverted_index.pb.h"
#include "util/statusor.h"

namespace zud {

using InvertedIndexDescriptor = lumo_zud_offline::search::InvertedIndexDescriptorProto;
using InvertedIndexSection = InvertedIndexDescriptor::Section;

// The sections of an index and the list codecs of its tiles.
struct SectionTable {
  std::vector<InvertedIndexSection> sections;
  // Section name -> position; a repeated name keeps its first position.
  std::map<std::string, int32_t> names;
  // Completion section -> base section, and base -> its first completion section.
  std::map<int32_t, int32_t> base_of;
  std::map<int32_t, int32_t> completion_of;
  // Per attachment kind (NO, NAME, REL), the codec of each tile.
  std::vector<std::unique_ptr<PostingListCodec>> codecs[3];

  // The codec of (tile, section); null when either is unknown.
  const PostingListCodec* Codec(uint32_t tile, uint32_t section) const;
};

// Builds the table of `descriptor`: every tile needs name_attachment_format.hit_rank, and
// every codec must build; failures are Status(kCodeFailure, 0).
StatusOr<std::unique_ptr<SectionTable>> BuildSectionTable(
    const InvertedIndexDescriptor& descriptor);

class ShardInvertedIndex;

// One posting list of a term value.
struct TermValueEntry {
  uint16_t tile;
  uint32_t section;
  const uint8_t* start;
  uint64_t length;
};

// Cuts the term value [begin, end) into its lists. A malformed header, a pair without codec, or
// a list that runs past `end` fails with Status(kCodeFailure, 0).
Status DecodeTermValue(const ShardInvertedIndex& index, const uint8_t* begin, const uint8_t* end,
                       std::vector<TermValueEntry>* entries);
Status DecodeTermValue(const SectionTable& sections, const uint8_t* begin, const uint8_t* end,
                       std::vector<TermValueEntry>* entries);

// A set of section numbers, or all of them: a small value asked once per list of a lookup.
class SectionFilter {
 public:
  // Accepts every section.
  SectionFilter() = default;
  // Accepts no section until Accept adds some.
  static SectionFilter AcceptingNone();
  void Accept(int32_t section);

  bool operator()(int32_t section) const {
    if (all_) return true;
    if (section >= 0 && section < 64) return (low_ >> section) & 1;
    for (int32_t s : high_) {
      if (s == section) return true;
    }
    return false;
  }

 private:
  bool all_ = true;
  uint64_t low_ = 0;  // bit s: section s, for s below 64
  std::vector<int32_t> high_;
};

// Accepts every section when `names` is empty; otherwise exactly the sections named (unknown
// names add nothing).
SectionFilter MakeSectionFilter(const ShardInvertedIndex& index,
                                const std::vector<std::string>& names);

// Whether `section` has `completion_of` set (false for an unknown section).
bool IsCompletionSection(const ShardInvertedIndex& index, int32_t section);

class ShardInvertedIndex final : public InvertedIndex {
 public:
  // Without a summary every lookup asks the dictionary; with one, lookups of terms and
  // prefixes that the summary rules out answer at once with nothing (which is what the
  // dictionary would answer), so the summary must be that of this dictionary. With a value
  // directory (of this dictionary and section table), lookups of the terms it records hand
  // out deferred iterators and read nothing until those move.
  ShardInvertedIndex(uint16_t shard, std::unique_ptr<SectionTable> sections,
                     std::unique_ptr<TermDictionary> dictionary,
                     std::shared_ptr<const TermSummary> summary = nullptr,
                     std::shared_ptr<const ValueDirectory> directory = nullptr);

  bool LookupExact(const std::string& term, const std::vector<std::string>& section_names,
                   IndexLookupOutput* output) const override;
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& section_names,
                    IndexLookupOutput* output) const override;
  bool LookupExactAndPrefix(const std::string& term, const std::string& prefix,
                            const std::vector<std::string>& section_names,
                            IndexLookupOutput* exact_output,
                            IndexLookupOutput* prefix_output) const override;
  // Exact: whether the dictionary holds a term beginning with `prefix` (the summary answers
  // most of the noes).
  bool MayHoldTermsBeginningWith(const std::string& prefix, bool* holds) const override;
  lumo_zud_offline::search::DocumentProto ReconstructDocument(uint64_t key) const override;
  void ComputeStats(IndexStatsAccumulator* stats) const override;

  uint16_t shard() const { return shard_; }
  const SectionTable& section_table() const { return *sections_; }
  const TermDictionary& dictionary() const { return *dictionary_; }
  // Null when the index has none.
  const std::shared_ptr<const TermSummary>& summary() const { return summary_; }
  const std::shared_ptr<const ValueDirectory>& directory() const { return directory_; }

 private:
  bool CollectExact(const std::shared_ptr<const MemBlock>& value,
                    const std::vector<std::string>& section_names,
                    IndexLookupOutput* output) const;
  bool CollectPrefix(const std::string& prefix, const std::string& completion,
                     const std::shared_ptr<const MemBlock>& value,
                     const std::vector<std::string>& section_names,
                     IndexLookupOutput* output) const;
  // The lists of a recorded value as deferred iterators: its plain sections (exact) or, for a
  // prefix lookup of the term itself, its completion sections credited to their bases; each
  // list is read with the codec of the section it is credited to, as when the value is read.
  // False, with nothing appended, when two lists would share one (section, tile) and must be
  // merged, which needs their bytes, or when that codec is unknown: the caller then reads the
  // value.
  bool CollectDeferred(const std::string& term, const ValueDirectory::Value& value, bool prefix,
                       const std::vector<std::string>& section_names,
                       IndexLookupOutput* output) const;
  // Whether the recorded value names a completion section.
  bool RecordsCompletionSection(const ValueDirectory::Value& value) const;
  // MakeSectionFilter of `names`, remembered for the last lists first asked for: a query's lookups
  // ask every shard with the same few lists, and finding each name in the name map is what a
  // filter costs.
  SectionFilter FilterOf(const std::vector<std::string>& names) const;

  // The lists remembered by FilterOf, the oldest first.
  static constexpr size_t kKeptFilters = 8;

  uint16_t shard_;
  std::unique_ptr<SectionTable> sections_;
  std::unique_ptr<TermDictionary> dictionary_;
  std::shared_ptr<const TermSummary> summary_;
  std::shared_ptr<const ValueDirectory> directory_;
  mutable Mutex filters_mutex_;
  mutable std::vector<std::pair<std::vector<std::string>, SectionFilter>> filters_
      ZUD_GUARDED_BY(filters_mutex_);
};

// What opening an index file makes that another opening of the same file can take over: the
// term summary with the value directory, and the deciphered region of a labelled-trie
// dictionary (held in memory whole).
struct ReusableIndexParts {
  std::shared_ptr<const TermSummary> summary;
  std::shared_ptr<const ValueDirectory> directory;
  std::shared_ptr<const MemBlock> trie_region;
};

// Opens an inverted-index file as shard `shard`: its dictionary in the encoding its trailing
// descriptor names, the section table of that descriptor, and the dictionary's term summary and
// value directory, built by one pass over the dictionary (none when that pass meets damaged
// bytes). With `parts`
// given, what it holds is taken over instead of being made again (it must come from an opening
// of this same file), and afterwards it holds the parts of the opened index.
StatusOr<std::unique_ptr<ShardInvertedIndex>> OpenShardInvertedIndex(
    std::unique_ptr<ByteSource> file, uint16_t shard, ReusableIndexParts* parts = nullptr);

// The reusable parts of the index files of the latest load, by a key naming the stored file,
// so that loading the same files again (the search is reloaded after every region processed)
// neither walks their dictionaries nor deciphers their tries again. Locks itself.
class ReusableIndexCache {
 public:
  // The parts kept under `key`; empty when none.
  ReusableIndexParts Find(const std::string& key) const;
  // Keeps exactly `latest` from now on (the parts of files no longer loaded go).
  void Replace(std::map<std::string, ReusableIndexParts> latest);
  // What is kept, by key.
  std::map<std::string, ReusableIndexParts> kept() const;

 private:
  mutable Mutex mu_;
  std::map<std::string, ReusableIndexParts> kept_ ZUD_GUARDED_BY(mu_);
};

// Adds `list` to `section`: the count, the largest lists by bytes and by documents (strictly
// larger replaces, so the first of equals stays) and the total. Returns the section's total.
lumo_zud_offline::search::InvertedIndexStatsProto::PostingList* AccumulatePostingListStats(
    const lumo_zud_offline::search::InvertedIndexStatsProto::PostingList& list,
    IndexStatsSection* section);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_SHARD_INVERTED_INDEX_H_
