#include "util/geometry/s2cellid.h"

#include <algorithm>
#include <cfloat>
#include <cinttypes>
#include <cstdio>

#include "base/port/once.h"
#include "util/geometry/s2cellid_internal.h"

namespace zud {
namespace {

// Each table step converts 4 bits of i and of j, or 8 bits of position.
constexpr int kLookupBits = 4;
constexpr int kLookupSize = 1 << (2 * kLookupBits + 2);

// lookup_pos[(i << 6) + (j << 2) + orientation] = (position << 2) + final orientation and
// lookup_ij[(position << 2) + orientation] = (i << 6) + (j << 2) + final orientation, for 4-bit
// i and j and 8-bit positions of a 16 x 16 block walked from each starting orientation.
uint16_t lookup_pos[kLookupSize];
uint16_t lookup_ij[kLookupSize];
OnceWord lookup_once;

void InitLookupCell(int level, int i, int j, int orig_orientation, int pos, int orientation) {
  if (level == kLookupBits) {
    int ij = (i << kLookupBits) + j;
    lookup_pos[(ij << 2) + orig_orientation] = static_cast<uint16_t>((pos << 2) + orientation);
    lookup_ij[(pos << 2) + orig_orientation] = static_cast<uint16_t>((ij << 2) + orientation);
    return;
  }
  ++level;
  i <<= 1;
  j <<= 1;
  pos <<= 2;
  for (int k = 0; k < 4; ++k) {
    int r = S2::kPosToIJ[orientation][k];
    InitLookupCell(level, i + (r >> 1), j + (r & 1), orig_orientation, pos + k,
                   orientation ^ S2::kPosToOrientation[k]);
  }
}

void InitLookupTables() {
  for (int orientation = 0; orientation < 4; ++orientation) {
    InitLookupCell(0, 0, 0, orientation, 0, orientation);
  }
}

inline void EnsureLookupTables() { OnceInit(&lookup_once, &InitLookupTables); }

}  // namespace

int S2CellId::level() const {
  if (id_ == 0) return -1;  // an invalid id; no level
  return kMaxLevel - (__builtin_ctzll(id_) >> 1);
}

S2CellId S2CellId::FromFaceIJ(int face, int i, int j) {
  EnsureLookupTables();
  uint64_t n = uint64_t{static_cast<unsigned>(face)} << (kPosBits - 1);
  unsigned bits = static_cast<unsigned>(face) & kSwapMask;
  constexpr unsigned kMask = (1u << kLookupBits) - 1;
  for (int k = 7; k >= 0; --k) {
    bits += ((static_cast<unsigned>(i) >> (k * kLookupBits)) & kMask) << (kLookupBits + 2);
    bits += ((static_cast<unsigned>(j) >> (k * kLookupBits)) & kMask) << 2;
    bits = lookup_pos[bits];
    n |= uint64_t{bits >> 2} << (k * 2 * kLookupBits);
    bits &= kSwapMask | kInvertMask;
  }
  return S2CellId(n * 2 + 1);
}

int S2CellId::ToFaceIJOrientation(int* pi, int* pj, int* orientation) const {
  EnsureLookupTables();
  int i = 0, j = 0;
  int face = this->face();
  unsigned bits = static_cast<unsigned>(face) & kSwapMask;
  for (int k = 7; k >= 0; --k) {
    // The top step holds only 30 - 28 = 2 levels.
    int nbits = (k == 7) ? (kMaxLevel - 7 * kLookupBits) : kLookupBits;
    bits += (static_cast<unsigned>(id_ >> (k * 2 * kLookupBits + 1)) & ((1u << (2 * nbits)) - 1))
            << 2;
    bits = lookup_ij[bits];
    i += static_cast<int>(bits >> (kLookupBits + 2)) << (k * kLookupBits);
    j += static_cast<int>((bits >> 2) & ((1u << kLookupBits) - 1)) << (k * kLookupBits);
    bits &= kSwapMask | kInvertMask;
  }
  *pi = i;
  *pj = j;
  if (orientation != nullptr) {
    // The zero position bits below a cell's level walked the curve as child 0 at each level,
    // which swaps each time: an odd number of such levels leaves one swap to undo.
    if ((lsb() & 0x1111111111111110ULL) != 0) bits ^= kSwapMask;
    *orientation = static_cast<int>(bits);
  }
  return face;
}

S2CellId S2CellId::FromPoint(const S2Point& p) {
  double u, v;
  int face = S2::XYZtoFaceUV(p, &u, &v);
  return FromFaceIJ(face, S2::STtoIJ(S2::UVtoST(u)), S2::STtoIJ(S2::UVtoST(v)));
}

S2CellId S2CellId::FromFaceIJWrap(int face, int i, int j) {
  i = std::max(-1, std::min(kMaxSize, i));
  j = std::max(-1, std::min(kMaxSize, j));
  // The (u, v) of the leaf's centre, just beyond the face edge at most; projected onto the
  // neighbouring face with the linear mapping, exact enough for one leaf step.
  constexpr double kScale = 1.0 / kMaxSize;
  constexpr double kLimit = 1.0 + DBL_EPSILON;
  double u = std::max(-kLimit, std::min(kLimit, kScale * (2.0 * i + 1 - kMaxSize)));
  double v = std::max(-kLimit, std::min(kLimit, kScale * (2.0 * j + 1 - kMaxSize)));
  double fu, fv;
  int new_face = S2::XYZtoFaceUV(S2::FaceUVtoXYZ(face, u, v), &fu, &fv);
  return FromFaceIJ(new_face, S2::STtoIJ(0.5 * (fu + 1)), S2::STtoIJ(0.5 * (fv + 1)));
}

int S2CellId::GetCenterSiTi(int* si, int* ti) const {
  int i, j;
  int face = ToFaceIJOrientation(&i, &j, nullptr);
  int delta = is_leaf() ? 1 : ((static_cast<uint64_t>(i) ^ (id_ >> 2)) & 1) ? 2 : 0;
  *si = 2 * i + delta;
  *ti = 2 * j + delta;
  return face;
}

S2Point S2CellId::ToPoint() const {
  int si, ti;
  int face = GetCenterSiTi(&si, &ti);
  return S2::FaceUVtoXYZ(face, S2::STtoUV(S2::SiTitoST(static_cast<unsigned>(si))),
                         S2::STtoUV(S2::SiTitoST(static_cast<unsigned>(ti))))
      .Normalize();
}

std::string S2CellId::ToString() const {
  char buffer[17];
  std::snprintf(buffer, sizeof(buffer), "%016" PRIx64, id_);
  return buffer;
}

}  // namespace zud
