// Cell unions (normal form, denormalisation, lookups, bounds, encoding) and the region
// coverer's candidate mechanics.
#include "util/geometry/s2cellunion.h"

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "util/coding/coder.h"
#include "util/geometry/decode_test_util_internal.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2regioncoverer.h"

namespace zud {
namespace {

// Takes the leaf cell at the point and climbs to its ancestor at `level`; level 30 keeps the leaf
// itself.
S2CellId CellAt(double lat, double lng, int level) {
  return S2CellId::FromLatLng(S2LatLng::FromDegrees(lat, lng)).parent(level);
}

std::vector<S2CellId> Children(S2CellId id) {
  std::vector<S2CellId> out;
  for (int k = 0; k < 4; ++k) out.push_back(id.child(k));
  return out;
}

// Each case goes through Normalize twice: the first run must give the wanted ids, and the second
// must find nothing left to drop or merge.
TEST(S2CellUnionTest, NormalizeCases) {
  S2CellId cell = CellAt(10, 20, 9);
  std::vector<S2CellId> six;
  for (int f = 0; f < 6; ++f) six.push_back(S2CellId::FromFace(f));
  std::vector<S2CellId> grandchildren;
  // Sixteen level 11 cells. In Normalize the fourth of each group folds it into a level 10 cell,
  // and the fourth of those makes the sibling loop run once more, up to the level 9 `cell`.
  for (S2CellId c : Children(cell)) {
    for (S2CellId g : Children(c)) grandchildren.push_back(g);
  }
  struct Case {
    const char* name;
    std::vector<S2CellId> in;
    std::vector<S2CellId> want;
    // The expected return value, which tells only whether ids were lost. The three children come
    // in as 0, 3, 2 and are reordered, yet the result is false.
    bool changed;
  } cases[] = {
      {"four children give the parent", Children(cell), {cell}, true},
      {"four children of a face give the face", Children(S2CellId::FromFace(4)),
       {S2CellId::FromFace(4)}, true},
      {"six faces stay six", six, six, false},
      {"a descendant goes", {cell.child_begin(20), cell}, {cell}, true},
      {"sixteen grandchildren merge twice", grandchildren, {cell}, true},
      {"three children stay", {cell.child(0), cell.child(3), cell.child(2)},
       {cell.child(0), cell.child(2), cell.child(3)}, false},
      {"duplicates go", {cell, cell}, {cell}, true},
      {"empty", {}, {}, false},
  };
  for (const Case& c : cases) {
    S2CellUnion u;
    // InitRaw and not Init, which would normalise the ids itself and drop the return value.
    u.InitRaw(c.in);
    EXPECT_EQ(u.Normalize(), c.changed) << c.name;
    EXPECT_EQ(u.cell_ids(), c.want) << c.name;
    EXPECT_FALSE(u.Normalize()) << c.name << ": already normal";
  }
}

// Each level down multiplies the cells by four, so `count` is 4^(level - id level): from 3 to 5
// gives 16, from 3 to 6 gives 64, from 28 to 30 gives 16.
TEST(S2CellUnionTest, DenormalizeCases) {
  S2CellId level3 = CellAt(-40, 100, 3);
  struct Case {
    S2CellId id;
    int min_level, level_mod;
    size_t count;
    int level;
  } cases[] = {
      {level3, 5, 2, 16, 5},
      {level3, 0, 4, 64, 6},  // 3 + (30 - 3) mod 4
      {level3, 2, 1, 1, 3},
      {level3.child_begin(30), 10, 3, 1, 30},
      {level3.child_begin(28), 0, 4, 16, 30},
      {level3.child_begin(29), 1, 3, 4, 30},  // 29 + 2 clamped to 30
  };
  for (const Case& c : cases) {
    S2CellUnion u;
    u.InitRaw({c.id});
    std::vector<S2CellId> out;
    u.Denormalize(c.min_level, c.level_mod, &out);
    ASSERT_EQ(out.size(), c.count) << c.min_level << " " << c.level_mod;
    for (S2CellId d : out) {
      EXPECT_EQ(d.level(), c.level);
      EXPECT_TRUE(c.id.contains(d));
    }
    // The leaf ranges must start and end with those of the input cell, so the expansion neither
    // begins late nor stops early.
    EXPECT_EQ(out.front().range_min(), c.id.range_min());
    EXPECT_EQ(out.back().range_max(), c.id.range_max());
  }
}

TEST(S2CellUnionTest, RandomUnionsKeepTheirLeavesThroughNormalizeAndDenormalize) {
  // A fixed seed, so a failing round comes up again on the next run.
  std::mt19937_64 gen(51);
  for (int n = 0; n < 200; ++n) {
    // Cells around one level-6 cell, at levels 6 to 10: siblings and descendants abound.
    S2CellId root = CellAt(static_cast<double>(gen() % 160) - 80, static_cast<double>(gen() % 360) - 180, 6);
    std::vector<S2CellId> ids;
    int count = 1 + static_cast<int>(gen() % 60);
    for (int k = 0; k < count; ++k) {
      S2CellId id = root;
      // Depth 0 keeps the root itself, which contains every other id of the round; depth 4 ends at
      // level 10.
      int depth = static_cast<int>(gen() % 5);
      for (int d = 0; d < depth; ++d) id = id.child(static_cast<int>(gen() % 4));
      ids.push_back(id);
    }
    // In every third round the root's four children are all present, so the union must fold up to
    // the root alone whatever else was drawn.
    if (n % 3 == 0) {
      std::vector<S2CellId> all = Children(root);
      ids.insert(ids.end(), all.begin(), all.end());
    }
    // The leaf set, counted at level 12 (every id here is at level 11 or above).
    auto leaves = [](const std::vector<S2CellId>& v) {
      // A set, so that duplicates and nested cells count once; the raw list and its normal form
      // then compare equal exactly when they cover the same level 12 cells.
      std::set<uint64_t> s;
      for (S2CellId id : v) {
        for (S2CellId c = id.child_begin(12); c != id.child_end(12); c = c.next()) s.insert(c.id());
      }
      return s;
    };
    std::set<uint64_t> want = leaves(ids);
    S2CellUnion u;
    u.InitRaw(ids);
    u.Normalize();
    ASSERT_EQ(leaves(u.cell_ids()), want);
    ASSERT_TRUE(std::is_sorted(u.cell_ids().begin(), u.cell_ids().end()));
    // Strictly separate leaf ranges between neighbours rule out duplicates and nested ids, which a
    // sorted order by itself would let through.
    for (int i = 1; i < u.num_cells(); ++i) {
      ASSERT_LT(u.cell_id(i - 1).range_max(), u.cell_id(i).range_min());
    }
    std::vector<S2CellId> out;
    // The finest level this can give is 11, still above the level 12 at which `leaves` counts;
    // child_begin(12) needs cells no finer than that.
    u.Denormalize(7, 2, &out);
    ASSERT_EQ(leaves(out), want);
    // Levels 7 + 2k only: 6 and 7 become 7, 8 and 9 become 9, 10 becomes 11.
    for (S2CellId id : out) ASSERT_TRUE(id.level() == 7 || id.level() == 9 || id.level() == 11);
    for (S2CellId id : out) {
      ASSERT_TRUE(u.Contains(id));
      ASSERT_TRUE(u.Intersects(id));
    }
    // At least one id is drawn per round, so `want` is not empty and the root, an ancestor of or
    // equal to each id, must meet the union.
    ASSERT_EQ(u.Intersects(root), !want.empty());
  }
}

TEST(S2CellUnionTest, ContainsAndIntersectsAtTheEnds) {
  S2CellId a = CellAt(0, 0, 5), b = CellAt(30, 30, 7);
  S2CellUnion u;
  u.Init({b, a});
  S2CellId last = u.cell_id(u.num_cells() - 1);
  // The last leaf sorts after its cell's own id, so lower_bound gives end() and the answer comes
  // from the element before it. The first leaf, on the next line, sorts before the id and is found
  // through the element itself.
  EXPECT_TRUE(u.Contains(last.range_max()));
  EXPECT_TRUE(u.Contains(last.range_min()));
  // Leaf ids are odd, so a step of 2 is one leaf. Below the first cell lower_bound gives begin(),
  // where Contains must not look at an element before it.
  EXPECT_FALSE(u.Contains(S2CellId(last.range_max().id() + 2)));
  EXPECT_FALSE(u.Contains(S2CellId(u.cell_id(0).range_min().id() - 2)));
  EXPECT_TRUE(u.Contains(a.child(2)));
  // The union holds only part of the parent: Contains needs the whole cell, Intersects any shared
  // leaf.
  EXPECT_FALSE(u.Contains(a.parent()));
  EXPECT_TRUE(u.Intersects(a.parent()));
  // The next cell's leaf range starts right after that of `a`; adjoining ranges do not count as
  // meeting.
  EXPECT_FALSE(u.Intersects(a.next()));
  EXPECT_TRUE(u.VirtualContainsPoint(a.ToPoint()));
  EXPECT_FALSE(u.VirtualContainsPoint(CellAt(-30, 0, 30).ToPoint()));
  EXPECT_TRUE(u.Contains(S2Cell(b)));
  EXPECT_TRUE(u.MayIntersect(S2Cell(b.parent(3))));
}

TEST(S2CellUnionTest, Bounds) {
  S2CellUnion empty;
  EXPECT_TRUE(empty.GetCapBound().is_empty());
  EXPECT_TRUE(empty.GetRectBound().is_empty());
  S2CellUnion u;
  u.Init({CellAt(10, 10, 6), CellAt(12, 14, 8), CellAt(-5, 3, 10)});
  S2Cap cap = u.GetCapBound();
  S2LatLngRect rect = u.GetRectBound();
  for (S2CellId id : u.cell_ids()) {
    S2Cell cell(id);
    EXPECT_TRUE(cap.Contains(cell));
    EXPECT_TRUE(rect.Contains(cell.GetRectBound()));
  }
  // Opposite faces: the centroid is exactly zero and the axis falls back to (1, 0, 0).
  S2CellUnion opposite;
  opposite.Init({S2CellId::FromFace(0), S2CellId::FromFace(3)});
  EXPECT_EQ(opposite.GetCapBound().axis(), S2Point(1, 0, 0));
  // The point opposite the axis lies in a cap only when the cap is the whole sphere, so adding the
  // cell caps must have grown it that far.
  EXPECT_TRUE(opposite.GetCapBound().Contains(S2Point(-1, 0, 0)));
}

TEST(S2CellUnionTest, EncodingRoundTripsAndBadBytesFail) {
  S2CellUnion u;
  u.Init({CellAt(1, 2, 3), CellAt(40, 50, 12)});
  Encoder encoder;
  u.Encode(&encoder);
  // One version byte, eight for the count and eight for each of the two ids: 25 bytes.
  ASSERT_EQ(encoder.length(), 9u + 8 * 2);
  std::string bytes(encoder.base(), encoder.length());
  S2CellUnion back;
  Decoder decoder(bytes.data(), bytes.size());
  ASSERT_TRUE(back.Decode(&decoder));
  EXPECT_EQ(back.cell_ids(), u.cell_ids());

  // Holds an id that is not in `bytes`, so a refused decode that still stored something would
  // show.
  S2CellUnion kept;
  kept.Init({S2CellId::FromFace(1)});
  // The count fills bytes 1 to 8, low byte first. A 3 in byte 1 asks for three ids where 16 bytes
  // hold two; byte 8 is its highest byte. Byte 16 is the top byte of the first id, whose upper
  // three bits are the face: 0xf0 gives face 7, and faces end at 5.
  ExpectDecodeRefuses(
      kept,
      {
          {"empty", ""},
          {"header cut", bytes.substr(0, 8)},
          {"one byte short", bytes.substr(0, bytes.size() - 1)},
          {"version 2", WithByte(bytes, 0, 2)},
          {"count past the bytes", WithByte(bytes, 1, 3)},
          {"huge count", WithByte(bytes, 8, '\x7f')},
          {"an id of no cell", WithByte(bytes, 16, '\xf0')},
          {"a zero id", std::string("\x01\x01\0\0\0\0\0\0\0" "\0\0\0\0\0\0\0\0", 17)},
      },
      [](const S2CellUnion& a, const S2CellUnion& b) { return a.cell_ids() == b.cell_ids(); });
}

TEST(S2RegionCovererTest, OptionsAndAdjustLevel) {
  S2RegionCoverer coverer;
  EXPECT_EQ(coverer.min_level(), 0);
  EXPECT_EQ(coverer.max_level(), 30);
  EXPECT_EQ(coverer.level_mod(), 1);
  EXPECT_EQ(coverer.max_cells(), 8);
  EXPECT_FALSE(coverer.interior_covering());
  EXPECT_EQ(coverer.AdjustLevel(7), 7);
  coverer.set_min_level(2);
  coverer.set_level_mod(3);
  EXPECT_EQ(coverer.AdjustLevel(2), 2);
  // Levels are rounded down to min_level + 3k, here 2, 5, 8: 10 becomes 8. A level below the
  // minimum, such as 1, stays as it is.
  EXPECT_EQ(coverer.AdjustLevel(4), 2);
  EXPECT_EQ(coverer.AdjustLevel(5), 5);
  EXPECT_EQ(coverer.AdjustLevel(10), 8);
  EXPECT_EQ(coverer.AdjustLevel(1), 1);
  coverer.set_level_mod(9);
  EXPECT_EQ(coverer.level_mod(), 3);
}

TEST(S2RegionCovererTest, CandidateMechanics) {
  S2Cap cap = S2Cap::FromAxisAngle(S2LatLng::FromDegrees(10, 10).ToPoint(), S1Angle::Degrees(1));
  S2RegionCoverer coverer;
  coverer.set_region(&cap);
  coverer.set_max_level(12);
  // A disjoint cell makes no candidate; a cell inside the cap is terminal.
  EXPECT_EQ(coverer.NewCandidate(S2Cell::FromFace(3)), nullptr);
  S2Cell inside(CellAt(10, 10, 14).parent(12));
  auto terminal = coverer.NewCandidate(inside);
  ASSERT_NE(terminal, nullptr);
  EXPECT_TRUE(terminal->is_terminal);
  // Still one: the disjoint face cell above was not counted.
  EXPECT_EQ(coverer.candidates_created(), 1);
  coverer.AddCandidate(std::move(terminal));
  // A terminal candidate goes straight into the result, where this id stays for the rest of the
  // test.
  EXPECT_EQ(coverer.result(), std::vector<S2CellId>{inside.id()});

  // The face cell holding the cap: expanded into its children that meet the cap and queued
  // with the priority -((((level << 2) + children) << 2) + terminals).
  S2Cell face(S2CellId::FromFace(0));
  auto candidate = coverer.NewCandidate(face);
  ASSERT_NE(candidate, nullptr);
  EXPECT_FALSE(candidate->is_terminal);
  coverer.AddCandidate(std::move(candidate));
  ASSERT_EQ(coverer.queue_size(), 1u);
  // Read before the pop, which takes the entry off the queue.
  int top = coverer.top_priority();
  auto popped = coverer.PopCandidate();
  ASSERT_GE(popped->num_children(), 1);
  // Level and terminal count are both 0, as a child of a face is far too wide to lie inside a 1
  // degree cap; four children would give -16.
  EXPECT_EQ(top, -((((0 << 2) + popped->num_children()) << 2) + 0));
  for (auto& child : popped->children) EXPECT_TRUE(cap.MayIntersect(child->cell));

  // A small covering loop over the queue as a caller would run it: the result covers the cap.
  for (auto& child : popped->children) coverer.AddCandidate(std::move(child));
  S2RegionCoverer::DeleteCandidate(std::move(popped), false);
  while (!coverer.queue_empty()) {
    auto c = coverer.PopCandidate();
    // The popped candidate is in neither the queue nor the result, so its children take its place
    // in the sum: 1 result, 2 queued and 4 children make 7, and it is split. Above level 4 it is
    // split whatever the sum.
    if (coverer.result().size() + coverer.queue_size() + c->children.size() <= 8 ||
        c->cell.level() < 4) {
      for (auto& child : c->children) coverer.AddCandidate(std::move(child));
      S2RegionCoverer::DeleteCandidate(std::move(c), false);
    } else {
      // Marked terminal, the cell enters the result whole even where it reaches beyond the cap, so
      // no part of the cap is lost.
      c->is_terminal = true;
      coverer.AddCandidate(std::move(c));
    }
  }
  S2CellUnion covering;
  // The result is in the order the queue gave it; Init sorts it, which the lookups below rely on.
  covering.Init(*coverer.mutable_result());
  std::mt19937_64 gen(52);
  std::normal_distribution<double> n;
  for (int k = 0; k < 500; ++k) {
    // The spread of 0.01 is about 0.57 degrees against a radius of 1, so samples can fall outside
    // the cap; those are skipped.
    S2Point p = (cap.axis() + S2Point(n(gen), n(gen), n(gen)) * 0.01).Normalize();
    if (cap.Contains(p)) {
      ASSERT_TRUE(covering.VirtualContainsPoint(p));
    }
  }
}

TEST(S2RegionCovererTest, InteriorCoveringDropsUnrefinableCells) {
  S2Cap cap = S2Cap::FromAxisAngle(S2LatLng::FromDegrees(0, 0).ToPoint(), S1Angle::Degrees(10));
  S2RegionCoverer coverer;
  coverer.set_region(&cap);
  coverer.set_interior_covering(true);
  coverer.set_max_level(3);
  // Level 3 cell on the cap's edge: not contained and not refinable within the max level.
  S2Cell edge(CellAt(0, 10, 3));
  // Both preconditions matter: a disjoint cell would give no candidate for another reason, and a
  // contained one would be terminal.
  ASSERT_TRUE(cap.MayIntersect(edge));
  ASSERT_FALSE(cap.Contains(edge));
  EXPECT_EQ(coverer.NewCandidate(edge), nullptr);
  // Level 5 is finer than the maximum of 3, yet a cell wholly inside the cap is still taken.
  auto inside = coverer.NewCandidate(S2Cell(CellAt(1, 1, 5)));
  ASSERT_NE(inside, nullptr);
  EXPECT_TRUE(inside->is_terminal);
}

}  // namespace
}  // namespace zud
