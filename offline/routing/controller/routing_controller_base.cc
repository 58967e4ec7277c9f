/*
 * Serialises a controller's work under one mutex and holds requests back until initialization has
 * been attempted. Tile-work calls share the index kept in index_, while every road graph made here
 * gets its index through owner_. A snap tile comes from such a graph: the dataset of the wanted
 * version is added, the tile covering the point is looked up at that dataset's level, then
 * converted and, on request, localized. Snap-tile calls therefore belong between
 * BeginRoadGraphTileWork and EndRoadGraphTileWork.
 */
#include "offline/routing/controller/routing_controller_base.h"

#include <utility>

#include "offline/common/io/store_root.h"
#include "offline/routing/controller/snaptiles.h"

namespace zud {

// Edits not yet written count as content: one pending region record makes this false even when the
// cell index lists nothing.
bool RoadGraphIndexIsEmpty(RoadGraphIndex& index) {
  const auto& cells = index.index();
  return cells.superblock_size() == 0 && cells.region_size() == 0 && cells.dataset_size() == 0 &&
         index.dataset_overrides().empty() && index.pending_regions().empty() &&
         index.modified_superblocks().empty();
}

// Wait gives up the mutex while it sleeps, which lets PerformExpensiveInitialization take it and
// set ready_. The loop tests the flag again because a condition variable may wake without a
// signal.
RoutingControllerBase::ReadyLock::ReadyLock(RoutingControllerBase* c) : c_(c) {
  c_->mu_.Lock();
  while (!c_->ready_) c_->ready_cv_.Wait(&c_->mu_);
}

RoutingControllerBase::ReadyLock::~ReadyLock() { c_->mu_.Unlock(); }

RoutingControllerBase::RoutingControllerBase(const std::string& metadata_directory,
                                             const std::string& data_directory)
    : graph_data_directory_(data_directory) {
  owner_.metadata_directory = metadata_directory;
  owner_.data_directory = data_directory;
}

Status RoutingControllerBase::PrepareRoots(const std::string& metadata_directory,
                                           const std::string& data_directory) {
  // A failure here leaves the data directory untouched; a failure on the second root leaves the
  // first one in place.
  ZUD_RETURN_IF_ERROR(CreateStoreRoot(metadata_directory, SystemCalls::Default()));
  return CreateStoreRoot(data_directory, SystemCalls::Default());
}

RoutingControllerBase::~RoutingControllerBase() {
  if (trace_ != nullptr) trace_->Write("");
}

Status RoutingControllerBase::PerformExpensiveInitialization(bool* empty) {
  MutexLock lock(&mu_);
  // ready_ also records that initialization was attempted. It is set before the steps that can
  // fail, so a failed open or reset still lets waiting calls through, and a later call is refused.
  if (ready_) return Status(kCodeFailure, 0);
  ready_ = true;
  // Waiting calls wake now but run only once this call has released the lock.
  ready_cv_.SignalAll();
  std::shared_ptr<RoadGraphIndex> index;
  ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index));
  bool stale = false;
  // One stale cell condemns the whole store, so the callback returns false to end the walk at the
  // first.
  ZUD_RETURN_IF_ERROR(index->ForEachStaleCellEntry(
      [&stale](const lumo_zud_offline::routing::RoutilePrimaryKeyProto&,
               const lumo_zud_offline::routing::RCellHeader&) {
        stale = true;
        return false;
      }));
  // The reset comes before the emptiness test, so a store that was just cleared reports *empty as
  // true. On an error return *empty is not written.
  if (stale) ZUD_RETURN_IF_ERROR(index->Reset());
  *empty = RoadGraphIndexIsEmpty(*index);
  return Status();
}

Status RoutingControllerBase::BeginRoadGraphTileWork() {
  ReadyLock lock(this);
  if (index_ == nullptr) ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index_));
  ++tile_work_;
  return Status();
}

Status RoutingControllerBase::EndRoadGraphTileWork() {
  ReadyLock lock(this);
  if (tile_work_ <= 0) return Status(kCodeFailure, 0);
  snaptile_localizer_.reset();
  // With two open periods the first End takes the count from 2 to 1 and keeps the index; the
  // second reaches 0, releases it and only then runs the hook.
  if (--tile_work_ > 0) return Status();
  index_.reset();
  return OnAllRoadGraphTileWorkEnded();
}

Status RoutingControllerBase::GetAvailableVersionsForSnaptile(int32_t x, int32_t y,
                                                              std::vector<int32_t>* versions) {
  ReadyLock lock(this);
  versions->clear();
  if (index_ == nullptr) return Status(kCodeFailure, 0);
  return index_->ForEachCellEntryAt(
      x, y, [versions](int32_t, int32_t, int32_t version, int32_t, int32_t) {
        versions->push_back(version);
        return true;
      });
}

StatusOr<std::unique_ptr<corvid::SnaptileDatasetMetadata>>
RoutingControllerBase::GetSnaptileMetadata(int32_t version) {
  ReadyLock lock(this);
  if (index_ == nullptr) return Status(kCodeFailure, 0);
  lumo_zud_offline::routing::DatasetEntry entry;
  ZUD_RETURN_IF_ERROR(index_->GetDataset(version, &entry));
  auto metadata = std::make_unique<corvid::SnaptileDatasetMetadata>();
  ZUD_RETURN_IF_ERROR(SnaptileMetadataOf(entry, metadata.get()));
  return metadata;
}

StatusOr<std::unique_ptr<corvid::Snaptile>> RoutingControllerBase::GetSnaptile(int32_t x,
                                                                               int32_t y,
                                                                               int32_t version) {
  ReadyLock lock(this);
  return SnaptileLocked(x, y, version);
}

// Kept apart from GetSnaptile because GetLocalizedSnaptile already holds the lock, and taking it
// twice would deadlock.
StatusOr<std::unique_ptr<corvid::Snaptile>> RoutingControllerBase::SnaptileLocked(
    int32_t x, int32_t y, int32_t version) {
  if (index_ == nullptr) return Status(kCodeFailure, 0);
  std::unique_ptr<RoadGraph> graph;
  ZUD_RETURN_IF_ERROR(CreateRoadGraph(&graph));
  int32_t layer = 0;
  ZUD_RETURN_IF_ERROR(graph->AddDataset(version, &layer));
  lumo_zud_offline::routing::DatasetEntry entry;
  ZUD_RETURN_IF_ERROR(index_->GetDataset(version, &entry));
  const int32_t level = entry.tile_level();
  // Bounds the shift below to 0..15. At level 12 it is 3, so x = 20485 on the level-15 grid falls
  // in tile column 2560; at level 15 the coordinates stay as they are.
  if (level < 0 || level > 15) return Status(kCodeFailure, 0);
  RoadGraphTile* tile =
      graph->FindTileAt(x >> (15 - level), y >> (15 - level), static_cast<uint32_t>(layer));
  std::unique_ptr<corvid::Snaptile> snap;
  Status status;
  if (tile != nullptr) {
    snap = std::make_unique<corvid::Snaptile>();
    status = MakeSnaptile(graph.get(), tile, snap.get());
  }
  // Read even when no tile was found, so that an error met by the graph is not passed off as an
  // absent tile. It also takes precedence over the conversion's own status.
  Status deferred = graph->TakeDeferredStatus();
  if (!deferred.ok()) return deferred;
  if (!status.ok()) return status;
  return snap;
}

StatusOr<std::unique_ptr<corvid::Snaptile>> RoutingControllerBase::GetLocalizedSnaptile(
    const std::string& language, const std::string& region, int32_t x, int32_t y,
    int32_t version) {
  ReadyLock lock(this);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<corvid::Snaptile> snap, SnaptileLocked(x, y, version));
  if (snap == nullptr) return snap;
  if (snaptile_localizer_ == nullptr) snaptile_localizer_ = std::make_unique<Localizer>();
  // Set on every call, since the kept localizer may still hold the previous caller's language and
  // region.
  snaptile_localizer_->SetLocale(language, region);
  ZUD_RETURN_IF_ERROR(LocalizeSnaptile(*snaptile_localizer_, snap.get()));
  return snap;
}

Status RoutingControllerBase::CreateRoadGraph(std::unique_ptr<RoadGraph>* out) {
  std::shared_ptr<RoadGraphIndex> index;
  // Goes through owner_ and not index_, so directions work outside a tile-work period.
  ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index));
  // The zud:: qualifier is needed: inside the class the plain name finds this member, not the free
  // function.
  return zud::CreateRoadGraph(graph_data_directory_, std::move(index), out);
}

// The engine keeps `this` and the raw trace_ pointer, so it must not outlive the controller and
// may build graphs only while mu_ is held. CreateRoadGraph is virtual, so a subclass's override is
// the one used.
std::unique_ptr<RouteEngine> RoutingControllerBase::MakeEngine() {
  // The engine runs inside the caller's locked call: the factory needs no lock of its own.
  return std::make_unique<RouteEngine>(
      [this](std::unique_ptr<RoadGraph>* out) ZUD_NO_THREAD_SAFETY_ANALYSIS {
        return CreateRoadGraph(out);
      },
      trace_.get());
}

}  // namespace zud
