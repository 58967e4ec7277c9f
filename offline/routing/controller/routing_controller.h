// RoutingController: the controller behind one OfflineRoutingControllerImpl handle. It owns the
// routing data store of whole downloaded regions (resource files, regions, transactions,
// deletion) and answers directions requests through a per-call route engine with the search
// side's waypoint lookup. Data operations outside an explicit transaction run in one of their
// own. Thread-safe as RoutingControllerBase says: each call holds the controller lock.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/routing/controller/routing_controller_base.h"
#include "offline/routing/engine/waypoint_lookup.h"
#include "offline/routing/store/routing_data_store.h"
#include "util/statusor.h"

namespace zud {

// The reroute operation, through which nativeGetReroute reaches either controller.
class RerouteInterface {
 public:
  virtual ~RerouteInterface() = default;
  virtual Status GetReroute(const lumo_zud_offline::common::RequestContext& context,
                            const zud::OfflineReroutingParametersProto& parameters,
                            const zud::directions::VelkinDirectionsRequestProto& request,
                            const zud::directions::VelkinDirectionsResponseProto& current,
                            int trip_index,
                            zud::directions::VelkinDirectionsResponseProto* response,
                            lumo_zud_offline::routing::GetDirectionsStatsProto* stats) = 0;
};

class RoutingController : public RoutingControllerBase, public RerouteInterface {
 public:
  // The controller over two storage roots, with the search side's waypoint lookup (borrowed;
  // it outlives the controller). (kCodeFailure, 0) without a lookup, and for roots that
  // PrepareRoots refuses (which creates them when absent).
  static StatusOr<std::unique_ptr<RoutingController>> Create(
      const std::string& metadata_directory, const std::string& data_directory,
      WaypointLookup* lookup);
  // `lookup` (borrowed, not null) outlives the controller; the roots are used as they are
  // (Create checks them).
  RoutingController(const std::string& metadata_directory, const std::string& data_directory,
                    WaypointLookup* lookup);
  ~RoutingController() override;

  Status GetDirections(const lumo_zud_offline::common::RequestContext& context,
                       const zud::directions::VelkinDirectionsRequestProto& request,
                       zud::directions::VelkinDirectionsResponseProto* response,
                       lumo_zud_offline::routing::GetDirectionsStatsProto* stats);

  Status GetReroute(const lumo_zud_offline::common::RequestContext& context,
                    const zud::OfflineReroutingParametersProto& parameters,
                    const zud::directions::VelkinDirectionsRequestProto& request,
                    const zud::directions::VelkinDirectionsResponseProto& current, int trip_index,
                    zud::directions::VelkinDirectionsResponseProto* response,
                    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) override;

  void NoOperation() {}
  // A second Begin without a Commit: (kCodeFailure, kStoreNoTransaction). The flag stays set
  // when the store's own Begin fails, until CommitTransaction.
  Status BeginTransaction();
  Status CommitTransaction();

  // Each runs in the open transaction, or in one of its own that it commits, after failed work
  // too: the work's failure is returned when it failed, else a failing commit's.
  Status ProcessResourceFile(const std::string& identifier, const std::string& path,
                             const std::string& key, const std::string& verification);
  // Records the region's tiles and dataset version and returns the stored bytes of its tiles;
  // an empty list deletes the region (0). Every identifier is checked before anything changes:
  // kStoreResourceUnparsable, kStoreBadTileData (unknown case, mixed versions, no metadata),
  // (kCodeNotFound, kStoreNoCellEntry) for an unknown dataset.
  StatusOr<int64_t> OnRegionProcessed(const std::string& region,
                                      const std::vector<std::string>& identifiers);
  Status DeleteRegion(const std::string& region);
  Status DeleteResources(const std::vector<std::string>& identifiers);
  // Both refuse while a transaction is open (kStoreNoTransaction).
  Status DeleteAllData();
  Status OnProcessingFinished();
  StatusOr<bool> IsStoreEmpty();

  RoutingDataStore* data_store() { return &store_; }

 private:
  // Runs `work` in the open transaction or an implicit one.
  Status InTransaction(const std::function<Status()>& work) ZUD_REQUIRES(mu_);
  StatusOr<int64_t> RegionProcessed(const std::string& region,
                                    const std::vector<std::string>& identifiers) ZUD_REQUIRES(mu_);

  WaypointLookup* const lookup_;
  RoutingDataStore store_;
  bool transaction_ ZUD_GUARDED_BY(mu_) = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_H_
