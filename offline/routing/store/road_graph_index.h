// RoadGraphIndex: the in-memory view of a road-graph store's metadata directory: the parsed
// index file, the superblocks loaded from their files (read-only, cached) and the edits that
// stay in memory until the writer commits them (modified superblocks, dataset overrides,
// pending region records).
//
// Files: the index is "<metadata>/index" and a superblock "<metadata>/superblock-<suffix>",
// both stored-message containers (stored_message_file.h); payload files are
// "<data>/rgraph-<name>.data".
//
// The index has no lock: every operation, including the lazy superblock loads behind read-only
// calls, must be serialised by the caller (the controller's lock). Holders share it by
// reference count; OpenRoadGraphIndex keeps only a weak reference in the owner.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_INDEX_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_INDEX_H_

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "base/port/mutex.h"
#include "offline/common/io/system_calls.h"
#include "proto/routing/routing.pb.h"
#include "proto/routing/routing_store_names.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

constexpr int32_t kIndexFormatVersion = 8;
constexpr int32_t kCellFormatVersion = 11;
// Tile coordinates are 15-bit: levels 0 to 15.
constexpr int32_t kFinestTileLevel = 15;

// OK when 0 <= level <= 15, 0 <= x < 2^level and 0 <= y < 2^level; else
// kStoreBadTileCoordinates. Levels outside the grid are refused rather than used as shift
// counts.
Status CheckTileXY(int32_t x, int32_t y, int32_t level);

// The name captured by ".*/rgraph-(.*)\.data" over the whole path (the last "/rgraph-" before
// a final ".data"), or nullopt.
std::optional<std::string> ParseRoadGraphFileName(const std::string& path);

// Calls `callback` with directory + "/" + name for every entry but "." and ".."; a false
// result stops the scan (OK). kStoreDirectoryUnreadable when the directory cannot be opened
// or read.
Status ScanDirectory(SystemCalls::Holder* holder, const std::string& path,
                     const std::function<bool(const std::string&)>& callback);

// Whether `path` names one of the store's own files by its last component: "index" and its
// temporary files ("index.XXXXXX"), "superblock-*" or "rgraph-*.data". Reset and the
// commit's clean-up delete nothing else.
bool IsStoreFileName(const std::string& path);

struct CellKeyWords {
  int32_t x, y, level, dataset_version, slot_count;
};

class RoadGraphIndex {
 public:
  using Coordinates = std::pair<int32_t, int32_t>;
  using CellVisitor = std::function<bool(const lumo_zud_offline::routing::RoutilePrimaryKeyProto&,
                                         const lumo_zud_offline::routing::RCellHeader&)>;

  RoadGraphIndex(std::string metadata_directory, std::string data_directory,
                 SystemCalls::Holder* holder);
  RoadGraphIndex(const RoadGraphIndex&) = delete;
  RoadGraphIndex& operator=(const RoadGraphIndex&) = delete;

  // Reads the index file. A missing file leaves the index empty. A file that cannot be read
  // fails with its canonical code and kStoreFileUnreadable, deleting nothing. Only an index
  // proven corrupt or outdated (container corrupt, message unparsable, version not 8) resets
  // the store; Reset's error is returned.
  Status Load();

  // Empties the index and deletes the store's own regular files in both directories (once
  // when they are the same): kStoreDirectoryUnreadable or kStoreDeleteFailed.
  Status Reset();

  // The superblock (x, y): a modified one, a cached one, the stored file, or a new empty one
  // when the index names none. kStoreFileUnreadable, kStoreContainerCorrupt,
  // kStoreSuperblockUnparsable; a suffix that would leave the directory: detail 0.
  StatusOr<const lumo_zud_offline::routing::RCellSuperblock*> LoadSuperblock(int32_t x, int32_t y);
  // The writable copy of the superblock, recorded as modified.
  StatusOr<lumo_zud_offline::routing::RCellSuperblock*> MutableSuperblock(int32_t x, int32_t y);

  Coordinates SuperblockCoordinates(int32_t x, int32_t y, int32_t level) const;

  // The entry of `key` in its (now modified) superblock, created when absent and `create`;
  // null with OK otherwise. Levels outside 0 to 15: kStoreBadTileCoordinates.
  StatusOr<lumo_zud_offline::routing::RCellEntry*> FindCellEntry(
      const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key, bool create);
  Status SetCellHeader(const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key,
                       const lumo_zud_offline::routing::RCellHeader& header);
  // Canonical kCodeNotFound, kStoreNoCellEntry when the key has no entry.
  Status AddRegionToCellEntry(const std::string& region,
                              const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key);
  Status RemoveRegion(const std::string& region);

  // Walks the stored superblocks that pass `superblock_filter` (not modified ones), then the
  // modified superblocks that pass `modified_filter`, visiting the entries `predicate` accepts;
  // a false visitor result stops the walk (OK).
  Status ForEachCellEntry(
      const std::function<bool(const lumo_zud_offline::routing::RCellSuperblockEntry&)>&
          superblock_filter,
      const std::function<bool(const Coordinates&)>& modified_filter,
      const std::function<bool(const lumo_zud_offline::routing::RCellEntry&)>& predicate,
      const std::function<bool(const lumo_zud_offline::routing::RCellEntry&)>& visitor);
  Status ForEachCellEntryOfRegion(const std::string& region, const CellVisitor& visitor);
  Status ForEachCellEntryAll(const CellVisitor& visitor);
  // The cells whose extent contains the point (X, Y) of the level-15 grid, superblocks
  // filtered by their extents first; the visitor gets the key's x, y and dataset version, the
  // block count of the header's segment region (field 5) and the number of owning regions.
  // kStoreBadTileCoordinates for a point off the grid or a superblock level outside 0 to 15.
  Status ForEachCellEntryAt(
      int32_t x, int32_t y,
      const std::function<bool(int32_t x, int32_t y, int32_t dataset_version, int32_t blocks,
                               int32_t regions)>& visitor);
  Status ForEachStaleCellEntry(const CellVisitor& visitor);

  Status ForEachDataset(
      const std::function<bool(const lumo_zud_offline::routing::DatasetEntry&)>& visitor);
  // Canonical kCodeNotFound (detail 0) for a version absent or removed.
  Status GetDataset(int32_t version, lumo_zud_offline::routing::DatasetEntry* out);
  Status PutDataset(const corvid::RoutileDatasetMetadata& metadata);
  Status RemoveDataset(int32_t version);

  const std::string& metadata_directory() const { return metadata_directory_; }
  const std::string& data_directory() const { return data_directory_; }
  const lumo_zud_offline::routing::RCellIndex& index() const { return index_; }
  lumo_zud_offline::routing::RCellIndex* mutable_index() { return &index_; }
  // Counters 12 to 14: files loaded, compressed bytes read, decompressed bytes.
  const std::array<int64_t, 15>& statistics() const { return statistics_; }
  SystemCalls::Holder* holder() const { return holder_; }

  // The writer's view of the in-memory edits.
  std::map<Coordinates, std::unique_ptr<lumo_zud_offline::routing::RCellSuperblock>>&
  modified_superblocks() {
    return modified_;
  }
  std::map<Coordinates, std::unique_ptr<lumo_zud_offline::routing::RCellSuperblock>>&
  superblock_cache() {
    return cache_;
  }
  // Version to override; nullopt marks the version removed.
  std::map<int32_t, std::optional<lumo_zud_offline::routing::DatasetEntry>>& dataset_overrides() {
    return dataset_overrides_;
  }
  // Region name to its recorded dataset version; nullopt marks the region emptied.
  std::map<std::string, std::optional<int32_t>>& pending_regions() { return pending_regions_; }

 private:
  void CountFile(int64_t stored, int64_t plain);

  const std::string metadata_directory_;
  const std::string data_directory_;
  SystemCalls::Holder* const holder_;
  std::array<int64_t, 15> statistics_{};
  lumo_zud_offline::routing::RCellIndex index_;
  std::map<Coordinates, std::unique_ptr<lumo_zud_offline::routing::RCellSuperblock>> cache_;
  std::map<int32_t, std::optional<lumo_zud_offline::routing::DatasetEntry>> dataset_overrides_;
  std::map<std::string, std::optional<int32_t>> pending_regions_;
  std::map<Coordinates, std::unique_ptr<lumo_zud_offline::routing::RCellSuperblock>> modified_;
};

// What opens the index: the two directories, the lock and a weak reference to the index
// opened last.
struct RoadGraphIndexOwner {
  std::string metadata_directory;
  std::string data_directory;
  SystemCalls::Holder* holder = SystemCalls::Default();
  Mutex mutex;
  std::weak_ptr<RoadGraphIndex> last_opened;
};

// Under the owner's mutex: the live index opened last, or a new one loaded from the files
// (RoadGraphIndex::Load's errors; the weak reference is then left unchanged).
Status OpenRoadGraphIndex(RoadGraphIndexOwner* owner, std::shared_ptr<RoadGraphIndex>* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_INDEX_H_
