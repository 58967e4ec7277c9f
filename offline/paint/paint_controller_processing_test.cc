// Processing downloaded resource files through the paint controller: each kind of file, each
// form of download, already stored frustums and delta bases, transactions, and two threads on
// one file.
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/delta_test_encoder.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/paint/frustum_delta_base_stream.h"
#include "offline/paint/paint_controller.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/testing/frustum_payloads.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "offline/paint/testing/paint_resource_files.h"
#include "offline/paint/testing/region_builder.h"
#include "testing/allocation_meter.h"
#include "testing/fifo.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::FetchTileRequest;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflinePaintRegionList;
using ::lumo_zud_offline::paint::OfflinePaintRegionResources;
using ::lumo_zud_offline::paint::PaintResourceArchiveList;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileFrustumId;
using ::lumo_zud_offline::paint::TileGroup;

// Feeds built resource files through a PaintController over temporary directories and checks the
// result in the directories, the list files and the tiles served. The fixture writes a download to
// a directory of its own and passes the controller its path, key and verification data. Frustum
// files then land in the tile directory, which may be the primary one, while the lists and
// archives land in the primary directory. Building a second controller over the same directories
// stands for a restart: files stay and memory is lost. Fault tests swap the system calls through a
// holder that the controller shares.
const std::string kKey = "sixteen byte key";
const std::string kNonce = "nonce-twelve";

std::set<std::string> Files(const TempDirectory& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A stored file is named by the Base32 form of its resource id, which lets a test find, damage or
// plant the file of a known id.
std::string FileNameOf(const std::string& id) {
  std::string name;
  EXPECT_TRUE(Base32EncodeChecked(id, &name).ok());
  return name;
}

class PaintControllerProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeController(true); }

  // Files of the earlier controller stay, so the new one must load its state from disk. It is
  // constructed before the assignment destroys the old one, so for a moment both exist over the
  // same directories.
  void MakeController(bool separate) {
    controller_ = std::make_unique<PaintController>(
        primary_.path(), separate ? tiles_.path() : primary_.path(), &holder_);
  }

  // The download's name comes from a counter and has nothing to do with `id`, so a test can
  // process one id several times without overwriting an earlier download. An empty key goes with a
  // download that is not enciphered.
  Status Process(const std::string& id, const ResourceFile& file, const std::string& key = "") {
    const std::string name = "download " + std::to_string(downloads_count_++);
    EXPECT_TRUE(downloads_.WriteFile(name, file.bytes));
    return controller_->ProcessResourceFile(id, downloads_.PathOf(name), key, file.verification);
  }

  // Reads the file and not the controller's memory, so it shows what a restart would find. A
  // missing file gives an empty list, as does a file of no bytes.
  OfflinePaintRegionList RegionListOnDisk() {
    OfflinePaintRegionList list;
    std::string bytes;
    if (primary_.ReadFile(PaintRegionManager::kListFileName, &bytes)) list.ParseFromString(bytes);
    return list;
  }
  PaintResourceArchiveList ArchiveListOnDisk() {
    PaintResourceArchiveList list;
    std::string bytes;
    if (primary_.ReadFile(PaintResourceStore::kListFileName, &bytes)) list.ParseFromString(bytes);
    return list;
  }

  // The tiles of the group holding `key` in the stored frustum `resource`.
  std::set<std::string> Tiles(const OfflinePaintFrustumResource& resource,
                              const TileCoordinateProto& key) {
    // Asks the tile store directly, past the tile cache of the controller. Coordinates are dropped
    // from the result, which is why the tests write each tile's name into its bytes.
    PaintTileList tiles;
    EXPECT_TRUE(controller_->tile_store()->ReadTileGroup(resource, key, &tiles).ok());
    std::set<std::string> bytes;
    for (const auto& [tile, data] : tiles) bytes.insert(data);
    return bytes;
  }

  // The payload that the store re-creates from the stored frustum of `id`, as a delta's base.
  std::string Recreated(const std::string& id, const TileFrustumId& frustum) {
    // The steps depend on each other: the list entry locates the file, the metadata is read from
    // that file, and the stream needs both the open file and the metadata.
    StatusOr<OfflinePaintFrustumResource> stored =
        controller_->region_manager()->FindFrustumByResourceId(id, frustum);
    EXPECT_TRUE(stored.ok());
    OfflineTileFrustumMetadata metadata;
    EXPECT_TRUE(controller_->tile_store()->ReadFrustumMetadata(stored.value(), &metadata).ok());
    StatusOr<std::unique_ptr<ByteSource>> file =
        controller_->tile_store()->OpenFrustumFile(stored.value());
    EXPECT_TRUE(file.ok());
    auto stream = FrustumDeltaBaseStream::Create(std::move(file.value()), metadata);
    EXPECT_TRUE(stream.ok());
    std::string out;
    char buffer[4096];
    int got = 0;
    while ((got = stream.value()->Read(buffer, sizeof(buffer))) > 0) out.append(buffer, got);
    // The loop ends on zero and on a negative result alike. Only zero is the end of the payload,
    // so a read error fails here and does not pass as a shorter payload.
    EXPECT_EQ(got, 0);
    return out;
  }

  // A download of `frustum` stored as `id`: a delta against `base_id` that copies all of
  // `base` (the base's re-created payload).
  Status ProcessCopyOf(const std::string& id, const TileFrustumId& frustum,
                       const std::string& base_id, const std::string& base) {
    // One window takes the whole base as its source and one instruction copies it, so the delta
    // decodes to the base itself. A base of 500 bytes gives a source of 500 bytes from offset 0
    // and a copy of 500.
    const uint32_t size = static_cast<uint32_t>(base.size());
    const EncodedDelta delta =
        EncodeDelta(base, {DeltaWindowSpec(0, size, {DeltaInstruction::Copy(0, size)})});
    ResourceFileSpec spec;
    spec.delta_base_name = base_id;
    return Process(id, FrustumResourceFile(frustum, delta.delta, spec));
  }

  // Puts `file` in the tile directory as the unassigned frustum `id`.
  void PlantFrustum(const std::string& id, const TileFrustumId& frustum, const std::string& file) {
    // Goes around ProcessResourceFile, so a test can store a file that no download would produce.
    // The list entry gets no encryption key, as the planted bytes are plain. A failed ASSERT
    // returns from this helper only, and the calling test goes on.
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(tiles_.WriteFile(FileNameOf(id), file));
    OfflinePaintFrustumResource resource;
    resource.set_resource_id(id);
    *resource.mutable_frustum_id() = frustum;
    resource.set_file_name(FileNameOf(id));
    ASSERT_TRUE(controller_->region_manager()->AddUnassignedFrustum(resource).ok());
  }

  // The directories and the holder are declared before `controller_` because members are destroyed
  // in reverse order: the controller goes first, while what it points to still exists.
  TempDirectory primary_;
  TempDirectory tiles_;
  TempDirectory downloads_;
  int downloads_count_ = 0;
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
  std::unique_ptr<PaintController> controller_;
};

// Root tile 6/2/3 with levels 6 and 7, so five tiles: the root and its children 7/4/6, 7/5/6,
// 7/4/7 and 7/5/7. Halving 7/5/7 gives x 2 and y 3, the root.
const TileFrustumId kFrustum = MakeFrustumId(6, 2, 3, {6, 7});

// Gives each tile the prefix followed by its own name: "old " makes tile 7/5/7 hold "old 7/5/7".
// Payloads of different prefixes can so be told apart after storing.
std::string Payload(const std::string& prefix) {
  FrustumPayloadSpec spec;
  spec.id = kFrustum;
  spec.tile_bytes = [prefix](const TileCoordinateProto& tile) { return prefix + TileName(tile); };
  return BuildFrustumPayload(spec);
}

TEST_F(PaintControllerProcessingTest, StoresFrustumsOfEveryDownloadForm) {
  const struct {
    const char* name;
    PayloadCompression compression;
    bool enciphered;
  } cases[] = {
      {"plain", PayloadCompression::kNone, false},
      {"xz", PayloadCompression::kXz, false},
      {"enciphered", PayloadCompression::kNone, true},
      {"enciphered xz", PayloadCompression::kXz, true},
      {"enciphered zlib", PayloadCompression::kZlib, true},
  };
  for (bool separate : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (separate ? ", two directories" : ", one directory"));
      MakeController(separate);
      ResourceFileSpec spec;
      spec.compression = c.compression;
      // The key is needed twice: here to encipher the built file, and again as the argument of
      // Process, since the download does not bring its key along.
      if (c.enciphered) {
        spec.key = kKey;
        spec.nonce = kNonce;
      }
      // The directories are not cleared between passes, so the id must be new in each one. A
      // repeated id would find its frustum already stored and the download form would go untested.
      const std::string id = std::string("frustum ") + c.name + (separate ? " 2" : " 1");
      ASSERT_TRUE(
          Process(id, FrustumResourceFile(kFrustum, Payload(c.name), spec), spec.key).ok());
      StatusOr<OfflinePaintFrustumResource> stored =
          controller_->region_manager()->FindFrustumByResourceId(id, kFrustum);
      ASSERT_TRUE(stored.ok());
      // The stored file's key belongs to the directory layout and not to the download: a separate
      // tile directory gives a frustum a key even when it arrived plain, and a shared directory
      // gives none even when it arrived enciphered.
      EXPECT_EQ(stored.value().has_encryption_key(), separate);
      EXPECT_EQ(Tiles(stored.value(), MakeTile(6, 2, 3)).count(std::string(c.name) + "6/2/3"), 1u);
      // Listed at once, outside a transaction.
      bool listed = false;
      // Kept in a variable because the loop below walks a reference into the message. A temporary
      // list could be destroyed before the first step of the loop.
      const OfflinePaintRegionList on_disk = RegionListOnDisk();
      for (const auto& f : on_disk.unassigned_frustums()) {
        listed = listed || f.resource_id() == id;
      }
      EXPECT_TRUE(listed);
    }
  }
}

TEST_F(PaintControllerProcessingTest, AppliesDeltasToTheirStoredBase) {
  const std::string base_payload = Payload("old ");
  ASSERT_TRUE(Process("base", FrustumResourceFile(kFrustum, base_payload)).ok());
  const std::string target = Payload("new ");
  // The first byte is the length of the header behind it, so a first byte of 40 means 41 bytes in
  // all. The cast keeps a byte of 128 or more from turning negative where char is signed.
  const size_t header_size = static_cast<uint8_t>(base_payload[0]) + 1u;
  const EncodedDelta delta = EncodeDelta(
      base_payload, {DeltaWindowSpec(0, static_cast<uint32_t>(header_size),
                                     {DeltaInstruction::Copy(0, static_cast<uint32_t>(header_size)),
                                      DeltaInstruction::Add(target.substr(header_size))})});
  // The delta copies the base's header and adds the remainder of the target, which gives the
  // target only if both payloads start with the same header bytes. Checked here so that a
  // difference is not mistaken for a fault in the controller.
  ASSERT_EQ(delta.target, target);
  ResourceFileSpec spec;
  spec.delta_base_name = "base";
  ASSERT_TRUE(Process("next", FrustumResourceFile(kFrustum, delta.delta, spec)).ok());
  StatusOr<OfflinePaintFrustumResource> next =
      controller_->region_manager()->FindFrustumByResourceId("next", kFrustum);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(Tiles(next.value(), MakeTile(7, 5, 7)).count("new 7/5/7"), 1u);

  // A base that is not stored.
  spec.delta_base_name = "unknown base";
  EXPECT_EQ(Process("later", FrustumResourceFile(kFrustum, delta.delta, spec)).logged_code(),
            kPaintDeltaBaseUnknown);
  // A refused delta must leave no file under its id.
  EXPECT_EQ(Files(tiles_).count(FileNameOf("later")), 0u);
}

TEST_F(PaintControllerProcessingTest, FrustumsDeclaringHugeGroupsOrRunsCostLittle) {
  // 128 MiB, or 134,217,728 bytes. The deep frustum declares 1,073,741,824 tiles, so even one byte
  // kept for each would take eight times the bound.
  constexpr int64_t kMemoryBound = int64_t{128} << 20;
  // One level of depth 15 (4^15 tiles) in groups of one tile, only the first one sent.
  const TileFrustumId deep = MakeFrustumId(0, 0, 0, {15});
  FrustumPayloadSpec deep_spec;
  deep_spec.id = deep;
  deep_spec.tiles_per_group = 1;
  deep_spec.sent_groups = {0};
  // A level of 4^11 tiles in one group of the download.
  const TileFrustumId wide = MakeFrustumId(4, 1, 1, {4, 15});
  // Level 15 lies 11 below the root's level 4, which makes 4,194,304 tiles. A group size of 2^30
  // is above that, so the level is not split.
  FrustumPayloadSpec wide_spec;
  wide_spec.id = wide;
  wide_spec.tiles_per_group = 1 << 30;
  wide_spec.sent_groups = {0};
  {
    // Metering covers this block alone. The tile reads at the end of the test come after it.
    AllocationMeter meter({.bytes = kMemoryBound});
    // Stored, and a delta against it re-creates its payload without walking its tiles.
    ASSERT_TRUE(Process("deep", FrustumResourceFile(deep, BuildFrustumPayload(deep_spec))).ok());
    const std::string base = Recreated("deep", deep);
    ASSERT_TRUE(ProcessCopyOf("deep copy", deep, "deep", base).ok());
    // The same from a stored file that lists no group sizes.
    FrustumFileSpec file_spec;
    file_spec.id = deep;
    file_spec.tiles_per_group = 1;
    file_spec.written_groups = {0};
    file_spec.marked = true;
    PlantFrustum("deep file", deep, BuildFrustumFile(file_spec));
    ASSERT_TRUE(ProcessCopyOf("deep file copy", deep, "deep file", Recreated("deep file", deep)).ok());
    // Read at this point, the peak takes in the deep download, the planted deep file, both
    // re-creations and both copies.
    EXPECT_LT(meter.peak(), kMemoryBound);

    // A stream grouping of larger groups than a stored file holds is refused, and no file is
    // stored.
    const std::set<std::string> stored = Files(tiles_);
    // Comparing the whole directory listing, and not just looking for the new id, also catches a
    // temporary file left by the refused write.
    EXPECT_EQ(Process("wide", FrustumResourceFile(wide, BuildFrustumPayload(wide_spec))).logged_code(),
              kPaintFrustumWriteFailed);
    EXPECT_EQ(Files(tiles_), stored);
    // So is a stored file whose listed groups are small but whose payload re-creates in one
    // group of 4^11 tiles: as a delta base, and for reading.
    file_spec.id = wide;
    // The two group sizes disagree on purpose: the file's own groups hold up to 400 tiles, while
    // the payload to be re-created is to have groups of up to 2^30 tiles.
    file_spec.tiles_per_group = 400;
    file_spec.group_sizes = true;
    file_spec.stored_tiles_per_group = 1 << 30;
    const std::string wide_file = BuildFrustumFile(file_spec);
    PlantFrustum("wide file", wide, wide_file);
    // Recreated cannot supply this base, because re-creating it is what has to fail. The payload
    // is put together by hand from the file's header and one group, just so that a delta can be
    // encoded against it.
    TileGroup first;
    first.add_tiles("4/1/1");
    first.set_last_group(true);
    const size_t header_size = static_cast<uint8_t>(wide_file[0]) + 1u;
    const std::string wide_base = wide_file.substr(0, header_size) + Chunk(first.SerializeAsString());
    EXPECT_EQ(ProcessCopyOf("wide copy", wide, "wide file", wide_base).logged_code(),
              kPaintBadMetadata);
    EXPECT_EQ(Files(tiles_).count(FileNameOf("wide copy")), 0u);
    StatusOr<OfflinePaintFrustumResource> planted =
        controller_->region_manager()->FindFrustumByResourceId("wide file", wide);
    ASSERT_TRUE(planted.ok());
    PaintTileList tiles;
    EXPECT_EQ(controller_->tile_store()->ReadTileGroup(planted.value(), MakeTile(4, 1, 1), &tiles)
                  .logged_code(),
              kPaintBadMetadata);
  }
  // The copies must be readable as well as stored. Tile 15/0/0 is the one tile of group 0, the
  // only group that was sent.
  for (const char* id : {"deep", "deep copy", "deep file copy"}) {
    SCOPED_TRACE(id);
    StatusOr<OfflinePaintFrustumResource> stored =
        controller_->region_manager()->FindFrustumByResourceId(id, deep);
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(Tiles(stored.value(), MakeTile(15, 0, 0)).count("15/0/0"), 1u);
  }
}

// The downloads of a region of two frustums side by side, each tile holding "<id> <tile>".
class RegionDownload {
 public:
  // The group covers two root tiles across and one down from 6/2/3, so it needs the frustums at
  // 6/2/3 and 6/3/3. The two lists must agree, or the region would wait for a frustum that is not
  // downloaded.
  RegionDownload()
      : region_(Region("region", 1, {Group(6, 2, 3, 2, 1, {6, 7})})),
        frustums_{MakeFrustumId(6, 2, 3, {6, 7}), MakeFrustumId(6, 3, 3, {6, 7})} {}

  const TileFrustumId& frustum(int i) const { return frustums_[i]; }
  // Inside this class the name hides the free function Payload. Tile 7/5/7 of frustum 0 holds "f0
  // 7/5/7", so a fetched tile tells which download it came from.
  std::string Payload(int i) const {
    FrustumPayloadSpec spec;
    spec.id = frustums_[i];
    const std::string id = "f" + std::to_string(i);
    spec.tile_bytes = [id](const TileCoordinateProto& tile) { return id + " " + TileName(tile); };
    return BuildFrustumPayload(spec);
  }

  // Every file, then the region reported processed.
  Status ProcessWith(const std::function<Status(const std::string&, const ResourceFile&)>& process,
                     PaintController* controller) const {
    // Stops at the first file that fails.
    ZUD_RETURN_IF_ERROR(process("definition", RegionResourceFile(region_)));
    for (int i = 0; i < 2; ++i) {
      ZUD_RETURN_IF_ERROR(
          process("f" + std::to_string(i), FrustumResourceFile(frustums_[i], Payload(i))));
    }
    // Comes last because it refuses a region that is not listed yet, and the definition is what
    // lists it. The ids are those given to `process` above.
    StatusOr<int64_t> size = controller->OnRegionProcessed("region", {"definition", "f0", "f1"});
    return size.ok() ? Status() : std::move(size).status();
  }

 private:
  lumo_zud_offline::paint::OfflinePaintRegion region_;
  TileFrustumId frustums_[2];
};

TEST_F(PaintControllerProcessingTest, AFullDownloadReplacesDamagedFiles) {
  const RegionDownload download;
  auto process = [this](const std::string& id, const ResourceFile& file) {
    return Process(id, file);
  };
  // Puts the three outcomes into one string: the tile's bytes, an empty string for an absent tile,
  // or "error " and the code. A damaged store reported as an absent tile therefore fails the
  // comparison.
  auto fetch = [this](int32_t zoom, int32_t x, int32_t y) {
    FetchTileRequest request;
    *request.add_tiles() = MakeTile(zoom, x, y);
    StatusOr<std::string> tile = controller_->FetchTile(request);
    return tile.ok() ? tile.value() : "error " + std::to_string(tile.logged_code());
  };
  // Parses without error but names no groups, so the damage shows only when the region's content
  // is looked up.
  OfflinePaintRegionResources no_groups;
  no_groups.set_region_id("region");
  const struct {
    const char* name;
    std::string file;  // in the primary directory, else the tile directory
    // The bytes to write in place of the file. Empty means that the stored file is kept and one
    // bit in its middle is flipped.
    std::string damaged;
    std::string fetched;  // tile 7/5/7 from the damaged store
  } cases[] = {
      {"region resource list unparsable", FileNameOf("region"), "\xff", "error 1038"},
      {"region resource list without the region's groups", FileNameOf("region"),
       no_groups.SerializeAsString(), "error 1040"},
      {"region list unparsable", PaintRegionManager::kListFileName, "\x0a\x7f", "error 1032"},
      {"frustum file cut short", FileNameOf("f0"), "\x02\x0a", "error 102"},  // 1020, 1025 sealed
      {"frustum file altered", FileNameOf("f0"), "", "error "},
  };
  for (bool separate : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (separate ? ", two directories" : ", one directory"));
      // Must run before the new controller is made: the old one still has the directories of the
      // previous pass, so after the last pass with two directories it empties the tile directory
      // too.
      ASSERT_TRUE(controller_->DeleteAllData().ok());
      MakeController(separate);
      ASSERT_TRUE(download.ProcessWith(process, controller_.get()).ok());
      ASSERT_EQ(fetch(7, 5, 7), "f0 7/5/7");
      // Taken while the file is still whole. The delta built from it is tried twice, against the
      // damaged base and against the repaired one.
      const std::string base = Recreated("f0", download.frustum(0));
      TempDirectory& dir =
          c.file == FileNameOf("f0") && separate ? tiles_ : primary_;
      std::string damaged = c.damaged;
      if (damaged.empty()) {
        ASSERT_TRUE(dir.ReadFile(c.file, &damaged));
        damaged[damaged.size() / 2] ^= 0x20;
      }
      ASSERT_TRUE(dir.WriteFile(c.file, damaged));

      // Damage is an error, not a missing tile, and a delta against the damaged base fails.
      MakeController(separate);
      // The fresh controller has no cached tile from the fetch above, so this one has to read the
      // damaged store. Only the start of the answer is compared: "error 102" accepts both 1020 and
      // 1025, and "error " accepts any code.
      EXPECT_EQ(fetch(7, 5, 7).substr(0, std::string(c.fetched).size()), c.fetched);
      EXPECT_NE(fetch(7, 5, 7), "f0 7/5/7");
      EXPECT_TRUE(ProcessCopyOf("f0 next", download.frustum(0), "f0", base).IsError());
      EXPECT_EQ(Files(separate ? tiles_ : primary_).count(FileNameOf("f0 next")), 0u);

      // The same downloads again replace what was damaged, and the files stay sound.
      ASSERT_TRUE(download.ProcessWith(process, controller_.get()).ok());
      EXPECT_EQ(fetch(7, 5, 7), "f0 7/5/7");
      EXPECT_EQ(fetch(6, 3, 3), "f1 6/3/3");
      // The fetches above may be answered from memory. Reopening shows that the repair reached the
      // disk.
      MakeController(separate);
      EXPECT_EQ(fetch(7, 5, 7), "f0 7/5/7");
      EXPECT_EQ(fetch(7, 7, 6), "f1 7/7/6");
      // The repaired base re-creates the same payload as before the damage, so the delta that
      // failed above now applies.
      EXPECT_TRUE(ProcessCopyOf("f0 next", download.frustum(0), "f0", base).ok());
    }
  }
}

TEST_F(PaintControllerProcessingTest, AFrustumStoredAgainReplacesEveryReference) {
  // A later region over the first frustum alone serves its tiles from its own resource list.
  const RegionDownload download;
  ASSERT_TRUE(download
                  .ProcessWith([this](const std::string& id,
                                      const ResourceFile& file) { return Process(id, file); },
                               controller_.get())
                  .ok());
  ASSERT_TRUE(Process("other definition",
                      RegionResourceFile(Region("other", 2, {Group(6, 2, 3, 1, 1, {6, 7})})))
                  .ok());
  // From here two regions refer to the one stored file of "f0".
  ASSERT_TRUE(controller_->OnRegionProcessed("other", {"other definition", "f0"}).ok());
  std::string sealed;
  ASSERT_TRUE(tiles_.ReadFile(FileNameOf("f0"), &sealed));
  sealed[sealed.size() / 2] ^= 0x20;
  ASSERT_TRUE(tiles_.WriteFile(FileNameOf("f0"), sealed));

  // The first region's download alone stores it again under a new key, which the other
  // region's list takes too.
  MakeController(true);
  ASSERT_TRUE(Process("f0", FrustumResourceFile(download.frustum(0), download.Payload(0))).ok());
  FetchTileRequest request;
  *request.add_tiles() = MakeTile(7, 5, 7);
  // Another restart, so the fetch depends on what was written to the lists. A list still holding
  // the old key could not open the new file.
  MakeController(true);
  StatusOr<std::string> tile = controller_->FetchTile(request);
  ASSERT_TRUE(tile.ok()) << tile.logged_code();
  EXPECT_EQ(tile.value(), "f0 7/5/7");
  // The frustum went back to the regions that refer to it and was not also listed as unassigned.
  EXPECT_EQ(controller_->region_manager()->region_list().unassigned_frustums_size(), 0);
}

TEST_F(PaintControllerProcessingTest, AStoredFrustumIsNotReadAgain) {
  FrustumPayloadSpec big;
  big.id = MakeFrustumId(6, 2, 3, {6, 7, 8, 9});
  big.tile_bytes = [](const TileCoordinateProto& tile) {
    return std::string(200, 'a') + TileName(tile);
  };
  ResourceFile file = FrustumResourceFile(big.id, BuildFrustumPayload(big));
  // Levels 6 to 9 hold 1 + 4 + 16 + 64 = 85 tiles of more than 200 bytes, over 17,000 bytes in
  // all. The file must span several blocks, so that the altered last byte lies well behind its
  // start.
  ASSERT_GT(file.bytes.size(), 3 * 4096u);
  ASSERT_TRUE(Process("f", file).ok());
  const std::set<std::string> stored = Files(tiles_);
  // The last block no longer matches its digest: reading the payload would fail.
  file.bytes.back() ^= 1;
  // Success is the proof that the payload was not read, since the altered block would have failed
  // it. The id alone decides that the frustum is already there.
  EXPECT_TRUE(Process("f", file).ok());
  EXPECT_EQ(Files(tiles_), stored);
  EXPECT_EQ(controller_->region_manager()->region_list().unassigned_frustums_size(), 1);
  // Under a new id the payload is read and fails.
  EXPECT_TRUE(Process("g", file).IsError());
  EXPECT_EQ(Files(tiles_), stored);
}

TEST_F(PaintControllerProcessingTest, FilesThatStoreNothing) {
  // Type -1 builds a file without the paint header, which is an error. Type 0 in the next line has
  // the header and is accepted, though nothing is stored for it.
  EXPECT_EQ(Process("none", TypedResourceFile(-1, "payload")).logged_code(), kPaintNoPaintHeader);
  EXPECT_TRUE(Process("unspecified", TypedResourceFile(0, "payload")).ok());
  ResourceFile broken = TypedResourceFile(5, "payload");
  broken.bytes[0] ^= 0x40;
  EXPECT_TRUE(Process("broken", broken).IsError());
  // Not even a list file may appear, so these downloads must end before any list is written.
  EXPECT_EQ(Files(primary_), std::set<std::string>{});
  EXPECT_EQ(Files(tiles_), std::set<std::string>{});
}

TEST_F(PaintControllerProcessingTest, DownloadPathsThatNameNoRegularFileAreRefused) {
  // Opening a FIFO for reading normally blocks until a writer comes, and this one gets none.
  // Reading /dev/zero would not end either.
  Fifo fifo(downloads_.PathOf("fifo"));
  ASSERT_FALSE(fifo.path().empty());
  const ResourceFile file = TypedResourceFile(0, "payload");
  for (const std::string& path : {fifo.path(), std::string("/dev/zero"), downloads_.path()}) {
    SCOPED_TRACE(path);
    Status status;
    // Checks that the call comes back without help from a writer. A plain call would hang the test
    // instead of failing it.
    EXPECT_TRUE(fifo.ReturnsUnaided(
        [&] { status = controller_->ProcessResourceFile("f", path, "", file.verification); }));
    EXPECT_EQ(status.logged_code(), kResourceNoFileStream);
    EXPECT_EQ(status.error(), "the resource file is not a regular file");
  }
  EXPECT_EQ(Files(primary_), std::set<std::string>{});
  EXPECT_EQ(Files(tiles_), std::set<std::string>{});
}

TEST_F(PaintControllerProcessingTest, RegionsAndArchivesInAndOutOfTransactions) {
  // Outside a transaction the region is listed inactive in the file at once.
  ASSERT_TRUE(Process("r1", RegionResourceFile(Region("region 1", 1, {Group(6, 2, 3, 1, 1)}))).ok());
  ASSERT_EQ(RegionListOnDisk().entries_size(), 1);
  EXPECT_FALSE(RegionListOnDisk().entries(0).active());
  ASSERT_TRUE(Process("a1", ArchiveResourceFile(BuildArchive("s", 1, {{"x", "X"}}))).ok());
  EXPECT_TRUE(controller_->resource_store()->HasResource("x", "").value());

  // Inside one, only after the commit.
  ASSERT_TRUE(controller_->BeginTransaction().ok());
  // The refused second call leaves the first transaction open, as the steps below rely on it.
  EXPECT_EQ(controller_->BeginTransaction().logged_code(), kPaintTransactionOpen);
  ASSERT_TRUE(Process("r2", RegionResourceFile(Region("region 2", 1, {Group(6, 2, 3, 1, 1)}))).ok());
  ASSERT_TRUE(Process("a2", ArchiveResourceFile(BuildArchive("s", 2, {{"y", "Y"}}))).ok());
  ASSERT_TRUE(Process("f", FrustumResourceFile(kFrustum, Payload(""))).ok());
  EXPECT_EQ(RegionListOnDisk().entries_size(), 1);
  EXPECT_EQ(RegionListOnDisk().unassigned_frustums_size(), 0);
  // An archive's file is written at once, even inside a transaction. What waits for the commit is
  // its list entry, which is on disk as pending, and the archive's resources stay hidden until
  // then.
  EXPECT_EQ(Files(primary_).count(FileNameOf("a2")), 1u);
  EXPECT_EQ(ArchiveListOnDisk().pending_archives_size(), 1);
  EXPECT_FALSE(controller_->resource_store()->HasResource("y", "").value());

  // A commit whose region-list write fails closes the transaction all the same (the next Begin
  // succeeds) and leaves the archive hidden.
  {
    FaultInjectingSystemCalls fake;
    // The next two calls fail and none passes first. The commit writes the region list before the
    // archive list, so the region list is hit.
    fake.Fail(SysCall::kMkstemp, ENOSPC, 2);
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    EXPECT_TRUE(controller_->CommitTransaction().IsError());
  }
  EXPECT_FALSE(controller_->in_transaction());
  EXPECT_FALSE(controller_->resource_store()->HasResource("y", "").value());
  EXPECT_EQ(RegionListOnDisk().entries_size(), 1);
  ASSERT_TRUE(controller_->BeginTransaction().ok());
  // So does one whose archive-list write fails.
  {
    FaultInjectingSystemCalls fake;
    // The last argument lets one call pass first: the region list gets its temporary file, and the
    // two failures that follow hit the archive list.
    fake.Fail(SysCall::kMkstemp, ENOSPC, 2, 1);
    FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
    EXPECT_TRUE(controller_->CommitTransaction().IsError());
  }
  EXPECT_FALSE(controller_->in_transaction());
  EXPECT_FALSE(controller_->resource_store()->HasResource("y", "").value());
  ASSERT_TRUE(controller_->BeginTransaction().ok());

  // Nothing is processed again after the two failed commits. The region, the frustum and the
  // archive they left behind are carried into this transaction, as the checks below show.
  ASSERT_TRUE(controller_->CommitTransaction().ok());
  EXPECT_FALSE(controller_->in_transaction());
  EXPECT_EQ(controller_->CommitTransaction().logged_code(), kPaintNoTransaction);
  EXPECT_EQ(RegionListOnDisk().entries_size(), 2);
  EXPECT_EQ(RegionListOnDisk().unassigned_frustums_size(), 1);
  EXPECT_TRUE(controller_->resource_store()->HasResource("y", "").value());
  ASSERT_EQ(ArchiveListOnDisk().archives_size(), 2);
  EXPECT_EQ(ArchiveListOnDisk().archives(1).name(), "a2");
  EXPECT_EQ(ArchiveListOnDisk().pending_archives_size(), 0);
}

TEST_F(PaintControllerProcessingTest, TwoThreadsOnOneFrustumFile) {
  const ResourceFile file = FrustumResourceFile(kFrustum, Payload("t"));
  ASSERT_TRUE(downloads_.WriteFile("shared", file.bytes));
  Status results[2];
  std::vector<std::thread> threads;
  for (Status& result : results) {
    // The pointer is copied when the thread is created, so each thread writes to its own Status
    // while the loop moves on to the next one.
    threads.emplace_back([&, r = &result] {
      *r = controller_->ProcessResourceFile("f", downloads_.PathOf("shared"), "",
                                            file.verification);
    });
  }
  // Both threads must be done before the results are read.
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(results[0].ok());
  EXPECT_TRUE(results[1].ok());
  // Both calls succeed, yet there is one file, no temporary file beside it, and one list entry:
  // the slower thread must not store or list the frustum a second time.
  EXPECT_EQ(Files(tiles_), std::set<std::string>{FileNameOf("f")});
  EXPECT_EQ(RegionListOnDisk().unassigned_frustums_size(), 1);
}

}  // namespace
}  // namespace zud
