#include "offline/search/index/hit_rank_coder.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace zud {

float ClampUnit(float value) {
  if (!(value > 0.0f)) return 0.0f;  // also NaN
  return value < 1.0f ? value : 1.0f;
}

StatusOr<std::unique_ptr<MinFixedHitRankCoder>> MinFixedHitRankCoder::Create(
    const MinFixed& format) {
  // A read of more than 32 bits at once has no meaning.
  if (format.bits() < 0 || format.bits() > 32) return Status(kCodeFailure, 0);
  return std::unique_ptr<MinFixedHitRankCoder>(new MinFixedHitRankCoder(
      format.min(), format.max(), static_cast<uint32_t>(format.bits())));
}

MinFixedHitRankCoder::MinFixedHitRankCoder(float min, float max, uint32_t bits)
    : min_(min),
      max_(max),
      bits_(bits),
      // 2^bits as a 32-bit shift by bits mod 32, as the stored data were written.
      step_((max - min) / static_cast<float>(uint32_t{1} << (bits % 32))) {}

uint64_t MinFixedHitRankCoder::Quantize(float score) const {
  if (!(score > min_)) return 0;  // also NaN
  const uint64_t top = uint64_t{1} << bits_;
  if (score > max_) return top;
  const float ratio = std::round((score - min_) / step_);
  // A step of 0, infinities or NaN in the format give no usable ratio.
  if (!(ratio >= 0.0f)) return 0;
  if (ratio >= static_cast<float>(top)) return top;
  return static_cast<uint64_t>(ratio);
}

void MinFixedHitRankCoder::Encode(float score, BitWriter* writer) const {
  const uint64_t q = Quantize(score);
  if (q == 0) {
    writer->WriteBits(0, 1);
    return;
  }
  writer->WriteBits(1, 1);
  writer->WriteBits(static_cast<uint32_t>(q - 1), bits_);
}

float MinFixedHitRankCoder::DecodeStored(uint32_t stored) const {
  return ClampUnit(std::fma(static_cast<float>(uint64_t{stored} + 1), step_, min_));
}

float MinFixedHitRankCoder::Decode(BitReader* reader) const {
  if (reader->ReadBits(1) == 0) return ClampUnit(min_);
  return DecodeStored(reader->ReadBits(bits_));
}

}  // namespace zud
