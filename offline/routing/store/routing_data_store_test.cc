/*
 * Exercises the routing store on a temporary directory of real files: naming, format checks, tile
 * building, commits, point lookups and refusals. The usual path is to open a transaction, add
 * cells through Process or BuildTile, commit, and reopen the directory with StoredHeader, which
 * judges what reached the disk rather than the store's memory. Payload bytes are checked by
 * opening slices with OpenSliceWithOracles. The fixture's store makes its system calls through
 * fake_, where a test can plant a fault, while the checks go around it.
 */
#include "offline/routing/store/routing_data_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <set>
#include <string>

#include "offline/common/io/detail_codes.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/resource_test_writer.h"
#include "proto/client/offline_api_protos.pb.h"
#include "offline/routing/store/columnar_test_encoder.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/slice_oracle.h"
#include "offline/routing/store/stored_message_file.h"
#include "proto/routing/routile_fixture.h"
#include "strings/stringprintf.h"
#include "testing/fifo.h"
#include "util/hash/hash.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;
using lumo_zud_offline::routing::RoutingResource;
using lumo_zud_offline::routing::RoutingResourceIdentifier;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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

std::string GroupIdentifier(int x, int y) {
  RoutingResourceIdentifier identifier;
  auto* group = identifier.mutable_routile_group();
  auto* cell = group->add_cell_id();
  cell->set_x(x);
  cell->set_y(y);
  group->set_level(12);
  group->set_dataset_version(5);
  group->set_field_4(1);
  return identifier.SerializeAsString();
}

std::string MetadataIdentifier(int version) {
  RoutingResourceIdentifier identifier;
  identifier.mutable_routing_metadata()->set_dataset_version(version);
  return identifier.SerializeAsString();
}

corvid::RoutilesForCell CellAt(int x, int y, int segments) {
  corvid::RoutilesForCell cell = MakeRoutilesForCell(segments, 8);
  cell.mutable_cell_header()->mutable_cell_id()->set_x(x);
  cell.mutable_cell_header()->mutable_cell_id()->set_y(y);
  return cell;
}

class RoutingDataStoreTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X characters inside dir_ itself, so both directory fields are set
  // after it. holder_ puts fake_ under the store; without it a planted fault would have no effect.
  void SetUp() override {
    dir_ = ::testing::TempDir() + "/routing_store_XXXXXX";
    ASSERT_NE(mkdtemp(dir_.data()), nullptr);
    owner_.metadata_directory = dir_;
    owner_.data_directory = dir_;
    owner_.holder = &holder_;
    store_ = std::make_unique<RoutingDataStore>(dir_, true, &owner_);
  }
  // The store goes first, before the files it may hold open are unlinked. Files() runs once,
  // before the loop starts, and rmdir succeeds only if nothing is left. One test also calls this
  // directly, followed by SetUp, to start over.
  void TearDown() override {
    store_.reset();
    for (const std::string& name : Files()) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }
  std::set<std::string> Files() {
    std::set<std::string> names;
    ScanDirectory(SystemCalls::Default(), dir_, [this, &names](const std::string& p) {
      names.insert(p.substr(dir_.size() + 1));
      return true;
    });
    return names;
  }
  // Writes a resource file and processes it.
  Status Process(const std::string& identifier, const std::string& content,
                 ResourceFileSpec spec = ResourceFileSpec()) {
    spec.content = content;
    ResourceFile file = BuildResourceFile(spec);
    const std::string path = dir_ + "/resource.bin";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store reads it.
    std::ofstream(path, std::ios::binary) << file.bytes;
    Status status = store_->ProcessRoutingResource(identifier, path, spec.key, file.verification);
    unlink(path.c_str());
    return status;
  }
  std::string GroupResource(int x, int y, int segments = 60) {
    RoutingResource resource;
    resource.add_format_version(kRoutileFormatVersion);
    *resource.add_routiles_for_cell() = CellAt(x, y, segments);
    return resource.SerializeAsString();
  }
  // The stored header of `key`, read through a fresh open of the files on disk.
  std::optional<RCellHeader> StoredHeader(const RoutilePrimaryKeyProto& key) {
    // This owner is given no holder from the fixture, so a fault planted in fake_ does not reach
    // the reopening. The header is copied into the result because the index is released on return.
    // The result is empty both when the index does not open and when the key has no cell.
    RoadGraphIndexOwner owner;
    owner.metadata_directory = dir_;
    owner.data_directory = dir_;
    std::shared_ptr<RoadGraphIndex> index;
    if (OpenRoadGraphIndex(&owner, &index).IsError()) return std::nullopt;
    auto entry = index->FindCellEntry(key, false);
    if (!entry.ok() || entry.value() == nullptr) return std::nullopt;
    return entry.value()->header();
  }

  // Order matters: holder_ points to fake_, owner_ to holder_, and the store to owner_. Members
  // are destroyed in reverse, so the store goes before what it points to.
  FaultInjectingSystemCalls fake_;
  SystemCalls::Holder holder_{&fake_};
  std::string dir_;
  RoadGraphIndexOwner owner_;
  std::unique_ptr<RoutingDataStore> store_;
};

// A level-12 tile is reduced to the corner of its level-9 square, 8 tiles wide: 1000 is already a
// multiple of 8, and 777 becomes 776. A level-9 tile keeps 301 and 77. Tiles of one square, level
// and version thus share two payload files.
TEST(MakeTileDataFileNamesTest, HashesTheLevelNineSquare) {
  auto hex = [](const std::string& text) {
    return StringPrintf("%016llx",
                        static_cast<unsigned long long>(Hash64(text.data(), text.size())));
  };
  EXPECT_EQ(MakeTileDataFileNames(Key(1000, 777, 12, 5, 1)),
            (std::vector<std::string>{hex("11-5-1000-776-z12-0"), hex("11-5-1000-776-z12-1")}));
  EXPECT_EQ(MakeTileDataFileNames(Key(301, 77, 9, 5, 1))[0], hex("11-5-301-77-z9-0"));
}

TEST(RecordDatasetVersionTest, OneVersionPerRegion) {
  DatasetVersionSlot slot;
  EXPECT_TRUE(RecordDatasetVersion(&slot, 5).ok());
  EXPECT_TRUE(RecordDatasetVersion(&slot, 5).ok());
  EXPECT_EQ(RecordDatasetVersion(&slot, 6).logged_code(), kStoreBadTileData);
}

// The offsets of a stored header are not trusted: extreme ones wrap the 64-bit total instead of
// overflowing a signed subtraction or sum (which the sanitizer build reports).
TEST(AddTileStoredSizeTest, SumsSliceRangesAndWrapsOnExtremeOffsets) {
  // The first row gives 5 + 10 + 15 = 30. INT64_MAX - (-1) and 0 - INT64_MIN are both 2^63, which
  // wraps to INT64_MIN. In the last row 2 + 2 * (2^63 - 1) is 2^64, which wraps to 0.
  struct Case {
    std::vector<std::pair<int64_t, int64_t>> ranges;  // (start, end) per slice
    int64_t start_total;
    int64_t total;
  } cases[] = {
      {{{0, 10}, {10, 25}}, 5, 30},
      {{}, 7, 7},
      {{{-1, INT64_MAX}}, 0, INT64_MIN},
      {{{INT64_MIN, 0}}, 0, INT64_MIN},
      {{{0, INT64_MAX}, {0, INT64_MAX}}, 2, 0},
  };
  for (const Case& c : cases) {
    RCellHeader header;
    for (const auto& [start, end] : c.ranges) {
      auto* slice = header.add_slice();
      slice->set_start_offset(start);
      slice->set_end_offset(end);
    }
    int64_t total = c.start_total;
    EXPECT_TRUE(AddTileStoredSize(&total, RoutilePrimaryKeyProto(), header));
    EXPECT_EQ(total, c.total) << c.ranges.size();
  }
}

TEST_F(RoutingDataStoreTest, FormatVersionsDecideWhetherAResourceIsRead) {
  struct Case {
    std::vector<int32_t> versions;
    bool ok;
  } cases[] = {{{18, 17}, true}, {{-1}, true}, {{17}, false}, {{-1, 17}, false}, {{}, false}};
  ASSERT_TRUE(store_->BeginTransaction().ok());
  // 18 passes even beside 17, while -1 passes alone but not beside 17; an empty list is refused.
  // The cases share one transaction, since a refused resource does not close it.
  for (const Case& c : cases) {
    RoutingResource resource;
    for (int32_t v : c.versions) resource.add_format_version(v);
    resource.mutable_metadata()->mutable_dataset_metadata()->set_dataset_version(5);
    resource.mutable_metadata()->mutable_dataset_metadata()->mutable_tiling()->set_tile_level(12);
    Status status = Process(MetadataIdentifier(5), resource.SerializeAsString());
    EXPECT_EQ(status.ok(), c.ok) << c.versions.size();
    if (!c.ok) {
      EXPECT_EQ(status.canonical_code(), kCodeUnsupportedVersion);
      EXPECT_EQ(status.logged_code(), kStoreResourceVersion);
    }
  }
  lumo_zud_offline::routing::DatasetEntry dataset;
  ASSERT_TRUE(store_->index()->GetDataset(5, &dataset).ok());
  EXPECT_EQ(dataset.tile_level(), 12);
  // The format version is valid here, but the identifier names metadata while the resource holds a
  // cell; this gives another code than the version cases.
  EXPECT_EQ(Process(MetadataIdentifier(6), GroupResource(1, 1)).logged_code(),
            kStoreBadTileData);
}

TEST_F(RoutingDataStoreTest, ProcessesResourcesInEveryFileForm) {
  // RoutingResource {format_version: 18, routiles_for_cell {cell_header {cell_id {1004, 2000},
  // level: 12}}}: a cell without routiles.
  ColumnarMessage columnar;
  columnar.fields = {
      ColumnarVarint(3, 18),
      ColumnarNested(1, {ColumnarNested(1, {ColumnarNested(1, {ColumnarVarint(1, 1004),
                                                                ColumnarVarint(2, 2000)}),
                                            ColumnarVarint(2, 12)})})};
  lumo_zud_offline::ResourceResponseHeader continuation;
  continuation.mutable_payload_encoding()->set_field_3(true);
  struct Case {
    const char* name;
    int x;
    PayloadCompression compression;
    bool enciphered;
    bool columnar;
  } cases[] = {{"plain", 1000, PayloadCompression::kNone, false, false},
               {"xz", 1001, PayloadCompression::kXz, false, false},
               {"zlib", 1002, PayloadCompression::kZlib, true, false},
               {"enciphered", 1003, PayloadCompression::kNone, true, false},
               {"columnar", 1004, PayloadCompression::kXz, false, true}};
  ASSERT_TRUE(store_->BeginTransaction().ok());
  for (const Case& c : cases) {
    ResourceFileSpec spec;
    spec.compression = c.compression;
    if (c.enciphered) {
      spec.key = "0123456789abcdef";
      spec.nonce = std::string(12, '\x07');
    }
    if (c.columnar) spec.continuation = continuation.SerializeAsString();
    const std::string content = c.columnar ? EncodeColumnarPayload(columnar) : GroupResource(c.x, 2000);
    ASSERT_TRUE(Process(GroupIdentifier(c.x, 2000), content, spec).ok()) << c.name;
  }
  ASSERT_TRUE(store_->CommitTransaction().ok());
  for (const Case& c : cases) {
    std::optional<RCellHeader> header = StoredHeader(Key(c.x, 2000, 12, 5, 1));
    ASSERT_TRUE(header.has_value()) << c.name;
    // The columnar message has a cell header and no routiles, so its cell is stored without slices
    // and the loop below does nothing for it; the other cases yield two.
    EXPECT_EQ(header->slice_size(), c.columnar ? 0 : 2) << c.name;
    for (const auto& slice : header->slice()) {
      const std::string file = ReadFile(dir_ + "/rgraph-" +
                                        header->data_file_name(slice.file_index()) + ".data");
      EXPECT_TRUE(OpenSliceWithOracles(*header, slice, file).has_value()) << c.name;
    }
  }
}

TEST_F(RoutingDataStoreTest, StoredTileOnlyRefreshesItsStamp) {
  ASSERT_TRUE(store_->BeginTransaction().ok());
  const RoutilePrimaryKeyProto key = Key(1000, 2000, 12, 5, 1);
  ASSERT_TRUE(store_->BuildTile(key, CellAt(1000, 2000, 40), 0).ok());
  const std::vector<std::string> names = MakeTileDataFileNames(key);
  const int64_t length = store_->GetOrOpenDataFile(names[0]).value()->length();
  // The key is already stored, so the larger cell of 80 segments is not appended: the payload file
  // keeps its length and only the time, the third argument, moves from 0 to 77.
  ASSERT_TRUE(store_->BuildTile(key, CellAt(1000, 2000, 80), 77).ok());
  EXPECT_EQ(store_->GetOrOpenDataFile(names[0]).value()->length(), length);
  auto entry = store_->index()->FindCellEntry(key, false);
  ASSERT_TRUE(entry.ok() && entry.value() != nullptr);
  EXPECT_EQ(entry.value()->header().added_time(), 77);
}

TEST_F(RoutingDataStoreTest, FailingCellLeavesThePayloadFilesAsTheyWere) {
  ASSERT_TRUE(store_->BeginTransaction().ok());
  const RoutilePrimaryKeyProto good = Key(1000, 2000, 12, 5, 3);
  corvid::RoutilesForCell cell = CellAt(1000, 2000, 40);
  ASSERT_TRUE(store_->BuildTile(good, cell, 0).ok());
  // Columns 1000, 1001 and 1002 lie in one level-9 square (each divided by 8 gives 125), so the
  // good, the failing and the later tile share these two files.
  const std::vector<std::string> names = MakeTileDataFileNames(good);
  const int64_t before[2] = {store_->GetOrOpenDataFile(names[0]).value()->length(),
                             store_->GetOrOpenDataFile(names[1]).value()->length()};
  // Three slots; the routile of the third carries an arc that fits no form.
  corvid::RoutilesForCell failing = CellAt(1001, 2000, 40);
  // Routiles 1 and 2 start as copies of routile 0; adding 1000 or 2000 to their shared segment
  // indexes sets them apart from the original's.
  for (int slot = 1; slot < 3; ++slot) {
    corvid::Routile* routile = failing.add_routile();
    *routile = failing.routile(0);
    routile->mutable_header()->set_routile_index(slot);
    for (auto& segment : *routile->mutable_segment()) {
      segment.set_shared_segment_index(segment.shared_segment_index() + 1000 * slot);
    }
  }
  // Only the last routile gets the unusable target, 1048576; the first two are left alone, so part
  // of the tile can already be written when the build fails.
  failing.mutable_routile(2)->mutable_node(0)->mutable_outgoing_arc(0)->set_target_index(1 << 20);
  Status status = store_->BuildTile(Key(1001, 2000, 12, 5, 3), failing, 0);
  EXPECT_EQ(status.logged_code(), kStoreEncodingFailed);
  for (int i = 0; i < 2; ++i) {
    FileTileDataFileWriter* file = store_->GetOrOpenDataFile(names[i]).value();
    // Both the writer's count and the size on disk are compared: rolling back the count alone
    // would leave stray bytes in the file and make later offsets wrong.
    EXPECT_EQ(file->length(), before[i]) << i;
    struct stat st;
    ASSERT_EQ(stat(file->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_size, before[i]) << i;
  }
  // The next tile appends after the good one, and its slices open.
  ASSERT_TRUE(store_->BuildTile(Key(1002, 2000, 12, 5, 3), CellAt(1002, 2000, 30), 0).ok());
  ASSERT_TRUE(store_->CommitTransaction().ok());
  std::optional<RCellHeader> header = StoredHeader(Key(1002, 2000, 12, 5, 3));
  ASSERT_TRUE(header.has_value());
  // Slices are read at their recorded offsets, which must match where the bytes landed. With a
  // file key the oracle also starts the key stream at that offset, so a cipher position not moved
  // back along with the file would garble the slice.
  for (const auto& slice : header->slice()) {
    const std::string file =
        ReadFile(dir_ + "/rgraph-" + header->data_file_name(slice.file_index()) + ".data");
    EXPECT_TRUE(OpenSliceWithOracles(*header, slice, file).has_value());
  }
}

TEST_F(RoutingDataStoreTest, CommitsAlternateSuperblockFilesAndCollectGarbage) {
  ASSERT_TRUE(store_->BeginTransaction().ok());
  const RoutilePrimaryKeyProto key = Key(1000, 2000, 12, 5, 1);
  ASSERT_TRUE(store_->BuildTile(key, CellAt(1000, 2000, 40), 0).ok());
  ASSERT_TRUE(store_->CommitTransaction().ok());
  const std::set<std::string> first = Files();
  // The superblock is the level-9 square of the tile: 1000 / 8 = 125 and 2000 / 8 = 250.
  EXPECT_TRUE(first.count("superblock-125-250-z9-a")) << *first.begin();
  const std::string index_bytes = ReadFile(dir_ + "/index");

  // A commit without edits writes an equal index and keeps every file.
  ASSERT_TRUE(store_->BeginTransaction().ok());
  ASSERT_TRUE(store_->CommitTransaction().ok());
  EXPECT_EQ(Files(), first);
  EXPECT_EQ(ReadFile(dir_ + "/index"), index_bytes);

  // Rewriting the superblock moves it to its other file name.
  ASSERT_TRUE(store_->BeginTransaction().ok());
  ASSERT_TRUE(store_->BuildTile(Key(1001, 2000, 12, 5, 1), CellAt(1001, 2000, 40), 0).ok());
  ASSERT_TRUE(store_->CommitTransaction().ok());
  // Column 1001 also divides to 125, so the new tile edited the existing superblock. The old file
  // may go only once the commit succeeds; the failing-commit test needs it when a later step
  // fails.
  EXPECT_TRUE(Files().count("superblock-125-250-z9-b"));
  EXPECT_FALSE(Files().count("superblock-125-250-z9-a"));

  // Deleting every cell empties the superblock: it disappears with its file and the payload
  // files that no cell names.
  ASSERT_TRUE(store_->BeginTransaction().ok());
  RoutingResourceIdentifier identifier;
  auto* group = identifier.mutable_routile_group();
  for (int x : {1000, 1001}) {
    auto* id = group->add_cell_id();
    id->set_x(x);
    id->set_y(2000);
  }
  group->set_level(12);
  group->set_dataset_version(5);
  group->set_field_4(1);
  ASSERT_TRUE(store_->DeleteResources({identifier.SerializeAsString()}).ok());
  ASSERT_TRUE(store_->CommitTransaction().ok());
  EXPECT_EQ(Files(), std::set<std::string>{"index"});
  EXPECT_EQ(store_->index()->index().superblock_size(), 0);
}

TEST_F(RoutingDataStoreTest, UnusedNewPayloadFileIsDeletedAtCommit) {
  ASSERT_TRUE(store_->BeginTransaction().ok());
  corvid::RoutilesForCell cell = CellAt(1000, 2000, 40);
  cell.clear_cell_header();
  // Without a cell header the build is refused, but the transaction stays open and can still
  // commit. That commit writes an index even with no cells, and no payload file made for the
  // refused tile survives it.
  EXPECT_TRUE(store_->BuildTile(Key(1000, 2000, 12, 5, 1), cell, 0).IsError());
  ASSERT_TRUE(store_->CommitTransaction().ok());
  EXPECT_EQ(Files(), std::set<std::string>{"index"});
}

TEST_F(RoutingDataStoreTest, FailingCommitLeavesThePreviousStoreReadable) {
  struct Case {
    const char* name;
    SysCall call;
    int error;
    int detail;
  } cases[] = {{"close", SysCall::kClose, EIO, kStorePayloadCloseFailed},
               {"directory sync", SysCall::kSyncfs, EIO, kStoreSyncFailed},
               {"superblock write", SysCall::kWrite, ENOSPC, kStoreFileWriteFailed},
               {"index rename", SysCall::kRename, EIO, kStoreFileWriteFailed}};
  const RoutilePrimaryKeyProto first = Key(1000, 2000, 12, 5, 1);
  // Both tiles fall in superblock 125-250, so the second commit rewrites the very superblock that
  // holds the first tile, and each fault stops it at a different stage.
  for (const Case& c : cases) {
    // Each case needs a fresh directory and store. The first pass discards the one the framework
    // set up, and the framework's own TearDown removes the last.
    TearDown();
    SetUp();
    ASSERT_TRUE(store_->BeginTransaction().ok()) << c.name;
    ASSERT_TRUE(store_->BuildTile(first, CellAt(1000, 2000, 40), 0).ok()) << c.name;
    ASSERT_TRUE(store_->CommitTransaction().ok()) << c.name;
    ASSERT_TRUE(store_->BeginTransaction().ok()) << c.name;
    ASSERT_TRUE(store_->BuildTile(Key(1001, 2000, 12, 5, 1), CellAt(1001, 2000, 40), 0).ok());
    // Planted only after both tiles are built, so the fault strikes in the commit and not in the
    // payload writes before it.
    fake_.Fail(c.call, c.error);
    Status status = store_->CommitTransaction();
    EXPECT_EQ(status.logged_code(), c.detail) << c.name;
    // A failed commit ends the transaction too, so a retry has to begin a new one.
    EXPECT_FALSE(store_->transaction_open()) << c.name;
    std::optional<RCellHeader> header = StoredHeader(first);
    ASSERT_TRUE(header.has_value()) << c.name;
    EXPECT_EQ(header->slice_size(), 2) << c.name;
    EXPECT_FALSE(StoredHeader(Key(1001, 2000, 12, 5, 1)).has_value()) << c.name;
  }
}

TEST_F(RoutingDataStoreTest, FindsCellsByPointInModifiedAndStoredSuperblocks) {
  ASSERT_TRUE(store_->BeginTransaction().ok());
  // Level 12, covering level 11: the tile covers the level-15 square 8000..8015.
  ASSERT_TRUE(store_->BuildTile(Key(1000, 2000, 12, 5, 1), CellAt(1000, 2000, 40), 0).ok());
  auto count_at = [this](int32_t x, int32_t y) {
    int found = 0;
    Status status = store_->index()->ForEachCellEntryAt(
        x, y, [&found](int32_t cx, int32_t cy, int32_t version, int32_t blocks, int32_t) {
          EXPECT_EQ(cx, 1000);
          EXPECT_EQ(version, 5);
          EXPECT_EQ(blocks, 1);
          ++found;
          return true;
        });
    EXPECT_TRUE(status.ok());
    return found;
  };
  // The first pass finds the cell among the modified superblocks, the second after the commit has
  // emptied that list; both must give the same answers.
  for (int pass = 0; pass < 2; ++pass) {
    // Tile 1000 at level 12 lies in column 500 of level 11, and one such column spans 16 at level
    // 15: 500 * 16 = 8000 to 8015. Rows go the same way, 1000 * 16 = 16000 to 16015. The points
    // tested are two opposite corners and the first column past each side.
    EXPECT_EQ(count_at(8000, 16000), 1) << pass;
    EXPECT_EQ(count_at(8015, 16015), 1) << pass;
    EXPECT_EQ(count_at(8016, 16000), 0) << pass;
    EXPECT_EQ(count_at(7999, 16000), 0) << pass;
    if (pass == 0) {
      ASSERT_TRUE(store_->CommitTransaction().ok());
      ASSERT_TRUE(store_->index()->modified_superblocks().empty());
    }
  }
  // Level 15 has 2^15 columns, 0 to 32767, so 32768 is the first value out of range.
  EXPECT_EQ(store_->index()
                ->ForEachCellEntryAt(32768, 0, [](int32_t, int32_t, int32_t, int32_t, int32_t) {
                  return true;
                })
                .logged_code(),
            kStoreBadTileCoordinates);
}

TEST_F(RoutingDataStoreTest, ResourcePathsThatNameNoRegularFileAreRefused) {
  ASSERT_TRUE(store_->BeginTransaction().ok());
  const std::set<std::string> before = Files();
  Fifo fifo(::testing::TempDir() + "/routing_store_fifo." + std::to_string(getpid()));
  ASSERT_FALSE(fifo.path().empty());
  const ResourceFile file = BuildResourceFile(ResourceFileSpec());
  // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends, so the
  // refusal must come before any attempt to read the content through.
  for (const std::string& path : {fifo.path(), std::string("/dev/zero"), dir_}) {
    SCOPED_TRACE(path);
    Status status;
    EXPECT_TRUE(fifo.ReturnsUnaided([&] {
      status = store_->ProcessRoutingResource(GroupIdentifier(1000, 777), path, "",
                                              file.verification);
    }));
    EXPECT_EQ(status.logged_code(), kResourceNoFileStream);
    EXPECT_EQ(status.error(), "the resource file is not a regular file");
  }
  EXPECT_EQ(Files(), before);
}

TEST_F(RoutingDataStoreTest, OperationsNeedAnOpenTransaction) {
  EXPECT_EQ(store_->DeleteRegion("r").logged_code(), kStoreNoTransaction);
  EXPECT_EQ(store_->DeleteResources({}).logged_code(), kStoreNoTransaction);
  EXPECT_EQ(store_->CommitTransaction().logged_code(), kStoreNoTransaction);
  // The arguments are empty as well, yet the code is kStoreNoTransaction: the transaction is
  // checked before them.
  EXPECT_EQ(store_->ProcessRoutingResource("", "", "", "").logged_code(), kStoreNoTransaction);
}

}  // namespace
}  // namespace zud
