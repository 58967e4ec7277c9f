// RoutingDataStore: the writing side of the road-graph store. Inside a transaction it turns
// downloaded routing resources into stored tiles (a cell header in the index plus slices
// appended to two payload files per level-9 square), records dataset metadata, deletes
// regions and resources, and at commit writes new superblock files ("-a"/"-b" alternately)
// and the index atomically, then removes files no longer referenced.
//
// Payload files: "rgraph-" + "%016llx" of Hash64("11-<dataset>-<x'>-<y'>-z<level>-<i>") +
// ".data", x' and y' with their bits below level 9 cleared. Encryption kind 1 (counter mode
// per payload file) when the metadata and data directories are equal, else kind 2.
//
// Every operation runs on the caller's thread under the controller's lock; the store adds no
// lock of its own. Failures carry canonical kCodeFailure and the detail codes of
// detail_codes.h unless said otherwise, never a message.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROUTING_DATA_STORE_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROUTING_DATA_STORE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/store/file_tile_data_file_writer.h"
#include "offline/routing/store/road_graph_index.h"
#include "proto/routing/routile.pb.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// The resource format version this store reads.
constexpr int32_t kRoutileFormatVersion = 18;

// The two payload file names of a tile (16 lower-case hex digits each).
std::vector<std::string> MakeTileDataFileNames(
    const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key);

// One dataset version per processed region: the first call stores it, a later call with
// another version gives kStoreBadTileData.
struct DatasetVersionSlot {
  int32_t value = 0;
  bool seen = false;
};
Status RecordDatasetVersion(DatasetVersionSlot* slot, int32_t version);

// Adds to *counter the stored bytes of the header's slices; always true (a visitor).
bool AddTileStoredSize(int64_t* counter, const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key,
                       const lumo_zud_offline::routing::RCellHeader& header);

class RoutingDataStore {
 public:
  // `owner` (borrowed) names the metadata directory and opens the index; `routing` is true
  // for the routing controller's store (payload file 1 is read ahead).
  RoutingDataStore(std::string data_directory, bool routing, RoadGraphIndexOwner* owner);
  RoutingDataStore(const RoutingDataStore&) = delete;
  RoutingDataStore& operator=(const RoutingDataStore&) = delete;

  // Opens the index on first use (its errors), then opens the transaction.
  Status BeginTransaction();
  // Processes one resource file: kStoreNoTransaction, kStoreResourceUnparsable,
  // kStoreColumnarFailed, (kCodeUnsupportedVersion, kStoreResourceVersion),
  // kStoreBadTileData, the resource reader's and the tile builder's errors.
  Status ProcessRoutingResource(const std::string& serialized_identifier,
                                const std::string& path, const std::string& key,
                                const std::string& verification);
  // Builds and records one tile unless it is stored already (then only its stamp is
  // refreshed). A failing tile leaves the payload files as they were before it.
  Status BuildTile(const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key,
                   const corvid::RoutilesForCell& cell, int64_t stamp);
  // OK when the tile exists (its stamp refreshed), (kCodeNotFound, 0) when it does not.
  Status RefreshExistingTile(const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key,
                             int64_t stamp);
  Status DeleteRegion(const std::string& region);
  Status DeleteResources(const std::vector<std::string>& serialized_identifiers);
  // Closes the payload files, writes the superblocks and the index, cleans up. A failure
  // leaves the previous index and superblock files readable.
  Status CommitTransaction();

  StatusOr<FileTileDataFileWriter*> GetOrOpenDataFile(const std::string& name);

  RoadGraphIndex* index() { return index_.get(); }
  // Drops the store's share of the index (the next transaction opens it again).
  void ReleaseIndex() { index_.reset(); }
  int32_t encryption_kind() const { return encryption_kind_; }
  bool transaction_open() const { return transaction_open_; }

 private:
  Status ProcessGroup(const lumo_zud_offline::routing::RoutileGroupIdentifier& group,
                      const lumo_zud_offline::routing::RoutingResource& resource);
  Status WriteSuperblocks(lumo_zud_offline::routing::RCellIndex* next);
  Status CollectPayloadFiles();

  const std::string data_directory_;
  const bool routing_;
  RoadGraphIndexOwner* const owner_;
  std::shared_ptr<RoadGraphIndex> index_;
  bool transaction_open_ = false;
  bool modified_ = false;
  std::map<std::string, std::unique_ptr<FileTileDataFileWriter>> files_;
  const int32_t encryption_kind_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROUTING_DATA_STORE_H_
