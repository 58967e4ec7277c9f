// Road names, tolls and signs read from generated road-graph tiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/sign_set.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 5;

corvid::RoutileNote NameNote(const std::string& text, const std::string& language) {
  corvid::RoutileNote note;
  note.set_kind(corvid::ROUTILE_NOTE_KIND_1);
  note.mutable_name()->set_text(text);
  note.mutable_name()->set_language(language);
  return note;
}

corvid::RoutileNote TollNote(corvid::TollValue toll) {
  corvid::RoutileNote note;
  note.set_kind(static_cast<corvid::RoutileNoteKind>(4));
  note.mutable_toll()->set_toll(toll);
  return note;
}

// A sign note whose texts are (text, flags) pairs; `positions` fills field 1.
corvid::RoutileNote SignNote(const std::vector<std::pair<std::string, uint32_t>>& texts,
                             const std::vector<int>& positions = {}) {
  corvid::RoutileNote note;
  note.set_kind(static_cast<corvid::RoutileNoteKind>(2));
  for (const auto& [text, flags] : texts) {
    corvid::PDataName* name = note.mutable_sign()->add_sign_text();
    name->set_text(text);
    name->set_language("ja");
    name->set_name_flags(flags);
  }
  for (int p : positions) note.add_field_1(p);
  return note;
}

// A -> B -> C, one-way: segment 0 (road 0, A to B) and segment 2 (road 1, B to C); D hangs off
// B as segment 4 (road 2, B to D).
class SegmentNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::map<char, int> at;
    network_ = roadnet::ParseAsciiMap({"A->B->C", "   |   ", "   v   ", "   D   "}, 100, &at);
    network_.countries = {"JP"};
    ASSERT_EQ(network_.roads.size(), 3u);
    roadnet::Road& main = network_.roads[0];
    main.name = "Main St";
    main.notes.push_back(NameNote("Hauptstrasse", "de"));
    main.notes.push_back(NameNote("Main St", "fr"));
    main.notes.push_back(TollNote(corvid::TOLL_VALUE_1));
    main.notes.push_back(SignNote({{"Tokyo", 8}, {"12", 4}, {"Hidden", 2}, {"Exit sign", 64},
                                   {"Kyoto", 8 | 64}}));
    network_.roads[1].name = "Oak St";
    cells_ = roadnet::TileNetwork(network_, kLevel, kVersion);
    ASSERT_EQ(cells_.size(), 1u);
    for (size_t g = 0; g < cells_[0].segment_ids.size(); ++g) {
      tile_index_[cells_[0].segment_ids[g]] = static_cast<uint32_t>(g);
    }
    // A second sign note of road 0 that names D's segment at its position 1: it lies on a path
    // that turns to D, not on one that goes on to C.
    corvid::RoutileNote elsewhere = SignNote({{"Narita", 8}, {"成田料金所", 4}},
                                             {static_cast<int>(tile_index_[0]),
                                              static_cast<int>(tile_index_[4])});
    network_.roads[0].notes.push_back(elsewhere);
    cells_ = roadnet::TileNetwork(network_, kLevel, kVersion);
    store_.AddTile(cells_[0].cell, kVersion, 1);
    store_.AddDataset(kVersion, kLevel, 1);
    graph_ = std::make_unique<RoadGraph>(store_.dir(), store_.index());
    int32_t layer = 0;
    ASSERT_TRUE(graph_->AddDataset(kVersion, &layer).ok());
    tile_ = graph_->GetTile(PackTileKey(cells_[0].key.cell_id().x(), cells_[0].key.cell_id().y(),
                                        static_cast<uint32_t>(layer)));
    ASSERT_NE(tile_, nullptr);
  }

  // The tile of network_ as it stands now, stored in `store` and read through *graph; the
  // segment indices of tile_index_ stay valid while the roads keep their geometry.
  RoadGraphTile* Retile(TestStore* store, std::unique_ptr<RoadGraph>* graph) {
    const auto cells = roadnet::TileNetwork(network_, kLevel, kVersion);
    store->AddTile(cells[0].cell, kVersion, 1);
    store->AddDataset(kVersion, kLevel, 1);
    *graph = std::make_unique<RoadGraph>(store->dir(), store->index());
    int32_t layer = 0;
    if (!(*graph)->AddDataset(kVersion, &layer).ok()) return nullptr;
    return (*graph)->GetTile(PackTileKey(cells[0].key.cell_id().x(), cells[0].key.cell_id().y(),
                                         static_cast<uint32_t>(layer)));
  }

  RoadSegmentHandle Segment(int network_id) {
    return RoadSegmentHandle(tile_, tile_index_.at(network_id));
  }

  static std::vector<std::string> Texts(const NameSet& names) {
    std::vector<std::string> texts;
    for (const RoadName* name : names) texts.push_back(name->text());
    return texts;
  }

  roadnet::RoadNetwork network_;
  std::vector<roadnet::TiledCell> cells_;
  std::map<int, uint32_t> tile_index_;
  TestStore store_;
  std::unique_ptr<RoadGraph> graph_;
  RoadGraphTile* tile_ = nullptr;
};

TEST_F(SegmentNamesTest, NamesOfASegmentMergeLanguagesAndKeepTheRoadKey) {
  NameCache cache;
  RoadSegmentHandle main = Segment(0);
  const RoadNameSet set = RoadNameSet::FromSegment(main, &cache);
  EXPECT_EQ(Texts(set.names()), (std::vector<std::string>{"Hauptstrasse", "Main St"}));
  EXPECT_EQ(set.country_codes(), (std::set<std::string>{"JP"}));
  EXPECT_EQ(set.road_keys(), (std::set<uint64_t>{main.GetRoadKey()}));
  const RoadName* merged = *set.names().rbegin();
  EXPECT_EQ(merged->further_languages().size(), 2u);
  EXPECT_EQ(merged->country(), "JP");
  // The same notes again reuse the cached names, the language copy included.
  const RoadNameSet again = RoadNameSet::FromSegment(main, &cache);
  EXPECT_EQ(*again.names().begin(), *set.names().begin());
  EXPECT_EQ(*again.names().rbegin(), merged);
  EXPECT_EQ(cache.LanguageEntriesHeld(), 2u);
  RoadSegmentHandle oak = Segment(2);
  EXPECT_EQ(Texts(RoadNameSet::FromSegment(oak, &cache).names()),
            std::vector<std::string>{"Oak St"});
  RoadSegmentHandle unnamed = Segment(4);
  const RoadNameSet none = RoadNameSet::FromSegment(unnamed, &cache);
  EXPECT_TRUE(none.names().empty());
  EXPECT_EQ(none.road_keys().size(), 1u);
}

// A road whose name notes run past the bound: the set holds the names of the first notes only
// (the road's own name, then the added ones in order).
TEST_F(SegmentNamesTest, ReadsABoundedNumberOfNameNotes) {
  roadnet::Road& oak = network_.roads[1];
  for (int i = 0; i < kMaxNameNotesPerSegment + 8; ++i) {
    oak.notes.push_back(NameNote("Oak " + std::to_string(i), "en"));
  }
  TestStore store;
  std::unique_ptr<RoadGraph> graph;
  RoadGraphTile* tile = Retile(&store, &graph);
  ASSERT_NE(tile, nullptr);
  NameCache cache;
  RoadSegmentHandle segment(tile, tile_index_.at(2));
  const RoadNameSet set = RoadNameSet::FromSegment(segment, &cache);
  EXPECT_EQ(set.names().size(), static_cast<size_t>(kMaxNameNotesPerSegment));
  const std::vector<std::string> texts = Texts(set.names());
  const std::string last = "Oak " + std::to_string(kMaxNameNotesPerSegment - 2);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Oak St"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), last), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(),
                      "Oak " + std::to_string(kMaxNameNotesPerSegment - 1)),
            texts.end());
}

TEST_F(SegmentNamesTest, TollNotesByType) {
  RoadSegmentHandle main = Segment(0);
  RoadSegmentHandle oak = Segment(2);
  EXPECT_TRUE(HasTollNote(main, -2));
  EXPECT_TRUE(HasTollNote(main, 1));
  EXPECT_FALSE(HasTollNote(main, 0));
  EXPECT_FALSE(HasTollNote(oak, -2));
  EXPECT_FALSE(HasTollNote(oak, 1));
}

TEST_F(SegmentNamesTest, SignSetsSplitByPatternAndKeepTheTollBooth) {
  NameCache cache;
  ExpandedPath straight({Segment(0), Segment(2)}, 0.0, 1.0);
  SignSet main, other;
  BuildSignSets(&main, straight, 0, &cache, &other);
  EXPECT_EQ(main.country_code(), "JP");
  EXPECT_EQ(other.country_code(), "JP");
  EXPECT_EQ(Texts(main.names()), (std::vector<std::string>{"Kyoto", "Tokyo"}));
  std::vector<std::string> listed;
  for (const RoadName* name : SelectSigns(main, "ja", kAllSigns, nullptr)) {
    listed.push_back(name->text());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"Tokyo", "Kyoto"}));
  // The second note does not lie on this path; its toll booth still marks the main set.
  EXPECT_EQ(Texts(other.names()), (std::vector<std::string>{"Narita", "成田料金所"}));
  EXPECT_EQ(main.toll_booth(), 1);

  // Without an other set the second note is skipped whole, toll booth included.
  SignSet alone;
  BuildSignSets(&alone, straight, 0, &cache, nullptr);
  EXPECT_EQ(Texts(alone.names()), (std::vector<std::string>{"Kyoto", "Tokyo"}));
  EXPECT_EQ(alone.toll_booth(), 0);

  // On the path that turns to D both notes match; the set ending the path matches partly.
  ExpandedPath turning({Segment(0), Segment(4)}, 0.0, 1.0);
  BuildSignSets(&main, turning, 0, &cache, &other);
  EXPECT_EQ(main.names().size(), 4u);
  EXPECT_TRUE(other.names().empty());
  ExpandedPath last({Segment(0)}, 0.0, 1.0);
  BuildSignSets(&main, last, 0, &cache, &other);
  EXPECT_EQ(main.names().size(), 4u);
}

TEST_F(SegmentNamesTest, TollBoothsCountOnlyInJapan) {
  network_.countries = {"KR"};
  // Rebuild the tile in another country.
  TestStore store;
  std::unique_ptr<RoadGraph> graph;
  RoadGraphTile* tile = Retile(&store, &graph);
  ASSERT_NE(tile, nullptr);
  NameCache cache;
  ExpandedPath straight({RoadSegmentHandle(tile, tile_index_.at(0)),
                         RoadSegmentHandle(tile, tile_index_.at(2))},
                        0.0, 1.0);
  SignSet main, other;
  BuildSignSets(&main, straight, 0, &cache, &other);
  EXPECT_EQ(main.toll_booth(), 0);
  EXPECT_EQ(Texts(other.names()), std::vector<std::string>{"Narita"});
}

}  // namespace
}  // namespace zud

namespace zud {
namespace {

TEST(ExpandedPathTest, FindsRepeatedSharedSegments) {
  roadnet::RoadNetwork network = roadnet::ParseAsciiMap({"A-B-C"}, 100);
  const auto cells = roadnet::TileNetwork(network, kLevel, kVersion);
  ASSERT_EQ(cells.size(), 1u);
  TestStore store;
  store.AddTile(cells[0].cell, kVersion, 1);
  store.AddDataset(kVersion, kLevel, 1);
  RoadGraph graph(store.dir(), store.index());
  int32_t layer = 0;
  ASSERT_TRUE(graph.AddDataset(kVersion, &layer).ok());
  RoadGraphTile* tile = graph.GetTile(PackTileKey(
      cells[0].key.cell_id().x(), cells[0].key.cell_id().y(), static_cast<uint32_t>(layer)));
  ASSERT_NE(tile, nullptr);
  std::map<int, RoadSegmentHandle> segment;
  for (size_t g = 0; g < cells[0].segment_ids.size(); ++g) {
    segment[cells[0].segment_ids[g]] = RoadSegmentHandle(tile, static_cast<uint32_t>(g));
  }
  struct Case {
    const char* label;
    std::vector<int> path;
    bool same;
    bool both;
  } cases[] = {
      {"straight on", {0, 2}, false, false},
      {"out and back", {0, 2, 3, 1}, false, true},
      {"twice the same way", {0, 2, 0}, true, false},
      {"empty", {}, false, false},
  };
  for (const Case& c : cases) {
    std::vector<RoadSegmentHandle> handles;
    for (int id : c.path) handles.push_back(segment.at(id));
    handles.push_back(RoadSegmentHandle());  // unreadable: counts for nothing
    ExpandedPath path(handles, 0.0, 1.0);
    bool same = true, both = true;
    path.FindRepeats(&same, &both);
    EXPECT_EQ(same, c.same) << c.label;
    EXPECT_EQ(both, c.both) << c.label;
  }
}

}  // namespace
}  // namespace zud
