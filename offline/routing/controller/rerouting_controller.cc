#include "offline/routing/controller/rerouting_controller.h"

#include <memory>

namespace zud {

RerouteTileStoreController::RerouteTileStoreController(const std::string& metadata_directory,
                                                       const std::string& data_directory)
    : RoutingControllerBase(metadata_directory, data_directory),
      store_(data_directory, /*routing=*/false, &owner_) {}

RerouteTileStoreController::~RerouteTileStoreController() = default;

Status RerouteTileStoreController::OnAllRoadGraphTileWorkEnded() {
  if (!store_transaction_) return Status();
  ZUD_RETURN_IF_ERROR(store_.CommitTransaction());
  store_transaction_ = false;
  return Status();
}

Status ReroutingController::GetReroute(
    const lumo_zud_offline::common::RequestContext& context,
    const zud::OfflineReroutingParametersProto& parameters,
    const zud::directions::VelkinDirectionsRequestProto& request,
    const zud::directions::VelkinDirectionsResponseProto& current, int trip_index,
    zud::directions::VelkinDirectionsResponseProto* response,
    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) {
  ReadyLock lock(this);
  std::unique_ptr<RouteEngine> engine = MakeEngine();
  return engine->GetReroute(context, parameters, request, current, trip_index, response, stats);
}

}  // namespace zud
