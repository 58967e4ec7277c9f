/*
 * Answers directions and reroute requests and maintains the store behind them, holding the
 * controller's lock for each operation. Changes to resources and regions run through one helper
 * that either joins a transaction the caller opened explicitly or wraps the single operation in
 * its own. The transaction_ flag tells the two cases apart and also blocks a full wipe and the
 * release of the index while a caller's transaction is open. Finishing a region checks the whole
 * resource list first, then rebuilds the region's cell listing and returns its stored size.
 */
#include "offline/routing/controller/routing_controller.h"

#include <utility>

#include "offline/routing/store/detail_codes.h"

namespace zud {

using lumo_zud_offline::routing::RoutilePrimaryKeyProto;
using lumo_zud_offline::routing::RoutingResourceIdentifier;

StatusOr<std::unique_ptr<RoutingController>> RoutingController::Create(
    const std::string& metadata_directory, const std::string& data_directory,
    WaypointLookup* lookup) {
  // Refused here because GetDirections and GetReroute pass the lookup on without a null check. The
  // controller does not own it, so it must outlive the controller.
  if (lookup == nullptr) return Status(kCodeFailure, 0);
  ZUD_RETURN_IF_ERROR(PrepareRoots(metadata_directory, data_directory));
  return std::make_unique<RoutingController>(metadata_directory, data_directory, lookup);
}

RoutingController::RoutingController(const std::string& metadata_directory,
                                     const std::string& data_directory, WaypointLookup* lookup)
    : RoutingControllerBase(metadata_directory, data_directory),
      lookup_(lookup),
      store_(data_directory, /*routing=*/true, &owner_) {}

RoutingController::~RoutingController() = default;

Status RoutingController::GetDirections(
    const lumo_zud_offline::common::RequestContext& context,
    const zud::directions::VelkinDirectionsRequestProto& request,
    zud::directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) {
  ReadyLock lock(this);
  std::unique_ptr<RouteEngine> engine = MakeEngine();
  return engine->GetDirections(lookup_, context, request, response, stats);
}

Status RoutingController::GetReroute(
    const lumo_zud_offline::common::RequestContext& context,
    const zud::OfflineReroutingParametersProto& parameters,
    const zud::directions::VelkinDirectionsRequestProto& request,
    const zud::directions::VelkinDirectionsResponseProto& current, int trip_index,
    zud::directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) {
  ReadyLock lock(this);
  std::unique_ptr<RouteEngine> engine = MakeEngine();
  // The borrowed lookup also serves as the tracking annotator for reroutes.
  engine->set_tracking(lookup_);
  return engine->GetReroute(context, parameters, request, current, trip_index, response, stats);
}

Status RoutingController::BeginTransaction() {
  ReadyLock lock(this);
  // Transactions do not nest: a second begin before the commit is refused and leaves the open one
  // as it was.
  if (transaction_) return Status(kCodeFailure, kStoreNoTransaction);
  transaction_ = true;
  return store_.BeginTransaction();
}

Status RoutingController::CommitTransaction() {
  ReadyLock lock(this);
  // Cleared before the commit's result is known, so a failed commit does not block the next
  // BeginTransaction.
  transaction_ = false;
  return store_.CommitTransaction();
}

// Runs `work` at once, on the calling thread; the caller must already hold the lock.
Status RoutingController::InTransaction(const std::function<Status()>& work) {
  // Remembered up front because the flag is changed below, and the end of the function must still
  // know who opened the transaction.
  const bool explicit_transaction = transaction_;
  if (!explicit_transaction) {
    transaction_ = true;
    // A failing Begin shows again in the work, which needs the transaction.
    static_cast<void>(store_.BeginTransaction());
  }
  Status status = work();
  // In a caller's transaction the commit is left to the caller's own CommitTransaction, even when
  // the work failed.
  if (explicit_transaction) return status;
  transaction_ = false;
  // The commit runs after failed work too (it closes the store's transaction), but the work's
  // failure is the cause the caller needs to see.
  Status commit = store_.CommitTransaction();
  if (!status.ok()) return status;
  return commit;
}

Status RoutingController::ProcessResourceFile(const std::string& identifier,
                                              const std::string& path, const std::string& key,
                                              const std::string& verification) {
  ReadyLock lock(this);
  // The thread-safety analysis treats a lambda as a separate function and cannot see the lock
  // taken above. Switching it off is sound only because InTransaction runs the lambda before
  // returning, while that lock is held; the same goes for the lambdas below.
  return InTransaction([&]() ZUD_NO_THREAD_SAFETY_ANALYSIS {
    return store_.ProcessRoutingResource(identifier, path, key, verification);
  });
}

Status RoutingController::DeleteRegion(const std::string& region) {
  ReadyLock lock(this);
  return InTransaction(
      [&]() ZUD_NO_THREAD_SAFETY_ANALYSIS { return store_.DeleteRegion(region); });
}

Status RoutingController::DeleteResources(const std::vector<std::string>& identifiers) {
  ReadyLock lock(this);
  return InTransaction(
      [&]() ZUD_NO_THREAD_SAFETY_ANALYSIS { return store_.DeleteResources(identifiers); });
}

StatusOr<int64_t> RoutingController::OnRegionProcessed(const std::string& region,
                                                       const std::vector<std::string>& identifiers) {
  ReadyLock lock(this);
  // The work can return only a Status, so the size leaves the lambda through this variable. It is
  // handed out only if the work and, for a transaction opened here, the commit both succeeded.
  int64_t value = 0;
  Status status = InTransaction([&]() ZUD_NO_THREAD_SAFETY_ANALYSIS {
    StatusOr<int64_t> result = RegionProcessed(region, identifiers);
    if (!result.ok()) return std::move(result).status();
    value = result.value();
    return Status();
  });
  if (!status.ok()) return status;
  return value;
}

StatusOr<int64_t> RoutingController::RegionProcessed(const std::string& region,
                                                     const std::vector<std::string>& identifiers) {
  // A begin that failed inside InTransaction, whose status is dropped there, surfaces here.
  if (!store_.transaction_open()) return Status(kCodeFailure, kStoreNoTransaction);
  // An empty list means the region holds nothing any more: it is deleted and its size is 0.
  if (identifiers.empty()) {
    ZUD_RETURN_IF_ERROR(store_.DeleteRegion(region));
    return int64_t{0};
  }
  RoadGraphIndex* index = store_.index();
  if (index == nullptr) return Status(kCodeFailure, kStoreNoTransaction);
  // Every identifier is checked before the region changes, so a bad list changes nothing.
  std::vector<RoutingResourceIdentifier> parsed(identifiers.size());
  DatasetVersionSlot version;
  bool metadata = false;
  for (size_t i = 0; i < identifiers.size(); ++i) {
    if (!parsed[i].ParseFromString(identifiers[i])) {
      return Status(kCodeFailure, kStoreResourceUnparsable);
    }
    if (parsed[i].has_routing_metadata()) {
      metadata = true;
      ZUD_RETURN_IF_ERROR(
          RecordDatasetVersion(&version, parsed[i].routing_metadata().dataset_version()));
    } else if (parsed[i].has_routile_group()) {
      ZUD_RETURN_IF_ERROR(
          RecordDatasetVersion(&version, parsed[i].routile_group().dataset_version()));
    } else {
      return Status(kCodeFailure, kStoreBadTileData);
    }
  }
  // Tile groups alone are not enough: at least one identifier has to name the routing metadata.
  if (!metadata) return Status(kCodeFailure, kStoreBadTileData);
  bool known = false;
  ZUD_RETURN_IF_ERROR(index->ForEachDataset(
      [&](const lumo_zud_offline::routing::DatasetEntry& entry) {
        // Overwritten for each entry, so the walk must stop at the match. Looking for 7 among 5, 7
        // and 9, entry 5 gives false and goes on, 7 gives true and ends it; going on to 9 would
        // reset it to false.
        known = entry.dataset_version() == version.value;
        return !known;
      }));
  if (!known) return Status(kCodeNotFound, kStoreNoCellEntry);

  // The old listing goes first, so cells missing from the new list do not linger in the region.
  ZUD_RETURN_IF_ERROR(index->RemoveRegion(region));
  for (const RoutingResourceIdentifier& identifier : parsed) {
    if (!identifier.has_routile_group()) continue;
    const auto& group = identifier.routile_group();
    for (const auto& cell : group.cell_id()) {
      // Each cell gets its own key, while level, version and field_4 come from the group: a group
      // of three cells adds three entries that differ only in x and y.
      RoutilePrimaryKeyProto key;
      key.mutable_cell_id()->set_x(cell.x());
      key.mutable_cell_id()->set_y(cell.y());
      key.set_level(group.level());
      key.set_dataset_version(group.dataset_version());
      key.set_field_4(group.field_4());
      ZUD_RETURN_IF_ERROR(index->AddRegionToCellEntry(region, key));
    }
  }
  index->pending_regions()[region] = version.value;
  int64_t size = 0;
  // Sums over the tiles the index now lists for the region, not over the identifiers passed in.
  ZUD_RETURN_IF_ERROR(index->ForEachCellEntryOfRegion(
      region, [&size](const RoutilePrimaryKeyProto& key,
                      const lumo_zud_offline::routing::RCellHeader& header) {
        return AddTileStoredSize(&size, key, header);
      }));
  return size;
}

Status RoutingController::DeleteAllData() {
  ReadyLock lock(this);
  // Only a caller's explicit transaction is tested here; single operations finish theirs before
  // giving up the lock.
  if (transaction_) return Status(kCodeFailure, kStoreNoTransaction);
  std::shared_ptr<RoadGraphIndex> index;
  ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index));
  return index->Reset();
}

Status RoutingController::OnProcessingFinished() {
  ReadyLock lock(this);
  // Both flags count: the first is this controller's record of a caller's transaction, the second
  // the store's own state. Releasing the index under either would take it from work still in
  // progress.
  if (transaction_ || store_.transaction_open()) {
    return Status(kCodeFailure, kStoreNoTransaction);
  }
  store_.ReleaseIndex();
  return Status();
}

// Opens the index directly instead of through the store, so it needs no transaction.
StatusOr<bool> RoutingController::IsStoreEmpty() {
  ReadyLock lock(this);
  std::shared_ptr<RoadGraphIndex> index;
  ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index));
  return RoadGraphIndexIsEmpty(*index);
}

}  // namespace zud
