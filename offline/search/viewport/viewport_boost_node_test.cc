/*
 * Checks cell naming, the boost node and its cache against an in-memory index that files documents
 * by cell name. Tests build a covering, let the node or the cache query the fake index, then walk
 * the result and compare document sets, or compare the debug string where the shape of the node
 * matters. Switches on the fake make a lookup fail or answer under another restrict name, and a
 * counter shows whether the cache went back to the index. Random inputs use fixed seeds, so each
 * run files the same documents.
 */
#include "offline/search/viewport/viewport_boost_node.h"

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/testing/vector_restrict_node.h"
#include "util/geometry/s2latlngrect.h"

namespace zud {
namespace {

// Cell names of documents: a document filed under a cell carries the cell's name as its "s2"
// restrict value. A value lookup answers the documents of exactly that name; a range lookup
// over [c, c] answers those of c in the first list and those filed under cells inside c in
// the second.
class FakeRestrictIndex final : public RestrictLookup {
 public:
  void File(uint64_t doc, S2CellId cell) { docs_[CellIdDigits(cell)].insert(doc); }

  bool LookupRestrictValue(const std::vector<std::string>& names, const std::string& value,
                           TermAnswer* out) const override {
    // Counted before the failure check, so failed lookups count too; mutable because the lookups
    // are const.
    ++value_lookups;
    if (fail_value_lookups || names != std::vector<std::string>{"s2"}) return false;
    auto it = docs_.find(value);
    if (it != docs_.end()) out->emplace_back(answer_name, Node(it->second));
    return true;
  }

  bool LookupRestrictRange(const std::vector<std::string>& names, const std::string& low,
                           const std::string& high, TermAnswer* first,
                           TermAnswer* second) const override {
    // Accepts just the form the boost node uses, one cell name as both ends under "s2"; anything
    // else counts as a failed lookup.
    if (fail_range_lookups || names != std::vector<std::string>{"s2"} || low != high) {
      return false;
    }
    for (const auto& [name, docs] : docs_) {
      // A name has one digit per level, so a longer name starting with `low` is a cell inside it.
      // For low "312", "312" goes to the first list, "3120" to the second, and "31" is skipped.
      if (name == low) {
        first->emplace_back("s2", Node(docs));
      } else if (name.size() > low.size() && name.compare(0, low.size(), low) == 0) {
        second->emplace_back("s2", Node(docs));
      }
    }
    return true;
  }

  bool fail_value_lookups = false;
  bool fail_range_lookups = false;
  // Used by value lookups alone; range lookups answer under "s2" whatever this holds.
  std::string answer_name = "s2";
  mutable int value_lookups = 0;

 private:
  static std::unique_ptr<RestrictNode> Node(const std::set<uint64_t>& docs) {
    return MakeVectorRestrictNode(std::vector<uint64_t>(docs.begin(), docs.end()));
  }

  std::map<std::string, std::set<uint64_t>> docs_;
};

// Runs the node to its end, so a node can be walked once. Collecting into a set hides order and
// repeats: a document matched through two restricts counts once.
std::set<uint64_t> Walk(QueryNode* node) {
  std::set<uint64_t> docs;
  for (; !node->done(); node->Next()) docs.insert(node->doc());
  return docs;
}

S2CellId LeafAt(double lat, double lng) {
  return S2CellId::FromLatLng(S2LatLng::FromDegrees(lat, lng));
}

TEST(CellNamesTest, NamesAreFaceThenChildPositions) {
  EXPECT_EQ(CellIdDigits(S2CellId::FromFace(3).child(1).child(2)), "312");
  EXPECT_EQ(CellIdDigits(S2CellId::FromFace(5)), "5");
  EXPECT_EQ(CellIdDigits(S2CellId::None()), "");
  S2CellId leaf = LeafAt(10, 20);
  // A leaf is at level 30: one face digit and 30 child digits. Its level 9 ancestor is therefore
  // the first 10 digits.
  EXPECT_EQ(CellIdDigits(leaf).size(), 31u);
  EXPECT_EQ(CellIdDigits(leaf.parent(9)), CellIdDigits(leaf).substr(0, 10));
}

TEST(CellNamesTest, AncestorsDownToLevel6EachOnce) {
  S2CellId cell = LeafAt(48.2, 16.37).parent(14);
  ViewportCovering one({cell});
  std::vector<std::string> ancestors = one.AncestorTerms();
  ASSERT_EQ(ancestors.size(), 8u);
  const std::string name = CellIdDigits(cell);
  // For k = 0 the prefix has 14 digits, which is level 13; for k = 7 it has 7 digits, level 6.
  for (size_t k = 0; k < ancestors.size(); ++k) {
    EXPECT_EQ(ancestors[k], name.substr(0, 14 - k)) << k;  // levels 13 down to 6
  }
  EXPECT_EQ(one.CellTerms(), std::vector<std::string>{name});

  S2CellId parent = cell.parent();
  ViewportCovering siblings({parent.child(0), parent.child(1)});
  // The second sibling's first ancestor is the shared parent, already named, so it adds nothing.
  EXPECT_EQ(siblings.AncestorTerms(), ancestors);

  // A cell whose parent another cell already named stops right there.
  ViewportCovering cousins({parent.child(0), parent.parent().child(3).child(0)});
  std::vector<std::string> cousin_names = cousins.AncestorTerms();
  // Eight names come from the first cell. The second adds its own level 13 parent and stops at the
  // shared level 12 cell, giving nine. This needs a point whose level 13 cell is not itself child
  // 3, or the two parents would be one.
  ASSERT_EQ(cousin_names.size(), 9u);
  EXPECT_EQ(cousin_names[8], CellIdDigits(parent.parent().child(3)));

  // Level 6 cells have no ancestor at level 6 or deeper, so the ancestor loop never runs.
  ViewportCovering coarse({cell.parent(6), cell.parent(6).next()});
  EXPECT_TRUE(coarse.AncestorTerms().empty());
}

TEST(ViewportBoostNodeTest, WalksTheDocumentsOfTheCellsAndTheirAncestors) {
  S2LatLngRect viewport(S2LatLng::FromDegrees(48.19, 16.36), S2LatLng::FromDegrees(48.22, 16.40));
  ViewportCovering covering(viewport);
  FakeRestrictIndex index;
  std::set<uint64_t> expected;
  std::mt19937 random(3);
  std::uniform_real_distribution<double> lat(47.9, 48.5);
  std::uniform_real_distribution<double> lng(16.0, 16.8);
  std::uniform_int_distribution<int> level(4, 18);
  for (uint64_t doc = 1; doc <= 400; ++doc) {
    S2CellId cell = LeafAt(lat(random), lng(random)).parent(level(random));
    index.File(doc, cell);
    for (S2CellId covering_cell : covering.cells()) {
      bool inside = covering_cell.contains(cell);
      // Documents filed at level 4 or 5 are expected to be missed even when their cell holds the
      // viewport, because ancestor names stop at level 6.
      bool ancestor = cell.level() >= 6 && cell.level() < covering_cell.level() &&
                      cell.contains(covering_cell);
      if (inside || ancestor) expected.insert(doc);
    }
  }
  ASSERT_FALSE(expected.empty());
  std::unique_ptr<QueryNode> node = BuildViewportBoostNode(index, covering);
  EXPECT_EQ(Walk(node.get()), expected);
}

TEST(ViewportBoostNodeTest, FailuresGiveTheEmptyNode) {
  ViewportCovering covering({LeafAt(1, 2).parent(10)});
  FakeRestrictIndex index;
  // Document 7 sits above the level 10 cell and is reached by a value lookup; document 8 sits
  // inside it and is reached by the range lookup. Each kind of failure below thus has something to
  // lose.
  index.File(7, LeafAt(1, 2).parent(8));
  index.File(8, LeafAt(1, 2).parent(12));
  ASSERT_EQ(Walk(BuildViewportBoostNode(index, covering).get()), (std::set<uint64_t>{7, 8}));

  index.fail_range_lookups = true;
  EXPECT_EQ(BuildViewportBoostNode(index, covering)->DebugString(), "EMPTY");
  index.fail_range_lookups = false;
  // Ranges are looked up first, so document 8 is already collected when the value lookup fails;
  // EMPTY shows that it is dropped.
  index.fail_value_lookups = true;
  EXPECT_EQ(BuildViewportBoostNode(index, covering)->DebugString(), "EMPTY");
  index.fail_value_lookups = false;
  index.answer_name = "geo";
  EXPECT_EQ(BuildViewportBoostNode(index, covering)->DebugString(), "EMPTY");
}

TEST(ViewportBoostNodeTest, OneChildIsTheNodeItselfAndNoneIsEmpty) {
  FakeRestrictIndex index;
  index.File(5, LeafAt(1, 2).parent(6));
  ViewportCovering exact({LeafAt(1, 2).parent(6)});
  // The level 6 cell has no ancestors and one exact match, so the list has a single child and no
  // OR is wrapped around it.
  EXPECT_EQ(BuildViewportBoostNode(index, exact)->DebugString(), "VEC");
  ViewportCovering elsewhere({LeafAt(-30, -60).parent(6)});
  EXPECT_EQ(BuildViewportBoostNode(index, elsewhere)->DebugString(), "EMPTY");
}

// The cache answers what BuildViewportBoostNode answers for the rectangle's covering, asks
// the index once per rectangle it holds, and asks again once a rectangle has been evicted.
TEST(ViewportBoostCacheTest, AnswersTheNodeOfTheCoveringAndLooksUpOncePerHeldRectangle) {
  FakeRestrictIndex index;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> lat(47.9, 48.5);
  std::uniform_real_distribution<double> lng(16.0, 16.8);
  std::uniform_int_distribution<int> level(6, 16);
  for (uint64_t doc = 1; doc <= 300; ++doc) {
    index.File(doc, LeafAt(lat(random), lng(random)).parent(level(random)));
  }
  const S2LatLngRect a(S2LatLng::FromDegrees(48.19, 16.36), S2LatLng::FromDegrees(48.22, 16.40));
  const S2LatLngRect b(S2LatLng::FromDegrees(48.0, 16.1), S2LatLng::FromDegrees(48.3, 16.5));
  const S2LatLngRect c(S2LatLng::FromDegrees(48.4, 16.6), S2LatLng::FromDegrees(48.45, 16.7));
  ViewportBoostCache cache(&index, 2);
  // Whether answering `rect` asked the index; the answer must be the uncached node's.
  auto looked_up = [&](const S2LatLngRect& rect) {
    const std::set<uint64_t> expected =
        Walk(BuildViewportBoostNode(index, ViewportCovering(rect)).get());
    // Read after the uncached node is built, so that node's lookups are not counted. The counter
    // sees value lookups alone, so this works for coverings with cells deeper than level 6; one of
    // level 6 cells only would look like a hit.
    const int before = index.value_lookups;
    EXPECT_EQ(Walk(cache.Node(rect).get()), expected);
    return index.value_lookups > before;
  };
  EXPECT_TRUE(looked_up(a));
  EXPECT_TRUE(looked_up(b));
  EXPECT_FALSE(looked_up(a));  // walking the first answer left the held copies unread
  EXPECT_FALSE(looked_up(b));
  EXPECT_TRUE(looked_up(c));   // evicts a, the least recently asked
  EXPECT_FALSE(looked_up(b));
  // Asking for b just before moved it to the front, so a's return pushes out c.
  EXPECT_TRUE(looked_up(a));
}

TEST(ViewportBoostCacheTest, AFailedLookupIsTheEmptyNode) {
  FakeRestrictIndex index;
  // The covering of the point would find this document, so EMPTY comes from the failure and not
  // from a lack of matches.
  index.File(7, LeafAt(1, 2).parent(8));
  index.fail_range_lookups = true;
  ViewportBoostCache cache(&index);
  const S2LatLngRect rect = S2LatLngRect::FromPoint(S2LatLng::FromDegrees(1, 2));
  EXPECT_EQ(cache.Node(rect)->DebugString(), "EMPTY");
  // Answered from the entry the first call kept, which has no restricts.
  EXPECT_EQ(cache.Node(rect)->DebugString(), "EMPTY");
}

}  // namespace
}  // namespace zud
