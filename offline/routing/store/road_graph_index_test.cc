/*
 * Runs the index against real files in a temporary directory and uses injected system-call
 * failures for the error paths. The fixture writes a small store with one superblock, one payload
 * file and an index, and the tests open it through OpenRoadGraphIndex as a caller would. They
 * check which files survive an open, how holders share an index and how lookups and region edits
 * act on the in-memory copies. The plain tests at the end cover the helper functions on their own.
 */
#include "offline/routing/store/road_graph_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/whole_file.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/stored_message_file.h"
#include "testing/bytes.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::RCellIndex;
using lumo_zud_offline::routing::RCellSuperblock;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;

// Replaces an existing file. The temporary stream closes at the end of the statement, so the
// content is written out before the function returns.
void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::set<std::string> Files(const std::string& dir) {
  std::set<std::string> names;
  EXPECT_TRUE(ScanDirectory(SystemCalls::Default(), dir, [&names, &dir](const std::string& p) {
                names.insert(p.substr(dir.size() + 1));
                return true;
              }).ok());
  return names;
}

RoutilePrimaryKeyProto Key(int x, int y, int level, int version, int slots) {
  RoutilePrimaryKeyProto key;
  key.mutable_cell_id()->set_x(x);
  key.mutable_cell_id()->set_y(y);
  key.set_level(level);
  key.set_dataset_version(version);
  key.set_field_4(slots);
  return key;
}

class RoadGraphIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    // Both directories are the same, so a reset scans it once.
    owner_.metadata_directory = dir_;
    owner_.data_directory = dir_;
  }
  // Empties the directory (which goes with the fixture).
  void TearDown() override {
    for (const std::string& name : Files(dir_)) unlink((dir_ + "/" + name).c_str());
  }
  // A store holding one superblock file and a payload file, with `version` in its index.
  void WriteStore(int32_t version) {
    // The cell and its superblock must agree: at superblock level 9, 1000 / 8 = 125 and 777 / 8
    // rounds down to 97, the coordinates set in the index entry below.
    RCellSuperblock superblock;
    superblock.add_cell()->mutable_key()->CopyFrom(Key(1000, 777, 12, 5, 1));
    WriteFile(dir_ + "/superblock-125-97-z9-a",
              CompressStoredFile(superblock.SerializeAsString()));
    RCellIndex index;
    index.set_format_version(version);
    auto* entry = index.add_superblock();
    entry->set_x(125);
    entry->set_y(97);
    entry->set_file_suffix("125-97-z9-a");
    WriteFile(dir_ + "/index", CompressStoredFile(index.SerializeAsString()));
    WriteFile(dir_ + "/rgraph-0123456789abcdef.data", "slices");
  }

  TempDirectory scratch_;
  std::string dir_ = scratch_.path();
  RoadGraphIndexOwner owner_;
};

TEST_F(RoadGraphIndexTest, OpensOrResetsByWhatTheIndexFileHolds) {
  struct Case {
    const char* name;
    int32_t version;        // -1: no index file
    std::string index;      // replaces the index file when not empty
    bool reset;
  } cases[] = {
      {"missing index opens empty", -1, "", false},
      {"version 8 is kept", 8, "", false},
      {"version 7 resets", 7, "", true},
      {"three bytes reset", 8, Bytes({0, 0, 1}), true},
      {"length word 0 resets", 8, Bytes({0, 0, 0, 0}), true},
      {"a stream that does not inflate resets", 8, Bytes({0, 0, 0, 9, 1, 2, 3}), true},
  };
  for (const Case& c : cases) {
    // Run by hand to give each case an empty directory. The previous case's index has gone out of
    // scope by now, so the open below loads the files anew.
    TearDown();
    SetUp();
    if (c.version >= 0) WriteStore(c.version);
    if (!c.index.empty()) WriteFile(dir_ + "/index", c.index);
    WriteFile(dir_ + "/notes.txt", "foreign");
    // The two foreign files test different guards in Reset: notes.txt is spared by its name, while
    // the link has a store name and is spared because it is not a regular file.
    ASSERT_EQ(symlink((dir_ + "/notes.txt").c_str(), (dir_ + "/rgraph-link.data").c_str()), 0);
    std::shared_ptr<RoadGraphIndex> index;
    ASSERT_TRUE(OpenRoadGraphIndex(&owner_, &index).ok()) << c.name;
    const std::set<std::string> files = Files(dir_);
    EXPECT_TRUE(files.count("notes.txt")) << c.name;
    EXPECT_TRUE(files.count("rgraph-link.data")) << c.name;
    // A reset removes the payload too, even though only the index file was bad.
    EXPECT_EQ(files.count("rgraph-0123456789abcdef.data"), c.version >= 0 && !c.reset) << c.name;
    EXPECT_EQ(files.count("index"), c.version >= 0 && !c.reset) << c.name;
    EXPECT_EQ(index->index().superblock_size(), c.version == 8 && c.index.empty() ? 1 : 0)
        << c.name;
  }
}

TEST_F(RoadGraphIndexTest, UnreadableIndexFailsTheOpenAndDeletesNothing) {
  WriteStore(8);
  FaultInjectingSystemCalls fake;
  SystemCalls::Holder holder{&fake};
  owner_.holder = &holder;
  // The second open below goes through the same fake and succeeds, so this failure is expected to
  // hit one call only.
  fake.Fail(SysCall::kOpen, EIO);
  std::shared_ptr<RoadGraphIndex> index;
  Status status = OpenRoadGraphIndex(&owner_, &index);
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), kStoreFileUnreadable);
  EXPECT_EQ(index, nullptr);
  EXPECT_EQ(Files(dir_).size(), 3u);
  // The next open reads the file again.
  ASSERT_TRUE(OpenRoadGraphIndex(&owner_, &index).ok());
  EXPECT_EQ(index->index().superblock_size(), 1);
}

TEST_F(RoadGraphIndexTest, OpenSharesTheLiveIndex) {
  std::shared_ptr<RoadGraphIndex> first, second;
  ASSERT_TRUE(OpenRoadGraphIndex(&owner_, &first).ok());
  ASSERT_TRUE(OpenRoadGraphIndex(&owner_, &second).ok());
  EXPECT_EQ(first, second);
  // Once the last holder is gone the owner's weak reference expires: the next open loads
  // the files again.
  first.reset();
  second.reset();
  EXPECT_TRUE(owner_.last_opened.expired());
  ASSERT_TRUE(OpenRoadGraphIndex(&owner_, &first).ok());
  EXPECT_NE(first.get(), nullptr);
}

TEST_F(RoadGraphIndexTest, FindsCellsThroughTheirSuperblocks) {
  WriteStore(8);
  std::shared_ptr<RoadGraphIndex> index;
  ASSERT_TRUE(OpenRoadGraphIndex(&owner_, &index).ok());
  auto found = index->FindCellEntry(Key(1000, 777, 12, 5, 1), false);
  ASSERT_TRUE(found.ok());
  ASSERT_NE(found.value(), nullptr);
  // One for the index file and one for the superblock that the lookup loaded.
  EXPECT_EQ(index->statistics()[12], 2);
  // A key of another dataset is not there; without create nothing is added, but its
  // superblock is now modified.
  auto missing = index->FindCellEntry(Key(1000, 777, 12, 6, 1), false);
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value(), nullptr);
  // Both lookups fall in superblock (125, 97), so there is a single modified copy.
  EXPECT_EQ(index->modified_superblocks().size(), 1u);
  // Cell (1, 1) belongs to superblock (0, 0), which the index does not list; it loads as empty and
  // the key is not found.
  EXPECT_EQ(index->AddRegionToCellEntry("r", Key(1, 1, 12, 6, 1)).logged_code(),
            kStoreNoCellEntry);
  ASSERT_TRUE(index->AddRegionToCellEntry("r", Key(1000, 777, 12, 5, 1)).ok());
  ASSERT_TRUE(index->AddRegionToCellEntry("s", Key(1000, 777, 12, 5, 1)).ok());
  ASSERT_TRUE(index->AddRegionToCellEntry("r", Key(1000, 777, 12, 5, 1)).ok());
  int visited = 0;
  // The stored index entry names no regions, so the cell is found only because the walk checks
  // modified superblocks cell by cell.
  ASSERT_TRUE(index->ForEachCellEntryOfRegion("s", [&visited](const auto&, const auto&) {
                ++visited;
                return true;
              }).ok());
  EXPECT_EQ(visited, 1);
  ASSERT_TRUE(index->RemoveRegion("r").ok());
  // The pointer from the first lookup still refers to the entry in the modified superblock, so it
  // shows the later edits. A count of 1 also proves that the second "r" was not stored twice.
  EXPECT_EQ(found.value()->region_id_size(), 1);
  EXPECT_EQ(found.value()->region_id(0), "s");
}

TEST(SuperblockCoordinatesTest, ShiftsByTheLevelDifference) {
  // The constructor touches no files, so the paths need not exist.
  RoadGraphIndex index("/nonexistent", "/nonexistent", SystemCalls::Default());
  // The expected values match superblock level 9. From level 12 the shift is 3 to the right: 4100
  // gives 512 and -3 rounds down to -1. From level 7 it is 2 to the left: 5 gives 20 and 6 gives
  // 24.
  EXPECT_EQ(index.SuperblockCoordinates(4100, -3, 12), RoadGraphIndex::Coordinates(512, -1));
  EXPECT_EQ(index.SuperblockCoordinates(5, 6, 7), RoadGraphIndex::Coordinates(20, 24));
}

TEST(CheckTileXYTest, GridBounds) {
  // The cases sit on the edges of the grid: level 0 has the single tile (0, 0), and level 12 ends
  // at 4095. Levels just outside 0 to 15 fail even for tile (0, 0).
  struct Case {
    int32_t x, y, level;
    bool ok;
  } cases[] = {{0, 0, 0, true},        {1, 0, 0, false},      {32767, 32767, 15, true},
               {32768, 0, 15, false},  {0, -1, 15, false},    {0, 0, 16, false},
               {0, 0, -1, false},      {4095, 4095, 12, true}, {4096, 0, 12, false}};
  for (const Case& c : cases) {
    Status status = CheckTileXY(c.x, c.y, c.level);
    EXPECT_EQ(status.ok(), c.ok) << c.x << " " << c.y << " " << c.level;
    if (!c.ok) {
      EXPECT_EQ(status.logged_code(), kStoreBadTileCoordinates);
    }
  }
}

TEST(ParseRoadGraphFileNameTest, FullMatchesTheStoreName) {
  // An empty captured name is a match and differs from no match. The slash must stand directly
  // before "rgraph-", so a bare file name and "xrgraph-" both fail.
  struct Case {
    const char* path;
    const char* name;  // null: no match
  } cases[] = {{"/d/rgraph-0123.data", "0123"},   {"/d/rgraph-.data", ""},
               {"/d/rgraph-a/rgraph-b.data", "b"}, {"rgraph-a.data", nullptr},
               {"/d/rgraph-a.data.tmp", nullptr},  {"/d/xrgraph-a.data", nullptr},
               {"/d/index", nullptr}};
  for (const Case& c : cases) {
    std::optional<std::string> name = ParseRoadGraphFileName(c.path);
    EXPECT_EQ(name.has_value(), c.name != nullptr) << c.path;
    if (c.name != nullptr && name.has_value()) {
      EXPECT_EQ(*name, c.name) << c.path;
    }
  }
}

TEST(StoredMessageFileTest, RoundTripsAndRefusesImpossibleLengths) {
  const std::string message(5000, 'm');
  std::string out;
  ASSERT_TRUE(DecompressStoredFile(CompressStoredFile(message), &out).ok());
  EXPECT_EQ(out, message);
  // A length word far beyond what the stream could inflate to.
  std::string huge = CompressStoredFile("abc");
  huge[0] = '\x7F';
  EXPECT_EQ(DecompressStoredFile(huge, &out).logged_code(), kStoreContainerCorrupt);
  // One byte short of the stated length.
  std::string short_by_one = CompressStoredFile(message);
  // Lowers the last byte of the length word: 5000 is 0x1388, so 0x88 becomes 0x87 and the stated
  // length is 4999. The byte does not wrap, so the others stay right.
  short_by_one[3] = static_cast<char>(static_cast<uint8_t>(short_by_one[3]) - 1);
  EXPECT_EQ(DecompressStoredFile(short_by_one, &out).logged_code(), kStoreContainerCorrupt);
}

TEST(ScanDirectoryTest, FailuresToOpenOrReadGive2003) {
  for (SysCall call : {SysCall::kOpendir, SysCall::kReaddir}) {
    FaultInjectingSystemCalls fake;
    SystemCalls::Holder holder{&fake};
    fake.Fail(call, EIO);
    Status status = ScanDirectory(&holder, ::testing::TempDir(), [](const std::string&) {
      return true;
    });
    EXPECT_EQ(status.logged_code(), kStoreDirectoryUnreadable);
    // A failed opendir leaves nothing to close, while a failed readdir must still close the open
    // directory exactly once.
    EXPECT_EQ(fake.count(SysCall::kClosedir), call == SysCall::kReaddir ? 1 : 0);
  }
}

}  // namespace
}  // namespace zud
