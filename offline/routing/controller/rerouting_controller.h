// RerouteTileStoreController and ReroutingController: the controller behind one
// OfflineReroutingController handle. It keeps its own store of individually downloaded
// road-graph tiles (the store opens a transaction before a tile write; the last tile-work
// period commits it) and answers reroute requests on them. Thread-safe as
// RoutingControllerBase says.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_REROUTING_CONTROLLER_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_REROUTING_CONTROLLER_H_

#include <string>

#include "offline/routing/controller/routing_controller.h"
#include "offline/routing/controller/routing_controller_base.h"
#include "offline/routing/store/routing_data_store.h"

namespace zud {

class RerouteTileStoreController : public RoutingControllerBase {
 public:
  RerouteTileStoreController(const std::string& metadata_directory,
                             const std::string& data_directory);
  ~RerouteTileStoreController() override;

  RoutingDataStore* data_store() { return &store_; }

 protected:
  // Commits the tile store's open transaction; the flag clears only after a successful commit.
  Status OnAllRoadGraphTileWorkEnded() override ZUD_REQUIRES(mu_);

  RoutingDataStore store_;
  bool store_transaction_ ZUD_GUARDED_BY(mu_) = false;
};

class ReroutingController : public RerouteTileStoreController, public RerouteInterface {
 public:
  using RerouteTileStoreController::RerouteTileStoreController;

  Status GetReroute(const lumo_zud_offline::common::RequestContext& context,
                    const zud::OfflineReroutingParametersProto& parameters,
                    const zud::directions::VelkinDirectionsRequestProto& request,
                    const zud::directions::VelkinDirectionsResponseProto& current, int trip_index,
                    zud::directions::VelkinDirectionsResponseProto* response,
                    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) override;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_REROUTING_CONTROLLER_H_
