// S2CellUnion: a sorted set of cell ids standing for the union of their cells, as a region.
// In normal form the ids ascend, none contains another and no four siblings appear together.
// Plain value once built; thread-safe to read.
//
// Byte encoding (9 + 8 n bytes, little-endian):
//   +---------+------------------+------------------------+
//   | version | id count n       | n cell ids             |
//   | 1 byte  | 8 bytes          | 8 bytes each           |
//   +---------+------------------+------------------------+
// with version 1; a reader accepts versions up to 1.
#ifndef ZUD_UTIL_GEOMETRY_S2CELLUNION_H_
#define ZUD_UTIL_GEOMETRY_S2CELLUNION_H_

#include <vector>

#include "util/geometry/s2cellid.h"
#include "util/geometry/s2region.h"

namespace zud {

class S2CellUnion final : public S2Region {
 public:
  static constexpr unsigned char kCurrentEncodingVersion = 1;

  S2CellUnion() = default;

  // Takes the ids and brings them into normal form.
  void Init(const std::vector<S2CellId>& ids);
  // Takes the ids as they are; the caller keeps them sorted and valid for the lookups.
  void InitRaw(const std::vector<S2CellId>& ids) { cell_ids_ = ids; }

  int num_cells() const { return static_cast<int>(cell_ids_.size()); }
  S2CellId cell_id(int i) const { return cell_ids_[static_cast<size_t>(i)]; }
  const std::vector<S2CellId>& cell_ids() const { return cell_ids_; }

  // Sorts the ids, drops those inside others and replaces four siblings by their parent,
  // repeatedly. True when the union got fewer ids.
  bool Normalize();

  // Writes to `out` the same area as cells of levels at least `min_level` and, when
  // `level_mod` > 1, of levels min_level + k level_mod (at most 30).
  void Denormalize(int min_level, int level_mod, std::vector<S2CellId>* out) const;

  // Whether the union holds the whole cell `id`, or meets it (sorted ids needed).
  bool Contains(S2CellId id) const;
  bool Intersects(S2CellId id) const;

  // S2Region.
  S2CellUnion* Clone() const override { return new S2CellUnion(*this); }
  S2Cap GetCapBound() const override;
  S2LatLngRect GetRectBound() const override;
  bool Contains(const S2Cell& cell) const override;
  bool MayIntersect(const S2Cell& cell) const override;
  bool VirtualContainsPoint(const S2Point& p) const override;
  void Encode(Encoder* encoder) const override;
  // False (the union unchanged) on a short buffer, a version above 1, a count that the bytes
  // left cannot hold, or an id that names no cell.
  bool Decode(Decoder* decoder) override;

 private:
  std::vector<S2CellId> cell_ids_;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2CELLUNION_H_
