#include "offline/search/index/posting_attachment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/interpolative_set.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

Status Failure() { return Status(kCodeFailure, 0); }

// A position that every reader of it sees as failed.
BitReader Failed(BitReader position) {
  position.SetOverrun();
  return position;
}

// ---- No attachment ----

class NoAttachmentDecoder final : public AttachmentDecoder {
 public:
  Status Decode(uint32_t, PostingToken*) override { return Status(); }
};

class NoAttachmentBuilder final : public AttachmentBuilder {
 public:
  Status Add(const BitReader&, RangeSet*) override { return Status(); }
  void Finish(RangeSet*, BitWriter*) override {}
};

// ---- Relation attachment ----

struct Triple {
  uint32_t first;
  uint32_t count;
  uint32_t value;
};

// The triples' bytes of the block at `position`: the byte where its bits start, the
// PrefixVarint length, then that many bytes, all inside the list's bytes.
StatusOr<std::pair<const uint8_t*, const uint8_t*>> LocateTriples(const BitReader& position) {
  if (position.overrun()) return Failure();
  const char* p = reinterpret_cast<const char*>(position.NextByte());
  const char* end = reinterpret_cast<const char*>(position.end());
  uint32_t length = 0;
  p = PrefixVarint::Decode32WithLimit(p, end, &length);
  if (p == nullptr || length > static_cast<size_t>(end - p)) return Failure();
  const auto* begin = reinterpret_cast<const uint8_t*>(p);
  return std::make_pair(begin, begin + length);
}

// Reads the triple at *p (before `end`), advancing *p; false when it does not end in time.
bool ReadTriple(const uint8_t** p, const uint8_t* end, Triple* triple) {
  const char* c = reinterpret_cast<const char*>(*p);
  const char* limit = reinterpret_cast<const char*>(end);
  for (uint32_t* field : {&triple->first, &triple->count, &triple->value}) {
    c = PrefixVarint::Decode32WithLimit(c, limit, field);
    if (c == nullptr) return false;
  }
  *p = reinterpret_cast<const uint8_t*>(c);
  return true;
}

class RelAttachmentDecoder final : public AttachmentDecoder {
 public:
  RelAttachmentDecoder(const uint8_t* begin, const uint8_t* end) : begin_(begin), end_(end) {}

  Status Decode(uint32_t rank, PostingToken* token) override {
    Triple t;
    for (const uint8_t* p = begin_; p != end_;) {
      if (!ReadTriple(&p, end_, &t)) return Failure();
      if (rank >= t.first && rank - t.first < t.count) {
        token->mutable_rel_attachment()->add_doc_numbers(t.value);
      }
    }
    return Status();
  }

 private:
  const uint8_t* begin_;
  const uint8_t* end_;
};

class RelAttachmentBuilder final : public AttachmentBuilder {
 public:
  Status Add(const BitReader& position, RangeSet* documents) override {
    auto located = LocateTriples(position);
    if (!located.ok()) return std::move(located).status();
    const auto [begin, end] = located.value();
    const uint64_t size = documents->size();
    Triple t;
    for (const uint8_t* p = begin; p != end;) {
      if (!ReadTriple(&p, end, &t)) return Failure();
      if (uint64_t{t.first} + t.count > size) return Failure();
      RangeSet& carriers = values_[t.value];
      const size_t before = carriers.ranges().size();
      documents->Select(t.first, t.count, &carriers);
      entries_ += carriers.ranges().size() - before;
      if (entries_ > kMaxMergeEntries) return Failure();
    }
    return Status();
  }

  void Finish(RangeSet* merged, BitWriter* writer) override {
    std::string triples;
    for (auto& [value, carriers] : values_) {
      // Every carrier is a document of the merge, so each run has consecutive ranks there.
      merged->ForEachRankRun(&carriers, [&triples, value = value](uint64_t rank_run) {
        PrefixVarint::Append32(&triples, static_cast<uint32_t>(rank_run));
        PrefixVarint::Append32(&triples, static_cast<uint32_t>(rank_run >> 32));
        PrefixVarint::Append32(&triples, value);
      });
    }
    writer->WriteAlignedBytes(triples);
  }

 private:
  std::map<uint32_t, RangeSet> values_;
  uint64_t entries_ = 0;
};

// ---- Name attachment ----

class ConstantNameAttachmentDecoder final : public AttachmentDecoder {
 public:
  explicit ConstantNameAttachmentDecoder(float score) : score_(score) {}
  Status Decode(uint32_t, PostingToken* token) override {
    token->mutable_name_attachment()->set_score(score_);
    return Status();
  }

 private:
  float score_;
};

class NameAttachmentDecoder final : public AttachmentDecoder {
 public:
  NameAttachmentDecoder(const BitReader& first, const BitReader& values,
                        const MinFixedHitRankCoder* coder)
      : first_(first), values_(values), coder_(coder), ranks_(OpenGammaIntegerSet(first)),
        last_target_(ranks_.value()) {}

  Status Decode(uint32_t rank, PostingToken* token) override {
    const uint64_t target = uint64_t{rank} + 1;  // the set holds 1-based ranks
    float score = coder_->min();
    if (target <= UINT32_MAX) {
      if (target < last_target_) ranks_ = OpenGammaIntegerSet(first_);
      ranks_.AdvanceTo(static_cast<uint32_t>(target));
      last_target_ = target;
      if (ranks_.failed()) return Failure();
      if (!ranks_.done() && ranks_.value() == target) {
        BitReader reader = values_;
        reader.SkipTo(uint64_t{ranks_.rank()} * coder_->bits());
        const uint32_t stored = reader.ReadBits(coder_->bits());
        if (reader.overrun()) return Failure();
        score = coder_->DecodeStored(stored);
      }
    }
    token->mutable_name_attachment()->set_score(score);
    return Status();
  }

 private:
  const BitReader first_;   // just after the flag: the set of ranks
  const BitReader values_;  // just after the set: the stored values
  const MinFixedHitRankCoder* coder_;
  InterpolativeSetDecoder ranks_;
  uint64_t last_target_;
};

class NameAttachmentBuilder final : public AttachmentBuilder {
 public:
  explicit NameAttachmentBuilder(uint32_t bits) : bits_(bits) {}

  Status Add(const BitReader& position, RangeSet* documents) override {
    BitReader reader = position;
    const uint32_t flag = reader.ReadBits(1);
    if (reader.overrun()) return Failure();
    if (flag == 0) return Status();
    // The 0-based ranks of the postings with a stored value.
    InterpolativeSetDecoder set = OpenGammaIntegerSet(reader);
    const uint64_t size = documents->size();
    RangeSet ranks;
    while (!set.done()) {
      const IntegerRun run = set.NextRun();
      if (set.failed()) break;
      if (uint64_t{run.start} - 1 + run.length > size) return Failure();
      ranks.AddRange(run.start - 1, run.length);
    }
    if (set.failed()) return Failure();
    BitReader values = set.reader();
    // The postings' documents, in rank order.
    RangeSet listed;
    for (const RangeSet::Range& r : ranks.ranges()) documents->Select(r.start, r.length, &listed);
    if (bits_ == 0) {
      // Every stored value is 0: only which documents have one matters.
      for (const RangeSet::Range& r : listed.ranges()) zero_width_.AddRange(r.start, r.length);
      return Status();
    }
    // The values must all be there before anything is kept for them.
    if (listed.size() * bits_ > values.BitsLeft()) return Failure();
    for (const RangeSet::Range& r : listed.ranges()) {
      for (uint64_t d = r.start; d < uint64_t{r.start} + r.length; ++d) {
        pairs_.emplace_back(static_cast<uint32_t>(d), values.ReadBits(bits_));
      }
    }
    return Status();
  }

  void Finish(RangeSet* merged, BitWriter* writer) override {
    RangeSet kept;
    BitWriter stored;
    if (bits_ == 0) {
      kept = zero_width_;  // zero-width values write no bits
    } else {
      // By document, the largest value first; the first pair of each document is kept.
      std::sort(pairs_.begin(), pairs_.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
      });
      for (size_t i = 0; i < pairs_.size(); ++i) {
        if (i > 0 && pairs_[i].first == pairs_[i - 1].first) continue;
        kept.Add(pairs_[i].first);
        stored.WriteBits(pairs_[i].second, bits_);
      }
    }
    kept.Normalize();
    if (kept.empty()) {
      writer->WriteBits(0, 1);
      return;
    }
    // The 1-based ranks in the merged list, as runs: a dense stretch stays one run however
    // long it is.
    std::vector<IntegerRun> ranks;
    uint64_t count = 0;
    merged->ForEachRankRun(&kept, [&ranks, &count](uint64_t rank_run) {
      const uint32_t length = static_cast<uint32_t>(rank_run >> 32);
      ranks.push_back({static_cast<uint32_t>(rank_run) + 1, length});
      count += length;
    });
    const uint32_t first = ranks.front().start;
    const uint32_t last = ranks.back().start + ranks.back().length - 1;
    writer->WriteBits(1, 1);
    writer->WriteGamma(static_cast<uint32_t>(count));
    writer->WriteGamma(first);
    if (count >= 2) {
      writer->WriteGamma(last - first + 2 - static_cast<uint32_t>(count));
      EncodeInterpolativeRuns(ranks, writer);
    }
    writer->Append(stored);
  }

 private:
  uint32_t bits_;
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;  // (document, stored value)
  RangeSet zero_width_;  // documents with a stored value when values have no bits
};

}  // namespace

StatusOr<std::unique_ptr<AttachmentDecoder>> NoAttachmentCodec::NewDecoder(
    const BitReader&) const {
  return std::unique_ptr<AttachmentDecoder>(new NoAttachmentDecoder());
}

std::unique_ptr<AttachmentBuilder> NoAttachmentCodec::NewBuilder() const {
  return std::make_unique<NoAttachmentBuilder>();
}

StatusOr<std::unique_ptr<AttachmentDecoder>> RelAttachmentCodec::NewDecoder(
    const BitReader& position) const {
  auto located = LocateTriples(position);
  if (!located.ok()) return std::move(located).status();
  const auto [begin, end] = located.value();
  // Every triple must be whole, so that no later Decode meets a cut one.
  Triple t;
  for (const uint8_t* p = begin; p != end;) {
    if (!ReadTriple(&p, end, &t)) return Failure();
  }
  return std::unique_ptr<AttachmentDecoder>(new RelAttachmentDecoder(begin, end));
}

void RelAttachmentCodec::EncodeSingle(const PostingToken& token, BitWriter* writer) const {
  std::string triples;
  for (uint32_t value : token.rel_attachment().doc_numbers()) {
    PrefixVarint::Append32(&triples, 0);
    PrefixVarint::Append32(&triples, 1);
    PrefixVarint::Append32(&triples, value);
  }
  writer->WriteAlignedBytes(triples);
}

BitReader RelAttachmentCodec::Skip(const BitReader& position) const {
  auto located = LocateTriples(position);
  if (!located.ok()) return Failed(position);
  return BitReader(located.value().second, position.end());
}

std::unique_ptr<AttachmentBuilder> RelAttachmentCodec::NewBuilder() const {
  return std::make_unique<RelAttachmentBuilder>();
}

NameAttachmentCodec::NameAttachmentCodec(std::unique_ptr<MinFixedHitRankCoder> coder)
    : coder_(std::move(coder)) {
  const uint32_t bits = coder_->bits();
  const uint32_t greatest = bits >= 32 ? UINT32_MAX : (uint32_t{1} << bits) - 1;
  const float scores[] = {0.0f, coder_->min(), coder_->DecodeStored(0),
                          coder_->DecodeStored(greatest)};
  bound_ = 0.0f;
  for (float score : scores) {
    // A NaN min scores NaN, which no bound orders.
    if (std::isnan(score)) {
      bound_ = std::numeric_limits<float>::infinity();
      break;
    }
    bound_ = std::max(bound_, score);
  }
}

StatusOr<std::unique_ptr<NameAttachmentCodec>> NameAttachmentCodec::Create(
    const MinFixedHitRankCoder::MinFixed& hit_rank) {
  auto coder = MinFixedHitRankCoder::Create(hit_rank);
  if (!coder.ok()) return std::move(coder).status();
  return std::unique_ptr<NameAttachmentCodec>(new NameAttachmentCodec(coder.ValueOrDie()));
}

StatusOr<std::unique_ptr<AttachmentDecoder>> NameAttachmentCodec::NewDecoder(
    const BitReader& position) const {
  BitReader first = position;
  const uint32_t flag = first.ReadBits(1);
  if (first.overrun()) return Failure();
  if (flag == 0) {
    // Unclamped: the tile's minimum is every posting's score.
    return std::unique_ptr<AttachmentDecoder>(new ConstantNameAttachmentDecoder(coder_->min()));
  }
  const InterpolativeSetDecoder set = OpenGammaIntegerSet(first);
  const BitReader values = SkipGammaIntegerSet(first);
  if (set.failed() || values.overrun() ||
      uint64_t{set.size()} * coder_->bits() > values.BitsLeft()) {
    return Failure();
  }
  return std::unique_ptr<AttachmentDecoder>(
      new NameAttachmentDecoder(first, values, coder_.get()));
}

void NameAttachmentCodec::EncodeSingle(const PostingToken& token, BitWriter* writer) const {
  const uint64_t q = coder_->Quantize(ClampUnit(token.name_attachment().score()));
  if (q == 0) {
    writer->WriteBits(0, 1);
    return;
  }
  writer->WriteBits(0x7, 3);  // flag, gamma(1) listed posting, gamma(1) its rank
  writer->WriteBits(static_cast<uint32_t>(q - 1), coder_->bits());
}

BitReader NameAttachmentCodec::Skip(const BitReader& position) const {
  BitReader reader = position;
  if (reader.ReadBits(1) == 0) return reader;
  const InterpolativeSetDecoder set = OpenGammaIntegerSet(reader);
  reader = SkipGammaIntegerSet(reader);
  reader.SkipTo(uint64_t{set.size()} * coder_->bits());
  return reader;
}

std::unique_ptr<AttachmentBuilder> NameAttachmentCodec::NewBuilder() const {
  return std::make_unique<NameAttachmentBuilder>(coder_->bits());
}

}  // namespace zud
