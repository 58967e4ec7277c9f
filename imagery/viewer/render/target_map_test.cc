#include "imagery/viewer/render/target_map.h"

#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::TargetMapSpec;
using testing::WriteTargetMap;

// 4 x 2 cells naming two entries; cell value 3 names no entry.
TargetMapSpec TwoEntries() {
  TargetMapSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.cells = {1, 0, 2, 3,
                0, 2, 2, 1};
  spec.ids = {"AAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBB"};
  spec.extras = {{1.5f, -2}, {3, 4}};
  return spec;
}

const std::string kA(22, 'A');
const std::string kB(22, 'B');

TEST(TargetMapTest, DecodesEveryField) {
  const TargetMap map(WriteTargetMap(TwoEntries()));
  ASSERT_FALSE(map.IsEmpty());
  EXPECT_EQ(map.entryCount, 3);
  EXPECT_EQ(map.width, 4);
  EXPECT_EQ(map.height, 2);
  EXPECT_EQ(map.cellsOffset, 8u);
  EXPECT_EQ(map.idsOffset, 16u);
  EXPECT_EQ(map.extras, (std::vector<std::pair<float, float>>{{1.5f, -2}, {3, 4}}));
  EXPECT_EQ(map.bytes.size(), 8u + 8 + 30 * 2);
}

TEST(TargetMapTest, CellLookup) {
  const TargetMap map(WriteTargetMap(TwoEntries()));
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double u, v;
    std::string expected;
  };
  const Case cases[] = {
      {0.1, 0.1, kA},    {0.3, 0.1, ""},      // a cell value of 0
      {0.6, 0.2, kB},    {0.9, 0.2, ""},      // 3 names no entry (N - 1 = 2)
      {1.0, 0.1, kA},    {1.25, 0.9, kB},     // u = 1 wraps to column 0; 1.25 reads 0.25
      {0.9, 1.0, kA},    {0.9, 7.0, kA},      // v at or below the last row reads the last row
      {0.1, -3.0, kA},                        // above the first row reads the first row
      {-0.01, 0.1, ""},  {-2.0, 0.6, ""},     // left of a partial panorama: no target
      {nan, 0.1, ""},    {0.1, nan, ""},  {inf, 0.1, ""}, {0.1, -inf, ""},
      {1e300, 0.1, kA},                       // huge but finite: still inside the row
  };
  for (const Case& c : cases) EXPECT_EQ(map.TargetAt(c.u, c.v), c.expected) << c.u << " " << c.v;
}

TEST(TargetMapTest, InvalidHeadersGiveTheEmptyMap) {
  struct Case {
    const char* name;
    std::string bytes;
    int entryCount;
  };
  const auto with = [](auto change) {
    TargetMapSpec spec = TwoEntries();
    change(spec);
    return WriteTargetMap(spec);
  };
  const std::string good = WriteTargetMap(TwoEntries());
  const Case cases[] = {
      {"empty", "", 0},
      {"short header", good.substr(0, 7), 0},
      {"header size 9", with([](TargetMapSpec& s) { s.header = 9; }), 0},
      {"N 0", with([](TargetMapSpec& s) { s.declared_entries = 0; }), 0},
      {"N 257", with([](TargetMapSpec& s) { s.declared_entries = 257; }), 257},
      {"W 0", with([](TargetMapSpec& s) { s.width = 0; }), 3},
      {"H 0", with([](TargetMapSpec& s) { s.height = 0; }), 3},
      {"cell offset 9", with([](TargetMapSpec& s) { s.offset = 9; }), 3},
      {"one byte short", good.substr(0, good.size() - 1), 3},
      {"N larger than the entries", with([](TargetMapSpec& s) { s.declared_entries = 4; }), 4},
      {"W x H past the bytes", with([](TargetMapSpec& s) { s.width = 0xffff; }), 3},
  };
  for (const Case& c : cases) {
    const TargetMap map(c.bytes);
    EXPECT_TRUE(map.IsEmpty()) << c.name;
    EXPECT_EQ(map.width, 0) << c.name;
    EXPECT_EQ(map.entryCount, c.entryCount) << c.name;
    EXPECT_TRUE(map.extras.empty()) << c.name;
    EXPECT_EQ(map.TargetAt(0.1, 0.1), "") << c.name;
  }
  // N of 1 (no entries) and 256 are accepted.
  TargetMapSpec none = TwoEntries();
  none.ids.clear();
  none.cells = std::vector<uint8_t>(8, 0);
  EXPECT_FALSE(TargetMap(WriteTargetMap(none)).IsEmpty());
  TargetMapSpec full = TwoEntries();
  full.ids.assign(255, "C");
  full.cells = std::vector<uint8_t>(8, 255);
  const TargetMap most(WriteTargetMap(full));
  ASSERT_FALSE(most.IsEmpty());
  EXPECT_EQ(most.TargetAt(0.5, 0.5), "C" + std::string(21, '_'));
  // Longer than the header gives: the rest is ignored.
  EXPECT_FALSE(TargetMap(good + "tail").IsEmpty());
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
