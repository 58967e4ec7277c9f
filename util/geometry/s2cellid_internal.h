// The Hilbert-curve tables shared by the cell id conversions and the cell subdivision.
#ifndef ZUD_UTIL_GEOMETRY_S2CELLID_INTERNAL_H_
#define ZUD_UTIL_GEOMETRY_S2CELLID_INTERNAL_H_

namespace zud {
namespace S2 {

// kPosToIJ[orientation][position]: the child quadrant at each curve position, the i bit
// high and the j bit low.
inline constexpr int kPosToIJ[4][4] = {
    {0, 1, 3, 2},  // canonical order
    {0, 2, 3, 1},  // axes swapped
    {3, 2, 0, 1},  // bits inverted
    {3, 1, 0, 2},  // swapped and inverted
};
// The orientation change of the child at each position, XORed into the parent's.
inline constexpr int kPosToOrientation[4] = {1, 0, 0, 3};

}  // namespace S2
}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_S2CELLID_INTERNAL_H_
