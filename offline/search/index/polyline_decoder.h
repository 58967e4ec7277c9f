// PolylineDecoder: the decoder of a feature's polyline column.
//
//   { PrefixVarint zigzag(dlat), PrefixVarint zigzag(dlng) } ...
//
// in units of 1e-5 degree (precision E5) or 1e-6 degree (E6); the first pair is relative to
// the feature's point rounded to that unit (half to even), which is not itself a vertex, each
// later pair to the vertex before it, with 32-bit wrap-around. Stateless; concurrent calls are
// safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_POLYLINE_DECODER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_POLYLINE_DECODER_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "util/geometry/s2latlng.h"
#include "util/geometry/s2polyline.h"
#include "util/statusor.h"

namespace zud {

class PolylineDecoder {
 public:
  // The values of PolylineEncodingProto.precision.
  static constexpr uint32_t kE5 = 0;
  static constexpr uint32_t kE6 = 1;

  explicit PolylineDecoder(uint32_t precision) : precision_(precision) {}
  virtual ~PolylineDecoder() = default;

  // The polyline of `bytes` seen from `reference`; empty bytes give an empty polyline. A pair
  // that does not end inside the bytes fails with code 2, detail 0.
  virtual StatusOr<std::unique_ptr<S2Polyline>> Decode(std::string_view bytes,
                                                       const S2LatLng& reference) const;

  uint32_t precision() const { return precision_; }

 private:
  uint32_t precision_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_POLYLINE_DECODER_H_
