/*
 * Builds the bytes of an inverted index from an in-memory input. AddCompletions, when wanted, must
 * run before WriteInvertedIndex, since all it does is add postings to the input's terms.
 * WriteInvertedIndex then encodes each term through WriteTermValue, puts the values into a paged
 * dictionary or a trie, and appends a descriptor. Term values name tiles and sections by their
 * position in the input's vectors, and the descriptor lists them in that same order.
 */
#include "offline/search/testing/inverted_index_writer.h"

#include <algorithm>
#include <memory>

#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_set.h"
#include "offline/search/index/trailing_descriptor.h"
#include "offline/search/testing/term_dictionary_writer.h"

namespace zud {
namespace {

// Merges through a map keyed by document, so `into` ends up with one entry per document in
// ascending order, as WritePostingList demands.
void Unite(const std::vector<PostingEntry> &from,
           std::vector<PostingEntry> *into) {
  std::map<uint32_t, PostingEntry> merged;
  for (const PostingEntry &e : *into)
    merged[e.document] = e;
  for (const PostingEntry &e : from) {
    auto [it, added] = merged.try_emplace(e.document, e);
    if (added)
      continue;
    it->second.score = std::max(it->second.score, e.score);
    std::vector<uint32_t> values = it->second.values;
    values.insert(values.end(), e.values.begin(), e.values.end());
    // Sorted first because std::unique drops only adjacent repeats: {3, 7} and {3, 5} become {3,
    // 5, 7}.
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    it->second.values = values;
  }
  into->clear();
  for (auto &[document, e] : merged)
    into->push_back(e);
}

} // namespace

void AddCompletions(IndexWriterInput *input, size_t max_prefix_length) {
  // Kept apart from the input until the end, so the loops below never walk postings they have just
  // added.
  std::map<std::string, TermPostings> added;
  for (uint32_t c = 0; c < input->sections.size(); ++c) {
    const auto &of = input->sections[c].completion_of;
    if (!of.has_value())
      continue;
    uint32_t base = 0;
    while (base < input->sections.size() && input->sections[base].name != *of)
      ++base;
    // A base name that matches no section skips the completion section without an error.
    if (base == input->sections.size())
      continue;
    for (const auto &[term, postings] : input->terms) {
      for (const auto &[where, entries] : postings) {
        if (where.second != base)
          continue;
        // With `max_prefix_length` 2, "cafe" gives "c" and "ca", while "ca" gives only "c".
        // Lengths count bytes, so a prefix may end inside a multi-byte character.
        for (size_t n = 1; n < term.size() && n <= max_prefix_length; ++n) {
          Unite(entries, &added[term.substr(0, n)][{where.first, c}]);
        }
      }
    }
  }
  for (auto &[prefix, postings] : added) {
    // Replaces whatever the input already held for this prefix, tile and completion section.
    for (auto &[where, entries] : postings)
      input->terms[prefix][where] = std::move(entries);
  }
}

Status WriteTermValue(const IndexWriterInput &input,
                      const TermPostings &postings, std::string *out) {
  std::vector<uint32_t> tiles;
  // The map orders by tile, then section, so equal tiles are adjacent and comparing with the last
  // one is enough.
  for (const auto &[where, entries] : postings) {
    if (tiles.empty() || tiles.back() != where.first)
      tiles.push_back(where.first);
  }
  BitWriter header;
  if (!tiles.empty())
    EncodeGammaIntegerSet(tiles.data(), tiles.size(), &header);
  for (uint32_t tile : tiles) {
    std::vector<uint32_t> sections;
    for (const auto &[where, entries] : postings) {
      if (where.first == tile)
        sections.push_back(where.second);
    }
    EncodeGammaIntegerSet(sections.data(), sections.size(), &header);
  }
  header.Flush(out);
  // The lists are written without their tile or section, so they must follow in the order of the
  // header's pairs.
  for (const auto &[where, entries] : postings) {
    if (where.first >= input.tiles.size() ||
        where.second >= input.sections.size()) {
      return Status(kCodeFailure, 0);
    }
    const IndexWriterTile &tile = input.tiles[where.first];
    StatusOr<std::unique_ptr<MinFixedHitRankCoder>> coder =
        MinFixedHitRankCoder::Create(tile.hit_rank);
    if (!coder.ok())
      return std::move(coder).status();
    Status written =
        WritePostingList(tile.layout, input.sections[where.second].kind,
                         coder.value().get(), entries, out);
    if (!written.ok())
      return written;
  }
  return Status();
}

Status WriteInvertedIndex(const IndexWriterInput &input, std::string *out) {
  std::map<std::string, std::string> values;
  for (const auto &[term, postings] : input.terms) {
    Status written = WriteTermValue(input, postings, &values[term]);
    if (!written.ok())
      return written;
  }
  // The count includes the prefixes AddCompletions added, as they are terms like the others.
  const int levels = input.levels > 0
                         ? input.levels
                         : PagedLevelsFor(values.size(), input.entries_per_block);
  *out = input.paged ? WritePagedDictionary(values, input.entries_per_block, levels)
                     : WriteLabelledTrie(values);
  lumo_zud_offline::search::InvertedIndexDescriptorProto descriptor;
  if (input.paged) {
    descriptor.mutable_format()->set_paged_dictionary(true);
  } else {
    descriptor.mutable_format()->set_trie_dictionary(true);
  }
  for (const IndexWriterSection &s : input.sections) {
    auto *section = descriptor.add_sections();
    section->set_name(s.name);
    if (s.completion_of.has_value())
      section->set_completion_of(*s.completion_of);
    section->set_attachment_kind(s.kind);
  }
  for (const IndexWriterTile &t : input.tiles) {
    auto *tile = descriptor.add_tiles();
    *tile->mutable_name_attachment_format()->mutable_hit_rank() = t.hit_rank;
    // Has to agree with the layout WriteTermValue passed on for this tile, as it tells how each
    // list's first document is coded.
    if (t.layout.fixed_width) {
      tile->mutable_posting_list_format()->set_gamma_first(false);
      tile->mutable_posting_list_format()->set_first_bits(t.layout.first_bits);
    } else {
      tile->mutable_posting_list_format()->set_gamma_first(true);
    }
  }
  return AppendTrailingDescriptor(descriptor.SerializeAsString(), out);
}

} // namespace zud
