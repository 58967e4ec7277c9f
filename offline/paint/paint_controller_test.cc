// The paint controller's tile fetch over stores that count their calls, and its operations
// across stores on real directories: processing regions, deleting regions, resources and all
// data, the emptiness check, and archive downloads that repair a damaged archive or list.
#include "offline/paint/paint_controller.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/testing/frustum_payloads.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "offline/paint/testing/paint_resource_files.h"
#include "offline/paint/testing/region_builder.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::FetchTileRequest;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::PaintResourceArchiveList;

FetchTileRequest Request(const std::vector<TileCoordinateProto>& tiles) {
  FetchTileRequest request;
  for (const TileCoordinateProto& tile : tiles) *request.add_tiles() = tile;
  return request;
}

// Answers every tile with one frustum, unless `covered` is false, and counts the lookups.
class CountingRegionManager : public PaintRegionManager {
 public:
  using PaintRegionManager::PaintRegionManager;
  StatusOr<OfflinePaintFrustumResource> FindFrustumForTile(
      const TileCoordinateProto& tile) override {
    ++lookups;
    if (failure != 0) return Status(kCodeFailure, failure);
    if (!covered) return Status(kCodeNotFound, 0);
    OfflinePaintFrustumResource frustum;
    frustum.set_resource_id("f");
    return frustum;
  }
  Status DeleteRegion(const std::string&) override { return Status(); }

  int lookups = 0;
  bool covered = true;
  int failure = 0;
};

// Answers every group read with `group` and counts the reads.
class CountingTileStore : public PaintTileStore {
 public:
  using PaintTileStore::PaintTileStore;
  Status ReadTileGroup(const OfflinePaintFrustumResource&, const TileCoordinateProto&,
                       PaintTileList* tiles) override {
    ++reads;
    *tiles = group;
    return Status();
  }

  int reads = 0;
  PaintTileList group;
};

class PaintTileFetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PaintStores stores;
    stores.primary = std::make_unique<LocalDirectory>(dir_.path(), &holder_);
    stores.tiles = std::make_unique<LocalDirectory>(dir_.path(), &holder_);
    auto manager = std::make_unique<CountingRegionManager>(stores.primary.get(),
                                                           stores.tiles.get(), &holder_);
    auto tiles = std::make_unique<CountingTileStore>(
        std::make_unique<LocalDirectory>(dir_.path(), &holder_), false, &holder_);
    manager_ = manager.get();
    tiles_ = tiles.get();
    stores.region_manager = std::move(manager);
    stores.tile_store = std::move(tiles);
    stores.resource_store = std::make_unique<PaintResourceStore>(stores.primary.get(), &holder_);
    controller_ = std::make_unique<PaintController>(std::move(stores), &holder_);
  }

  // A group of `count` tiles (3, i, 0) of `size` bytes each, byte i.
  void GroupOf(int count, size_t size) {
    tiles_->group.clear();
    for (int i = 0; i < count; ++i) {
      tiles_->group.emplace_back(MakeTile(3, i, 0), std::string(size, static_cast<char>('a' + i)));
    }
  }

  std::string Fetch(const TileCoordinateProto& tile) {
    StatusOr<std::string> bytes = controller_->FetchTile(Request({tile}));
    if (!bytes.ok()) return "error " + std::to_string(bytes.logged_code());
    return bytes.value();
  }

  TempDirectory dir_;
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
  CountingRegionManager* manager_ = nullptr;
  CountingTileStore* tiles_ = nullptr;
  std::unique_ptr<PaintController> controller_;
};

TEST_F(PaintTileFetchTest, ServesTheFirstRequestedTile) {
  tiles_->group = {{MakeTile(3, 1, 2), "first"}, {MakeTile(3, 5, 5), "second"}};
  StatusOr<std::string> bytes =
      controller_->FetchTile(Request({MakeTile(3, 1, 2), MakeTile(3, 5, 5)}));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(bytes.value(), "first");
  // A second fetch comes from the cache.
  EXPECT_EQ(Fetch(MakeTile(3, 1, 2)), "first");
  EXPECT_EQ(Fetch(MakeTile(3, 5, 5)), "second");
  EXPECT_EQ(tiles_->reads, 1);
  // A request without tiles names none.
  EXPECT_EQ(controller_->FetchTile(Request({})).status().canonical_code(), kCodeFailure);
}

TEST_F(PaintTileFetchTest, AnUncoveredTileIsRememberedAsAbsent) {
  manager_->covered = false;
  EXPECT_EQ(Fetch(MakeTile(3, 1, 2)), "");
  EXPECT_EQ(Fetch(MakeTile(3, 1, 2)), "");
  EXPECT_EQ(manager_->lookups, 1);
  EXPECT_EQ(tiles_->reads, 0);
  EXPECT_EQ(controller_->cached_units(), 1);
}

TEST_F(PaintTileFetchTest, PrefetchStopsAtTheFirstNeighbourPastTheBudget) {
  const struct {
    const char* name;
    int count;
    size_t size;
    int requested;
    std::vector<int> cached;
    int64_t units;
  } cases[] = {
      {"5 tiles of 60,000 bytes at index 2", 5, 60000, 2, {2, 3}, 60001},
      {"a tile of 200,000 bytes", 5, 200000, 2, {2}, 200000},
      {"small tiles all fit", 5, 1000, 0, {0, 1, 2, 3, 4}, 1004},
      {"the last of 4 tiles of 40,000 bytes", 4, 40000, 3, {3, 2, 1}, 40002},
      {"an empty tile", 3, 0, 1, {0, 1, 2}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    GroupOf(c.count, c.size);
    EXPECT_EQ(Fetch(MakeTile(3, c.requested, 0)), std::string(c.size, 'a' + c.requested));
    for (int i = 0; i < c.count; ++i) {
      const bool expected =
          std::find(c.cached.begin(), c.cached.end(), i) != c.cached.end();
      EXPECT_EQ(controller_->IsTileCached(MakeTile(3, i, 0)), expected) << i;
    }
    EXPECT_EQ(controller_->cached_units(), c.units);
  }
}

TEST_F(PaintTileFetchTest, KeysOfEqualHashStayDistinct) {
  tiles_->group = {{MakeTile(2, 1, 3), "two"}, {MakeTile(3, 1, 2), "three"}};
  EXPECT_EQ(Fetch(MakeTile(3, 1, 2)), "three");
  EXPECT_EQ(Fetch(MakeTile(2, 1, 3)), "two");
  EXPECT_EQ(tiles_->reads, 1);
}

TEST_F(PaintTileFetchTest, DeleteRegionClearsTheCache) {
  GroupOf(1, 10);
  EXPECT_EQ(Fetch(MakeTile(3, 0, 0)), std::string(10, 'a'));
  EXPECT_EQ(Fetch(MakeTile(3, 0, 0)), std::string(10, 'a'));
  EXPECT_EQ(tiles_->reads, 1);
  ASSERT_TRUE(controller_->DeleteRegion("r").ok());
  EXPECT_EQ(Fetch(MakeTile(3, 0, 0)), std::string(10, 'a'));
  EXPECT_EQ(tiles_->reads, 2);
  EXPECT_EQ(manager_->lookups, 2);
}

TEST_F(PaintTileFetchTest, FailuresCacheNothing) {
  GroupOf(2, 10);
  EXPECT_EQ(Fetch(MakeTile(3, 7, 7)), "error " + std::to_string(kPaintTileNotInGroup));
  manager_->failure = kPaintResourceListNotCached;
  EXPECT_EQ(Fetch(MakeTile(3, 0, 0)), "error " + std::to_string(kPaintResourceListNotCached));
  EXPECT_EQ(controller_->cached_units(), 0);
}

// The controller over real directories and real downloads.
class PaintControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<PaintController>(primary_.path(), tiles_.path(), &holder_);
  }

  Status Process(const std::string& id, const ResourceFile& file) {
    const std::string name = "download " + id;
    EXPECT_TRUE(downloads_.WriteFile(name, file.bytes));
    return controller_->ProcessResourceFile(id, downloads_.PathOf(name), "", file.verification);
  }

  // A region of one frustum (6, 2, 3) with levels 6 and 7, its frustum and an archive.
  void StoreRegion() {
    ASSERT_TRUE(Process("r", RegionResourceFile(
                                 Region("region", 1, {Group(6, 2, 3, 1, 1, {6, 7})})))
                    .ok());
    FrustumPayloadSpec spec;
    spec.id = MakeFrustumId(6, 2, 3, {6, 7});
    ASSERT_TRUE(Process("f", FrustumResourceFile(spec.id, BuildFrustumPayload(spec))).ok());
    ASSERT_TRUE(Process("a", ArchiveResourceFile(BuildArchive("s", 1, {{"x", "X"}}))).ok());
  }

  std::string Fetch(const TileCoordinateProto& tile) {
    StatusOr<std::string> bytes = controller_->FetchTile(Request({tile}));
    if (!bytes.ok()) return "error " + std::to_string(bytes.logged_code());
    return bytes.value();
  }

  int64_t FileSize(const TempDirectory& dir, const std::string& id) {
    std::string name;
    EXPECT_TRUE(Base32EncodeChecked(id, &name).ok());
    return static_cast<int64_t>(std::filesystem::file_size(dir.PathOf(name)));
  }

  TempDirectory primary_;
  TempDirectory tiles_;
  TempDirectory downloads_;
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
  std::unique_ptr<PaintController> controller_;
};

TEST_F(PaintControllerTest, ProcessedRegionsServeTilesAndCountTheirBytes) {
  StoreRegion();
  EXPECT_EQ(Fetch(MakeTile(7, 5, 7)), "");  // not active yet: remembered as absent
  EXPECT_EQ(controller_->OnRegionProcessed("unknown", {"r"}).status().logged_code(),
            kPaintRegionNotListed);
  StatusOr<int64_t> bytes = controller_->OnRegionProcessed("region", {"r", "f", "a"});
  ASSERT_TRUE(bytes.ok()) << bytes.logged_code();
  EXPECT_EQ(bytes.value(), FileSize(tiles_, "f") + FileSize(primary_, "a"));
  // Processing cleared the absence marker.
  EXPECT_EQ(Fetch(MakeTile(7, 5, 7)), "7/5/7");
  EXPECT_EQ(Fetch(MakeTile(7, 9, 9)), "");

  // Deleted frustums are not served from memory: the region still references the file.
  ASSERT_TRUE(controller_->DeleteResources({"f"}).ok());
  EXPECT_EQ(Fetch(MakeTile(7, 5, 7)), "error " + std::to_string(kPaintFrustumFileMissing));
  ASSERT_TRUE(controller_->DeleteRegion("region").ok());
  EXPECT_EQ(Fetch(MakeTile(7, 5, 7)), "");
  EXPECT_TRUE(controller_->DeleteResources({"r"}).ok());
}

// Tiles fetched on several threads while the region is made active and deleted again and
// again: every fetch answers the tile or its absence, never an error.
TEST_F(PaintControllerTest, FetchesWhileTheRegionIsDeleted) {
  StoreRegion();
  ASSERT_TRUE(controller_->OnRegionProcessed("region", {"r", "f", "a"}).ok());
  constexpr int kFetchers = 3;
  std::atomic<bool> running{true};
  std::vector<int> unexpected(kFetchers, 0), served(kFetchers, 0);
  std::vector<std::thread> fetchers;
  for (int t = 0; t < kFetchers; ++t) {
    fetchers.emplace_back([&, t] {
      do {
        const std::string answer = Fetch(MakeTile(7, 5, 7));
        if (answer == "7/5/7") {
          ++served[t];
        } else if (!answer.empty()) {
          ++unexpected[t];
        }
      } while (running);
    });
  }
  for (int round = 0; round < 30; ++round) {
    EXPECT_TRUE(controller_->DeleteRegion("region").ok());
    EXPECT_TRUE(controller_->OnRegionProcessed("region", {"r", "f", "a"}).ok());
  }
  running = false;
  for (std::thread& fetcher : fetchers) fetcher.join();
  EXPECT_EQ(unexpected, std::vector<int>(kFetchers, 0));
  EXPECT_EQ(Fetch(MakeTile(7, 5, 7)), "7/5/7");
}

TEST_F(PaintControllerTest, DeleteAllDataEmptiesBothDirectories) {
  StoreRegion();
  ASSERT_TRUE(controller_->BeginTransaction().ok());
  // A file outside the store, reached through a link inside it, stays.
  TempDirectory outside;
  ASSERT_TRUE(outside.WriteFile("keep", "kept"));
  std::filesystem::create_directory_symlink(outside.path(), primary_.PathOf("link"));
  std::filesystem::create_directory(tiles_.PathOf("sub"));
  ASSERT_TRUE(tiles_.WriteFile("sub/file", "x"));

  ASSERT_TRUE(controller_->DeleteAllData().ok());
  EXPECT_FALSE(controller_->in_transaction());
  EXPECT_TRUE(std::filesystem::is_empty(primary_.path()));
  EXPECT_TRUE(std::filesystem::is_empty(tiles_.path()));
  std::string kept;
  EXPECT_TRUE(outside.ReadFile("keep", &kept));
  EXPECT_EQ(kept, "kept");
  EXPECT_TRUE(controller_->IsEmpty().value());
  EXPECT_FALSE(controller_->resource_store()->HasResource("x", "").value());

  // A directory already gone counts as deleted and is created again.
  std::filesystem::remove_all(primary_.path());
  ASSERT_TRUE(controller_->DeleteAllData().ok());
  EXPECT_TRUE(std::filesystem::is_directory(primary_.path()));
  StoreRegion();
}

TEST_F(PaintControllerTest, DeleteAllDataAttemptsBothDirectories) {
  const struct {
    const char* name;
    SysCall call;
    int times;
    int skip;
    int detail;
    bool primary_exists, tiles_exist;
  } cases[] = {
      {"the primary directory is not deleted", SysCall::kRmdir, 1, 0, kPaintDirectoryNotDeleted,
       true, true},
      {"the tile directory is not deleted", SysCall::kRmdir, 1, 1, kPaintDirectoryNotDeleted,
       true, true},
      {"neither is created again", SysCall::kMkdir, 1000, 0, kPaintDirectoryNotCreated, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(primary_.WriteFile("p", "p"));
    ASSERT_TRUE(tiles_.WriteFile("t", "t"));
    FaultInjectingSystemCalls fake;
    fake.Fail(c.call, EACCES, c.times, c.skip);
    Status status;
    {
      FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
      status = controller_->DeleteAllData();
    }
    EXPECT_EQ(status.logged_code(), c.detail);
    EXPECT_EQ(std::filesystem::exists(primary_.path()), c.primary_exists);
    EXPECT_EQ(std::filesystem::exists(tiles_.path()), c.tiles_exist);
    // Both were emptied, whichever failed.
    EXPECT_FALSE(std::filesystem::exists(primary_.PathOf("p")));
    EXPECT_FALSE(std::filesystem::exists(tiles_.PathOf("t")));
    ASSERT_TRUE(controller_->DeleteAllData().ok());
  }
  // An earlier failure is replaced by a later one: the primary directory is not deleted, the
  // tile directory not created again.
  FaultInjectingSystemCalls fake;
  fake.Fail(SysCall::kRmdir, EACCES, 1);
  fake.FailAlways(SysCall::kMkdir, EACCES);
  FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
  EXPECT_EQ(controller_->DeleteAllData().logged_code(), kPaintDirectoryNotCreated);
}

TEST_F(PaintControllerTest, IsEmptyDeletesOnlyProvenCorruptData) {
  StoreRegion();
  EXPECT_FALSE(controller_->IsEmpty().value());

  // A read failure of a list file is no corruption: nothing is deleted.
  SetUp();
  {
    FaultInjectingSystemCalls fake;
    fake.FailAlways(SysCall::kOpen, EIO);
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    EXPECT_FALSE(controller_->IsEmpty().value());
  }
  EXPECT_FALSE(controller_->IsEmpty().value());
  EXPECT_TRUE(controller_->resource_store()->HasResource("x", "").value());

  // A list file that does not parse is: the store starts again empty.
  ASSERT_TRUE(primary_.WriteFile(PaintResourceStore::kListFileName, "\x0a\x05\x0a"));
  SetUp();
  EXPECT_TRUE(controller_->IsEmpty().value());
  EXPECT_TRUE(std::filesystem::is_empty(tiles_.path()));
}

// The commit of an empty transaction writes both lists as files of no bytes: such a file is an
// empty list, never damage.
TEST_F(PaintControllerTest, AListFileOfNoBytesIsAnEmptyList) {
  ASSERT_TRUE(controller_->BeginTransaction().ok());
  ASSERT_TRUE(controller_->CommitTransaction().ok());
  for (const char* name : {PaintRegionManager::kListFileName, PaintResourceStore::kListFileName}) {
    EXPECT_EQ(std::filesystem::file_size(primary_.PathOf(name)), 0u) << name;
  }
  SetUp();
  EXPECT_EQ(Fetch(MakeTile(7, 5, 7)), "");
  EXPECT_FALSE(controller_->resource_store()->HasResource("x", "").value());
  EXPECT_TRUE(controller_->IsEmpty().value());
  EXPECT_FALSE(controller_->region_manager()->LoadFailed());
  EXPECT_FALSE(controller_->resource_store()->LoadFailed());
}

// Each damage of an archive file or of "paint-resources.data", then the same download again,
// in or out of a transaction: the store serves the archive's resources, also once reopened,
// from one file and one committed list entry.
TEST_F(PaintControllerTest, TheSameArchiveDownloadRepairsItsFileAndTheList) {
  const ResourceFile download = ArchiveResourceFile(
      BuildArchive("base", 1, {{"icon", "icon bytes", true}, {"style", "style bytes"}}));
  const std::string good = "icon bytes|style bytes";
  auto served = [this] {
    std::string out;
    for (const char* name : {"icon", "style"}) {
      StatusOr<std::string> bytes = controller_->resource_store()->FetchResource(name, "");
      if (!out.empty()) out += "|";
      out += bytes.ok() ? bytes.value() : "error " + std::to_string(bytes.logged_code());
    }
    return out;
  };
  std::mt19937 random(5);
  const struct {
    const char* name;
    bool list;  // the damaged file is "paint-resources.data", else the archive file
    std::function<void(std::string*)> damage;
  } cases[] = {
      {"archive emptied", false, [](std::string* bytes) { bytes->clear(); }},
      {"archive cut", false, [](std::string* bytes) { bytes->resize(bytes->size() / 2); }},
      {"archive of random bytes", false,
       [&random](std::string* bytes) {
         for (char& byte : *bytes) byte = static_cast<char>(random());
       }},
      {"archive byte flipped", false, [](std::string* bytes) { bytes->back() ^= 0x01; }},
      {"list cut", true, [](std::string* bytes) { bytes->resize(bytes->size() / 2); }},
      // The last byte ends a varint: with its top bit set the varint runs past the end.
      {"list bit flipped", true, [](std::string* bytes) { bytes->back() ^= 0x80; }},
  };
  std::string archive_file;
  ASSERT_TRUE(Base32EncodeChecked("archive", &archive_file).ok());
  for (bool in_transaction : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_transaction ? ", in a transaction" : ""));
      ASSERT_TRUE(controller_->DeleteAllData().ok());
      ASSERT_TRUE(Process("archive", download).ok());
      ASSERT_EQ(served(), good);
      const std::string file = c.list ? PaintResourceStore::kListFileName : archive_file;
      std::string bytes;
      ASSERT_TRUE(primary_.ReadFile(file, &bytes));
      const std::string intact = bytes;
      c.damage(&bytes);
      ASSERT_NE(bytes, intact);
      if (c.list) {
        ASSERT_FALSE(PaintResourceArchiveList().ParseFromString(bytes));
      }
      ASSERT_TRUE(primary_.WriteFile(file, bytes));

      SetUp();
      if (c.list) {
        // Unknown, not absent.
        EXPECT_EQ(served(), "error 1053|error 1053");
        EXPECT_EQ(controller_->resource_store()->HasResource("icon", "").status().logged_code(),
                  kPaintArchiveListUnparsable);
      } else {
        EXPECT_NE(served(), good);
      }
      if (in_transaction) {
        ASSERT_TRUE(controller_->BeginTransaction().ok());
      }
      ASSERT_TRUE(Process("archive", download).ok());
      if (in_transaction) {
        // A committed archive is repaired in place and stays committed; one that the damaged
        // list lost is listed again, pending until the commit.
        EXPECT_EQ(served(), c.list ? "error 1056|error 1056" : good);
        ASSERT_TRUE(controller_->CommitTransaction().ok());
      }
      EXPECT_EQ(served(), good);
      SetUp();
      EXPECT_EQ(served(), good);
      EXPECT_TRUE(controller_->resource_store()->HasResource("style", "base").value());
      const PaintResourceArchiveList list = controller_->resource_store()->archive_list();
      ASSERT_EQ(list.archives_size(), 1);
      EXPECT_EQ(list.archives(0).name(), "archive");
      EXPECT_EQ(list.pending_archives_size(), 0);
      std::set<std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(primary_.path())) {
        files.insert(entry.path().filename().string());
      }
      files.erase(PaintRegionManager::kListFileName);
      EXPECT_EQ(files, (std::set<std::string>{archive_file, PaintResourceStore::kListFileName}));
    }
  }
}

}  // namespace
}  // namespace zud
