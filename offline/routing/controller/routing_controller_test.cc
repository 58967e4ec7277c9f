#include "offline/routing/controller/routing_controller.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <errno.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/controller/rerouting_controller.h"
#include "offline/routing/engine/testing/own_position_lookup.h"
#include "offline/routing/testing/road_network.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

constexpr int kLevel = 12;
constexpr int kVersion = 6;



// Downloaded resources of a generated grid, and the files a controller processes them from.
struct Downloads {
  roadnet::RoadNetwork network = roadnet::MakeGrid(5, 2500, 4);
  std::vector<roadnet::GeneratedResource> resources;
  roadnet::GeneratedRegion region;

  Downloads() {
    roadnet::TileOptions options;
    options.spatial_index = true;
    resources = roadnet::MakeResources(network, kLevel, kVersion, 2, ResourceFileSpec(), false,
                                       options);
    region = roadnet::MakeRegions(resources, 1)[0];
  }
  // Processes every resource file (each in its own implicit transaction).
  void ProcessAll(RoutingController* c, const std::string& dir) const {
    const std::string path = dir + "/download.bin";
    for (const auto& resource : resources) {
      std::ofstream(path, std::ios::binary) << resource.file.bytes;
      ASSERT_TRUE(c->ProcessResourceFile(resource.identifier, path, "", resource.file.verification).ok());
      ::unlink(path.c_str());
    }
  }
};

zud::directions::VelkinDirectionsRequestProto Request(double lat0, double lng0, double lat1,
                                                      double lng1) {
  zud::directions::VelkinDirectionsRequestProto request;
  auto* d = request.mutable_directions_request();
  d->mutable_options()->mutable_travel_mode_options()->set_travel_mode(
      static_cast<lumo_velkin::directions::TravelMode>(0));
  for (auto [lat, lng] : {std::pair{lat0, lng0}, std::pair{lat1, lng1}}) {
    auto* lat_lng = d->add_waypoints()->mutable_lat_lng();
    lat_lng->set_lat_degrees(lat);
    lat_lng->set_lng_degrees(lng);
  }
  return request;
}

// The number of stored cells that list `region`, read through an index of its own.
int CellsOfRegion(const std::string& dir, const std::string& region) {
  RoadGraphIndexOwner owner;
  owner.metadata_directory = owner.data_directory = dir;
  std::shared_ptr<RoadGraphIndex> index;
  if (!OpenRoadGraphIndex(&owner, &index).ok()) return -1;
  int count = 0;
  Status status = index->ForEachCellEntryOfRegion(
      region, [&count](const lumo_zud_offline::routing::RoutilePrimaryKeyProto&,
                       const lumo_zud_offline::routing::RCellHeader&) {
        ++count;
        return true;
      });
  return status.ok() ? count : -1;
}

// Directions between the middles of two joined two-way roads inside one tile (null when the
// grid has none). (The generator writes no incoming arcs, so a search whose backward side must
// cross a tile edge in a dataset where every block counts as low stops once that side runs
// dry.)
std::unique_ptr<zud::directions::VelkinDirectionsRequestProto> RequestInsideOneTile(
    const Downloads& downloads) {
  const auto& x = downloads.network.intersections;
  const auto tile = roadnet::TileOf(x[0], kLevel);
  std::vector<const roadnet::Road*> inside;
  for (const roadnet::Road& road : downloads.network.roads) {
    if (!road.one_way && roadnet::TileOf(x[road.from], kLevel) == tile &&
        roadnet::TileOf(x[road.to], kLevel) == tile) {
      inside.push_back(&road);
    }
  }
  const roadnet::Road* first = nullptr;
  const roadnet::Road* second = nullptr;
  for (const roadnet::Road* a : inside) {
    for (const roadnet::Road* b : inside) {
      if (a != b && (a->to == b->from || a->to == b->to) && first == nullptr) {
        first = a;
        second = b;
      }
    }
  }
  if (first == nullptr) return nullptr;
  auto middle = [&x](const roadnet::Road* r) {
    return std::pair{(x[r->from].lat5 + x[r->to].lat5) * 0.5e-5 + 0.00002,
                     (x[r->from].lng5 + x[r->to].lng5) * 0.5e-5 + 0.00002};
  };
  return std::make_unique<zud::directions::VelkinDirectionsRequestProto>(
      Request(middle(first).first, middle(first).second, middle(second).first,
              middle(second).second));
}

// Both controllers are built only over roots they can use: each one non-empty, and a
// directory afterwards (created with its parents when absent); a routing controller never
// without its waypoint lookup. Anything else: (kCodeFailure, 0) and no controller.
TEST(RoutingControllerTest, CreateRefusesRootsItCannotUse) {
  const TempDirectory scratch;
  const std::string dir = scratch.path();
  const std::string file = dir + "/plain-file";
  std::ofstream(file) << "x";
  OwnPositionLookup lookup;
  struct Case {
    const char* name;
    std::string metadata, data;
    bool made;
  } cases[] = {
      {"empty metadata root", "", dir, false},
      {"empty data root", dir, "", false},
      {"a regular file", file, dir, false},
      {"below a regular file", dir, file + "/below", false},
      {"existing roots", dir, dir, true},
      {"absent nested roots", dir + "/m/n", dir + "/d/e", true},
  };
  for (const Case& c : cases) {
    StatusOr<std::unique_ptr<RoutingController>> routing =
        RoutingController::Create(c.metadata, c.data, &lookup);
    StatusOr<std::unique_ptr<ReroutingController>> rerouting =
        ReroutingController::Create(c.metadata, c.data);
    ASSERT_EQ(routing.ok(), c.made) << c.name;
    ASSERT_EQ(rerouting.ok(), c.made) << c.name;
    if (!c.made) {
      EXPECT_EQ(routing.canonical_code(), kCodeFailure) << c.name;
      EXPECT_EQ(routing.logged_code(), 0) << c.name;
      EXPECT_EQ(rerouting.canonical_code(), kCodeFailure) << c.name;
      EXPECT_EQ(rerouting.logged_code(), 0) << c.name;
      continue;
    }
    EXPECT_TRUE(std::filesystem::is_directory(c.metadata)) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(c.data)) << c.name;
    bool empty = false;
    ASSERT_TRUE(routing.value()->PerformExpensiveInitialization(&empty).ok()) << c.name;
    EXPECT_TRUE(empty) << c.name;
  }
  const StatusOr<std::unique_ptr<RoutingController>> no_lookup =
      RoutingController::Create(dir, dir, nullptr);
  EXPECT_EQ(no_lookup.canonical_code(), kCodeFailure);
  EXPECT_EQ(no_lookup.logged_code(), 0);
}

TEST(RoutingControllerTest, DirectionsBeforeInitializationWaitForIt) {
  const TempDirectory scratch;
  const std::string dir = scratch.path();
  OwnPositionLookup lookup;
  RoutingController controller(dir, dir, &lookup);
  std::atomic<bool> done{false};
  Status result(kCodeFailure, 1);
  zud::directions::VelkinDirectionsResponseProto response;
  std::thread caller([&] {
    result = controller.GetDirections({}, Request(47.0, 8.5, 47.01, 8.51), &response, nullptr);
    done = true;
  });
  ::usleep(50000);
  EXPECT_FALSE(done);  // held at the ready gate
  bool empty = false;
  ASSERT_TRUE(controller.PerformExpensiveInitialization(&empty).ok());
  EXPECT_TRUE(empty);
  caller.join();
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(response.directions_response().directions().status(), 4);  // no data: no route
  const Status again = controller.PerformExpensiveInitialization(&empty);
  EXPECT_EQ(again.canonical_code(), kCodeFailure);
  EXPECT_EQ(again.logged_code(), 0);
}

TEST(RoutingControllerTest, TransactionsRegionsAndDirections) {
  const TempDirectory scratch;
  const std::string dir = scratch.path();
  const Downloads downloads;
  OwnPositionLookup lookup;
  RoutingController c(dir, dir, &lookup);
  bool empty = false;
  ASSERT_TRUE(c.PerformExpensiveInitialization(&empty).ok());
  ASSERT_TRUE(empty);

  // An explicit transaction cannot be opened twice; Commit closes it.
  ASSERT_TRUE(c.BeginTransaction().ok());
  EXPECT_EQ(c.BeginTransaction().logged_code(), kStoreNoTransaction);
  EXPECT_EQ(c.DeleteAllData().logged_code(), kStoreNoTransaction);
  EXPECT_EQ(c.OnProcessingFinished().logged_code(), kStoreNoTransaction);
  ASSERT_TRUE(c.CommitTransaction().ok());

  downloads.ProcessAll(&c, dir);
  const StatusOr<int64_t> size = c.OnRegionProcessed(downloads.region.region_id,
                                                     downloads.region.identifiers);
  ASSERT_TRUE(size.ok());
  EXPECT_GT(size.value(), 0);
  const int cells = CellsOfRegion(dir, downloads.region.region_id);
  EXPECT_GT(cells, 1);
  ASSERT_TRUE(c.IsStoreEmpty().ok());
  EXPECT_FALSE(c.IsStoreEmpty().value());

  // Bad lists change nothing, and outside a transaction their implicit one still commits.
  std::vector<std::string> mixed = downloads.region.identifiers;
  lumo_zud_offline::routing::RoutingResourceIdentifier other;
  other.mutable_routing_metadata()->set_dataset_version(kVersion + 1);
  mixed.push_back(other.SerializeAsString());
  std::vector<std::string> no_metadata(downloads.region.identifiers.begin(),
                                       downloads.region.identifiers.end() - 1);
  std::vector<std::string> unknown_version = {other.SerializeAsString()};
  const struct {
    const char* name;
    std::vector<std::string> list;
    int canonical, detail;
  } bad[] = {
      {"mixed versions", mixed, kCodeFailure, kStoreBadTileData},
      {"no metadata identifier", no_metadata, kCodeFailure, kStoreBadTileData},
      {"unparsable", {std::string("\xff\xff", 2)}, kCodeFailure, kStoreResourceUnparsable},
      {"unknown dataset", unknown_version, kCodeNotFound, kStoreNoCellEntry},
  };
  for (const auto& b : bad) {
    StatusOr<int64_t> r = c.OnRegionProcessed(downloads.region.region_id, b.list);
    ASSERT_FALSE(r.ok()) << b.name;
    const Status status = std::move(r).status();
    EXPECT_EQ(status.canonical_code(), b.canonical) << b.name;
    EXPECT_EQ(status.logged_code(), b.detail) << b.name;
    EXPECT_EQ(CellsOfRegion(dir, downloads.region.region_id), cells) << b.name;
  }

  // Directions between the middles of two joined two-way roads inside one tile find a route.
  const auto inside = RequestInsideOneTile(downloads);
  ASSERT_NE(inside, nullptr);
  zud::directions::VelkinDirectionsResponseProto response;
  ASSERT_TRUE(c.GetDirections({}, *inside, &response, nullptr).ok());
  EXPECT_EQ(response.directions_response().directions().status(), 0);

  // Tile work pairs; an End without a Begin fails and changes nothing.
  EXPECT_EQ(c.EndRoadGraphTileWork().canonical_code(), kCodeFailure);
  ASSERT_TRUE(c.BeginRoadGraphTileWork().ok());
  ASSERT_TRUE(c.BeginRoadGraphTileWork().ok());
  EXPECT_EQ(c.tile_work_count(), 2);
  ASSERT_TRUE(c.EndRoadGraphTileWork().ok());
  ASSERT_TRUE(c.EndRoadGraphTileWork().ok());
  EXPECT_EQ(c.tile_work_count(), 0);
  EXPECT_FALSE(c.EndRoadGraphTileWork().ok());
  EXPECT_EQ(c.tile_work_count(), 0);

  // An empty list deletes the region.
  const StatusOr<int64_t> deleted = c.OnRegionProcessed(downloads.region.region_id, {});
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(deleted.value(), 0);
  EXPECT_EQ(CellsOfRegion(dir, downloads.region.region_id), 0);
  ASSERT_TRUE(c.OnProcessingFinished().ok());
  ASSERT_TRUE(c.DeleteAllData().ok());
  EXPECT_TRUE(c.IsStoreEmpty().value());
}

// What a failed commit leaves the controller on. When the index could not be written, the
// transaction's edits are dropped: the controller answers from what its files hold (here
// nothing), as before the transaction. When the payload files could not be synchronised,
// nothing of the index has been written and the edits stay for the next commit, which
// stores them.
TEST(RoutingControllerTest, FailedCommitsDropOrKeepTheTransactionsEdits) {
  const Downloads downloads;
  const auto inside = RequestInsideOneTile(downloads);
  ASSERT_NE(inside, nullptr);
  const std::string& region = downloads.region.region_id;
  const struct {
    const char* name;
    SysCall call;
    int detail;
    bool kept;
  } cases[] = {{"index rename", SysCall::kRename, kStoreFileWriteFailed, false},
               {"data directory sync", SysCall::kSyncfs, kStoreSyncFailed, true}};
  for (const auto& k : cases) {
    const TempDirectory scratch;
    const std::string dir = scratch.path();
    OwnPositionLookup lookup;
    RoutingController c(dir, dir, &lookup);
    bool empty = false;
    ASSERT_TRUE(c.PerformExpensiveInitialization(&empty).ok()) << k.name;
    ASSERT_TRUE(c.BeginTransaction().ok()) << k.name;
    downloads.ProcessAll(&c, dir);
    ASSERT_TRUE(c.OnRegionProcessed(region, downloads.region.identifiers).ok()) << k.name;
    {
      FaultInjectingSystemCalls fake;
      FaultInjectingSystemCalls::Installed installed(&fake, SystemCalls::Default());
      fake.FailAlways(k.call, EIO);
      EXPECT_EQ(c.CommitTransaction().logged_code(), k.detail) << k.name;
    }
    EXPECT_EQ(CellsOfRegion(dir, region), 0) << k.name;
    ASSERT_TRUE(c.IsStoreEmpty().ok()) << k.name;
    EXPECT_EQ(c.IsStoreEmpty().value(), !k.kept) << k.name;
    zud::directions::VelkinDirectionsResponseProto response;
    ASSERT_TRUE(c.GetDirections({}, *inside, &response, nullptr).ok()) << k.name;
    EXPECT_EQ(response.directions_response().directions().status(), k.kept ? 0 : 4) << k.name;
    ASSERT_TRUE(c.BeginTransaction().ok()) << k.name;
    ASSERT_TRUE(c.CommitTransaction().ok()) << k.name;
    EXPECT_EQ(CellsOfRegion(dir, region) > 0, k.kept) << k.name;
  }
}

// Directions on several threads while the region is processed, deleted and processed again:
// every call answers (a route, or none while the region is away), and once the region is
// back the route is found.
TEST(RoutingControllerTest, DirectionsWhileRegionsAreProcessed) {
  const TempDirectory scratch;
  const std::string dir = scratch.path();
  const Downloads downloads;
  const auto inside = RequestInsideOneTile(downloads);
  ASSERT_NE(inside, nullptr);
  OwnPositionLookup lookup;
  RoutingController c(dir, dir, &lookup);
  bool empty = false;
  ASSERT_TRUE(c.PerformExpensiveInitialization(&empty).ok());
  constexpr int kCallers = 3;
  std::atomic<bool> running{true};
  std::vector<int> failed(kCallers, 0), routed(kCallers, 0);
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      do {
        zud::directions::VelkinDirectionsResponseProto response;
        if (!c.GetDirections({}, *inside, &response, nullptr).ok()) ++failed[t];
        if (response.directions_response().directions().status() == 0) ++routed[t];
      } while (running);
    });
  }
  for (int round = 0; round < 3; ++round) {
    downloads.ProcessAll(&c, dir);
    EXPECT_TRUE(c.OnRegionProcessed(downloads.region.region_id, downloads.region.identifiers).ok());
    EXPECT_TRUE(c.OnRegionProcessed(downloads.region.region_id, {}).ok());
  }
  downloads.ProcessAll(&c, dir);
  EXPECT_TRUE(c.OnRegionProcessed(downloads.region.region_id, downloads.region.identifiers).ok());
  running = false;
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(failed, std::vector<int>(kCallers, 0));
  zud::directions::VelkinDirectionsResponseProto response;
  ASSERT_TRUE(c.GetDirections({}, *inside, &response, nullptr).ok());
  EXPECT_EQ(response.directions_response().directions().status(), 0);
}

TEST(RoutingControllerTest, StaleCellFormatResetsTheStore) {
  const TempDirectory scratch;
  const std::string dir = scratch.path();
  const Downloads downloads;
  OwnPositionLookup lookup;
  {
    RoutingController c(dir, dir, &lookup);
    bool empty = false;
    ASSERT_TRUE(c.PerformExpensiveInitialization(&empty).ok());
    downloads.ProcessAll(&c, dir);
    ASSERT_TRUE(c.OnRegionProcessed(downloads.region.region_id, downloads.region.identifiers).ok());
  }
  {
    // Mark one stored cell as written in format 10.
    RoadGraphIndexOwner owner;
    owner.metadata_directory = owner.data_directory = dir;
    RoutingDataStore store(dir, true, &owner);
    ASSERT_TRUE(store.BeginTransaction().ok());
    RoadGraphIndex* index = store.index();
    lumo_zud_offline::routing::RoutilePrimaryKeyProto first;
    bool any = false;
    ASSERT_TRUE(index->ForEachCellEntryAll([&](const auto& key, const auto&) {
                       first = key;
                       any = true;
                       return false;
                     }).ok());
    ASSERT_TRUE(any);
    const auto at = index->SuperblockCoordinates(first.cell_id().x(), first.cell_id().y(), first.level());
    StatusOr<lumo_zud_offline::routing::RCellSuperblock*> superblock =
        index->MutableSuperblock(at.first, at.second);
    ASSERT_TRUE(superblock.ok());
    ASSERT_GT(superblock.value()->cell_size(), 0);
    superblock.value()->mutable_cell(0)->set_cell_format_version(10);
    ASSERT_TRUE(store.CommitTransaction().ok());
  }
  RoutingController c(dir, dir, &lookup);
  bool empty = false;
  ASSERT_TRUE(c.PerformExpensiveInitialization(&empty).ok());
  EXPECT_TRUE(empty);
  EXPECT_EQ(CellsOfRegion(dir, downloads.region.region_id), 0);
}

// An implicit transaction always commits: a failing commit replaces an OK result, but after
// failed work the work's own failure is returned, not the commit's.
TEST(RoutingControllerTest, ImplicitCommitFailuresNeverHideTheWorksFailure) {
  const TempDirectory scratch;
  const std::string dir = scratch.path();
  const Downloads downloads;
  OwnPositionLookup lookup;
  RoutingController c(dir, dir, &lookup);
  bool empty = false;
  ASSERT_TRUE(c.PerformExpensiveInitialization(&empty).ok());
  downloads.ProcessAll(&c, dir);
  std::vector<std::string> mixed = downloads.region.identifiers;
  lumo_zud_offline::routing::RoutingResourceIdentifier other;
  other.mutable_routing_metadata()->set_dataset_version(kVersion + 1);
  mixed.push_back(other.SerializeAsString());
  FaultInjectingSystemCalls fake;
  FaultInjectingSystemCalls::Installed installed(&fake, SystemCalls::Default());
  struct {
    const char* name;
    std::vector<std::string> list;
    bool work_fails;
  } cases[] = {{"work succeeds", downloads.region.identifiers, false}, {"work fails", mixed, true}};
  for (const auto& k : cases) {
    fake.FailAlways(SysCall::kRename, EIO);
    StatusOr<int64_t> result = c.OnRegionProcessed(downloads.region.region_id, k.list);
    fake.Fail(SysCall::kRename, 0, 0);
    ASSERT_FALSE(result.ok()) << k.name;
    const Status status = std::move(result).status();
    if (k.work_fails) {
      EXPECT_EQ(status.logged_code(), kStoreBadTileData) << k.name;  // the cause
    } else {
      EXPECT_NE(status.logged_code(), kStoreBadTileData) << k.name;  // the commit's failure
    }
    EXPECT_GT(fake.count(SysCall::kRename), 0) << k.name;  // the commit ran either way
  }
  // The same for a deletion whose work fails: an unparsable identifier, then a failing commit.
  fake.FailAlways(SysCall::kRename, EIO);
  const Status deleted = c.DeleteResources({"\xff"});
  fake.Fail(SysCall::kRename, 0, 0);
  EXPECT_EQ(deleted.logged_code(), kStoreResourceUnparsable);
}

}  // namespace
}  // namespace zud
