// RoutingControllerBase: what the two routing controllers share: the store's two directories
// and the index owner, the controller lock with its ready gate, the expensive initialization
// (opening the index and resetting a stale store), road-graph tile-work periods and the
// factory of per-request road graphs.
//
// Thread-safety: every operation takes the controller lock for the whole call. All but
// PerformExpensiveInitialization first wait, under the lock, until the controller is ready;
// those issued before the initialization block until it has run. The lock is not re-entrant.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_BASE_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_BASE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/routing/engine/route_engine.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_index.h"
#include "util/status.h"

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

  // Opens the ready gate (waking waiting calls once this one returns), opens the index and
  // resets the store when it holds tiles of another format. *empty tells whether the store
  // holds no data. A second call: (kCodeFailure, 0), changing nothing.
  Status PerformExpensiveInitialization(bool* empty);

  // A period of tile work holds the index. Begin opens it when none is held (its failure
  // leaves the count unchanged). End without an open period: (kCodeFailure, 0), nothing
  // changed; the last End releases the index and returns OnAllRoadGraphTileWorkEnded.
  virtual Status BeginRoadGraphTileWork();
  virtual Status EndRoadGraphTileWork();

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

  RoadGraphIndexOwner owner_;
  Mutex mu_;
  CondVar ready_cv_;
  bool ready_ ZUD_GUARDED_BY(mu_) = false;
  const std::string graph_data_directory_;
  std::unique_ptr<TraceSink> trace_;
  std::shared_ptr<RoadGraphIndex> index_ ZUD_GUARDED_BY(mu_);
  int32_t tile_work_ ZUD_GUARDED_BY(mu_) = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_ROUTING_CONTROLLER_BASE_H_
