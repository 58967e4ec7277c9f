// S2CellId: the 64-bit name of a cell of the cube-face quadtree, along a Hilbert curve.
//
//   bits 63..61   face (0 to 5)
//   then          two bits per level 1..30: the child's position on the curve at that level
//   then          a single 1 bit that ends the id; all lower bits are 0
//
// The level is 30 - (trailing zero bits) / 2; a leaf (level 30) ends in the 1 bit itself.
// Conversions from and to (face, i, j) use two lookup tables that the first conversion builds
// under a once-only guard; afterwards everything here is read-only and thread-safe.
#ifndef ZUD_UTIL_GEOMETRY_S2CELLID_H_
#define ZUD_UTIL_GEOMETRY_S2CELLID_H_

#include <compare>
#include <cstdint>
#include <string>

#include "util/geometry/s2coords.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2point.h"

namespace zud {

class S2CellId {
 public:
  static constexpr int kFaceBits = 3;
  static constexpr int kNumFaces = 6;
  static constexpr int kMaxLevel = S2::kMaxCellLevel;
  static constexpr int kPosBits = 2 * kMaxLevel + 1;
  static constexpr int kMaxSize = 1 << kMaxLevel;

  // Orientation bits of a cell.
  static constexpr int kSwapMask = 1;
  static constexpr int kInvertMask = 2;

  // The invalid id 0.
  constexpr S2CellId() = default;
  explicit constexpr S2CellId(uint64_t id) : id_(id) {}

  static constexpr S2CellId None() { return S2CellId(); }
  static constexpr S2CellId FromFace(int face) {
    return S2CellId((uint64_t{static_cast<unsigned>(face)} << kPosBits) + lsb_for_level(0));
  }
  // The leaf at leaf coordinates (i, j) of `face`; i and j in [0, 2^30 - 1].
  static S2CellId FromFaceIJ(int face, int i, int j);
  // The leaf holding `p` (any non-zero vector).
  static S2CellId FromPoint(const S2Point& p);
  static S2CellId FromLatLng(const S2LatLng& ll) { return FromPoint(ll.ToPoint()); }
  // The leaf at (i, j) of `face` where i or j may lie one step beyond the face (-1 or 2^30):
  // the leaf of the neighbouring face next to that edge.
  static S2CellId FromFaceIJWrap(int face, int i, int j);
  // The first and last leaves of the curve (ends for iteration over all leaves).
  static S2CellId Begin(int level) { return FromFace(0).child_begin(level); }
  static S2CellId End(int level) { return FromFace(5).child_end(level); }

  constexpr uint64_t id() const { return id_; }
  // A face below 6 and a final 1 bit at an even position.
  constexpr bool is_valid() const {
    return face() < kNumFaces && (lsb() & 0x1555555555555555ULL) != 0;
  }
  constexpr int face() const { return static_cast<int>(id_ >> kPosBits); }
  // The position along the face's curve, the face bits cleared.
  constexpr uint64_t pos() const { return id_ & (~uint64_t{0} >> kFaceBits); }
  int level() const;
  constexpr bool is_leaf() const { return (id_ & 1) != 0; }
  constexpr bool is_face() const { return (id_ & (lsb_for_level(0) - 1)) == 0; }

  constexpr uint64_t lsb() const { return id_ & (~id_ + 1); }
  static constexpr uint64_t lsb_for_level(int level) {
    return uint64_t{1} << (2 * (kMaxLevel - level));
  }

  // The leaf ids inside this cell run from range_min to range_max.
  constexpr S2CellId range_min() const { return S2CellId(id_ - (lsb() - 1)); }
  constexpr S2CellId range_max() const { return S2CellId(id_ + (lsb() - 1)); }
  constexpr bool contains(S2CellId other) const {
    return other >= range_min() && other <= range_max();
  }
  constexpr bool intersects(S2CellId other) const {
    return other.range_min() <= range_max() && other.range_max() >= range_min();
  }

  // The ancestor at `level` (at most this cell's level).
  constexpr S2CellId parent(int level) const {
    uint64_t new_lsb = lsb_for_level(level);
    return S2CellId((id_ & (~new_lsb + 1)) | new_lsb);
  }
  // The immediate parent; not for a face cell.
  constexpr S2CellId parent() const {
    uint64_t new_lsb = lsb() << 2;
    return S2CellId((id_ & (~new_lsb + 1)) | new_lsb);
  }
  // Child `position` (0..3) along the curve; not for a leaf.
  constexpr S2CellId child(int position) const {
    uint64_t new_lsb = lsb() >> 2;
    return S2CellId(id_ + (2 * static_cast<uint64_t>(position) + 1 - 4) * new_lsb);
  }
  constexpr S2CellId child_begin() const {
    uint64_t old_lsb = lsb();
    return S2CellId(id_ - old_lsb + (old_lsb >> 2));
  }
  constexpr S2CellId child_end() const {
    uint64_t old_lsb = lsb();
    return S2CellId(id_ + old_lsb + (old_lsb >> 2));
  }
  // The first descendant at `level` and the id just past the last (at least this level).
  constexpr S2CellId child_begin(int level) const {
    return S2CellId(id_ - lsb() + lsb_for_level(level));
  }
  constexpr S2CellId child_end(int level) const {
    return S2CellId(id_ + lsb() + lsb_for_level(level));
  }
  // The next and previous cells of the same level along the curve (across faces too).
  constexpr S2CellId next() const { return S2CellId(id_ + (lsb() << 1)); }
  constexpr S2CellId prev() const { return S2CellId(id_ - (lsb() << 1)); }

  // The face, leaf coordinates (of the leaf this id names when its position bits below its
  // level are read as they stand) and, when `orientation` is not null, the cell's orientation.
  int ToFaceIJOrientation(int* i, int* j, int* orientation) const;
  // The centre of the cell in centre coordinates (twice the leaf coordinates, 0 to 2^31).
  int GetCenterSiTi(int* si, int* ti) const;
  // The centre as a unit point and as a position.
  S2Point ToPoint() const;
  S2LatLng ToLatLng() const { return S2LatLng::FromPoint(ToPoint()); }

  // The id as 16 hexadecimal digits.
  std::string ToString() const;

  friend constexpr bool operator==(S2CellId a, S2CellId b) { return a.id_ == b.id_; }
  friend constexpr std::strong_ordering operator<=>(S2CellId a, S2CellId b) {
    return a.id_ <=> b.id_;
  }

 private:
  uint64_t id_ = 0;
};

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2CELLID_H_
