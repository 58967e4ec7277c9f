#include "util/geometry/s2cellid.h"

#include <cstdint>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2coords.h"

namespace zud {
namespace {

constexpr int kMaxIJ = S2CellId::kMaxSize - 1;

class Rng {
 public:
  explicit Rng(uint64_t seed) : gen_(seed) {}
  int Face() { return static_cast<int>(gen_() % 6); }
  int IJ() { return static_cast<int>(gen_() % S2CellId::kMaxSize); }
  int Level() { return static_cast<int>(gen_() % 31); }
  S2CellId Leaf() { return S2CellId::FromFaceIJ(Face(), IJ(), IJ()); }
  S2CellId Cell() { return Leaf().parent(Level()); }
  uint64_t Bits() { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

// The id of a leaf found by walking the Hilbert curve one level at a time: at each level the
// child position is the one whose quadrant holds (i, j), and its orientation change applies.
uint64_t SlowLeafId(int face, int i, int j) {
  static constexpr int kQuadrantAt[4][4] = {{0, 1, 3, 2}, {0, 2, 3, 1}, {3, 2, 0, 1}, {3, 1, 0, 2}};
  static constexpr int kOrientationChange[4] = {1, 0, 0, 3};
  int orientation = face & 1;
  uint64_t pos = 0;
  for (int k = 29; k >= 0; --k) {
    int quadrant = (((i >> k) & 1) << 1) | ((j >> k) & 1);
    int p = 0;
    while (kQuadrantAt[orientation][p] != quadrant) ++p;
    pos = (pos << 2) | static_cast<uint64_t>(p);
    orientation ^= kOrientationChange[p];
  }
  return ((uint64_t{static_cast<unsigned>(face)} << 60) | pos) * 2 + 1;
}

TEST(S2CellIdTest, WorkedExamples) {
  S2CellId first = S2CellId::FromFaceIJ(0, 0, 0);
  EXPECT_TRUE(first.is_leaf());
  EXPECT_EQ(first.level(), 30);
  EXPECT_EQ(first.parent(0).id(), 0x1000000000000000ULL);
  EXPECT_EQ(first, S2CellId::Begin(30));

  struct Case {
    S2Point p;
    int face;
  } cases[] = {
      {S2Point(1, 0, 0), 0}, {S2Point(0, 1, 0), 1},  {S2Point(0, 0, 1), 2},
      {S2Point(-1, 0, 0), 3}, {S2Point(0, -1, 0), 4}, {S2Point(0, 0, -1), 5},
      // Ties go to the later axis.
      {S2Point(1, 1, 0), 1}, {S2Point(1, 1, 1), 2}, {S2Point(-1, 0, -1), 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(S2CellId::FromPoint(c.p).face(), c.face) << c.p.x() << " " << c.p.y() << " " << c.p.z();
  }
  EXPECT_EQ(S2CellId::FromFace(3).ToString(), "7000000000000000");
  EXPECT_FALSE(S2CellId(0).is_valid());
  EXPECT_FALSE(S2CellId(0xd000000000000000ULL).is_valid());  // face 6
  EXPECT_FALSE(S2CellId(0x1000000000000002ULL).is_valid());  // final bit at an odd position
  EXPECT_TRUE(S2CellId::FromFace(5).is_valid());
}

TEST(S2CellIdTest, TablesMatchTheCurveWalkedLevelByLevel) {
  Rng rng(1);
  for (int n = 0; n < 2000; ++n) {
    int face = rng.Face(), i = rng.IJ(), j = rng.IJ();
    ASSERT_EQ(S2CellId::FromFaceIJ(face, i, j).id(), SlowLeafId(face, i, j)) << face << " " << i << " " << j;
  }
  for (int face = 0; face < 6; ++face) {
    for (int i : {0, 1, kMaxIJ - 1, kMaxIJ}) {
      for (int j : {0, 1, kMaxIJ - 1, kMaxIJ}) {
        ASSERT_EQ(S2CellId::FromFaceIJ(face, i, j).id(), SlowLeafId(face, i, j));
      }
    }
  }
}

TEST(S2CellIdTest, ToFaceIJOrientationUndoesFromFaceIJ) {
  Rng rng(2);
  for (int n = 0; n < 5000; ++n) {
    int face = rng.Face(), i = rng.IJ(), j = rng.IJ();
    S2CellId id = S2CellId::FromFaceIJ(face, i, j);
    int fi, fj, orientation;
    ASSERT_EQ(id.ToFaceIJOrientation(&fi, &fj, &orientation), face);
    ASSERT_EQ(fi, i);
    ASSERT_EQ(fj, j);
  }
}

TEST(S2CellIdTest, OrientationMatchesTheParentsChildOrder) {
  // The orientation of a cell decides its children's quadrants: child k sits at quadrant
  // kPosToIJ[orientation][k] of the parent's leaf range.
  static constexpr int kQuadrantAt[4][4] = {{0, 1, 3, 2}, {0, 2, 3, 1}, {3, 2, 0, 1}, {3, 1, 0, 2}};
  Rng rng(3);
  for (int n = 0; n < 1000; ++n) {
    S2CellId id = rng.Leaf().parent(rng.Level() % 30);
    int pi, pj, orientation;
    id.ToFaceIJOrientation(&pi, &pj, &orientation);
    int size = 1 << (30 - id.level());
    int i0 = pi & -size, j0 = pj & -size;
    for (int k = 0; k < 4; ++k) {
      int ci, cj;
      id.child(k).ToFaceIJOrientation(&ci, &cj, nullptr);
      int quadrant = (((ci - i0) >= size / 2) << 1) | ((cj - j0) >= size / 2);
      ASSERT_EQ(quadrant, kQuadrantAt[orientation][k]) << id.ToString() << " child " << k;
    }
  }
}

TEST(S2CellIdTest, ChildrenPartitionTheParent) {
  Rng rng(4);
  for (int n = 0; n < 2000; ++n) {
    S2CellId id = rng.Leaf().parent(rng.Level() % 30);
    ASSERT_TRUE(id.is_valid());
    ASSERT_EQ(id.child_begin().parent(), id);
    ASSERT_EQ(id.child_begin().level(), id.level() + 1);
    int level = id.level() + 1 + static_cast<int>(rng.Bits() % (30 - id.level()));
    ASSERT_EQ(id.child_begin(level).parent(id.level()), id);
    ASSERT_EQ(id.child_begin(level).range_min(), id.range_min());
    // Consecutive children abut (leaf ids are odd, two apart) and together span exactly the parent's leaves.
    S2CellId c = id.child_begin();
    ASSERT_EQ(c.range_min(), id.range_min());
    for (int k = 0; k < 4; ++k, c = c.next()) {
      ASSERT_EQ(c, id.child(k));
      ASSERT_TRUE(id.contains(c));
      ASSERT_FALSE(c.contains(id));
      ASSERT_TRUE(c.intersects(id));
      if (k < 3) {
        ASSERT_EQ(c.range_max().id() + 2, c.next().range_min().id());
      }
    }
    ASSERT_EQ(c, id.child_end());
    ASSERT_EQ(id.child(3).range_max(), id.range_max());
    ASSERT_FALSE(id.contains(id.next().range_min()));
    ASSERT_FALSE(id.intersects(id.next()));
  }
}

TEST(S2CellIdTest, FromPointOfACellCentreIsALeafInsideIt) {
  Rng rng(5);
  for (int n = 0; n < 3000; ++n) {
    S2CellId id = rng.Cell();
    S2CellId leaf = S2CellId::FromPoint(id.ToPoint());
    ASSERT_TRUE(leaf.is_leaf());
    ASSERT_TRUE(id.contains(leaf)) << id.ToString();
    // The centre coordinates lie exactly in the middle of the cell's leaf range.
    int si, ti, i, j;
    id.GetCenterSiTi(&si, &ti);
    id.ToFaceIJOrientation(&i, &j, nullptr);
    int size = 1 << (30 - id.level());
    if (id.is_leaf()) {
      ASSERT_EQ(si, 2 * i + 1);
      ASSERT_EQ(ti, 2 * j + 1);
    } else {
      ASSERT_EQ(si, 2 * (i & -size) + size);
      ASSERT_EQ(ti, 2 * (j & -size) + size);
    }
  }
}

// Leaves stepped one beyond each face edge land on the neighbouring face, on its border, and
// stepping back across that border from them returns the leaf we started at.
TEST(S2CellIdTest, FromFaceIJWrapCrossesEachFaceEdgeBothWays) {
  EXPECT_NE(S2CellId::FromFaceIJWrap(0, -1, 0).face(), 0);
  Rng rng(6);
  struct Edge {
    int di, dj;  // the step out of the face
  } edges[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (int face = 0; face < 6; ++face) {
    for (const Edge& e : edges) {
      for (int n = 0; n < 200; ++n) {
        int k = 1 + static_cast<int>(rng.Bits() % (kMaxIJ - 1));
        int i = e.di < 0 ? 0 : e.di > 0 ? kMaxIJ : k;
        int j = e.dj < 0 ? 0 : e.dj > 0 ? kMaxIJ : k;
        S2CellId inside = S2CellId::FromFaceIJ(face, i, j);
        S2CellId across = S2CellId::FromFaceIJWrap(face, i + e.di, j + e.dj);
        ASSERT_TRUE(across.is_leaf());
        ASSERT_NE(across.face(), face);
        int ai, aj;
        int aface = across.ToFaceIJOrientation(&ai, &aj, nullptr);
        int bi = ai == 0 ? -1 : ai == kMaxIJ ? kMaxIJ + 1 : ai;
        int bj = aj == 0 ? -1 : aj == kMaxIJ ? kMaxIJ + 1 : aj;
        ASSERT_TRUE((bi != ai) != (bj != aj)) << "not on exactly one border: " << ai << " " << aj;
        ASSERT_EQ(S2CellId::FromFaceIJWrap(aface, bi, bj), inside)
            << face << " " << i << " " << j << " -> " << aface << " " << ai << " " << aj;
        // The two leaves touch: their centres are about one leaf apart.
        ASSERT_LT(inside.ToPoint().Angle(across.ToPoint()), 3.0 / S2CellId::kMaxSize);
      }
    }
  }
  // Inside the face the wrap is the plain leaf.
  EXPECT_EQ(S2CellId::FromFaceIJWrap(2, 5, 7), S2CellId::FromFaceIJ(2, 5, 7));
}

TEST(S2CellIdTest, CurveIsContinuousAtLowLevels) {
  // Every cell of level 4 is followed along the curve by an edge neighbour, across faces too.
  std::set<uint64_t> seen;
  for (S2CellId id = S2CellId::Begin(4); id != S2CellId::End(4); id = id.next()) {
    seen.insert(id.id());
    S2CellId next = id.next();
    if (next == S2CellId::End(4)) break;
    double cell_angle = 1.9 * S2Cell(id).GetCapBound().GetAngle().radians();
    ASSERT_LT(id.ToPoint().Angle(next.ToPoint()), cell_angle) << id.ToString();
  }
  EXPECT_EQ(seen.size(), 6u * 256u);
}

}  // namespace
}  // namespace zud
