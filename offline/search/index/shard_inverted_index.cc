/*
 * Answers exact and prefix term lookups on one index shard and opens that shard from its file. A
 * lookup first asks the term summary, which can rule the term out, then the value directory, which
 * can answer with iterators that have read nothing yet, and falls back to reading the value from
 * the dictionary. Value bytes are cut into lists, filtered by section, grouped by section and
 * tile, and turned into one iterator per section. Lookups return true for "nothing found" and
 * false for a failure. Statistics and document reconstruction walk the whole dictionary instead.
 */
#include "offline/search/index/shard_inverted_index.h"

#include <utility>

#include "offline/search/index/interpolative_set.h"
#include "offline/search/index/posting_attachment.h"
#include "offline/search/index/seq_matcher.h"
#include "offline/search/index/term_dictionary_opener.h"

namespace zud {
namespace {

using lumo_zud_offline::search::DocumentProto;
using lumo_zud_offline::search::InvertedIndexStatsProto;

Status Failure() { return Status(kCodeFailure, 0); }

const uint8_t *Bytes(const char *p) {
  return reinterpret_cast<const uint8_t *>(p);
}

// The lists of one (section, tile) gathered by a lookup: the first list as a
// view of its value block, and any further lists copied behind one another.
struct GroupEntry {
  // Lists that share a section and tile sit here as raw bytes until BuildIterators merges them;
  // they are not a readable list before that.
  std::string concatenation;
  // Stays null when the lists come from the dictionary walk in CollectPrefix, which appends bytes
  // alone. Even a single list then sits in `concatenation` and goes through the merge.
  std::unique_ptr<MemBlock> block;
};
using PostingGroup = std::map<uint32_t, std::map<uint16_t, GroupEntry>>;

// The view takes the shared pointer along with the list's bounds, so an iterator built on it does
// not depend on the lookup's own reference to the value. `entry` must point into this same value.
std::unique_ptr<MemBlock> View(const std::shared_ptr<const MemBlock> &value,
                               const TermValueEntry &entry) {
  return std::make_unique<SharedMemBlock>(
      value, reinterpret_cast<const char *>(entry.start),
      static_cast<size_t>(entry.length));
}

// Keeps the common case of one list free of copying: the first view is moved in whole, and bytes
// are copied only from the second list on.
void AppendView(std::unique_ptr<MemBlock> view, GroupEntry *entry) {
  if (entry->block == nullptr) {
    entry->block = std::move(view);
  } else {
    entry->concatenation.append(view->data(), view->length());
  }
}

} // namespace

// Sections choose the attachment kind and tiles choose the position within that kind. Both numbers
// can come straight from stored bytes, so each is checked before it is used as an index, and
// callers treat null as damaged or unknown data.
const PostingListCodec *SectionTable::Codec(uint32_t tile,
                                            uint32_t section) const {
  if (section >= sections.size())
    return nullptr;
  const int kind = sections[section].attachment_kind();
  if (kind < 0 || kind > 2)
    return nullptr;
  const auto &by_tile = codecs[kind];
  return tile < by_tile.size() ? by_tile[tile].get() : nullptr;
}

StatusOr<std::unique_ptr<SectionTable>>
BuildSectionTable(const InvertedIndexDescriptor &descriptor) {
  auto table = std::make_unique<SectionTable>();
  table->sections.assign(descriptor.sections().begin(),
                         descriptor.sections().end());
  // Names are collected in a pass of their own because a completion section may name a base that
  // stands later in the descriptor. The next loop can then resolve it whatever the order.
  for (size_t i = 0; i < table->sections.size(); ++i) {
    table->names.emplace(table->sections[i].name(), static_cast<int32_t>(i));
  }
  for (size_t i = 0; i < table->sections.size(); ++i) {
    const InvertedIndexSection &section = table->sections[i];
    if (!section.has_completion_of())
      continue;
    auto base = table->names.find(section.completion_of());
    // A completion section with an unknown base still counts as one, since IsCompletionSection
    // looks at the field alone. It merely has no entry in `base_of`, and prefix lookups pass its
    // lists over.
    if (base == table->names.end())
      continue;
    table->base_of.emplace(static_cast<int32_t>(i), base->second);
    // With emplace the first completion section of a base stays. If sections 2 and 4 both complete
    // section 0, `base_of` holds 2->0 and 4->0, while `completion_of` holds 0->2 alone.
    table->completion_of.emplace(base->second, static_cast<int32_t>(i));
  }
  for (const InvertedIndexTile &tile : descriptor.tiles()) {
    if (!tile.name_attachment_format().has_hit_rank())
      return Failure();
    StatusOr<std::unique_ptr<NameAttachmentCodec>> names =
        NameAttachmentCodec::Create(tile.name_attachment_format().hit_rank());
    if (!names.ok())
      return std::move(names).status();
    // The array is made anew for each tile because every codec takes ownership of its attachment
    // codec. The order must match the attachment kind numbers, which SectionTable::Codec uses as
    // the index into `codecs`.
    std::unique_ptr<AttachmentCodec> attachments[3] = {
        std::make_unique<NoAttachmentCodec>(), std::move(names.value()),
        std::make_unique<RelAttachmentCodec>()};
    for (int kind = 0; kind < 3; ++kind) {
      StatusOr<std::unique_ptr<PostingListCodec>> codec =
          MakePostingListCodec(tile, std::move(attachments[kind]));
      if (!codec.ok())
        return std::move(codec).status();
      // Each tile adds one codec to all three vectors, or the build fails, so the position in a
      // vector equals the tile's position in the descriptor. Skipping a tile here would shift the
      // codecs of the tiles after it.
      table->codecs[kind].push_back(std::move(codec.value()));
    }
  }
  return table;
}

Status DecodeTermValue(const ShardInvertedIndex &index, const uint8_t *begin,
                       const uint8_t *end,
                       std::vector<TermValueEntry> *entries) {
  return DecodeTermValue(index.section_table(), begin, end, entries);
}

// The header gives the pairs but no lengths, so the lists can be cut only from front to back, each
// codec finding where its list ends. If the header ends at offset 12 and the codecs report ends 20
// and 25, the entries get lengths 8 and 5. Entries point into [begin, end) and are valid only as
// long as those bytes. After a failure `entries` may hold the lists cut so far.
Status DecodeTermValue(const SectionTable &sections, const uint8_t *begin,
                       const uint8_t *end,
                       std::vector<TermValueEntry> *entries) {
  entries->clear();
  std::vector<std::pair<uint16_t, uint32_t>> pairs;
  StatusOr<const uint8_t *> start =
      DecodeInterpolativePairLists(begin, end, &pairs);
  if (!start.ok())
    return Failure();
  const uint8_t *at = start.value();
  entries->reserve(pairs.size());
  for (const auto &[tile, section] : pairs) {
    const PostingListCodec *codec = sections.Codec(tile, section);
    if (codec == nullptr)
      return Failure();
    StatusOr<const uint8_t *> list_end = codec->ListEnd(at, end);
    // The end is checked against both bounds: one before `at` would wrap to a huge length in the
    // unsigned conversion below, and one past `end` would let later readers leave the value.
    if (!list_end.ok() || list_end.value() > end || list_end.value() < at)
      return Failure();
    entries->push_back(
        {tile, section, at, static_cast<uint64_t>(list_end.value() - at)});
    at = list_end.value();
  }
  return Status();
}

// Differs from a default filter, which takes everything. Starting from here, a lookup whose names
// are all unknown matches no section instead of all of them.
SectionFilter SectionFilter::AcceptingNone() {
  SectionFilter filter;
  filter.all_ = false;
  return filter;
}

// Section 5 sets bit 5 of `low_`, section 70 goes into `high_`. The range check also keeps the
// shift below 64, past which it would be undefined. A section accepted twice changes nothing in
// the answers.
void SectionFilter::Accept(int32_t section) {
  all_ = false;
  if (section >= 0 && section < 64) {
    low_ |= uint64_t{1} << section;
  } else {
    high_.push_back(section);
  }
}

SectionFilter MakeSectionFilter(const ShardInvertedIndex &index,
                                const std::vector<std::string> &names) {
  if (names.empty())
    return SectionFilter();
  SectionFilter filter = SectionFilter::AcceptingNone();
  for (const std::string &name : names) {
    auto it = index.section_table().names.find(name);
    if (it != index.section_table().names.end())
      filter.Accept(it->second);
  }
  return filter;
}

// The names are compared as a list, so the same names in another order make a second entry. The
// filter is returned by value because another thread may drop the remembered one as soon as the
// lock is released.
SectionFilter ShardInvertedIndex::FilterOf(
    const std::vector<std::string> &names) const {
  if (names.empty())
    return SectionFilter();
  MutexLock lock(&filters_mutex_);
  // Searched from the newest entry back. A hit does not move the entry, so eviction goes by when a
  // list was first remembered, not by when it was last used.
  for (auto it = filters_.rbegin(); it != filters_.rend(); ++it) {
    if (it->first == names)
      return it->second;
  }
  SectionFilter filter = MakeSectionFilter(*this, names);
  // Room is made before the new entry goes in, so at most kKeptFilters entries are held. Erasing
  // the front drops the oldest.
  if (filters_.size() == kKeptFilters)
    filters_.erase(filters_.begin());
  filters_.emplace_back(names, filter);
  return filter;
}

bool IsCompletionSection(const ShardInvertedIndex &index, int32_t section) {
  const auto &sections = index.section_table().sections;
  return section >= 0 && static_cast<size_t>(section) < sections.size() &&
         sections[section].has_completion_of();
}

namespace {

// A section that completes another and is itself completed does not count here. Each section is
// therefore treated as plain or as completion, never as both.
bool IsCompletedSection(const ShardInvertedIndex &index, uint32_t section) {
  return !IsCompletionSection(index, static_cast<int32_t>(section)) &&
         index.section_table().completion_of.count(
             static_cast<int32_t>(section)) > 0;
}

// Whether `filter` takes a completed section of the index.
bool AcceptsCompletedSection(const ShardInvertedIndex &index,
                             const SectionFilter &filter) {
  for (const auto &[section, completion] : index.section_table().completion_of) {
    if (IsCompletedSection(index, static_cast<uint32_t>(section)) &&
        filter(section))
      return true;
  }
  return false;
}

// Turns the group into one iterator per section, appended to `output` in
// section order; false (and nothing appended) when a merge fails.
bool BuildIterators(const ShardInvertedIndex &index, PostingGroup *group,
                    IndexLookupOutput *output) {
  // Results gather here first, because a later section can still fail after earlier ones were
  // built. The caller's output is touched only once all of them have succeeded.
  IndexLookupOutput built;
  for (auto &[section, tiles] : *group) {
    std::vector<std::unique_ptr<PostingIterator>> iterators;
    // Tiles come out of the map in ascending order, and the tile sits above the document number in
    // a key. Running the tile iterators one after another in SeqMatcher therefore keeps the keys
    // ascending.
    for (auto &[tile, entry] : tiles) {
      const PostingListCodec *codec =
          index.section_table().Codec(tile, section);
      if (codec == nullptr)
        return false;
      // These are the upper 32 bits of the tile's document keys: shard 3 and tile 5 give
      // 0x00030005, and document 7 there has the key 0x0003000500000007.
      const uint32_t tile_key = (uint32_t{index.shard()} << 16) | tile;
      // A lone list is handed over as the view it is, with no copy and no merge.
      if (entry.block != nullptr && entry.concatenation.empty()) {
        iterators.push_back(
            codec->NewIterator(tile_key, std::move(entry.block)));
        continue;
      }
      if (entry.block != nullptr) {
        // The first list goes first: lists keep the order in which they were
        // gathered.
        std::string all(entry.block->data(), entry.block->length());
        // The bytes are copied out of the block before it is released, since `all` must not refer
        // to the view.
        all += entry.concatenation;
        entry.concatenation = std::move(all);
        entry.block.reset();
      }
      // Each gathered list is a complete encoding of its own, so their bytes cannot be read as one
      // list until the codec has merged them. An empty result stands for a failed merge.
      std::string merged = codec->MergeConcatenated(entry.concatenation);
      if (merged.empty())
        return false;
      iterators.push_back(codec->NewIterator(
          tile_key, std::make_unique<StringMemBlock>(std::move(merged))));
    }
    if (iterators.empty())
      continue;
    std::unique_ptr<PostingIterator> iterator =
        iterators.size() == 1
            ? std::move(iterators[0])
            : std::make_unique<SeqMatcher>(std::move(iterators), "");
    built.emplace_back(index.section_table().sections[section].name(),
                       std::move(iterator));
  }
  for (auto &pair : built)
    output->push_back(std::move(pair));
  return true;
}

// Whether the pair header of the value names a completion section.
bool NamesCompletionSection(const ShardInvertedIndex &index,
                            const MemBlock &value) {
  // Only the pair header is decoded, which is cheaper than finding the list ends. A header that
  // does not decode counts as naming none, which sends CollectPrefix to the dictionary walk.
  std::vector<std::pair<uint16_t, uint32_t>> pairs;
  const uint8_t *begin = Bytes(value.data());
  if (!DecodeInterpolativePairLists(begin, begin + value.length(), &pairs).ok())
    return false;
  for (const auto &pair : pairs) {
    if (IsCompletionSection(index, static_cast<int32_t>(pair.second)))
      return true;
  }
  return false;
}

// Calls `visit` with every list of every stored term, in term order; terms
// whose values do not decode are passed over. Values are copied: the iterator's
// view lasts only while it stays on its term.
void ForEachList(const ShardInvertedIndex &index,
                 const std::function<void(const std::string &,
                                          const TermValueEntry &)> &visit) {
  std::unique_ptr<TermIterator> terms = index.dictionary().NewIterator("");
  std::vector<TermValueEntry> entries;
  for (; terms != nullptr && !terms->done(); terms->Next()) {
    const auto [data, size] = terms->value();
    const std::string value(data, size);
    const uint8_t *begin = Bytes(value.data());
    // Damaged terms are skipped, so reconstruction and statistics cover what can be read. The walk
    // in CollectPrefix differs: there one damaged term fails the lookup.
    if (!DecodeTermValue(index, begin, begin + value.size(), &entries).ok())
      continue;
    for (const TermValueEntry &entry : entries)
      visit(terms->key(), entry);
  }
}

std::shared_ptr<const MemBlock> Shared(std::unique_ptr<MemBlock> block) {
  return std::shared_ptr<const MemBlock>(std::move(block));
}

} // namespace

ShardInvertedIndex::ShardInvertedIndex(
    uint16_t shard, std::unique_ptr<SectionTable> sections,
    std::unique_ptr<TermDictionary> dictionary,
    std::shared_ptr<const TermSummary> summary,
    std::shared_ptr<const ValueDirectory> directory)
    : shard_(shard), sections_(std::move(sections)),
      dictionary_(std::move(dictionary)), summary_(std::move(summary)),
      directory_(std::move(directory)) {}

bool ShardInvertedIndex::RecordsCompletionSection(
    const ValueDirectory::Value &value) const {
  for (const ValueDirectory::List &list : value.lists) {
    if (IsCompletionSection(*this, static_cast<int32_t>(list.section)))
      return true;
  }
  return false;
}

// Works from the recorded offsets and lengths without touching the value's bytes. True with
// nothing appended is a full answer, meaning that the filter left no list. False means that the
// caller has to read the value. The iterators get a raw pointer to this index's dictionary, so the
// index must outlive them.
bool ShardInvertedIndex::CollectDeferred(
    const std::string &term, const ValueDirectory::Value &value, bool prefix,
    const std::vector<std::string> &section_names,
    IndexLookupOutput *output) const {
  const SectionFilter filter = FilterOf(section_names);
  std::map<uint32_t, std::map<uint16_t, const ValueDirectory::List *>> group;
  for (const ValueDirectory::List &list : value.lists) {
    const int32_t section = static_cast<int32_t>(list.section);
    uint32_t credited = list.section;
    if (!prefix) {
      if (IsCompletionSection(*this, section) || !filter(section))
        continue;
    } else {
      // The term itself is stored, so its completion is empty: only completion sections
      // answer, for their bases.
      if (!IsCompletionSection(*this, section))
        continue;
      auto base = sections_->base_of.find(section);
      if (base == sections_->base_of.end() || !filter(base->second))
        continue;
      credited = static_cast<uint32_t>(base->second);
    }
    // A reference into the group, so the check and the assignment below use the same slot. It is
    // already taken when, for example, two completion sections of one base both have a list in the
    // same tile.
    const ValueDirectory::List *&slot = group[credited][list.tile];
    if (slot != nullptr)
      return false;
    slot = &list;
  }
  IndexLookupOutput built;
  for (const auto &[section, tiles] : group) {
    std::vector<std::unique_ptr<PostingIterator>> iterators;
    for (const auto &[tile, list] : tiles) {
      // A list is read with the codec of the section it is credited to, as
      // the lookup that reads the value does: a completion list's
      // attachments are read as its base's.
      const PostingListCodec *codec = sections_->Codec(tile, section);
      if (codec == nullptr)
        return false;
      const uint32_t tile_key = (uint32_t{shard_} << 16) | tile;
      iterators.push_back(std::make_unique<DeferredListIterator>(
          std::make_shared<DeferredValuePart>(dictionary_.get(), term,
                                              list->offset, list->length,
                                              value.position),
          codec, tile_key, *list));
    }
    std::unique_ptr<PostingIterator> iterator =
        iterators.size() == 1
            ? std::move(iterators[0])
            : std::make_unique<SeqMatcher>(std::move(iterators), "");
    built.emplace_back(sections_->sections[section].name(),
                       std::move(iterator));
  }
  for (auto &pair : built)
    output->push_back(std::move(pair));
  return true;
}

// `value` must belong to exactly the term asked for. Completion sections are left out even when
// the filter takes them, because their postings come from longer terms.
bool ShardInvertedIndex::CollectExact(
    const std::shared_ptr<const MemBlock> &value,
    const std::vector<std::string> &section_names,
    IndexLookupOutput *output) const {
  const SectionFilter filter = FilterOf(section_names);
  PostingGroup group;
  std::vector<TermValueEntry> entries;
  const uint8_t *begin = Bytes(value->data());
  // All lists are cut before the filter is asked, because a list's start is known only from the
  // end of the one before it. Damage in an unwanted section thus fails the lookup too.
  if (!DecodeTermValue(*this, begin, begin + value->length(), &entries).ok())
    return false;
  for (const TermValueEntry &entry : entries) {
    const int32_t section = static_cast<int32_t>(entry.section);
    if (IsCompletionSection(*this, section) || !filter(section))
      continue;
    AppendView(View(value, entry), &group[entry.section][entry.tile]);
  }
  return BuildIterators(*this, &group, output);
}

// Has two ways to an answer. If the value names a completion section, its ready-made lists are
// enough. Otherwise the longer terms are walked and their lists merged. `completion` is the text
// the dictionary adds to `prefix` to reach the term that owns `value`, and it is empty when the
// prefix is itself that term. A null `value` goes straight to the walk.
bool ShardInvertedIndex::CollectPrefix(
    const std::string &prefix, const std::string &completion,
    const std::shared_ptr<const MemBlock> &value,
    const std::vector<std::string> &section_names,
    IndexLookupOutput *output) const {
  const SectionFilter filter = FilterOf(section_names);
  PostingGroup group;
  std::vector<TermValueEntry> entries;
  if (value != nullptr && NamesCompletionSection(*this, *value)) {
    const uint8_t *begin = Bytes(value->data());
    if (!DecodeTermValue(*this, begin, begin + value->length(), &entries).ok())
      return false;
    for (const TermValueEntry &entry : entries) {
      const int32_t section = static_cast<int32_t>(entry.section);
      // Completion lists are grouped under their base, and the filter is asked about the base.
      // Callers name plain sections and get the results under those names.
      if (IsCompletionSection(*this, section)) {
        // A completion section without a known base has no section to credit.
        auto base = sections_->base_of.find(section);
        if (base == sections_->base_of.end() || !filter(base->second))
          continue;
        AppendView(View(value, entry), &group[base->second][entry.tile]);
      } else if (IsCompletedSection(*this, entry.section) &&
                 !completion.empty() && filter(section)) {
        // With a non-empty completion the value belongs to a longer term, whose own postings are
        // prefix matches. With an empty one they belong to the prefix itself and are the exact
        // lookup's to report; the walk below skips that term for the same reason.
        AppendView(View(value, entry), &group[entry.section][entry.tile]);
      }
    }
    return BuildIterators(*this, &group, output);
  }
  // The walk adds the lists of completed sections alone: when the filter takes none of them
  // (a lookup of restrict cells, say), it would visit and decode every longer term for nothing.
  if (!AcceptsCompletedSection(*this, filter))
    return true;
  std::unique_ptr<TermIterator> terms = dictionary_->NewIterator(prefix);
  if (terms == nullptr)
    return false;
  for (; !terms->done(); terms->Next()) {
    if (terms->key() == prefix)
      continue;
    const auto [data, size] = terms->value();
    if (!DecodeTermValue(*this, Bytes(data), Bytes(data) + size, &entries).ok())
      return false;
    for (const TermValueEntry &entry : entries) {
      if (!IsCompletedSection(*this, entry.section) ||
          !filter(static_cast<int32_t>(entry.section))) {
        continue;
      }
      // The bytes are copied because the iterator's view of the value ends with the next step.
      // Lists are added in term order.
      group[entry.section][entry.tile].concatenation.append(
          reinterpret_cast<const char *>(entry.start),
          static_cast<size_t>(entry.length));
    }
  }
  // A walk stopped by an error also reports done. Without this check a partial result would pass
  // for a whole one.
  if (!terms->status().ok())
    return false;
  return BuildIterators(*this, &group, output);
}

bool ShardInvertedIndex::LookupExact(
    const std::string &term, const std::vector<std::string> &section_names,
    IndexLookupOutput *output) const {
  if (summary_ != nullptr && !summary_->MayHoldTerm(term))
    return true;
  if (directory_ != nullptr) {
    // What the deferred lists cannot answer is answered by reading the value.
    const ValueDirectory::Value *recorded = directory_->Find(term);
    // When this fails it has appended nothing, so the reading below starts from an untouched
    // output and no list is reported twice.
    if (recorded != nullptr &&
        CollectDeferred(term, *recorded, false, section_names, output)) {
      return true;
    }
  }
  std::string completion;
  std::unique_ptr<MemBlock> value;
  Status error;
  // Not found and failed both come back as false; `error` tells them apart, so a missing term is a
  // successful empty answer.
  if (!dictionary_->Lookup(term, &completion, &value, &error))
    return error.ok();
  // A non-empty completion means that the dictionary found a longer term beginning with `term`.
  // Its value must not be reported as an exact match.
  if (!completion.empty() || value == nullptr)
    return true;
  return CollectExact(Shared(std::move(value)), section_names, output);
}

bool ShardInvertedIndex::MayHoldTermsBeginningWith(const std::string &prefix,
                                                   bool *holds) const {
  if (summary_ != nullptr && !summary_->MayHoldPrefix(prefix)) {
    *holds = false;
    return true;
  }
  Status error;
  *holds = dictionary_->Lookup(prefix, nullptr, nullptr, &error);
  return error.ok();
}

bool ShardInvertedIndex::LookupPrefix(
    const std::string &prefix, const std::vector<std::string> &section_names,
    IndexLookupOutput *output) const {
  if (summary_ != nullptr && !summary_->MayHoldPrefix(prefix))
    return true;
  if (directory_ != nullptr) {
    if (const ValueDirectory::Value *recorded = directory_->Find(prefix)) {
      // The prefix is a stored term: its completion is empty, and without completion
      // sections its value takes no part (the dictionary is walked).
      if (!RecordsCompletionSection(*recorded))
        return CollectPrefix(prefix, "", nullptr, section_names, output);
      // If two lists would need merging, control goes on to the dictionary, and CollectPrefix
      // reads and merges them.
      if (CollectDeferred(prefix, *recorded, true, section_names, output))
        return true;
    }
  }
  std::string completion;
  std::unique_ptr<MemBlock> value;
  Status error;
  if (!dictionary_->Lookup(prefix, &completion, &value, &error))
    return error.ok();
  return CollectPrefix(prefix, completion, Shared(std::move(value)),
                       section_names, output);
}

// When term and prefix are equal, one dictionary lookup can serve both answers, and the iterators
// of both outputs share the value block. On failure `exact_output` may already hold results, so a
// caller must go by the return value.
bool ShardInvertedIndex::LookupExactAndPrefix(
    const std::string &term, const std::string &prefix,
    const std::vector<std::string> &section_names,
    IndexLookupOutput *exact_output, IndexLookupOutput *prefix_output) const {
  if (term != prefix) {
    return LookupExact(term, section_names, exact_output) &&
           LookupPrefix(prefix, section_names, prefix_output);
  }
  // No term begins with it: neither the term itself nor longer ones are there.
  if (summary_ != nullptr && !summary_->MayHoldPrefix(term))
    return true;
  if (directory_ != nullptr) {
    const ValueDirectory::Value *recorded = directory_->Find(term);
    if (recorded != nullptr &&
        CollectDeferred(term, *recorded, false, section_names, exact_output)) {
      return LookupPrefix(prefix, section_names, prefix_output);
    }
  }
  std::string completion;
  std::unique_ptr<MemBlock> value;
  Status error;
  if (!dictionary_->Lookup(term, &completion, &value, &error))
    return error.ok();
  std::shared_ptr<const MemBlock> shared = Shared(std::move(value));
  // The same test as in LookupExact: a value reached through a completion is a longer term's and
  // counts for the prefix answer alone.
  if (completion.empty() && shared != nullptr &&
      !CollectExact(shared, section_names, exact_output)) {
    return false;
  }
  return CollectPrefix(prefix, completion, shared, section_names,
                       prefix_output);
}

// Rebuilds a document by looking for its key in the lists of the whole dictionary, so the cost
// grows with the index and not with the document. A key of another shard, or one that no list
// holds, gives a document without sections.
DocumentProto ShardInvertedIndex::ReconstructDocument(uint64_t key) const {
  DocumentProto document;
  if ((key >> 48) != shard_)
    return document;
  // The narrowing drops the shard bits: for key 0x0003000500000007 the shift gives 0x00030005 and
  // the cast leaves tile 5.
  const uint16_t tile = static_cast<uint16_t>(key >> 32);
  std::map<uint32_t, std::map<std::string, PostingToken>> tokens;
  ForEachList(*this, [&](const std::string &term, const TermValueEntry &entry) {
    if (entry.tile != tile ||
        IsCompletionSection(*this, static_cast<int32_t>(entry.section))) {
      return;
    }
    // Not checked for null, because the entry was cut with the codec of this same pair from the
    // same table.
    const PostingListCodec *codec = sections_->Codec(entry.tile, entry.section);
    std::unique_ptr<PostingIterator> postings =
        codec->NewIterator((uint32_t{shard_} << 16) | tile,
                           std::make_unique<BorrowedMemBlock>(
                               reinterpret_cast<const char *>(entry.start),
                               static_cast<size_t>(entry.length)));
    postings->SkipTo(key);
    // SkipTo may stop at a later key when this document is not in the list, so the key is
    // compared. The token is created only after that, which keeps absent terms out of the result.
    if (postings->done() || postings->key() != key)
      return;
    postings->FillAttachments(&tokens[entry.section][term]);
  });
  for (const auto &[section, by_term] : tokens) {
    DocumentProto::Section *out = document.add_sections();
    out->set_name(sections_->sections[section].name());
    out->set_attachment_kind(sections_->sections[section].attachment_kind());
    for (const auto &[term, token] : by_term) {
      PostingToken *copy = out->add_tokens();
      *copy = token;
      // Set after the copy, which would otherwise overwrite the text.
      copy->set_text(term);
    }
  }
  return document;
}

// Completion sections are counted like the others, so postings gathered there add to the totals a
// second time. A list whose statistics cannot be computed is left out of both its section and the
// overall sums.
void ShardInvertedIndex::ComputeStats(IndexStatsAccumulator *stats) const {
  ForEachList(*this, [&](const std::string &term, const TermValueEntry &entry) {
    InvertedIndexStatsProto::PostingList list;
    list.set_term(term);
    const PostingListCodec *codec = sections_->Codec(entry.tile, entry.section);
    if (!codec->ComputeStats(entry.start, entry.start + entry.length, &list)
             .ok())
      return;
    const std::string &name = sections_->sections[entry.section].name();
    auto [it, added] = stats->sections.try_emplace(name);
    if (added)
      it->second.set_name(name);
    AccumulatePostingListStats(list, &it->second);
    AccumulatePostingListStats(list, &stats->all);
  });
}

// A failure to open the dictionary or to build the section table fails the opening. A failed
// summary pass does not: the index then works without summary and directory, and its lookups go to
// the dictionary.
StatusOr<std::unique_ptr<ShardInvertedIndex>>
OpenShardInvertedIndex(std::unique_ptr<ByteSource> file, uint16_t shard,
                       ReusableIndexParts *parts) {
  InvertedIndexDescriptor descriptor;
  StatusOr<std::unique_ptr<TermDictionary>> dictionary = OpenTermDictionary(
      std::move(file), &descriptor,
      parts != nullptr ? &parts->trie_region : nullptr);
  if (!dictionary.ok())
    return std::move(dictionary).status();
  StatusOr<std::unique_ptr<SectionTable>> table = BuildSectionTable(descriptor);
  if (!table.ok())
    return std::move(table).status();
  std::shared_ptr<const TermSummary> summary =
      parts != nullptr ? parts->summary : nullptr;
  std::shared_ptr<const ValueDirectory> directory =
      parts != nullptr ? parts->directory : nullptr;
  // Both are made in the same pass, so if either is missing both are made again, and they always
  // describe the same walk.
  if (summary == nullptr || directory == nullptr) {
    auto values = std::make_shared<ValueDirectory>();
    const SectionTable &sections = *table.value();
    // While the summary reads the terms, the callback records each value in the directory. It uses
    // the section table through a reference, so the table is moved into the index only after this
    // pass.
    summary = TermSummary::Build(
        *dictionary.value(),
        [&](const std::string &term, StringPiece value, int64_t position) {
          values->Add(sections, term, value, position);
        });
    // A dictionary that cannot be walked whole gets neither: its lookups meet the damage.
    directory = summary != nullptr ? std::move(values) : nullptr;
  }
  if (parts != nullptr) {
    parts->summary = summary;
    parts->directory = directory;
  }
  return std::make_unique<ShardInvertedIndex>(
      shard, std::move(table.value()), std::move(dictionary.value()),
      std::move(summary), std::move(directory));
}

InvertedIndexStatsProto::PostingList *
AccumulatePostingListStats(const InvertedIndexStatsProto::PostingList &list,
                           IndexStatsSection *section) {
  // Lists of 10 bytes with 4 documents and then 8 bytes with 6 documents leave a count of 2, the
  // first as largest by bytes, the second as largest by documents, and a total of 18 bytes and 10
  // documents.
  section->set_posting_list_count(section->posting_list_count() + 1);
  if (list.bytes() > section->largest_by_bytes().bytes() &&
      section->mutable_largest_by_bytes() != &list) {
    *section->mutable_largest_by_bytes() = list;
  }
  if (list.documents() > section->largest_by_documents().documents() &&
      section->mutable_largest_by_documents() != &list) {
    *section->mutable_largest_by_documents() = list;
  }
  InvertedIndexStatsProto::PostingList *total = section->mutable_total();
  total->set_bytes(total->bytes() + list.bytes());
  total->set_documents(total->documents() + list.documents());
  total->set_attachment_bits(total->attachment_bits() + list.attachment_bits());
  return total;
}

ReusableIndexParts ReusableIndexCache::Find(const std::string &key) const {
  MutexLock lock(&mu_);
  auto it = kept_.find(key);
  // The copy shares ownership of the parts, so they stay alive for the caller even if Replace
  // drops them from the cache right afterwards.
  return it == kept_.end() ? ReusableIndexParts() : it->second;
}

void ReusableIndexCache::Replace(
    std::map<std::string, ReusableIndexParts> latest) {
  // Declared outside the locked block so that the old parts, which can be large, are released
  // after the mutex is. Other threads do not wait for that.
  std::map<std::string, ReusableIndexParts> dropped;
  {
    MutexLock lock(&mu_);
    dropped = std::exchange(kept_, std::move(latest));
  }
}

std::map<std::string, ReusableIndexParts> ReusableIndexCache::kept() const {
  MutexLock lock(&mu_);
  return kept_;
}

} // namespace zud
