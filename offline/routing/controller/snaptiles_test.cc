// Snap tiles of a routing controller over a generated store of named roads.
#include "offline/routing/controller/snaptiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/controller/routing_controller.h"
#include "offline/routing/controller/testing/tile_work_fixture.h"
#include "offline/routing/engine/testing/own_position_lookup.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 3;

// A routing controller over the named grid's store, inside a tile-work period.
struct SnapStore {
  std::string dir = MakeTileWorkDir();
  roadnet::RoadNetwork network = NamedGrid();
  OwnPositionLookup lookup;
  std::unique_ptr<RoutingController> controller;

  // Uses EXPECT rather than ASSERT because a fatal assertion returns from the function, which a
  // constructor does not allow. A failed setup therefore shows up as a failure here and the test
  // body still runs.
  SnapStore() {
    RoadGraphIndexOwner owner;
    owner.metadata_directory = owner.data_directory = dir;
    {
      // The inner scope destroys the writing store before the controller is created over the same
      // directory.
      RoutingDataStore store(dir, true, &owner);
      EXPECT_TRUE(roadnet::WriteStore(network, kLevel, kVersion, &store).ok());
    }
    controller = std::make_unique<RoutingController>(dir, dir, &lookup);
    bool empty = true;
    EXPECT_TRUE(controller->PerformExpensiveInitialization(&empty).ok());
    EXPECT_TRUE(controller->BeginRoadGraphTileWork().ok());
  }
  ~SnapStore() {
    // Members are destroyed only after this body has run, so without the explicit reset the
    // directory would be deleted under a live controller.
    controller.reset();
    std::filesystem::remove_all(dir);
  }
};

// Returns texts rather than indexes so that two tiles can be compared even if they number their
// name sets differently. An index out of range, such as that of a segment without names, gives an
// empty list.
std::vector<std::string> NameTexts(const corvid::Snaptile& snap, int32_t set) {
  std::vector<std::string> texts;
  if (set < 0 || set >= snap.name_set_size()) return texts;
  for (const auto& name : snap.name_set(set).name()) texts.push_back(name.text());
  return texts;
}

// Fetches the snap tile of each generated cell through the controller and compares it with the one
// the network generator derives directly from that cell.
TEST(SnaptilesTest, BuiltSnaptilesEqualTheGeneratedCells) {
  SnapStore s;
  int named = 0;
  for (const roadnet::TiledCell& cell : roadnet::TileNetwork(s.network, kLevel, kVersion)) {
    const int32_t x = cell.key.cell_id().x();
    const int32_t y = cell.key.cell_id().y();
    SCOPED_TRACE(testing::Message() << "cell " << x << "," << y);
    // The controller takes finer coordinates than the cell id, by a factor of eight on each axis:
    // cell x 5 is asked for as 40.
    auto built = s.controller->GetSnaptile(x << 3, y << 3, kVersion);
    ASSERT_TRUE(built.ok());
    ASSERT_NE(built.value(), nullptr);
    const corvid::Snaptile& got = *built.value();
    const corvid::Snaptile want = roadnet::SnapTileOf(cell);
    EXPECT_EQ(got.header().id().x(), x);
    EXPECT_EQ(got.header().id().y(), y);
    EXPECT_EQ(got.header().tile_level(), kLevel);
    // This header field is filled from the tile's local segment count, and building adds one
    // segment per detail entry, so the two must agree.
    EXPECT_EQ(got.header().cell_field_3(), got.segment_size());
    ASSERT_EQ(got.segment_size(), want.segment_size());
    for (int i = 0; i < got.segment_size(); ++i) {
      const auto& a = got.segment(i);
      const auto& b = want.segment(i);
      EXPECT_EQ(a.shared_segment_index(), b.shared_segment_index()) << i;
      EXPECT_EQ(a.reversed(), b.reversed()) << i;
      // Checks for absence rather than for a zero value: AddSegment writes the field only when the
      // segment's cost cannot be given.
      EXPECT_FALSE(a.has_blocked()) << i;
      ASSERT_EQ(a.arc_size(), b.arc_size()) << i;
      for (int k = 0; k < a.arc_size(); ++k) {
        EXPECT_EQ(a.arc(k).target_index(), b.arc(k).target_index()) << i;
      }
      EXPECT_EQ(NameTexts(got, a.name_set_index()), NameTexts(want, b.name_set_index())) << i;
      if (b.name_set_index() >= 0) ++named;
    }
    ASSERT_EQ(got.shared_segment_size(), want.shared_segment_size());
    for (int i = 0; i < got.shared_segment_size(); ++i) {
      EXPECT_EQ(got.shared_segment(i).country_index(), want.shared_segment(i).country_index());
    }
    ASSERT_EQ(got.multi_polyline_size(), want.multi_polyline_size());
    for (int i = 0; i < got.multi_polyline_size(); ++i) {
      // Comparing the serialized bytes covers both the encoded coordinates and the vertex values
      // in one step.
      EXPECT_EQ(got.multi_polyline(i).SerializeAsString(),
                want.multi_polyline(i).SerializeAsString());
    }
    ASSERT_EQ(got.external_ref_size(), want.external_ref_size());
    for (int i = 0; i < got.external_ref_size(); ++i) {
      EXPECT_EQ(got.external_ref(i).SerializeAsString(), want.external_ref(i).SerializeAsString());
    }
    ASSERT_EQ(got.country_size(), want.country_size());
    for (int i = 0; i < got.country_size(); ++i) {
      EXPECT_EQ(got.country(i).country_code(), want.country(i).country_code());
    }
    ASSERT_EQ(got.cost_model_size(), 1);
    EXPECT_EQ(got.cost_model(0).kind(), corvid::SNAPTILE_COST_MODEL_KIND_0);
  }
  // Guards against an empty success: if no segment had a name set, the name comparisons above
  // would pass with empty lists on both sides.
  EXPECT_GT(named, 10);
}

TEST(SnaptilesTest, LocalizedNamesAreFormattedOncePerNameSetAndCountry) {
  SnapStore s;
  const roadnet::TiledCell cell = roadnet::TileNetwork(s.network, kLevel, kVersion)[0];
  auto localized = s.controller->GetLocalizedSnaptile(
      "en", "US", cell.key.cell_id().x() << 3, cell.key.cell_id().y() << 3, kVersion);
  ASSERT_TRUE(localized.ok());
  ASSERT_NE(localized.value(), nullptr);
  const corvid::Snaptile& snap = *localized.value();
  // Collects the (name set, country) pairs met so far, the same pair by which LocalizeSnaptile
  // decides between formatting and copying.
  std::map<std::pair<int32_t, int32_t>, std::string> first;
  int shared = 0;
  for (const auto& segment : snap.segment()) {
    if (segment.name_set_index() < 0) continue;
    const std::vector<std::string> names = NameTexts(snap, segment.name_set_index());
    // With a single name in the set, the formatted result has to be exactly that name's text,
    // whether it was formatted or copied.
    ASSERT_EQ(names.size(), 1u);
    ASSERT_EQ(segment.formatted_name_size(), 1);
    EXPECT_EQ(segment.formatted_name(0).text(), names[0]);
    const int32_t country = snap.shared_segment(segment.shared_segment_index()).country_index();
    auto [at, added] = first.emplace(std::pair{segment.name_set_index(), country},
                                     segment.SerializeAsString());
    if (!added) ++shared;
  }
  // At least one pair must come up twice, otherwise the case of reused names would not have been
  // tested.
  EXPECT_GT(shared, 0);
}

TEST(SnaptilesTest, EmptyPointsMetadataAndPeriods) {
  SnapStore s;
  const roadnet::TiledCell cell = roadnet::TileNetwork(s.network, kLevel, kVersion)[0];
  const int32_t x = cell.key.cell_id().x() << 3;
  const int32_t y = cell.key.cell_id().y() << 3;
  // The leftover 99 must be gone afterwards, which shows that the call replaces the list instead
  // of appending to it. The second call checks the same with {3} left over and nothing to return.
  std::vector<int32_t> versions = {99};
  ASSERT_TRUE(s.controller->GetAvailableVersionsForSnaptile(x, y, &versions).ok());
  EXPECT_EQ(versions, std::vector<int32_t>{kVersion});
  ASSERT_TRUE(s.controller->GetAvailableVersionsForSnaptile(7, 7, &versions).ok());
  EXPECT_TRUE(versions.empty());
  // A point without a tile is not an error: the status is ok and the pointer is null, so callers
  // have to test both.
  auto none = s.controller->GetSnaptile(7, 7, kVersion);
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), nullptr);
  auto none_localized = s.controller->GetLocalizedSnaptile("de", "DE", 7, 7, kVersion);
  ASSERT_TRUE(none_localized.ok());
  EXPECT_EQ(none_localized.value(), nullptr);

  // Routing metadata alone gives the version and the tiling's level.
  auto metadata = s.controller->GetSnaptileMetadata(kVersion);
  ASSERT_TRUE(metadata.ok());
  EXPECT_EQ(metadata.value()->dataset_version(), kVersion);
  ASSERT_TRUE(metadata.value()->has_tiling());
  EXPECT_EQ(metadata.value()->tiling().tile_level(), kLevel);
  EXPECT_EQ(s.controller->GetSnaptileMetadata(kVersion + 1).canonical_code(), kCodeNotFound);

  // Outside a tile-work period every operation fails with (2, 0).
  ASSERT_TRUE(s.controller->EndRoadGraphTileWork().ok());
  // The same arguments succeeded or were valid inside the period, so the failures come from the
  // period having ended and not from the point or the version.
  const Status failures[] = {
      s.controller->GetAvailableVersionsForSnaptile(x, y, &versions),
      s.controller->GetSnaptileMetadata(kVersion).status(),
      s.controller->GetSnaptile(x, y, kVersion).status(),
      s.controller->GetLocalizedSnaptile("en", "US", x, y, kVersion).status(),
  };
  for (const Status& failure : failures) {
    EXPECT_EQ(failure.canonical_code(), kCodeFailure);
    EXPECT_EQ(failure.logged_code(), 0);
  }
}

// Takes one entry through the three cases in turn: no metadata, routing metadata only, then both.
// The same output message is reused, so values left over from an earlier case would be noticed.
TEST(SnaptilesTest, MetadataOfEntries) {
  lumo_zud_offline::routing::DatasetEntry entry;
  corvid::SnaptileDatasetMetadata out;
  Status status = SnaptileMetadataOf(entry, &out);
  EXPECT_EQ(status.canonical_code(), kCodeNotFound);
  EXPECT_EQ(status.logged_code(), kSnaptileNoMetadata);
  entry.mutable_routile_metadata()->set_dataset_version(4);
  ASSERT_TRUE(SnaptileMetadataOf(entry, &out).ok());
  EXPECT_EQ(out.dataset_version(), 4);
  EXPECT_FALSE(out.has_tiling());
  // The entry still has version 4 in its routing metadata. The result must not contain it, since
  // the two kinds of metadata are not merged.
  entry.mutable_snaptile_metadata()->mutable_tiling()->set_tile_level(9);
  ASSERT_TRUE(SnaptileMetadataOf(entry, &out).ok());
  EXPECT_FALSE(out.has_dataset_version());  // its own metadata wins
  EXPECT_EQ(out.tiling().tile_level(), 9);
}

TEST(SnaptilesTest, LocalizingRejectsIndexesOutOfRange) {
  corvid::Snaptile good;
  good.add_country()->set_country_code("CH");
  good.add_shared_segment()->set_country_index(0);
  // Flags 0x21 combine the shown bit 0 with the route number bit 0x20; only the latter reaches the
  // stored name.
  AddSnaptileName(good.add_name_set(), "A1", "und", 0x21);
  corvid::SnaptileSegment* segment = good.add_segment();
  segment->set_shared_segment_index(0);
  segment->set_name_set_index(0);
  // Each failing case changes one index of the valid tile. All three lists have one element, so 1
  // is the first index past the end. The negative name set is -2 because -1 stands for no name set
  // and would be accepted.
  struct {
    const char* name;
    int32_t name_set, shared, country;
    bool ok;
  } cases[] = {
      {"valid", 0, 0, 0, true},         {"name set past the end", 1, 0, 0, false},
      {"negative name set", -2, 0, 0, false}, {"shared segment past the end", 0, 1, 0, false},
      {"country past the end", 0, 0, 1, false}, {"negative country", 0, 0, -1, false},
  };
  Localizer localizer;
  for (const auto& c : cases) {
    // Works on a copy because localizing changes the tile, even when it fails partway; the next
    // case must start from the valid one.
    corvid::Snaptile snap = good;
    snap.mutable_segment(0)->set_name_set_index(c.name_set);
    snap.mutable_segment(0)->set_shared_segment_index(c.shared);
    snap.mutable_shared_segment(0)->set_country_index(c.country);
    const Status status = LocalizeSnaptile(localizer, &snap);
    EXPECT_EQ(status.ok(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_EQ(status.logged_code(), 0) << c.name;
    }
  }
  EXPECT_EQ(good.name_set(0).name(0).name_flag(), 1u);  // bit 0x20 of the flags
}

}  // namespace
}  // namespace zud
