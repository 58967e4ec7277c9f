// Hit-rank quantisation: the coders of scores in [0, 1] that posting lists and feature sources
// store beside names, and MinFixedHitRankCoder, the one quantisation the index uses.
//
// MinFixed codes a rank r, with step = (max - min) / 2^bits:
//   r <= min                     one bit 0
//   q = 2^bits if r > max, else round((r - min) / step); q = 0 gives one bit 0
//   otherwise                    one bit 1, then q - 1 in `bits` bits
// and decodes 0 as min, 1 followed by v as fma(v + 1, step, min) clamped to [0, 1].
//
// Coders are immutable after construction; concurrent calls are safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_HIT_RANK_CODER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_HIT_RANK_CODER_H_

#include <cstdint>
#include <memory>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "proto/search/search_encodings.pb.h"
#include "util/statusor.h"

namespace zud {

// The decoding side, through which feature sources hold a coder.
class HitRankDecoder {
 public:
  virtual ~HitRankDecoder() = default;
  // One coded rank read at `reader` (whose overrun flag tells a cut stream).
  virtual float Decode(BitReader* reader) const = 0;
};

class HitRankCoder : public HitRankDecoder {
 public:
  // Writes the code of `score`.
  virtual void Encode(float score, BitWriter* writer) const = 0;
};

class MinFixedHitRankCoder final : public HitRankCoder {
 public:
  using MinFixed = lumo_zud_offline::search::HitRankEncodingProto::MinFixed;

  // A coder over `format` (its unset fields at their defaults). A width outside 0 to 32 bits
  // is refused with code 2, detail 0.
  static StatusOr<std::unique_ptr<MinFixedHitRankCoder>> Create(const MinFixed& format);

  void Encode(float score, BitWriter* writer) const override;
  float Decode(BitReader* reader) const override;

  // The step index q of `score`: 0 when it codes as the bit 0, else 1 to 2^bits.
  uint64_t Quantize(float score) const;
  // The score of a stored value (q - 1), clamped to [0, 1].
  float DecodeStored(uint32_t stored) const;

  float min() const { return min_; }
  float max() const { return max_; }
  uint32_t bits() const { return bits_; }
  float step() const { return step_; }

 private:
  MinFixedHitRankCoder(float min, float max, uint32_t bits);

  float min_;
  float max_;
  uint32_t bits_;
  float step_;
};

// `value` clamped to [0, 1]; NaN gives 0.
float ClampUnit(float value);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_HIT_RANK_CODER_H_
