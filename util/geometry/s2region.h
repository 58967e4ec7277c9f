// S2Region: the interface every region of the sphere shares (caps, rectangles, cells,
// polylines, cell unions): bounds, cell tests, point containment and the byte encoding.
//
// The virtual slots keep this order: destructor, Clone, GetCapBound, GetRectBound,
// Contains (cell), MayIntersect (cell), VirtualContainsPoint, Encode, Decode,
// DecodeWithinScope. Implementations are values that are safe to read from several threads.
#ifndef ZUD_UTIL_GEOMETRY_S2REGION_H_
#define ZUD_UTIL_GEOMETRY_S2REGION_H_

#include "util/geometry/s2point.h"

namespace zud {

class Decoder;
class Encoder;
class S2Cap;
class S2Cell;
class S2LatLngRect;

class S2Region {
 public:
  virtual ~S2Region();

  // A new heap copy, owned by the caller.
  virtual S2Region* Clone() const = 0;
  // A cap and a rectangle holding the whole region (not always the smallest).
  virtual S2Cap GetCapBound() const = 0;
  virtual S2LatLngRect GetRectBound() const = 0;
  // True only when the region holds the whole cell; false may be a conservative answer.
  virtual bool Contains(const S2Cell& cell) const = 0;
  // False only when the region and the cell do not meet; true may be a conservative answer.
  virtual bool MayIntersect(const S2Cell& cell) const = 0;
  virtual bool VirtualContainsPoint(const S2Point& p) const = 0;
  // Appends the region's bytes to `encoder`.
  virtual void Encode(Encoder* encoder) const = 0;
  // Replaces the region with one read from `decoder`; false on bytes that do not form one.
  virtual bool Decode(Decoder* decoder) = 0;
  // Decode that may keep pointers into the decoder's bytes; by default a plain Decode.
  virtual bool DecodeWithinScope(Decoder* decoder);
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2REGION_H_
