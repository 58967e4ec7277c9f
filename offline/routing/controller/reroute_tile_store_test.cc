// The rerouting controller's tile store over generated downloaded tiles enciphered under the
// tests' key seed: adding, stamps, expiry, stored snap tiles and the store transaction.
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/routing/controller/rerouting_controller.h"
#include "offline/routing/controller/testing/tile_work_fixture.h"
#include "offline/routing/testing/road_network.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 5;

using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;

struct RerouteStore {
  std::string dir = MakeTileWorkDir();
  roadnet::RoadNetwork network = NamedGrid();
  std::vector<roadnet::TiledCell> cells = roadnet::TileNetwork(network, kLevel, kVersion);
  roadnet::RerouteTileForm form;
  std::unique_ptr<ReroutingController> controller = Open();

  ~RerouteStore() {
    controller.reset();
    std::filesystem::remove_all(dir);
  }
  RerouteStore() {
    form.key = DeriveRerouteTileKey(TestKeySeed());
    form.nonce = std::string(12, '\x05');
    form.compression = 2;
  }

  std::unique_ptr<ReroutingController> Open() {
    auto c = std::make_unique<ReroutingController>(dir, dir);
    c->set_tile_key_seed(TestKeySeed());
    bool empty = true;
    EXPECT_TRUE(c->PerformExpensiveInitialization(&empty).ok());
    EXPECT_TRUE(c->BeginRoadGraphTileWork().ok());
    return c;
  }
  std::string RoutingTile(int cell) const {
    return roadnet::MakeRerouteTile(cells[cell], roadnet::DatasetMetadata(kLevel, kVersion), form);
  }
  std::string SnapTile(int cell) const {
    return roadnet::MakeSnapRerouteTile(cells[cell], kVersion, form);
  }
  // The stamp of each stored tile by its cell's index in `cells`, other tiles by 1000 + their
  // level; read after ending the period (its commit) and starting the next.
  std::map<int, int64_t> Stamps() {
    EXPECT_TRUE(controller->EndRoadGraphTileWork().ok());
    controller = Open();
    std::map<int, int64_t> stamps;
    RoadGraphIndexOwner owner;
    owner.metadata_directory = owner.data_directory = dir;
    std::shared_ptr<RoadGraphIndex> index;
    EXPECT_TRUE(OpenRoadGraphIndex(&owner, &index).ok());
    EXPECT_TRUE(index
                    ->ForEachCellEntryAll([&](const RoutilePrimaryKeyProto& key,
                                              const RCellHeader& header) {
                      int at = 1000 + key.level();  // a tile of no generated cell
                      for (size_t i = 0; i < cells.size(); ++i) {
                        if (cells[i].key.level() == key.level() &&
                            cells[i].key.cell_id().x() == key.cell_id().x() &&
                            cells[i].key.cell_id().y() == key.cell_id().y()) {
                          at = static_cast<int>(i);
                        }
                      }
                      stamps[at] = header.added_time();
                      return true;
                    })
                    .ok());
    return stamps;
  }
};

struct Step {
  enum Kind { kRouting, kSnap, kExpire } kind;
  int cell;
  int64_t value;  // the stamp, or the expiry limit
};

TEST(RerouteTileStoreTest, StampsAndExpiry) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::map<int, int64_t> stamps;
    bool metadata;
  } cases[] = {
      {"a routing tile added twice keeps the later stamp",
       {{Step::kRouting, 0, 5}, {Step::kRouting, 0, 9}}, {{0, 9}}, true},
      {"a snap tile added twice keeps the later stamp",
       {{Step::kSnap, 1, 4}, {Step::kSnap, 1, 6}}, {{1, 6}}, true},
      {"stamp 0 is expired by limit 0", {{Step::kRouting, 0, 0}, {Step::kExpire, 0, 0}}, {}, false},
      {"a limit equal to a stamp removes the tile",
       {{Step::kRouting, 0, 7}, {Step::kRouting, 1, 8}, {Step::kExpire, 0, 7}}, {{1, 8}}, true},
      {"a limit below every stamp keeps every tile",
       {{Step::kRouting, 0, 7}, {Step::kSnap, 1, 9}, {Step::kExpire, 0, 3}},
       {{0, 7}, {1, 9}}, true},
      {"expiring every tile removes the dataset",
       {{Step::kRouting, 0, 5}, {Step::kSnap, 1, 6}, {Step::kExpire, 0, 6}}, {}, false},
      {"the largest limit expires every stamp",
       {{Step::kRouting, 0, INT64_MAX}, {Step::kExpire, 0, INT64_MAX}}, {}, false},
      {"a negative stamp is older than stamp 0",
       {{Step::kRouting, 0, -4}, {Step::kRouting, 1, 0}, {Step::kExpire, 0, -1}}, {{1, 0}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RerouteStore s;
    int64_t bytes = -1;
    for (const Step& step : c.steps) {
      if (step.kind == Step::kExpire) {
        ASSERT_TRUE(s.controller->ExpireAllRoadGraphTilesOlderThan(step.value).ok());
        continue;
      }
      const std::string tile = step.kind == Step::kRouting ? s.RoutingTile(step.cell)
                                                           : s.SnapTile(step.cell);
      const int64_t before = PayloadBytes(s.dir);
      ASSERT_TRUE(s.controller->AddRoadGraphTile(tile, kVersion, step.value).ok());
      // A tile stored under its key again appends nothing.
      if (bytes >= 0 && step.cell == c.steps[0].cell) {
        EXPECT_EQ(PayloadBytes(s.dir), before);
      }
      bytes = PayloadBytes(s.dir);
    }
    EXPECT_EQ(s.Stamps(), c.stamps);
    const auto metadata = s.controller->GetSnaptileMetadata(kVersion);
    EXPECT_EQ(metadata.ok(), c.metadata);
    if (!c.metadata) {
      EXPECT_EQ(metadata.canonical_code(), kCodeNotFound);
    }
  }
}

// Snap-tile reads on several threads while another thread adds reroute tiles and expires
// them: every read finds the dataset or reports it absent, and the tiles added last stay.
TEST(RerouteTileStoreTest, ReadsWhileTilesAreAddedAndExpired) {
  RerouteStore s;
  constexpr int kReaders = 3;
  std::atomic<bool> running{true};
  std::vector<int> unexpected(kReaders, 0);
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&, t] {
      do {
        const auto metadata = s.controller->GetSnaptileMetadata(kVersion);
        if (!metadata.ok() && metadata.canonical_code() != kCodeNotFound) ++unexpected[t];
        std::vector<int32_t> versions;
        if (!s.controller->GetAvailableVersionsForSnaptile(0, 0, &versions).ok()) {
          ++unexpected[t];
        }
      } while (running);
    });
  }
  for (int64_t round = 1; round <= 10; ++round) {
    EXPECT_TRUE(s.controller->AddRoadGraphTile(s.SnapTile(0), kVersion, 2 * round).ok());
    EXPECT_TRUE(s.controller->AddRoadGraphTile(s.RoutingTile(1), kVersion, 2 * round + 1).ok());
    EXPECT_TRUE(s.controller->ExpireAllRoadGraphTilesOlderThan(2 * round - 1).ok());
  }
  running = false;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(unexpected, std::vector<int>(kReaders, 0));
  EXPECT_EQ(s.Stamps(), (std::map<int, int64_t>{{0, 20}, {1, 21}}));
}

TEST(RerouteTileStoreTest, StoredSnapTilesComeBackAsAdded) {
  RerouteStore s;
  ASSERT_TRUE(s.controller->AddRoadGraphTile(s.SnapTile(0), kVersion, 3).ok());
  ASSERT_TRUE(s.controller->AddRoadGraphTile(s.SnapTile(0), kVersion, 4).ok());
  // A coarser snap tile of the same version over the same point.
  corvid::Snaptile coarse = roadnet::SnapTileOf(s.cells[0]);
  coarse.mutable_header()->set_tile_level(kLevel - 1);
  coarse.mutable_header()->mutable_id()->set_x(s.cells[0].key.cell_id().x() >> 1);
  coarse.mutable_header()->mutable_id()->set_y(s.cells[0].key.cell_id().y() >> 1);
  corvid::RoadGraphTileProto tile;
  tile.set_tile_type(corvid::ROAD_GRAPH_TILE_SNAPTILE);
  tile.mutable_payload()->set_compression(corvid::PAYLOAD_COMPRESSION_NONE);
  tile.mutable_payload()->set_data(coarse.SerializeAsString());
  ASSERT_TRUE(s.controller->AddRoadGraphTile(tile.SerializeAsString(), kVersion, 3).ok());
  EXPECT_EQ(s.Stamps().size(), 2u);

  const int32_t x = s.cells[0].key.cell_id().x() << 3;
  const int32_t y = s.cells[0].key.cell_id().y() << 3;
  std::vector<int32_t> versions;
  ASSERT_TRUE(s.controller->GetAvailableVersionsForSnaptile(x, y, &versions).ok());
  EXPECT_EQ(versions, (std::vector<int32_t>{kVersion, kVersion}));
  auto snap = s.controller->GetSnaptile(x, y, kVersion);
  ASSERT_TRUE(snap.ok());
  ASSERT_NE(snap.value(), nullptr);
  EXPECT_EQ(snap.value()->SerializeAsString(),
            roadnet::SnapTileOf(s.cells[0]).SerializeAsString());
  auto metadata = s.controller->GetSnaptileMetadata(kVersion);
  ASSERT_TRUE(metadata.ok());
  EXPECT_EQ(metadata.value()->tiling().tile_level(), kLevel);

  // A payload file cut short: the stored snap tile cannot be loaded.
  ASSERT_TRUE(s.controller->EndRoadGraphTileWork().ok());
  const std::string file0 = MakeTileDataFileNames(s.cells[0].key)[0];
  ASSERT_EQ(::truncate((s.dir + "/rgraph-" + file0 + ".data").c_str(), 3), 0);
  s.controller = s.Open();
  const Status cut = s.controller->GetSnaptile(x, y, kVersion).status();
  EXPECT_EQ(cut.canonical_code(), kCodeFailure);
  EXPECT_EQ(cut.logged_code(), 0);
}

TEST(RerouteTileStoreTest, RefusedTiles) {
  RerouteStore s;
  corvid::RoadGraphTileProto kind3;
  kind3.ParseFromString(s.RoutingTile(0));
  kind3.set_tile_type(static_cast<corvid::RoadGraphTileType>(3));
  roadnet::RerouteTileForm plain;
  roadnet::RerouteTileForm wrong_key = s.form;
  wrong_key.key[0] ^= 1;
  corvid::RoadGraphTileProto headless;
  headless.set_tile_type(corvid::ROAD_GRAPH_TILE_SNAPTILE);
  headless.mutable_payload()->set_data(corvid::Snaptile().SerializeAsString());
  const struct {
    const char* name;
    std::string bytes;
    bool seeded;
    int canonical, detail;
  } cases[] = {
      {"unparsable bytes", "\xff\xff", true, kCodeFailure, 0},
      {"kind 3", kind3.SerializeAsString(), true, kCodeFailure, 0},
      {"enciphered without a seed", s.RoutingTile(0), false, kCodeFailure, 0},
      {"enciphered under another key",
       roadnet::MakeRerouteTile(s.cells[0], roadnet::DatasetMetadata(kLevel, kVersion),
                                wrong_key),
       true, kCodeFailure, 0},
      {"snap tile without header", headless.SerializeAsString(), true, kCodeFailure, 0},
      {"plain tile without a seed",
       roadnet::MakeRerouteTile(s.cells[1], roadnet::DatasetMetadata(kLevel, kVersion), plain),
       false, kCodeOk, 0},
      {"nothing to store", corvid::RoadGraphTileProto().SerializeAsString(), true, kCodeFailure,
       0},
  };
  for (const auto& c : cases) {
    s.controller->set_tile_key_seed(c.seeded ? std::optional(TestKeySeed()) : std::nullopt);
    const Status status = s.controller->AddRoadGraphTile(c.bytes, kVersion, 1);
    EXPECT_EQ(status.canonical_code(), c.canonical) << c.name;
    if (!status.ok()) {
      EXPECT_EQ(status.logged_code(), c.detail) << c.name;
    }
  }
  // The kind-3 tile opened the store transaction: the period's end commits it.
  EXPECT_TRUE(s.controller->data_store()->transaction_open());
  EXPECT_EQ(s.Stamps().size(), 1u);

  // Outside a tile-work period both operations fail and change nothing.
  ASSERT_TRUE(s.controller->EndRoadGraphTileWork().ok());
  for (const Status& status : {s.controller->AddRoadGraphTile(s.RoutingTile(0), kVersion, 1),
                               s.controller->ExpireAllRoadGraphTilesOlderThan(100)}) {
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(status.logged_code(), 0);
  }
  EXPECT_FALSE(s.controller->data_store()->transaction_open());
}

TEST(RerouteTileStoreTest, AFailedCommitLetsTheNextPeriodStartAfresh) {
  RerouteStore s;
  ASSERT_TRUE(s.controller->AddRoadGraphTile(s.RoutingTile(0), kVersion, 1).ok());
  {
    FaultInjectingSystemCalls fake;
    FaultInjectingSystemCalls::Installed installed(&fake, SystemCalls::Default());
    fake.FailAlways(SysCall::kRename, EIO);
    EXPECT_FALSE(s.controller->EndRoadGraphTileWork().ok());
  }
  ASSERT_TRUE(s.controller->BeginRoadGraphTileWork().ok());
  ASSERT_TRUE(s.controller->AddRoadGraphTile(s.RoutingTile(1), kVersion, 2).ok());
  const std::map<int, int64_t> stamps = s.Stamps();
  ASSERT_EQ(stamps.count(1), 1u);
  EXPECT_EQ(stamps.at(1), 2);
}

TEST(RerouteTileStoreTest, KeyDerivation) {
  RerouteTileKeySeed seed;
  seed.seed = std::string(16, '\x02');
  seed.factors.fill(0x81);
  // (0x02 | 1) * 0x81 = 0x183.
  EXPECT_EQ(DeriveRerouteTileKey(seed), std::string(16, '\x83'));
  seed.seed = "short";
  EXPECT_EQ(DeriveRerouteTileKey(seed), "short");
  EXPECT_EQ(RerouteTileRegion(-7), "reroutiles--7");
}

}  // namespace
}  // namespace zud
