/*
 * Encodes one posting list: the document count, the first document, for two or more documents the
 * span and the set itself, then an attachment block chosen by the section's kind. Attachments
 * refer to documents by their 0-based rank in the list, so entry order ties the two parts
 * together.
 */
#include "offline/search/testing/posting_list_writer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_set.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

using lumo_zud_offline::search::SectionAttachmentKind;

// Entries that quantize to 0 are left out, which lets q - 1 be stored: levels 0, 3, 1 give ranks 1
// and 2 with values 2 and 0. The values wait in `stored` because the rank set precedes them.
void WriteNameBlock(const MinFixedHitRankCoder& coder, const std::vector<PostingEntry>& entries,
                    BitWriter* writer) {
  std::vector<uint32_t> ranks;  // 0-based
  BitWriter stored;
  for (size_t i = 0; i < entries.size(); ++i) {
    const uint64_t q = coder.Quantize(ClampUnit(entries[i].score));
    if (q == 0) continue;
    ranks.push_back(static_cast<uint32_t>(i));
    stored.WriteBits(static_cast<uint32_t>(q - 1), coder.bits());
  }
  if (ranks.empty()) {
    writer->WriteBits(0, 1);
    return;
  }
  writer->WriteBits(1, 1);
  EncodeGammaIntegerSet(ranks.data(), ranks.size(), writer);  // stores the 1-based ranks
  writer->Append(stored);
}

void WriteRelBlock(const std::vector<PostingEntry>& entries, BitWriter* writer) {
  // By value, the ranks carrying it; one triple per run of consecutive documents.
  std::map<uint32_t, std::vector<size_t>> carriers;
  for (size_t i = 0; i < entries.size(); ++i) {
    for (uint32_t v : entries[i].values) carriers[v].push_back(i);
  }
  std::string triples;
  for (const auto& [value, ranks] : carriers) {
    for (size_t j = 0; j < ranks.size();) {
      size_t k = j + 1;
      // Documents 5, 6, 9 all carrying value 7 give the triples (0, 2, 7) and (2, 1, 7): start
      // rank, run length, value.
      while (k < ranks.size() && entries[ranks[k]].document == entries[ranks[k - 1]].document + 1) {
        ++k;
      }
      PrefixVarint::Append32(&triples, static_cast<uint32_t>(ranks[j]));
      PrefixVarint::Append32(&triples, static_cast<uint32_t>(k - j));
      PrefixVarint::Append32(&triples, value);
      j = k;
    }
  }
  writer->WriteAlignedBytes(triples);
}

}  // namespace

Status WritePostingList(const PostingListLayout& layout, SectionAttachmentKind kind,
                        const MinFixedHitRankCoder* hit_rank,
                        const std::vector<PostingEntry>& entries, std::string* out) {
  // Document 0 is refused; `first - 1` below would wrap.
  if (entries.empty() || entries.front().document == 0) return Status(kCodeFailure, 0);
  std::vector<uint32_t> documents;
  for (const PostingEntry& e : entries) {
    if (!documents.empty() && e.document <= documents.back()) return Status(kCodeFailure, 0);
    documents.push_back(e.document);
  }
  const uint32_t first = documents.front();
  BitWriter writer;
  writer.WriteGamma(static_cast<uint32_t>(documents.size()));
  if (layout.fixed_width) {
    // Shifting a 32-bit value by 32 is undefined, hence the width test first. With 8 bits the
    // largest first document is 256.
    if (layout.first_bits < 32 && ((first - 1) >> layout.first_bits) != 0) {
      return Status(kCodeFailure, 0);
    }
    writer.WriteBits(first - 1, layout.first_bits);
  } else {
    writer.WriteGamma(first);
  }
  if (documents.size() >= 2) {
    const uint32_t n = static_cast<uint32_t>(documents.size());
    // At least 1, as documents strictly ascend; 5, 6, 9 gives 9 - 5 + 2 - 3 = 3.
    writer.WriteGamma(documents.back() - first + 2 - n);
    EncodeInterpolativeSet(&documents.front(), &documents.back(), &writer);
  }
  switch (kind) {
    case lumo_zud_offline::search::NAME_ATTACHMENT:
      if (hit_rank == nullptr) return Status(kCodeFailure, 0);
      WriteNameBlock(*hit_rank, entries, &writer);
      break;
    case lumo_zud_offline::search::REL_ATTACHMENT:
      WriteRelBlock(entries, &writer);
      break;
    default:
      break;
  }
  // `out` is touched only here, so a failed return leaves it unchanged.
  writer.Flush(out);
  return Status();
}

}  // namespace zud
