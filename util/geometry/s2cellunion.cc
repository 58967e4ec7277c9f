#include "util/geometry/s2cellunion.h"

#include <algorithm>
#include <cmath>

#include "util/coding/coder.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

// The area of a face cell: 4 pi / 6.
constexpr double kFaceCellArea = 2.0943951023931953;

// Whether a, b, c and d are the four children of one parent (in any order).
bool AreSiblings(S2CellId a, S2CellId b, S2CellId c, S2CellId d) {
  // The XOR of four siblings is zero in the two position bits of their level, so three of
  // them XOR to the fourth.
  if ((a.id() ^ b.id() ^ c.id()) != d.id()) return false;
  // Apart from those two bits they agree.
  uint64_t mask = ~(d.lsb() * 6);
  uint64_t id_masked = d.id() & mask;
  return (a.id() & mask) == id_masked && (b.id() & mask) == id_masked &&
         (c.id() & mask) == id_masked && !d.is_face();
}

}  // namespace

void S2CellUnion::Init(const std::vector<S2CellId>& ids) {
  cell_ids_ = ids;
  Normalize();
}

bool S2CellUnion::Normalize() {
  std::sort(cell_ids_.begin(), cell_ids_.end());
  size_t out = 0;
  for (size_t k = 0; k < cell_ids_.size(); ++k) {
    S2CellId id = cell_ids_[k];
    if (out > 0 && cell_ids_[out - 1].contains(id)) continue;
    while (out > 0 && id.contains(cell_ids_[out - 1])) --out;
    while (out >= 3 &&
           AreSiblings(cell_ids_[out - 3], cell_ids_[out - 2], cell_ids_[out - 1], id)) {
      uint64_t parent_lsb = id.lsb() << 2;
      id = S2CellId((id.id() & (~parent_lsb + 1)) | parent_lsb);
      out -= 3;
    }
    cell_ids_[out++] = id;
  }
  bool changed = out < cell_ids_.size();
  cell_ids_.resize(out);
  return changed;
}

void S2CellUnion::Denormalize(int min_level, int level_mod, std::vector<S2CellId>* out) const {
  out->clear();
  out->reserve(cell_ids_.size());
  for (S2CellId id : cell_ids_) {
    int level = id.level();
    int new_level = std::max(min_level, level);
    if (level_mod > 1) {
      new_level += (S2CellId::kMaxLevel - (new_level - min_level)) % level_mod;
      new_level = std::min(S2CellId::kMaxLevel, new_level);
    }
    if (new_level == level) {
      out->push_back(id);
    } else {
      S2CellId end = id.child_end(new_level);
      for (S2CellId c = id.child_begin(new_level); c != end; c = c.next()) out->push_back(c);
    }
  }
}

bool S2CellUnion::Contains(S2CellId id) const {
  auto it = std::lower_bound(cell_ids_.begin(), cell_ids_.end(), id);
  if (it != cell_ids_.end() && it->range_min() <= id) return true;
  return it != cell_ids_.begin() && (it - 1)->range_max() >= id;
}

bool S2CellUnion::Intersects(S2CellId id) const {
  auto it = std::lower_bound(cell_ids_.begin(), cell_ids_.end(), id);
  if (it != cell_ids_.end() && it->range_min() <= id.range_max()) return true;
  return it != cell_ids_.begin() && (it - 1)->range_max() >= id.range_min();
}

S2Cap S2CellUnion::GetCapBound() const {
  if (cell_ids_.empty()) return S2Cap::Empty();
  // The axis is the area-weighted centroid of the cells.
  S2Point centroid(0, 0, 0);
  for (S2CellId id : cell_ids_) {
    double area = std::ldexp(kFaceCellArea, -2 * id.level());
    centroid += area * id.ToPoint();
  }
  S2Point axis = centroid == S2Point(0, 0, 0) ? S2Point(1, 0, 0) : centroid.Normalize();
  S2Cap cap = S2Cap::FromAxisHeight(axis, 0);
  for (S2CellId id : cell_ids_) cap.AddCap(S2Cell(id).GetCapBound());
  return cap;
}

S2LatLngRect S2CellUnion::GetRectBound() const {
  S2LatLngRect bound = S2LatLngRect::Empty();
  for (S2CellId id : cell_ids_) bound = bound.Union(S2Cell(id).GetRectBound());
  return bound;
}

bool S2CellUnion::Contains(const S2Cell& cell) const { return Contains(cell.id()); }

bool S2CellUnion::MayIntersect(const S2Cell& cell) const { return Intersects(cell.id()); }

bool S2CellUnion::VirtualContainsPoint(const S2Point& p) const {
  return Contains(S2CellId::FromPoint(p));
}

void S2CellUnion::Encode(Encoder* encoder) const {
  encoder->Ensure(9 + 8 * cell_ids_.size());
  encoder->Put8(kCurrentEncodingVersion);
  encoder->Put64(cell_ids_.size());
  for (S2CellId id : cell_ids_) encoder->Put64(id.id());
}

bool S2CellUnion::Decode(Decoder* decoder) {
  Decoder in = *decoder;
  uint8_t version;
  uint64_t count;
  if (!in.Get8(&version) || !in.Get64(&count)) return false;
  if (version > kCurrentEncodingVersion) return false;
  // The count is checked against the bytes left before anything is allocated.
  if (count > in.avail() / 8) return false;
  std::vector<S2CellId> ids(static_cast<size_t>(count));
  for (S2CellId& id : ids) {
    uint64_t raw;
    in.Get64(&raw);
    // The bounds build a cell of every id: an id that names no cell is rejected here.
    if (!S2CellId(raw).is_valid()) return false;
    id = S2CellId(raw);
  }
  cell_ids_ = std::move(ids);
  *decoder = in;
  return true;
}

}  // namespace zud
