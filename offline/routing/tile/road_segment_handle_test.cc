/*
 * Builds one small tile with known arcs and notes, loads it through a test store and a RoadGraph,
 * and checks handles, note cursors and path resolution against values worked out from that layout.
 * HandleCell fixes the layout, and the fixture's SetUp turns it into the tile that Handle(i)
 * points into. Expected results depend on the order in which arcs, notes and note sets are added,
 * so a change there must be carried through to the tests.
 */
#include "offline/routing/tile/road_segment_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {
namespace {

// The routile owns the note. Its index, which AddNoteSet refers to, is the number of notes added
// before it.
corvid::RoutileNote* AddNote(corvid::Routile* routile, int kind) {
  corvid::RoutileNote* note = routile->add_note();
  note->set_kind(static_cast<corvid::RoutileNoteKind>(kind));
  return note;
}

void AddNoteSet(corvid::Routile* routile, std::initializer_list<int> notes) {
  auto* set = routile->add_note_set();
  for (int n : notes) set->add_note_index(n);
}

// Four segments: s0 and s1 the two directions of shared segment 0, s2 and s3 of shared
// segment 1.
//   s0 -> s1 only; s1 -> s2; s2 -> s3 and s0; s3 has no arcs.
// Note lists (other kinds): s0 {kind 6 "Main", kind 23 code 0x123}, s1 {kind 23 0x12},
// s2 {kind 23 0x11, kind 6 with forward positions [1]}, s3 empty; kind 1: s0 {kind 1}.
corvid::RoutilesForCell HandleCell() {
  corvid::RoutilesForCell cell = MakeCell(40, 50, 9, 4, true);
  corvid::Routile* r = cell.mutable_routile(0);
  // Drops the nodes and external references MakeCell may have put in, so that the arcs below are
  // the whole graph.
  r->clear_node();
  r->clear_external_ref();
  // Order within a row matters: s2 lists 3 before 0, so its arc 1 leads to s0, which note 4 relies
  // on.
  const std::vector<std::vector<int>> arcs = {{1}, {2}, {3, 0}, {}};
  for (const auto& targets : arcs) {
    corvid::RoutileNode* node = r->add_node();
    node->set_segment_cost(5);
    for (int t : targets) {
      auto* arc = node->add_outgoing_arc();
      arc->set_target_index(t);
      arc->set_cost(2);
    }
  }
  AddNote(r, 6)->mutable_name()->set_text("Main");  // note 0
  AddNote(r, 23)->set_field_12(0x123);               // note 1
  AddNote(r, 23)->set_field_12(0x12);                // note 2
  AddNote(r, 23)->set_field_12(0x11);                // note 3
  AddNote(r, 6)->add_field_3(1);                     // note 4
  AddNote(r, 1);                                     // note 5
  AddNoteSet(r, {0, 1});  // set 0
  AddNoteSet(r, {2});     // set 1
  AddNoteSet(r, {3, 4});  // set 2
  AddNoteSet(r, {});      // set 3
  AddNoteSet(r, {5});     // set 4
  // Set i goes to segment i, so the sets must be added in segment order. Set 4 is left for the
  // kind-1 list of s0.
  for (int i = 0; i < 4; ++i) r->mutable_segment(i)->set_note_set_other(i);
  r->mutable_segment(0)->set_note_set_kind_1(4);
  return cell;
}

class RoadSegmentHandleTest : public ::testing::Test {
 protected:
  // The store is filled before the graph opens it, and the dataset is added before GetTile because
  // the tile key needs the layer that AddDataset returns.
  void SetUp() override {
    store_.AddTile(HandleCell(), 1, 1);
    store_.AddDataset(1, 9);
    graph_ = std::make_unique<RoadGraph>(store_.dir(), store_.index());
    int32_t layer;
    ASSERT_TRUE(graph_->AddDataset(1, &layer).ok());
    tile_ = graph_->GetTile(PackTileKey(40, 50, layer));
    ASSERT_NE(tile_, nullptr);
  }
  RoadSegmentHandle Handle(uint32_t i) { return RoadSegmentHandle(tile_, i); }

  TestStore store_;
  // Declared after store_, so it is destroyed first, while the store still exists. tile_ is
  // borrowed from the graph.
  std::unique_ptr<RoadGraph> graph_;
  RoadGraphTile* tile_ = nullptr;
};

TEST(NoteKindCodeTest, Table) {
  const int32_t expected[] = {-1, 1, 2, 3, 4, 6, 7, 8, 12, 16, 22, 11, 40};
  const int32_t numbers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40};
  for (size_t i = 0; i < std::size(numbers); ++i) {
    EXPECT_EQ(NoteKindCode(numbers[i]), expected[i]) << numbers[i];
  }
  // The reverse direction: kind 6 is number 5 and kind 22 is number 10. Kind -1 yields 0 although
  // number 0 maps to it, as does the lack of any type.
  EXPECT_EQ(NoteTypeOfKind(6), 5);
  EXPECT_EQ(NoteTypeOfKind(22), 10);
  for (int kind : {23, 100, 101, -1}) EXPECT_EQ(NoteTypeOfKind(kind), 0) << kind;
}

// s0's 0x123 becomes 0x12 after one shift, s1 matches unshifted, and s2's 0x11 is already below
// 0x12, so nothing is shifted. Against -5, 0x123 falls through 0x12 and 0x1 to 0 and stays there,
// which ends the loop with false.
TEST_F(RoadSegmentHandleTest, NoteCodePrefix) {
  struct Case {
    uint32_t segment;
    int32_t code;
    bool expected;
  } cases[] = {{0, 0x12, true},  {1, 0x12, true}, {2, 0x12, false},
               {3, 0x12, false},  // no kind-23 note
               {0, -5, false}};   // a negative code ends instead of looping
  for (const Case& c : cases) {
    EXPECT_EQ(Handle(c.segment).HasNoteCodePrefix(c.code), c.expected) << c.segment << " " << c.code;
  }
}

TEST_F(RoadSegmentHandleTest, Successors) {
  EXPECT_TRUE(Handle(0).GetSuccessors().empty());  // only arc: its other direction
  auto successors = Handle(2).GetSuccessors();
  ASSERT_EQ(successors.size(), 1u);  // s3 is s2's other direction
  EXPECT_EQ(successors[0]->index(), 0u);
  auto of_s1 = Handle(1).GetSuccessors();
  ASSERT_EQ(of_s1.size(), 1u);
  EXPECT_EQ(of_s1[0]->index(), 2u);
}

TEST_F(RoadSegmentHandleTest, LengthIsAHaversineSumComputedOnce) {
  RoadSegmentHandle handle = Handle(2);
  std::vector<std::pair<double, double>> points;
  handle.GetPolyline(&points);
  ASSERT_GE(points.size(), 2u);
  double expected = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    const double dlat = points[i].first - points[i - 1].first;
    const double dlng = points[i].second - points[i - 1].second;
    // The haversine formula is written out here so that the expected length does not come from the
    // S2 call under test.
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(points[i].first) * std::cos(points[i - 1].first) *
                         std::sin(dlng / 2) * std::sin(dlng / 2);
    expected += 2 * std::asin(std::sqrt(h)) * 6371010.0;
  }
  const float first = handle.GetLengthMeters();
  EXPECT_NEAR(first, expected, 1e-3);
  EXPECT_EQ(handle.GetLengthMeters(), first);
  EXPECT_EQ(handle.GetCountryCode(), "NZ");
  std::pair<uint64_t, uint64_t> feature;
  ASSERT_TRUE(handle.GetFeatureId(&feature));
  EXPECT_EQ(feature.second, 78u);
  // s2 has no kind-1 set, so its notes_1 is expected to be 0xFFFFFFFF. The final 1 is the country
  // index of shared segment 1.
  EXPECT_EQ(handle.GetRoadKey(), ((uint64_t{0xFFFFFFFF} << 32 | tile_->key()) * 16) + 1);
}

TEST_F(RoadSegmentHandleTest, NoteCursors) {
  // Type 5 finds kind-6 notes.
  std::unique_ptr<NoteCursor> cursor = Handle(0).NewNoteCursor(5);
  ASSERT_FALSE(cursor->Done());
  EXPECT_EQ(cursor->Name().text(), "Main");
  EXPECT_EQ(cursor->NoteType(), 5);
  EXPECT_EQ(cursor->ConstantValue(), 255);
  // Reads the first word of the list, which belongs to "Main" because set 0 names note 0 first.
  // The mask removes the bit saying that another note follows.
  const uint32_t word = [&] {
    uint32_t w = 0;
    NoteWordAt(tile_, Handle(0).NoteList(6, nullptr), &w);
    return w & 0x7FFFFFFF;
  }();
  EXPECT_EQ(cursor->Id(), ((uint64_t{word} << 32) | tile_->key()) * 16 + 0);
  // IdAt(k) adds k + 1 to the note's offset, so k = 2 gives word + 3.
  EXPECT_EQ(cursor->IdAt(2), ((uint64_t{word + 3} << 32) | tile_->key()) * 16 + 0);
  // The other note of s0 has kind 23 and is passed over, so one step reaches the end. A further
  // Next must leave the cursor there.
  cursor->Next();
  EXPECT_TRUE(cursor->Done());
  cursor->Next();
  EXPECT_TRUE(cursor->Done());
  // An empty set is done at once.
  EXPECT_TRUE(Handle(3).NewNoteCursor(5)->Done());
  // A kind-23 note has no type.
  std::unique_ptr<NoteCursor> code = Handle(1).NewNoteCursor(23);
  ASSERT_FALSE(code->Done());
  EXPECT_EQ(code->NoteType(), 0);
  // Kind 1 is read from its own list, which s0 alone has.
  EXPECT_TRUE(Handle(0).HasNoteOfKind(1));
  EXPECT_FALSE(Handle(1).HasNoteOfKind(1));
  // The note with forward positions [1]: position base + 1 is arc 1 of s2 (to s0).
  RoutileNoteIterator it(Handle(2), 6);
  ASSERT_FALSE(it.done());
  ASSERT_TRUE(it.has_positions());
  EXPECT_EQ(it.resolver().base(), 0);
  EXPECT_EQ(it.resolver().Resolve(0), 2);
  EXPECT_EQ(it.resolver().Resolve(1), 0);
  // No backward and one forward entry make two positions, 0 and 1, so 2 is out of range.
  EXPECT_EQ(it.resolver().Resolve(2), -1);
  EXPECT_TRUE(it.resolver().Matches(Handle(0), 1, tile_, false));
  EXPECT_FALSE(it.resolver().Matches(Handle(3), 1, tile_, false));
  EXPECT_EQ(it.resolver().CanonicalAt(1), 0u);
}

}  // namespace
}  // namespace zud
