/*
 * Stores single downloaded road-graph tiles, expires old ones and computes reroutes under the
 * controller's lock. A tile travels from raw bytes through parsing and payload opening to a
 * primary key, then into the store's payload files and the index, where a region per dataset
 * version lists it. Tile writes and expiry need an open tile-work period: the first of them opens
 * the store's transaction, later ones share it, and the end of the last period commits it. The key
 * seed and the transaction flag are shared state guarded by the same mutex.
 */
#include "offline/routing/controller/rerouting_controller.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/routile_block_builder.h"
#include "offline/routing/store/routile_block_writer.h"
#include "proto/client/tracking_annotation.h"

namespace zud {

using lumo_zud_offline::routing::DatasetEntry;
using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;
using lumo_zud_offline::routing::RoutingResourceIdentifier;

// Worked example for one byte: seed 'b' is 98, the OR makes it 99, and factor 3 gives 297, stored
// as 297 - 256 = 41. Since the OR sets the lowest bit, 'b' and 'c' (99) yield the same key byte.
// An odd number also never turns a nonzero factor into a zero byte.
std::string DeriveRerouteTileKey(const RerouteTileKeySeed& seed) {
  std::string key = seed.seed;
  // This test also bounds the loop, which indexes factors by the seed's length.
  if (key.size() != seed.factors.size()) return key;
  for (size_t i = 0; i < key.size(); ++i) {
    const uint32_t byte = static_cast<uint8_t>(key[i]) | 1u;
    key[i] = static_cast<char>((byte * seed.factors[i]) & 0xFF);
  }
  return key;
}

std::string RerouteTileRegion(int32_t dataset_version) {
  return "reroutiles-" + std::to_string(dataset_version);
}

// The store keeps the address of owner_, a member of the base class. Bases are constructed before
// members and destroyed after them, so the address is valid for the store's whole life.
RerouteTileStoreController::RerouteTileStoreController(const std::string& metadata_directory,
                                                       const std::string& data_directory)
    : RoutingControllerBase(metadata_directory, data_directory),
      store_(data_directory, /*routing=*/false, &owner_) {}

RerouteTileStoreController::~RerouteTileStoreController() = default;

// Takes effect with the next tile added: AddRoadGraphTile derives the key afresh on each call and
// caches nothing. Passing nullopt removes the seed again.
void RerouteTileStoreController::set_tile_key_seed(std::optional<RerouteTileKeySeed> seed) {
  MutexLock lock(&mu_);
  key_seed_ = std::move(seed);
}

Status RerouteTileStoreController::OnAllRoadGraphTileWorkEnded() {
  // A work period that touched no tile never opened a transaction, so there is nothing to commit.
  if (!store_transaction_) return Status();
  store_transaction_ = false;
  return store_.CommitTransaction();
}

Status RerouteTileStoreController::OpenStoreTransaction() {
  if (store_transaction_) return Status();
  ZUD_RETURN_IF_ERROR(store_.BeginTransaction());
  // Set only after the store has begun, so a failed begin leaves the flag false and the next tile
  // write tries again.
  store_transaction_ = true;
  return Status();
}

bool RerouteTileStoreController::OpenPayload(
    const corvid::RoadGraphTileProto::EncodedPayload& payload, const std::string& key,
    MessageLite* out) const {
  // Only AES-GCM payloads are stopped for want of a key; everything else goes on to
  // ReadRerouteTile, with the key possibly empty.
  if (payload.encryption() == corvid::PAYLOAD_ENCRYPTION_AES_GCM && key.empty()) return false;
  return ReadRerouteTile(payload, key, out);
}

Status RerouteTileStoreController::AddRoadGraphTile(const std::string& bytes,
                                                    int32_t dataset_version, int64_t stamp) {
  corvid::RoadGraphTileProto tile;
  // Parsing needs no shared state, so it runs before the lock is taken, and unreadable bytes open
  // no transaction.
  if (!tile.ParseFromString(bytes)) return Status(kCodeFailure, 0);
  ReadyLock lock(this);
  // Must come before the transaction is opened: the commit hangs on the end of a tile-work period,
  // so a transaction begun outside one would have nothing to close it.
  if (tile_work_ < 1) return Status(kCodeFailure, 0);
  ZUD_RETURN_IF_ERROR(OpenStoreTransaction());
  const std::string key =
      key_seed_.has_value() ? DeriveRerouteTileKey(*key_seed_) : std::string();
  switch (tile.tile_type()) {
    case corvid::ROAD_GRAPH_TILE_ROUTILES:
      return AddRoutingTile(tile, key, dataset_version, stamp);
    case corvid::ROAD_GRAPH_TILE_SNAPTILE:
      return AddSnapTile(tile, key, dataset_version, stamp);
    default:
      return Status(kCodeFailure, 0);
  }
}

Status RerouteTileStoreController::AddRoutingTile(const corvid::RoadGraphTileProto& tile,
                                                  const std::string& key,
                                                  int32_t dataset_version, int64_t stamp) {
  RoadGraphIndex* index = store_.index();
  // Payload and dataset metadata are handled independently. A tile may bring either or both; with
  // neither, the call succeeds and stores nothing.
  if (tile.has_payload()) {
    corvid::RoutilesForCell cell;
    if (!OpenPayload(tile.payload(), key, &cell)) return Status(kCodeFailure, 0);
    RoutilePrimaryKeyProto tile_key;
    tile_key.mutable_cell_id()->set_x(cell.cell_header().cell_id().x());
    tile_key.mutable_cell_id()->set_y(cell.cell_header().cell_id().y());
    tile_key.set_level(cell.cell_header().level());
    tile_key.set_dataset_version(dataset_version);
    // Counts slots up to the last routile's index, not the routiles present: three routiles with
    // indexes 0, 2 and 6 give 7 slots, an empty cell gives 1. Only the last routile is read, so
    // the count relies on it having the highest index. The sum is 64-bit so that adding 1 cannot
    // overflow.
    const int64_t slots =
        cell.routile_size() == 0
            ? 1
            : int64_t{1} + cell.routile(cell.routile_size() - 1).header().routile_index();
    tile_key.set_field_4(static_cast<int32_t>(slots));
    ZUD_RETURN_IF_ERROR(store_.BuildTile(tile_key, cell, stamp));
    // Listed only after the build succeeded, so the region gains no entry for a tile that failed
    // to store.
    ZUD_RETURN_IF_ERROR(index->AddRegionToCellEntry(RerouteTileRegion(dataset_version), tile_key));
  }
  if (tile.has_dataset_metadata()) {
    corvid::RoutileDatasetMetadata metadata;
    if (!OpenPayload(tile.dataset_metadata(), key, &metadata)) return Status(kCodeFailure, 0);
    ZUD_RETURN_IF_ERROR(index->PutDataset(metadata));
  }
  return Status();
}

Status RerouteTileStoreController::AddSnapTile(const corvid::RoadGraphTileProto& tile,
                                               const std::string& key, int32_t dataset_version,
                                               int64_t stamp) {
  RoadGraphIndex* index = store_.index();
  if (tile.has_payload()) {
    corvid::Snaptile snap;
    if (!OpenPayload(tile.payload(), key, &snap)) return Status(kCodeFailure, 0);
    RoutilePrimaryKeyProto tile_key;
    tile_key.mutable_cell_id()->set_x(snap.header().id().x());
    tile_key.mutable_cell_id()->set_y(snap.header().id().y());
    tile_key.set_level(snap.header().tile_level());
    tile_key.set_dataset_version(dataset_version);
    // One slot, matching WriteSnapTile, which puts the whole tile into slot 0.
    tile_key.set_field_4(1);
    // Not-found is the expected answer for a new tile and leads to the write; any other error ends
    // the call. On success the stored bytes are kept, yet the tile is still listed in the region
    // below.
    Status existing = store_.RefreshExistingTile(tile_key, stamp);
    if (existing.canonical_code() == kCodeNotFound) {
      ZUD_RETURN_IF_ERROR(WriteSnapTile(snap, tile_key, stamp));
    } else if (!existing.ok()) {
      return existing;
    }
    ZUD_RETURN_IF_ERROR(index->AddRegionToCellEntry(RerouteTileRegion(dataset_version), tile_key));
  }
  if (tile.has_dataset_metadata()) {
    corvid::SnaptileDatasetMetadata metadata;
    if (!OpenPayload(tile.dataset_metadata(), key, &metadata)) return Status(kCodeFailure, 0);
    DatasetEntry entry;
    entry.set_dataset_version(metadata.dataset_version());
    entry.set_tile_level(metadata.tiling().tile_level());
    *entry.mutable_snaptile_metadata() = metadata;
    // Filed under the version named inside the metadata, not the dataset_version argument; an
    // earlier override for that version is replaced.
    index->dataset_overrides()[metadata.dataset_version()] = std::move(entry);
  }
  return Status();
}

// The whole snap tile becomes one xz block in payload file 0, recorded as one run of
// section 12 in the new header.
Status RerouteTileStoreController::WriteSnapTile(const corvid::Snaptile& snap,
                                                 const RoutilePrimaryKeyProto& key,
                                                 int64_t stamp) {
  const std::vector<std::string> names = MakeTileDataFileNames(key);
  FileTileDataFileWriter* files[2];
  for (int i = 0; i < 2; ++i) {
    ZUD_ASSIGN_OR_RETURN(files[i], store_.GetOrOpenDataFile(names[i]));
  }
  const std::string bytes = snap.SerializeAsString();
  // Reading an absent header would yield default values, so without this test the tile would be
  // written as cell 0/0 at level 0.
  if (!snap.has_header()) return Status(kCodeFailure, 0);
  RCellHeader header;
  corvid::RoutileCellHeader* cell = header.mutable_cell_header();
  cell->mutable_cell_id()->set_x(snap.header().id().x());
  cell->mutable_cell_id()->set_y(snap.header().id().y());
  cell->set_level(snap.header().tile_level());
  cell->set_field_3(snap.header().cell_field_3());
  // An absent covering level stays absent: a covering level of 0 would make the tile's extent
  // the whole grid.
  if (snap.header().has_covering_level()) cell->set_covering_level(snap.header().covering_level());
  cell->set_field_5(0);
  cell->set_field_6(0);
  // Checked before the builder starts, so bad coordinates append no block to the payload files.
  ZUD_RETURN_IF_ERROR(CheckTileXY(cell->cell_id().x(), cell->cell_id().y(), cell->level()));

  RoutileBlockBuilder builder;
  const std::string file_names[2] = {names[0], names[1]};
  const bool prefetch[2] = {false, false};
  TileDataFileWriter* writers[2] = {files[0], files[1]};
  // The builder gets the address of the local header and fills it while writing, so the header has
  // to outlive it and may be stored only after the flush.
  builder.Init(1, store_.encryption_kind(), file_names, prefetch, writers, &header);
  builder.writer_context()->random = owner_.holder;
  builder.BeginSlot(0, kSliceXz);
  ZUD_RETURN_IF_ERROR(builder.BeginSection(kSectionSnaptile));
  if (builder.ElementIndex() == -1) return Status(kCodeFailure, kStoreEncodingFailed);
  builder.AppendPending(bytes);
  ZUD_RETURN_IF_ERROR(builder.EndSection());
  ZUD_RETURN_IF_ERROR(FlushPendingBlock(&builder));
  // Without a stamp added_time reads as 0, so an expiry with any limit of 0 or more removes the
  // tile.
  if (stamp != 0) header.set_added_time(stamp);
  // Comes last, so the index points to the tile only once its block has been flushed without
  // error.
  return store_.index()->SetCellHeader(key, header);
}

Status RerouteTileStoreController::ExpireAllRoadGraphTilesOlderThan(int64_t limit) {
  ReadyLock lock(this);
  if (tile_work_ < 1) return Status(kCodeFailure, 0);
  ZUD_RETURN_IF_ERROR(OpenStoreTransaction());
  RoadGraphIndex* index = store_.index();
  // Starts with every known version and loses those that still have a newer tile; what remains is
  // removed at the end. With limit 100, version 7 stamped 90 and 150, and version 8 stamped 100,
  // the tiles stamped 90 and 100 go, version 7 stays and version 8 is dropped. A dataset with no
  // tiles at all is dropped too.
  std::set<int32_t> versions;
  ZUD_RETURN_IF_ERROR(index->ForEachDataset([&versions](const DatasetEntry& entry) {
    versions.insert(entry.dataset_version());
    return true;
  }));
  // Collected first and deleted after the walk, so the index is not changed while it is being
  // iterated.
  std::vector<std::string> expired;
  ZUD_RETURN_IF_ERROR(index->ForEachCellEntryAll(
      [&](const RoutilePrimaryKeyProto& key, const RCellHeader& header) {
        if (header.added_time() > limit) {
          versions.erase(key.dataset_version());
          return true;
        }
        RoutingResourceIdentifier identifier;
        auto* group = identifier.mutable_routile_group();
        auto* cell = group->add_cell_id();
        cell->set_x(key.cell_id().x());
        cell->set_y(key.cell_id().y());
        group->set_level(key.level());
        group->set_dataset_version(key.dataset_version());
        group->set_field_4(key.field_4());
        expired.push_back(identifier.SerializeAsString());
        return true;
      }));
  ZUD_RETURN_IF_ERROR(store_.DeleteResources(expired));
  // Runs only after the tiles were deleted; if that fails, the dataset entries remain.
  for (int32_t version : versions) ZUD_RETURN_IF_ERROR(index->RemoveDataset(version));
  return Status();
}

StatusOr<std::unique_ptr<ReroutingController>> ReroutingController::Create(
    const std::string& metadata_directory, const std::string& data_directory) {
  ZUD_RETURN_IF_ERROR(PrepareRoots(metadata_directory, data_directory));
  return std::make_unique<ReroutingController>(metadata_directory, data_directory);
}

Status ReroutingController::GetReroute(
    const lumo_zud_offline::common::RequestContext& context,
    const zud::OfflineReroutingParametersProto& parameters,
    const zud::directions::VelkinDirectionsRequestProto& request,
    const zud::directions::VelkinDirectionsResponseProto& current, int trip_index,
    zud::directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) {
  ReadyLock lock(this);
  // The engine is declared after the lock and so destroyed before it is released; its tracking
  // pointer to this controller lasts no longer than the call.
  std::unique_ptr<RouteEngine> engine = MakeEngine();
  engine->set_tracking(this);
  return engine->GetReroute(context, parameters, request, current, trip_index, response, stats);
}

void ReroutingController::AnnotateSubElementTracking(
    const std::string& tracking_text, const lumo_velkin::LoggingParams& /*logging*/,
    zud::directions::DirectionsResponse* response, int* counter) {
  // The namespace qualifier is required: an unqualified name would find this member function,
  // which hides the free function of the same name.
  zud::AnnotateSubElementTracking(tracking_text, response, counter);
}

}  // namespace zud
