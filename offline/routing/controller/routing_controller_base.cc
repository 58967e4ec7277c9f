#include "offline/routing/controller/routing_controller_base.h"

#include <utility>

#include "util/statusor.h"

namespace zud {

bool RoadGraphIndexIsEmpty(RoadGraphIndex& index) {
  const auto& cells = index.index();
  return cells.superblock_size() == 0 && cells.region_size() == 0 && cells.dataset_size() == 0 &&
         index.dataset_overrides().empty() && index.pending_regions().empty() &&
         index.modified_superblocks().empty();
}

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

RoutingControllerBase::~RoutingControllerBase() {
  if (trace_ != nullptr) trace_->Write("");
}

Status RoutingControllerBase::PerformExpensiveInitialization(bool* empty) {
  MutexLock lock(&mu_);
  if (ready_) return Status(kCodeFailure, 0);
  ready_ = true;
  // Waiting calls wake now but run only once this call has released the lock.
  ready_cv_.SignalAll();
  std::shared_ptr<RoadGraphIndex> index;
  ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index));
  bool stale = false;
  ZUD_RETURN_IF_ERROR(index->ForEachStaleCellEntry(
      [&stale](const lumo_zud_offline::routing::RoutilePrimaryKeyProto&,
               const lumo_zud_offline::routing::RCellHeader&) {
        stale = true;
        return false;
      }));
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
  if (--tile_work_ > 0) return Status();
  index_.reset();
  return OnAllRoadGraphTileWorkEnded();
}

Status RoutingControllerBase::CreateRoadGraph(std::unique_ptr<RoadGraph>* out) {
  std::shared_ptr<RoadGraphIndex> index;
  ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(&owner_, &index));
  return zud::CreateRoadGraph(graph_data_directory_, std::move(index), out);
}

std::unique_ptr<RouteEngine> RoutingControllerBase::MakeEngine() {
  // The engine runs inside the caller's locked call: the factory needs no lock of its own.
  return std::make_unique<RouteEngine>(
      [this](std::unique_ptr<RoadGraph>* out) ZUD_NO_THREAD_SAFETY_ANALYSIS {
        return CreateRoadGraph(out);
      },
      trace_.get());
}

}  // namespace zud
