// The posting-list family over arbitrary bytes. The first byte picks the layout (gamma or a
// fixed width) and the attachment kind, the second the hit-rank width; the rest is lists back
// to back: ListEnd, iteration with SkipTo and FillAttachments, ComputeStats and Merge, all
// inside the bytes and ending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/attachment_score_iterator.h"
#include "offline/search/index/posting_attachment.h"
#include "offline/search/index/posting_list_codec.h"
#include "strings/memblock.h"

namespace {

// Iterations stop here: a dense list of billions of documents costs a few bytes.
constexpr int kMaxSteps = 1 << 14;

std::unique_ptr<zud::PostingListCodec> CodecFor(uint8_t format, uint8_t bits) {
  zud::InvertedIndexTile tile;
  if (format & 0x4) {
    tile.mutable_posting_list_format()->set_gamma_first(false);
    tile.mutable_posting_list_format()->set_first_bits(format >> 3);
  }
  std::unique_ptr<zud::AttachmentCodec> attachments;
  switch (format & 0x3) {
    case 1: {
      zud::MinFixedHitRankCoder::MinFixed hit_rank;
      hit_rank.set_bits(bits % 40);
      auto codec = zud::NameAttachmentCodec::Create(hit_rank);
      if (!codec.ok()) return nullptr;
      attachments = codec.ValueOrDie();
      break;
    }
    case 2:
      attachments = std::make_unique<zud::RelAttachmentCodec>();
      break;
    default:
      attachments = std::make_unique<zud::NoAttachmentCodec>();
  }
  auto codec = zud::MakePostingListCodec(tile, std::move(attachments));
  return codec.ok() ? codec.ValueOrDie() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::unique_ptr<zud::PostingListCodec> codec = CodecFor(data[0], data[1]);
  if (codec == nullptr) return 0;
  // An exact copy, so that a load past the end is seen.
  const size_t length = size - 2;
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
  for (size_t i = 0; i < length; ++i) bytes[i] = data[i + 2];
  const uint8_t* begin = bytes.get();
  const uint8_t* end = begin + length;

  std::vector<zud::PostingListBytes> lists;
  for (const uint8_t* p = begin; p < end && lists.size() < 16;) {
    zud::StatusOr<const uint8_t*> next = codec->ListEnd(p, end);
    zud::PostingListStats stats;
    const bool measured = codec->ComputeStats(p, end, &stats).ok();
    if (!next.ok()) {
      if (measured) std::abort();
      break;
    }
    if (next.value() <= p || next.value() > end || !measured) std::abort();
    if (stats.bytes() != static_cast<uint64_t>(next.value() - p)) std::abort();
    lists.push_back({p, end});

    auto block = std::make_unique<zud::BorrowedMemBlock>(reinterpret_cast<const char*>(p),
                                                         static_cast<size_t>(end - p));
    zud::AttachmentScoreIterator it(codec->NewIterator(0x10001, std::move(block)));
    uint64_t previous = 0;
    for (int step = 0; !it.done() && step < kMaxSteps; ++step) {
      if (it.key() <= previous && step > 0) std::abort();
      previous = it.key();
      zud::PostingToken token;
      it.FillAttachments(&token);
      it.Score();
      if (step % 3 == 0) {
        it.SkipTo(it.key() + 1 + (p[0] & 0x3F));
      } else {
        it.Next();
      }
    }
    p = next.value();
  }
  const std::string merged = codec->Merge(lists);
  if (!merged.empty()) {
    const auto* m = reinterpret_cast<const uint8_t*>(merged.data());
    zud::StatusOr<const uint8_t*> merged_end = codec->ListEnd(m, m + merged.size());
    if (!merged_end.ok() || merged_end.value() != m + merged.size()) std::abort();
  }
  return 0;
}
