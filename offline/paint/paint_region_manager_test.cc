/*
 * Checks PaintRegionManager against real files in a temporary directory, with expectations worked
 * out by hand, by fault injection and by a small model. Tests store protobuf files or call the
 * manager, then ask which frustum serves a tile and compare the region list in memory with the one
 * on disk. A second manager built over the same directory shows what was really written, because
 * it starts with nothing loaded. The fixtures build on each other: the base one supplies storage
 * and lookup helpers, the next a region ready for processing, and the last replays operations with
 * failing system calls. Directory, manager and readers share one system call holder, through which
 * the faults are injected.
 */
#include "offline/paint/paint_region_manager.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/resource_test_writer.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "offline/paint/testing/region_builder.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflinePaintRegion;
using ::lumo_zud_offline::paint::OfflinePaintRegionList;
using ::lumo_zud_offline::paint::OfflinePaintRegionResources;
using ::lumo_zud_offline::paint::TileFrustumId;

class PaintRegionManagerTest : public ::testing::Test {
 protected:
  // Also called in the middle of tests as a restart: the files stay, while the loaded list, the
  // cached resource lists and any uncommitted change go with the old manager. The same directory
  // serves as primary and as tiles directory.
  void SetUp() override {
    primary_ = std::make_unique<LocalDirectory>(dir_.path(), &holder_);
    manager_ = std::make_unique<PaintRegionManager>(primary_.get(), primary_.get(), &holder_);
  }

  // Writes the region list file and the resource list of each listed region.
  void Store(const OfflinePaintRegionList& list,
             const std::vector<OfflinePaintRegionResources>& resources) {
    // Writes behind the manager's back. A manager that has already loaded its list keeps the old
    // one, so a test that stores again has to build a new manager before looking anything up.
    // Regions without an element in `resources` get no resource list file.
    ASSERT_TRUE(dir_.WriteFile(PaintRegionManager::kListFileName, list.SerializeAsString()));
    for (const OfflinePaintRegionResources& r : resources) {
      std::string name;
      ASSERT_TRUE(Base32EncodeChecked(r.region_id(), &name).ok());
      ASSERT_TRUE(dir_.WriteFile(name, r.SerializeAsString()));
    }
  }

  // The resource id serving `tile`, "" for code 5, or "error N".
  std::string Serving(const TileCoordinateProto& tile) {
    StatusOr<OfflinePaintFrustumResource> f = manager_->FindFrustumForTile(tile);
    if (f.ok()) return f.value().resource_id();
    // Both codes are checked so that a not-found status carrying a detail code still shows up as
    // an error. A plain I/O failure has logged code 0 but another canonical code, and so becomes
    // "error 0" instead of "".
    if (f.canonical_code() == kCodeNotFound && f.logged_code() == 0) return "";
    return "error " + std::to_string(f.logged_code());
  }

  // Declaration order matters: the manager borrows the directory object and the holder, and
  // members are destroyed in reverse order, so the manager goes first.
  TempDirectory dir_;
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
  std::unique_ptr<LocalDirectory> primary_;
  std::unique_ptr<PaintRegionManager> manager_;
};

TEST_F(PaintRegionManagerTest, TheLargestVersionServesAndTiesGoToTheLaterEntry) {
  const struct {
    const char* name;
    uint64_t first_version, second_version;
    bool first_active, second_active;
    std::string serving;
  } cases[] = {
      {"versions 5 and 7", 5, 7, true, true, "b"},
      {"versions 7 and 5", 7, 5, true, true, "a"},
      {"versions 7 and 7", 7, 7, true, true, "b"},
      {"the newer inactive", 5, 9, true, false, "a"},
      {"both inactive", 5, 9, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both regions cover the same single tile, so version, active flag and list order alone
    // decide. With versions 7 and 7 the later entry, b, wins; with 5 active and 9 inactive the
    // version 9 entry is passed over and a serves.
    const OfflinePaintRegion a = Region("ra", c.first_version, {Group(10, 4, 4, 1, 1)});
    const OfflinePaintRegion b = Region("rb", c.second_version, {Group(10, 4, 4, 1, 1)});
    OfflinePaintRegionList list;
    *list.add_entries() = Entry(a, "res a", c.first_active);
    *list.add_entries() = Entry(b, "res b", c.second_active);
    Store(list, {ResourcesFor(a, {{"a"}}), ResourcesFor(b, {{"b"}})});
    // Drops the list and the cached resource lists of the previous case; otherwise the manager
    // would go on answering from them.
    SetUp();
    EXPECT_EQ(Serving(MakeTile(10, 4, 4)), c.serving);
  }
}

TEST_F(PaintRegionManagerTest, LookupGeometry) {
  // 1023, the last column at zoom 10. The first group is two cells wide and starts there, so it
  // covers columns 1023 and 0.
  const int32_t edge = (1 << 10) - 1;
  const OfflinePaintRegion region =
      Region("r", 1, {Group(10, edge, 4, 2, 1, {10, 12, 9, 11}), Group(10, 100, 100, 2, 2)});
  OfflinePaintRegionList list;
  *list.add_entries() = Entry(region, "res", true);
  // No restart is needed here: the manager loads lazily and has not been used yet, so the first
  // lookup reads these files.
  Store(list, {ResourcesFor(region, {{"edge", "wrapped"}, {"p", "q", "r", "s"}})});
  const struct {
    TileCoordinateProto tile;
    std::string serving;
  } cases[] = {
      {MakeTile(10, edge, 4), "edge"},
      {MakeTile(10, 0, 4), "wrapped"},            // x wraps past 2^10 - 1
      {MakeTile(12, 3, 17), "wrapped"},           // level 12 under root (0, 4)
      {MakeTile(12, edge * 4 + 3, 19), "edge"},
      {MakeTile(11, 0, 8), ""},                   // 11 follows the 9 that ends the levels
      {MakeTile(9, 0, 2), ""},                    // below the root zoom
      {MakeTile(13, 0, 32), ""},                  // not listed
      {MakeTile(10, 1, 4), ""},
      {MakeTile(10, 101, 101), "s"},
      {MakeTile(10, 100, 101), "r"},
  };
  // A tile is reduced to its root by shifting: (12, 3, 17) gives (3 >> 2, 17 >> 2) = (0, 4), the
  // wrapped cell. Cells are numbered row by row, so (101, 101) in the 2 x 2 group at (100, 100) is
  // cell 1 * 2 + 1 = 3, "s", and (100, 101) is cell 2, "r".
  for (const auto& c : cases) {
    EXPECT_EQ(Serving(c.tile), c.serving)
        << c.tile.zoom() << "/" << c.tile.x() << "/" << c.tile.y();
  }
}

TEST_F(PaintRegionManagerTest, BrokenResourceLists) {
  // Two groups, so that either index can run past the stored list. Tile (8, 8) lies in group 1,
  // which is absent when one group is listed (1040); tile (5, 4) is cell 1 of group 0, which is
  // absent when that group lists just "a" (1041).
  const OfflinePaintRegion region = Region("r", 1, {Group(10, 4, 4, 2, 1), Group(10, 8, 8, 1, 1)});
  OfflinePaintRegionList list;
  *list.add_entries() = Entry(region, "res", true);
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> ids;
    TileCoordinateProto tile;
    std::string serving;
  } cases[] = {
      {"group beyond the list", {{"a", "b"}}, MakeTile(10, 8, 8), "error 1040"},
      {"cell beyond the group", {{"a"}, {"c"}}, MakeTile(10, 5, 4), "error 1041"},
      {"whole", {{"a", "b"}, {"c"}}, MakeTile(10, 5, 4), "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store(list, {ResourcesFor(region, c.ids)});
    SetUp();
    EXPECT_EQ(Serving(c.tile), c.serving);
  }
  std::string name;
  ASSERT_TRUE(Base32EncodeChecked("r", &name).ok());
  // The region list from the last case stays valid and still names r as active; its resource list
  // alone is replaced by content that does not parse. The lookup must then fail instead of
  // reporting that no frustum covers the tile.
  ASSERT_TRUE(dir_.WriteFile(name, "\xff"));
  SetUp();
  EXPECT_EQ(Serving(MakeTile(10, 4, 4)), "error 1038");
}

TEST_F(PaintRegionManagerTest, AddRegionKeepsOneEntryPerResourceId) {
  const OfflinePaintRegion region = Region("r", 3, {Group(10, 4, 4, 1, 1)});
  // The second round repeats "res" and must succeed without adding anything. The third payload
  // does not parse as a region; its length of 2 is what the loop uses to pick the other resource
  // id and the expected code.
  for (const std::string& content : {region.SerializeAsString(), region.SerializeAsString(),
                                     std::string("\x0a\x7f")}) {
    ResourceFileSpec spec;
    spec.content = content;
    const ResourceFile file = BuildResourceFile(spec);
    ASSERT_TRUE(dir_.WriteFile("download", file.bytes));
    std::unique_ptr<ResourceReader> reader =
        ResourceReader::Create(dir_.PathOf("download"), "", file.verification, &holder_);
    const Status status = manager_->AddRegion(content.size() == 2 ? "bad" : "res", reader.get());
    EXPECT_EQ(status.logged_code(), content.size() == 2 ? kPaintRegionUnparsable : kLoggedCodeOk);
  }
  const OfflinePaintRegionList list = manager_->region_list();
  // One entry after three calls: neither the duplicate nor the unparsable payload left anything
  // behind.
  ASSERT_EQ(list.entries_size(), 1);
  EXPECT_FALSE(list.entries(0).active());
  EXPECT_EQ(list.entries(0).region().version(), 3u);
  // Nothing written until the commit.
  EXPECT_FALSE(primary_->Exists(PaintRegionManager::kListFileName));
  ASSERT_TRUE(manager_->Commit().ok());
  SetUp();
  EXPECT_EQ(manager_->region_list().entries_size(), 1);
}

TEST_F(PaintRegionManagerTest, FindFrustumByResourceId) {
  // Region a covers (4, 4) and (5, 4); b covers (4, 4) but not (5, 4). Lookups at (4, 4) therefore
  // involve b's mismatched resource list, while those at (5, 4) do not.
  const OfflinePaintRegion a = Region("ra", 1, {Group(10, 4, 4, 2, 1)});
  const OfflinePaintRegion b = Region("rb", 1, {Group(10, 4, 4, 1, 1), Group(10, 20, 20, 1, 1),
                                                Group(10, 30, 30, 1, 1)});
  OfflinePaintRegionList list;
  *list.add_entries() = Entry(a, "res a", true);
  *list.add_entries() = Entry(b, "res b", true);
  *list.add_unassigned_frustums() = FrustumOf("loose", Group(3, 1, 1, 1, 1), 0);
  // b's list has 2 group lists for 3 groups.
  Store(list, {ResourcesFor(a, {{"a0", "a1"}}), ResourcesFor(b, {{"b0"}, {"b1"}})});
  const TileFrustumId at_4_4 = Group(10, 4, 4, 1, 1).origin();
  const TileFrustumId at_5_4 = Group(10, 5, 4, 1, 1).origin();
  // The unassigned frustum sits at zoom 3 yet is found with a position at zoom 10: among
  // unassigned frustums the resource id alone decides.
  EXPECT_EQ(manager_->FindFrustumByResourceId("loose", at_4_4).value().resource_id(), "loose");
  EXPECT_EQ(manager_->FindFrustumByResourceId("a1", at_5_4).value().resource_id(), "a1");
  // Collected while the mismatch is recorded.
  EXPECT_EQ(manager_->FindFrustumByResourceId("b0", at_4_4).value().resource_id(), "b0");
  // Not found, and the collection failed: its failure, with its text.
  StatusOr<OfflinePaintFrustumResource> missing = manager_->FindFrustumByResourceId("zz", at_4_4);
  EXPECT_EQ(missing.logged_code(), kPaintGroupCountMismatch);
  std::string name;
  // The error texts name the region by its Base32 file name, not by its region id.
  ASSERT_TRUE(Base32EncodeChecked("rb", &name).ok());
  EXPECT_EQ(missing.error(), "Region resource list frustum groups for region '" + name +
                                 "' does not match the region list frustum groups");
  // Not found anywhere: code 5.
  StatusOr<OfflinePaintFrustumResource> elsewhere =
      manager_->FindFrustumByResourceId("zz", Group(10, 50, 50, 1, 1).origin());
  EXPECT_EQ(elsewhere.canonical_code(), kCodeNotFound);

  // A missing resource list of an active region.
  ASSERT_TRUE(primary_->DeleteFile(name));
  // The new manager has an empty cache. The old one could still hold b's resource list from the
  // lookups above and would not notice that the file is gone.
  SetUp();
  missing = manager_->FindFrustumByResourceId("zz", at_4_4);
  EXPECT_EQ(missing.logged_code(), kPaintResourceListUnavailable);
  EXPECT_EQ(missing.error(), "Missing resource list for active region " + name);
}

TEST_F(PaintRegionManagerTest, IntersectionOfGroups) {
  int64_t x = 0, y = 0, w = 0, h = 0;
  // The first group spans x 4 to 6 and y 4 to 5, the second x 5 to 9 and y 3 to 7. They share x 5
  // to 6 and y 4 to 5, hence origin (5, 4) and size 2 x 2.
  EXPECT_TRUE(PaintRegionManager::IntersectFrustumGroups(Group(10, 4, 4, 3, 2),
                                                         Group(10, 5, 3, 5, 5), &x, &y, &w, &h));
  EXPECT_EQ(std::vector<int64_t>({x, y, w, h}), std::vector<int64_t>({5, 4, 2, 2}));
  // Neighbours that touch share no cell. The pair after this one has the same origin and size but
  // different zoom levels, so the shapes differ and there is no overlap either.
  EXPECT_FALSE(PaintRegionManager::IntersectFrustumGroups(Group(10, 4, 4, 1, 1),
                                                          Group(10, 5, 4, 1, 1), &x, &y, &w, &h));
  EXPECT_FALSE(PaintRegionManager::IntersectFrustumGroups(
      Group(10, 4, 4, 1, 1), Group(10, 4, 4, 1, 1, {10, 11}), &x, &y, &w, &h));
}

TEST_F(PaintRegionManagerTest, AReadFailureIsNotAFailedLoad) {
  const OfflinePaintRegion region = Region("r", 1, {Group(10, 4, 4, 1, 1)});
  OfflinePaintRegionList list;
  *list.add_entries() = Entry(region, "res", true);
  Store(list, {ResourcesFor(region, {{"a"}})});
  {
    FaultInjectingSystemCalls fake;
    fake.FailAlways(SysCall::kPread, EIO);
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    // The failed read must be reported as an error, not as an uncovered tile, and the list must
    // not count as empty: a caller taking it for empty could treat stored regions as absent.
    EXPECT_EQ(Serving(MakeTile(10, 4, 4)), "error 0");
    EXPECT_FALSE(manager_->IsEmpty());
  }
  EXPECT_FALSE(manager_->LoadFailed());
  // Tried again, and the stored list is intact.
  EXPECT_EQ(Serving(MakeTile(10, 4, 4)), "a");
  std::string bytes;
  // Compares the bytes on disk to show that the failed load did not lead to an empty list being
  // written over the good one.
  ASSERT_TRUE(dir_.ReadFile(PaintRegionManager::kListFileName, &bytes));
  EXPECT_EQ(bytes, list.SerializeAsString());

  // The contrasting case: the file can be read but does not parse. That is a failed load, and
  // memory then starts empty.
  ASSERT_TRUE(dir_.WriteFile(PaintRegionManager::kListFileName, "\x0a\x7f"));
  SetUp();
  EXPECT_TRUE(manager_->IsEmpty());
  EXPECT_TRUE(manager_->LoadFailed());
}

TEST_F(PaintRegionManagerTest, ResetAndUnassignedFrustums) {
  // With no list file in the directory the manager is simply empty; a missing file is not an
  // error.
  EXPECT_TRUE(manager_->IsEmpty());
  ASSERT_TRUE(manager_->AddUnassignedFrustum(FrustumOf("f", Group(3, 1, 1, 1, 1), 0)).ok());
  EXPECT_FALSE(manager_->IsEmpty());
  ASSERT_TRUE(manager_->Commit().ok());
  // Reset clears memory and leaves the file alone, so the manager built next finds the committed
  // frustum again.
  manager_->Reset();
  EXPECT_TRUE(manager_->IsEmpty());
  SetUp();
  EXPECT_FALSE(manager_->IsEmpty());
}

// Region processing: a region r of one 2 x 1 group at (10, 4, 4), frustums "f0" and "f1" of its
// cells unassigned, with frustum files of 100 and 250 bytes.
class RegionProcessingTest : public PaintRegionManagerTest {
 protected:
  void SetUp() override {
    PaintRegionManagerTest::SetUp();
    region_ = Region("r", 1, {Group(10, 4, 4, 2, 1)});
    // The fault sweep runs this SetUp many times on one fixture object; without the Clear, entries
    // and frustums would pile up from round to round.
    list_.Clear();
    *list_.add_entries() = Entry(region_, "def", false);
    *list_.add_unassigned_frustums() = FrustumOf("f0", region_.frustum_groups(0), 0);
    *list_.add_unassigned_frustums() = FrustumOf("f1", region_.frustum_groups(0), 1);
    // The manager made above has not loaded yet and will read this list on first use. There is no
    // resource list file, since r has not been processed.
    Store(list_, {});
    // The sizes differ so that a returned total tells which files were counted: 350 means both,
    // 250 means f1 alone.
    ASSERT_TRUE(dir_.WriteFile(list_.unassigned_frustums(0).file_name(), std::string(100, 'a')));
    ASSERT_TRUE(dir_.WriteFile(list_.unassigned_frustums(1).file_name(), std::string(250, 'b')));
  }

  // Calls the base version on purpose. This class's own SetUp would write the starting files again
  // and wipe out what the test has stored.
  void Reload() { PaintRegionManagerTest::SetUp(); }

  std::string File(const std::string& name) {
    std::string bytes;
    // The marker keeps a file that is absent or unreadable apart from one that is empty.
    return dir_.ReadFile(name, &bytes) ? bytes : "<none>";
  }
  std::string ResourceListFile(const std::string& region_id) {
    std::string name;
    Base32EncodeChecked(region_id, &name);
    return File(name);
  }

  OfflinePaintRegion region_;
  OfflinePaintRegionList list_;
};

TEST_F(RegionProcessingTest, ProcessingPlacesEveryFrustum) {
  // The ids mix the definition's resource id with those of the frustums: "def" selects the entry
  // to activate, the others fill the cells. The definition adds nothing to the size, which is 100
  // + 250.
  StatusOr<int64_t> size = manager_->MarkRegionProcessed("r", {"def", "f0", "f1"});
  ASSERT_TRUE(size.ok()) << size.logged_code();
  EXPECT_EQ(size.value(), 350);
  // From here on the answers come from the files alone, which shows that processing wrote both the
  // region list and the resource list without a separate Commit.
  Reload();
  const OfflinePaintRegionList list = manager_->region_list();
  EXPECT_EQ(list.unassigned_frustums_size(), 0);
  EXPECT_TRUE(list.entries(0).active());
  EXPECT_EQ(Serving(MakeTile(10, 4, 4)), "f0");
  EXPECT_EQ(Serving(MakeTile(10, 5, 4)), "f1");
  OfflinePaintRegionResources resources;
  ASSERT_TRUE(resources.ParseFromString(ResourceListFile("r")));
  EXPECT_EQ(resources.group_resources(0).frustums_size(), 2);
}

TEST_F(RegionProcessingTest, RefusalsLeaveMemoryAndFilesAsBefore) {
  OfflinePaintRegionList outside = list_;
  *outside.add_unassigned_frustums() = FrustumOf("far", Group(10, 50, 50, 1, 1), 0);
  const struct {
    const char* name;
    OfflinePaintRegionList stored;
    std::vector<std::string> ids;
    int code;
    std::string text;
  } cases[] = {
      {"one of two ids", list_, {"def", "f0"}, kPaintRegionIncomplete, ""},
      {"no definition among the ids", list_, {"f0", "f1"}, kPaintRegionNotListed, ""},
      {"a frustum outside the region", outside, {"def", "f0", "f1", "far"},
       kPaintFrustumOutsideRegion, "zoom: 10, x: 50 y: 50"},
  };
  // In the first case cell 1 is left without a frustum. In the second every cell could be filled,
  // but no id names an entry of r. In the third the region is complete, but "far" lies at (50,
  // 50), outside it, and the error text gives that tile.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Store(c.stored, {});
    Reload();
    const std::string file = File(PaintRegionManager::kListFileName);
    StatusOr<int64_t> size = manager_->MarkRegionProcessed("r", c.ids);
    EXPECT_EQ(size.logged_code(), c.code);
    if (!c.text.empty()) {
      EXPECT_EQ(size.error(), c.text);
    }
    // A refusal must leave no trace in three places: the list file, the resource list file and
    // memory. Comparing serialized lists also catches a changed order of entries or unassigned
    // frustums.
    EXPECT_EQ(File(PaintRegionManager::kListFileName), file);
    EXPECT_EQ(ResourceListFile("r"), "<none>");
    EXPECT_EQ(manager_->region_list().SerializeAsString(), c.stored.SerializeAsString());
  }
}

TEST_F(RegionProcessingTest, AFailedWriteIsUndoneAndTheRetrySucceeds) {
  // The value is the number of renames let through before two fail. With 0, both tries of the
  // first file written fail; with 1, the first file is in place already and both tries of the
  // second fail, so the first has to be undone.
  for (int failing_write : {0, 1}) {
    SCOPED_TRACE(failing_write);
    Store(list_, {});
    Reload();
    const std::string file = File(PaintRegionManager::kListFileName);
    {
      FaultInjectingSystemCalls fake;
      // The atomic write is tried twice; fail both tries of the chosen file.
      fake.Fail(SysCall::kRename, EIO, 2, failing_write * 1);
      FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
      EXPECT_FALSE(manager_->MarkRegionProcessed("r", {"def", "f0", "f1"}).ok());
    }
    EXPECT_EQ(File(PaintRegionManager::kListFileName), file);
    EXPECT_EQ(manager_->region_list().SerializeAsString(), list_.SerializeAsString());
    // The entry is inactive again, so the tile is served by nothing. The retry below runs on the
    // same manager and thus depends on its memory having been put back correctly.
    EXPECT_EQ(Serving(MakeTile(10, 4, 4)), "");
    ASSERT_TRUE(manager_->MarkRegionProcessed("r", {"def", "f0", "f1"}).ok());
    EXPECT_EQ(Serving(MakeTile(10, 4, 4)), "f0");
    std::string name;
    Base32EncodeChecked("r", &name);
    // The successful retry left a resource list file, and Store does not remove it. It has to go
    // so that the next round starts from an unprocessed region.
    std::filesystem::remove(dir_.PathOf(name));
  }
}

TEST_F(RegionProcessingTest, SharedFrustumsAndNewerDefinitions) {
  ASSERT_TRUE(manager_->MarkRegionProcessed("r", {"def", "f0", "f1"}).ok());
  // An overlapping region takes f1 from r's list; both reference the same file.
  const OfflinePaintRegion other = Region("o", 1, {Group(10, 5, 4, 1, 1)});
  ResourceFileSpec spec;
  spec.content = other.SerializeAsString();
  ResourceFile file = BuildResourceFile(spec);
  ASSERT_TRUE(dir_.WriteFile("download", file.bytes));
  auto reader = ResourceReader::Create(dir_.PathOf("download"), "", file.verification, &holder_);
  ASSERT_TRUE(manager_->AddRegion("other def", reader.get()).ok());
  // f1 is no longer unassigned; it is found through r, which is active and overlaps o at (5, 4).
  // Its 250 bytes count in full for o although r uses the same file.
  StatusOr<int64_t> size = manager_->MarkRegionProcessed("o", {"other def", "f1"});
  ASSERT_TRUE(size.ok()) << size.logged_code();
  EXPECT_EQ(size.value(), 250);

  // A newer definition of r with only cell 0 (a 1 x 1 group): f1 stays referenced by o, so
  // nothing becomes unassigned; f0 is still used by the new definition.
  const OfflinePaintRegion newer = Region("r", 2, {Group(10, 4, 4, 1, 1)});
  spec.content = newer.SerializeAsString();
  file = BuildResourceFile(spec);
  ASSERT_TRUE(dir_.WriteFile("download", file.bytes));
  reader = ResourceReader::Create(dir_.PathOf("download"), "", file.verification, &holder_);
  ASSERT_TRUE(manager_->AddRegion("def 2", reader.get()).ok());
  ASSERT_TRUE(manager_->MarkRegionProcessed("r", {"def 2", "f0"}).ok());
  OfflinePaintRegionList list = manager_->region_list();
  // The entries are, in order, "def", "other def" and "def 2". Activating the new definition of r
  // switches off its old one but keeps it in the list.
  EXPECT_FALSE(list.entries(0).active());
  EXPECT_TRUE(list.entries(2).active());
  EXPECT_EQ(list.unassigned_frustums_size(), 0);
  // The new definition of r no longer covers (5, 4), so this answer comes from o.
  EXPECT_EQ(Serving(MakeTile(10, 5, 4)), "f1");

  // Deleting o leaves f1 referenced by nobody: unassigned.
  ASSERT_TRUE(manager_->DeleteRegion("o").ok());
  // region_list returns a copy, so it has to be fetched again to see the deletion.
  list = manager_->region_list();
  ASSERT_EQ(list.unassigned_frustums_size(), 1);
  EXPECT_EQ(list.unassigned_frustums(0).resource_id(), "f1");
  EXPECT_EQ(Serving(MakeTile(10, 5, 4)), "");
}

TEST_F(RegionProcessingTest, Deletions) {
  // An unknown region writes nothing.
  ASSERT_TRUE(std::filesystem::remove(dir_.PathOf(PaintRegionManager::kListFileName)));
  Reload();
  Store(list_, {});
  std::filesystem::remove(dir_.PathOf(PaintRegionManager::kListFileName));
  // With the list file absent, any write would create it and be noticed.
  ASSERT_TRUE(manager_->DeleteRegion("unknown").ok());
  EXPECT_EQ(File(PaintRegionManager::kListFileName), "<none>");

  Store(list_, {});
  Reload();
  ASSERT_TRUE(manager_->MarkRegionProcessed("r", {"def", "f0", "f1"}).ok());
  const std::string before = File(PaintRegionManager::kListFileName);
  // The active definition cannot go, and nothing else goes with it.
  EXPECT_EQ(manager_->DeleteResources({"f0", "def"}).logged_code(), kPaintDeletingActiveRegion);
  EXPECT_EQ(File(PaintRegionManager::kListFileName), before);
  ASSERT_TRUE(manager_->DeleteRegion("r").ok());
  EXPECT_EQ(manager_->region_list().unassigned_frustums_size(), 2);
  // The region is inactive now, so its definition may go. An id that matches nothing is ignored.
  // Removing the last entry of r also removes its resource list file, as checked at the end.
  ASSERT_TRUE(manager_->DeleteResources({"f0", "def", "nothing"}).ok());
  Reload();
  const OfflinePaintRegionList list = manager_->region_list();
  EXPECT_EQ(list.entries_size(), 0);
  ASSERT_EQ(list.unassigned_frustums_size(), 1);
  EXPECT_EQ(list.unassigned_frustums(0).resource_id(), "f1");
  EXPECT_EQ(ResourceListFile("r"), "<none>");
}

// Every operation with one failing system call at each position in turn, and with every call
// failing from that position on: a failed call leaves the files and what the manager serves and
// lists as before, and then succeeds; a call that succeeds despite the fault (a retried write)
// leaves what a run without faults leaves.
template <typename T>
Status StatusOf(StatusOr<T> result) {
  // Gives operations that return a value the same type as those that return a Status, so the sweep
  // can run them all alike.
  return result.ok() ? Status() : std::move(result).status();
}

class RegionFaultSweepTest : public RegionProcessingTest {
 protected:
  using Files = std::map<std::string, std::string>;

  // What must be equal for two states to count as the same: bytes on disk, list in memory and
  // answers to lookups. The defaulted comparison covers all three.
  struct Observed {
    Files files;
    std::string list;
    std::vector<std::string> serving;
    bool operator==(const Observed&) const = default;
  };

  struct Operation {
    const char* name;
    std::function<void()> prepare;  // clean steps on a fresh store
    // Called again on the same manager after a failure, so it must be repeatable from the state
    // that a failed attempt leaves.
    std::function<Status()> run;
    bool cold = true;  // the manager reloaded between prepare and run
  };

  Files ReadFiles() {
    Files files;
    // Takes in whatever the directory holds, not just the expected names, so a stray file left by
    // a failed write makes the comparison fail.
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = e.path().filename().string();
      files[name] = File(name);
    }
    return files;
  }

  // The files, and what `manager` lists and serves over the tiles around the region.
  Observed Observe(PaintRegionManager* manager) {
    Observed o;
    o.files = ReadFiles();
    o.list = manager->region_list().SerializeAsString();
    // The fixture's region covers x 4 and 5; 3 and 6 are the neighbours on either side. A tile
    // without a frustum is recorded as "0", its logged code. These lookups also load the list and
    // cache resource lists, which the sweep has to allow for.
    for (int x = 3; x <= 6; ++x) {
      StatusOr<OfflinePaintFrustumResource> f = manager->FindFrustumForTile(MakeTile(10, x, 4));
      o.serving.push_back(f.ok() ? f.value().resource_id()
                                 : std::to_string(f.logged_code()));
    }
    return o;
  }

  // A fresh store holding the fixture's files, with `op` prepared on it.
  void Prepare(const Operation& op) {
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      std::filesystem::remove_all(e.path());
    }
    // The virtual SetUp writes the starting files and builds a new manager, so no state survives
    // from the previous round. For cold operations the reload after preparing puts the loading of
    // the files under fault as well.
    SetUp();
    op.prepare();
    if (op.cold) Reload();
  }

  // Writes the download of `region`; AddDownloaded adds it.
  void Download(const OfflinePaintRegion& region) {
    // Kept apart from AddDownloaded so that a sweep can write the file while preparing and put
    // only the reading and adding under fault.
    ResourceFileSpec spec;
    spec.content = region.SerializeAsString();
    download_ = BuildResourceFile(spec);
    ASSERT_TRUE(dir_.WriteFile("download", download_.bytes));
  }
  Status AddDownloaded(const std::string& resource_id) {
    auto reader = ResourceReader::Create(dir_.PathOf("download"), "", download_.verification,
                                         &holder_);
    return manager_->AddRegion(resource_id, reader.get());
  }
  Status AddDefinition(const std::string& resource_id, const OfflinePaintRegion& region) {
    Download(region);
    return AddDownloaded(resource_id);
  }

  void Sweep(const Operation& op) {
    SCOPED_TRACE(op.name);
    Prepare(op);
    ASSERT_TRUE(op.run().ok());
    // The result of a run without faults. Later runs that end in success, at once or on the retry,
    // must match it exactly.
    const Observed reference = Observe(manager_.get());
    int failures = 0;
    for (int call = 0; call < static_cast<int>(SysCall::kCount); ++call) {
      // One failure imitates a passing fault; 1000 in a row imitate a lasting one, which also hits
      // the manager's retries and its attempts to undo.
      for (int times : {1, 1000}) {
        // Has no end condition of its own: it stops once the fault is no longer reached. If an
        // operation makes 3 calls of a kind, skip 0, 1 and 2 each hit one, and at skip 3 the count
        // of 3 is not above skip, so the run must succeed and the loop ends.
        for (int skip = 0;; ++skip) {
          SCOPED_TRACE("call " + std::to_string(call) + " skip " + std::to_string(skip) +
                       " times " + std::to_string(times));
          Prepare(op);
          Observed before;
          if (op.cold) {
            // Observing loads the list, so a cold run is observed through a second manager and
            // manager_ stays unloaded. A warm run is observed through manager_ itself, which fills
            // its cache and also shows uncommitted changes that a new manager would not see.
            PaintRegionManager fresh(primary_.get(), primary_.get(), &holder_);
            before = Observe(&fresh);
          } else {
            before = Observe(manager_.get());
          }
          Status status;
          int made = 0;
          {
            FaultInjectingSystemCalls fake;
            fake.Fail(static_cast<SysCall>(call), EIO, times, skip);
            FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
            status = op.run();
            made = fake.count(static_cast<SysCall>(call));
          }
          if (made <= skip) {
            EXPECT_TRUE(status.ok());
            break;
          }
          // The fault was hit but absorbed by a retry; the outcome must then be the complete one,
          // not a partial one.
          if (status.ok()) {
            EXPECT_TRUE(Observe(manager_.get()) == reference);
            continue;
          }
          ++failures;
          EXPECT_FALSE(manager_->LoadFailed());
          const Observed after = Observe(manager_.get());
          if (times == 1) {
            EXPECT_EQ(after.files, before.files);
          } else {
            // A write that keeps failing cannot always put the previous content back (the
            // directory sync fails after the rename): each file is as before or as it ends.
            for (const auto& [name, bytes] : after.files) {
              const auto was = before.files.find(name);
              const auto ends = reference.files.find(name);
              EXPECT_TRUE((was != before.files.end() && was->second == bytes) ||
                          (ends != reference.files.end() && ends->second == bytes))
                  << name;
            }
          }
          // Holds for lasting faults too: putting memory back needs no system call, unlike putting
          // files back.
          EXPECT_EQ(after.list, before.list);
          // What is served reads the files too, which a lasting fault may leave half new.
          if (times == 1) {
            EXPECT_EQ(after.serving, before.serving);
          }
          // Retries on the same manager with the fault gone. Leftovers in memory or on disk from
          // the failed attempt would show up as a difference from the reference.
          ASSERT_TRUE(op.run().ok());
          EXPECT_TRUE(Observe(manager_.get()) == reference);
          if (::testing::Test::HasFailure()) return;
        }
      }
    }
    // Warm lookups are served from memory and touch no file.
    if (op.cold) {
      // Guards against a sweep that passes because no fault ever led to a failed call.
      EXPECT_GT(failures, 0);
    }
  }

  ResourceFile download_;

  std::function<void()> ProcessR() {
    // Returns the step instead of running it, so it can serve directly as a `prepare` or be called
    // inside a longer one.
    return [this] { ASSERT_TRUE(manager_->MarkRegionProcessed("r", {"def", "f0", "f1"}).ok()); };
  }
};

TEST_F(RegionFaultSweepTest, EveryReadAndWriteOfEveryOperation) {
  const OfflinePaintRegion other = Region("o", 1, {Group(10, 5, 4, 1, 1)});
  const OfflinePaintRegion newer = Region("r", 2, {Group(10, 4, 4, 1, 1)});
  const std::vector<Operation> operations = {
      {"processing", [] {},
       [this] { return StatusOf(manager_->MarkRegionProcessed("r", {"def", "f0", "f1"})); }},
      {"processing an overlapping region",
       [&] {
         ProcessR()();
         ASSERT_TRUE(AddDefinition("other def", other).ok());
         // AddRegion changes memory only; without this Commit the reload before a cold run would
         // lose the new definition.
         ASSERT_TRUE(manager_->Commit().ok());
       },
       [this] { return StatusOf(manager_->MarkRegionProcessed("o", {"other def", "f1"})); }},
      {"processing a newer definition",
       [&] {
         ProcessR()();
         ASSERT_TRUE(AddDefinition("def 2", newer).ok());
         ASSERT_TRUE(manager_->Commit().ok());
       },
       [this] { return StatusOf(manager_->MarkRegionProcessed("r", {"def 2", "f0"})); }},
      {"deleting a region", ProcessR(), [this] { return manager_->DeleteRegion("r"); }},
      {"deleting resources",
       [&] {
         ProcessR()();
         // An active definition cannot be deleted, so the region is deactivated first, which also
         // makes f0 and f1 unassigned.
         ASSERT_TRUE(manager_->DeleteRegion("r").ok());
       },
       [this] { return manager_->DeleteResources({"f0", "def"}); }},
      {"adding a region", [&] { Download(other); }, [this] { return AddDownloaded("other def"); }},
      {"looking up", ProcessR(),
       [this] {
         ZUD_RETURN_IF_ERROR(StatusOf(manager_->FindFrustumForTile(MakeTile(10, 5, 4))));
         return StatusOf(manager_->FindFrustumByResourceId("f1", Group(10, 5, 4, 1, 1).origin()));
       }},
      {"committing",
       [this] {
         Reload();
         // The frustum exists only in memory until the Commit under test. A reload in between
         // would drop it, which is why this operation is not cold.
         ASSERT_TRUE(manager_->AddUnassignedFrustum(FrustumOf("g", Group(3, 1, 1, 1, 1), 0)).ok());
       },
       [this] { return manager_->Commit(); }, /*cold=*/false},
  };
  for (const Operation& op : operations) {
    Sweep(op);
    if (!op.cold) continue;
    // The same operation again with the list and resource lists already in memory, so a failure
    // has to restore a filled cache and not just an unloaded manager.
    Operation warm = op;
    warm.cold = false;
    warm.name = "warm";
    Sweep(warm);
  }
}

// Random regions added, processed, deleted and purged over a 4 x 2 grid of root tiles, checked
// after every step against a model: the serving frustum of each tile is the one of the active
// region with the largest version (all versions differ), and the unassigned frustums are those
// of deleted regions not yet purged.
TEST_F(PaintRegionManagerTest, RandomSequenceMatchesAModel) {
  // The index k in `regions` ties everything together: region "rk", definition "defk", version 10
  // + k. Purged regions stay in the vector, so no number is used twice.
  struct ModelRegion {
    int x, y, w, h;
    bool active = false;
    bool listed = false;
  };
  std::vector<ModelRegion> regions;
  std::set<std::string> unassigned;
  // A fixed seed gives the same sequence on every run, so a failing step can be reproduced. The
  // unsigned arithmetic wraps by definition, and the upper bits are used because the low bits of
  // such a generator repeat quickly.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  auto frustum_id = [](int k, int x, int y) {
    // The region number is part of the id, so overlapping regions hold different frustums for one
    // tile and the answer shows which region won.
    return "f" + std::to_string(k) + "_" + std::to_string(x) + "_" + std::to_string(y);
  };
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    const uint32_t op = next(3);
    // 0 adds, 1 deletes and 2 purges; an empty model forces an add. A delete or purge that does
    // not suit the chosen region's state changes nothing, and the checks still run.
    if (op == 0 || regions.empty()) {
      const int k = static_cast<int>(regions.size());
      // Braces evaluate the calls from left to right, which keeps the sequence fixed. Sizes are
      // limited to what remains of the 4 x 2 grid: x = 1 allows widths 1 to 3, x = 3 only 1.
      ModelRegion m{static_cast<int>(next(4)), static_cast<int>(next(2)), 0, 0};
      m.w = 1 + static_cast<int>(next(static_cast<uint32_t>(4 - m.x)));
      m.h = 1 + static_cast<int>(next(static_cast<uint32_t>(2 - m.y)));
      const auto group = Group(10, m.x, m.y, m.w, m.h);
      std::vector<std::string> ids = {"def" + std::to_string(k)};
      for (int c = 0; c < m.w * m.h; ++c) {
        const OfflinePaintFrustumResource f =
            FrustumOf(frustum_id(k, m.x + c % m.w, m.y + c / m.w), group, c);
        // The file has to exist because processing adds up the sizes of the region's frustum
        // files.
        ASSERT_TRUE(dir_.WriteFile(f.file_name(), "tiles"));
        ASSERT_TRUE(manager_->AddUnassignedFrustum(f).ok());
        ids.push_back(f.resource_id());
      }
      ResourceFileSpec spec;
      spec.content = Region("r" + std::to_string(k), 10 + k, {group}).SerializeAsString();
      const ResourceFile file = BuildResourceFile(spec);
      ASSERT_TRUE(dir_.WriteFile("download", file.bytes));
      auto reader = ResourceReader::Create(dir_.PathOf("download"), "", file.verification, &holder_);
      ASSERT_TRUE(manager_->AddRegion(ids[0], reader.get()).ok());
      ASSERT_TRUE(manager_->MarkRegionProcessed("r" + std::to_string(k), ids).ok());
      m.active = m.listed = true;
      regions.push_back(m);
    } else {
      const int k = static_cast<int>(next(static_cast<uint32_t>(regions.size())));
      ModelRegion& m = regions[k];
      std::vector<std::string> frustums;
      for (int y = m.y; y < m.y + m.h; ++y) {
        for (int x = m.x; x < m.x + m.w; ++x) frustums.push_back(frustum_id(k, x, y));
      }
      if (op == 1 && m.active) {
        ASSERT_TRUE(manager_->DeleteRegion("r" + std::to_string(k)).ok());
        m.active = false;
        // Since the frustums belong to this region alone, all of them become unassigned, whatever
        // other active regions overlap it.
        unassigned.insert(frustums.begin(), frustums.end());
      } else if (op == 2 && m.listed && !m.active) {
        frustums.push_back("def" + std::to_string(k));
        ASSERT_TRUE(manager_->DeleteResources(frustums).ok());
        m.listed = false;
        // The list includes the definition's id, which the set does not hold; erasing it has no
        // effect.
        for (const std::string& id : frustums) unassigned.erase(id);
      }
    }
    // Possible after any step because each operation ends with its changes on disk: the adds above
    // are written by MarkRegionProcessed.
    if (next(4) == 0) SetUp();  // now and then from the files alone
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        std::string expected;
        // Versions grow with k, so going down from the highest index makes the first active region
        // that covers the tile the one with the largest version. If there is none, `expected`
        // stays empty, as Serving returns for an uncovered tile.
        for (int k = static_cast<int>(regions.size()) - 1; k >= 0; --k) {
          const ModelRegion& m = regions[k];
          if (m.active && x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h) {
            expected = frustum_id(k, x, y);
            break;
          }
        }
        EXPECT_EQ(Serving(MakeTile(10, x, y)), expected) << x << "," << y;
      }
    }
    std::set<std::string> listed;
    const OfflinePaintRegionList list = manager_->region_list();
    // Collected into a set because the model does not track the order of the unassigned frustums.
    for (const auto& f : list.unassigned_frustums()) listed.insert(f.resource_id());
    EXPECT_EQ(listed, unassigned);
  }
}

}  // namespace
}  // namespace zud
