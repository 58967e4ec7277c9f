// Posting-list speed: decoding by Next with and without name attachments, intersection of two
// lists by SkipTo, and Merge. Items are postings.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/search/index/posting_attachment.h"
#include "offline/search/index/posting_list_codec.h"
#include "offline/search/testing/posting_intersection.h"
#include "offline/search/testing/posting_list_writer.h"
#include "strings/memblock.h"

namespace zud {
namespace {

using lumo_zud_offline::search::NAME_ATTACHMENT;
using lumo_zud_offline::search::NO_ATTACHMENT;
using lumo_zud_offline::search::SectionAttachmentKind;

MinFixedHitRankCoder::MinFixed HitRank() {
  MinFixedHitRankCoder::MinFixed hit_rank;
  hit_rank.set_bits(4);
  return hit_rank;
}

std::unique_ptr<PostingListCodec> Codec(SectionAttachmentKind kind) {
  std::unique_ptr<AttachmentCodec> attachments;
  if (kind == NAME_ATTACHMENT) {
    attachments = NameAttachmentCodec::Create(HitRank()).ValueOrDie();
  } else {
    attachments = std::make_unique<NoAttachmentCodec>();
  }
  return MakePostingListCodec(InvertedIndexTile(), std::move(attachments)).ValueOrDie();
}

// `n` documents, each present with probability 1 / density_inverse; about half of them with a
// stored name score.
std::string List(SectionAttachmentKind kind, size_t n, uint32_t density_inverse, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<PostingEntry> entries;
  uint32_t d = 1;
  for (size_t i = 0; i < n; ++i) {
    entries.push_back({d, static_cast<float>(rng() % 100) / 100.0f, {}});
    d += density_inverse == 1 ? 1 : 1 + rng() % (2 * density_inverse - 1);
  }
  auto coder = MinFixedHitRankCoder::Create(HitRank()).ValueOrDie();
  std::string out;
  WritePostingList(PostingListLayout{}, kind, coder.get(), entries, &out);
  return out;
}

std::unique_ptr<MemBlock> Block(const std::string& s) {
  return std::make_unique<BorrowedMemBlock>(s.data(), s.size());
}

// Args: documents, density inverse, with name attachments (1) or none (0).
void BM_Next(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const SectionAttachmentKind kind = state.range(2) ? NAME_ATTACHMENT : NO_ATTACHMENT;
  const auto codec = Codec(kind);
  const std::string list = List(kind, n, static_cast<uint32_t>(state.range(1)), 1);
  PostingToken token;
  for (auto _ : state) {
    auto it = codec->NewIterator(1, Block(list));
    uint64_t sum = 0;
    for (; !it->done(); it->Next()) {
      sum += it->key();
      if (kind == NAME_ATTACHMENT) it->FillAttachments(&token);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_Next)
    ->ArgsProduct({{100, 10000, 1000000}, {2, 10, 100, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Leapfrog intersection of a list of `range(0)` documents with one `range(1)` times smaller,
// both over the same span of document numbers; items are the postings of both lists.
void BM_IntersectBySkipTo(benchmark::State& state) {
  const size_t large = static_cast<size_t>(state.range(0));
  const size_t small = large / static_cast<size_t>(state.range(1));
  const auto codec = Codec(NO_ATTACHMENT);
  const std::string a = List(NO_ATTACHMENT, large, 4, 1);
  const std::string b = List(NO_ATTACHMENT, small, 4 * static_cast<uint32_t>(state.range(1)), 2);
  for (auto _ : state) {
    auto x = codec->NewIterator(1, Block(a));
    auto y = codec->NewIterator(1, Block(b));
    const uint64_t matches = CountCommonDocuments(x.get(), y.get());
    benchmark::DoNotOptimize(matches);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (large + small)));
}
BENCHMARK(BM_IntersectBySkipTo)->Args({100000, 1})->Args({100000, 100})->Unit(benchmark::kMicrosecond);

// Merge of four lists of `range(0)` documents each.
void BM_Merge(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const SectionAttachmentKind kind = state.range(1) ? NAME_ATTACHMENT : NO_ATTACHMENT;
  const auto codec = Codec(kind);
  std::vector<std::string> lists;
  std::vector<PostingListBytes> inputs;
  for (uint32_t i = 0; i < 4; ++i) lists.push_back(List(kind, n, 8, 10 + i));
  for (const std::string& l : lists) {
    const auto* p = reinterpret_cast<const uint8_t*>(l.data());
    inputs.push_back({p, p + l.size()});
  }
  for (auto _ : state) benchmark::DoNotOptimize(codec->Merge(inputs));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 4 * n));
}
BENCHMARK(BM_Merge)->ArgsProduct({{1000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zud
