// RoutingControllerBase: what the two routing controllers share: the store's two directories
// and the index owner, the controller lock with its ready gate, the expensive initialization
// (opening the index and resetting a stale store), road-graph tile-work periods, the snap
// tiles served during them and the factory of per-request road graphs.
//
// Thread-safety: every operation takes the controller lock for the whole call. All but
// PerformExpensiveInitialization first wait, under the lock, until the controller is ready;
// those issued before the initialization block until it has run. The lock is not re-entrant.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_BASE_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_BASE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/engine/route_engine.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_index.h"
#include "proto/routing/routile.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// True when the index lists no superblock, region or dataset and holds no pending edit
// (dataset overrides, region records, modified superblocks); the superblock cache is not read.
bool RoadGraphIndexIsEmpty(RoadGraphIndex& index);

class RoutingControllerBase {
 public:
  RoutingControllerBase(const std::string& metadata_directory, const std::string& data_directory);
  RoutingControllerBase(const RoutingControllerBase&) = delete;
  RoutingControllerBase& operator=(const RoutingControllerBase&) = delete;
  virtual ~RoutingControllerBase();

  // What a controller's factory checks of its two storage roots before it is built: each
  // must be a non-empty path and is created, with its missing parents, when absent
  // (CreateStoreRoot). (kCodeFailure, 0) for a root that is empty or cannot be created, so
  // that no controller ever works over the process's working directory or over a directory
  // its commits could never write.
  static Status PrepareRoots(const std::string& metadata_directory,
                             const std::string& data_directory);

  // Opens the ready gate (waking waiting calls once this one returns), opens the index and
  // resets the store when it holds tiles of another format. *empty tells whether the store
  // holds no data. A second call: (kCodeFailure, 0), changing nothing.
  Status PerformExpensiveInitialization(bool* empty);

  // A period of tile work holds the index. Begin opens it when none is held (its failure
  // leaves the count unchanged). End without an open period: (kCodeFailure, 0), nothing
  // changed; every End drops the snap-tile localizer, the last one releases the index and
  // returns OnAllRoadGraphTileWorkEnded.
  virtual Status BeginRoadGraphTileWork();
  virtual Status EndRoadGraphTileWork();

  // Snap tiles, served only during a tile-work period (else (kCodeFailure, 0)). x and y are
  // on the level-15 grid.
  // The dataset version of every stored tile that contains (x, y), repeats kept, in the
  // index's order (*versions is cleared first).
  Status GetAvailableVersionsForSnaptile(int32_t x, int32_t y, std::vector<int32_t>* versions);
  // The version's snap-tile metadata (SnaptileMetadataOf); the index's lookup errors.
  StatusOr<std::unique_ptr<corvid::SnaptileDatasetMetadata>> GetSnaptileMetadata(int32_t version);
  // The snap tile of the version's tile covering (x, y); null (OK) when none does. MakeSnaptile's
  // errors, the road graph's deferred status.
  StatusOr<std::unique_ptr<corvid::Snaptile>> GetSnaptile(int32_t x, int32_t y, int32_t version);
  // GetSnaptile with formatted names in `language` and `region`, through a localizer kept for
  // the rest of the tile-work period.
  StatusOr<std::unique_ptr<corvid::Snaptile>> GetLocalizedSnaptile(const std::string& language,
                                                                   const std::string& region,
                                                                   int32_t x, int32_t y,
                                                                   int32_t version);

  int32_t tile_work_count() {
    MutexLock lock(&mu_);
    return tile_work_;
  }

 protected:
  // Holds the controller lock once the controller is ready.
  class ZUD_SCOPED_CAPABILITY ReadyLock {
   public:
    explicit ReadyLock(RoutingControllerBase* c) ZUD_ACQUIRE(c->mu_);
    ~ReadyLock() ZUD_RELEASE();

   private:
    RoutingControllerBase* c_;
  };

  // The graph of one request over the data directory and the (opened) index. Called under the
  // controller lock.
  virtual Status CreateRoadGraph(std::unique_ptr<RoadGraph>* out) ZUD_REQUIRES(mu_);
  virtual Status OnAllRoadGraphTileWorkEnded() ZUD_REQUIRES(mu_) { return Status(); }
  // A route engine whose graph factory is this controller's CreateRoadGraph.
  std::unique_ptr<RouteEngine> MakeEngine() ZUD_REQUIRES(mu_);
  StatusOr<std::unique_ptr<corvid::Snaptile>> SnaptileLocked(int32_t x, int32_t y,
                                                             int32_t version) ZUD_REQUIRES(mu_);

  RoadGraphIndexOwner owner_;
  Mutex mu_;
  CondVar ready_cv_;
  bool ready_ ZUD_GUARDED_BY(mu_) = false;
  const std::string graph_data_directory_;
  std::unique_ptr<TraceSink> trace_;
  std::shared_ptr<RoadGraphIndex> index_ ZUD_GUARDED_BY(mu_);
  int32_t tile_work_ ZUD_GUARDED_BY(mu_) = 0;
  std::unique_ptr<Localizer> snaptile_localizer_ ZUD_GUARDED_BY(mu_);
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_BASE_H_
