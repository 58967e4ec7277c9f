// RerouteTileStoreController and ReroutingController: the controller behind one
// OfflineReroutingController handle. It keeps its own store of individually downloaded
// road-graph tiles (the store opens a transaction before a tile write; the last tile-work
// period commits it) and answers reroute requests on them. Thread-safe as
// RoutingControllerBase says.
#ifndef ZUD_OFFLINE_ROUTING_CONTROLLER_REROUTING_CONTROLLER_H_
#define ZUD_OFFLINE_ROUTING_CONTROLLER_REROUTING_CONTROLLER_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "offline/routing/controller/routing_controller.h"
#include "offline/routing/controller/routing_controller_base.h"
#include "offline/routing/engine/waypoint_lookup.h"
#include "offline/routing/store/routing_data_store.h"

namespace zud {

// What the payload key of downloaded tiles is derived from: a seed text and one factor per
// key byte, agreed with whoever enciphers the tiles. No values are built in.
struct RerouteTileKeySeed {
  std::string seed;
  std::array<uint8_t, 16> factors{};
};

// The payload key: a 16-byte seed gives byte i = ((seed[i] | 1) * factors[i]) mod 256; a seed of
// any other length is the key unchanged.
std::string DeriveRerouteTileKey(const RerouteTileKeySeed& seed);

// The region that lists every tile of a dataset version: "reroutiles-" + the version.
std::string RerouteTileRegion(int32_t dataset_version);

class RerouteTileStoreController : public RoutingControllerBase {
 public:
  RerouteTileStoreController(const std::string& metadata_directory,
                             const std::string& data_directory);
  ~RerouteTileStoreController() override;

  // Without a seed (the default) enciphered payloads are refused and plain ones still load.
  void set_tile_key_seed(std::optional<RerouteTileKeySeed> seed);

  // Stores one downloaded corvid.RoadGraphTileProto of kind 1 (routiles of a cell) or 2 (a
  // snap tile) under `dataset_version`, stamped `stamp` (0: no stamp), listed in the version's
  // region; its dataset metadata (when given) becomes the version's dataset entry. A tile
  // already stored under its key only gets its stamp refreshed. Works in the tile store's
  // transaction, opened here when needed and committed when the last tile-work period ends.
  // (kCodeFailure, 0): bytes that do not parse, no tile-work period, another kind, a payload
  // that cannot be opened (an enciphered one without seed), a snap tile without header;
  // kStoreBadTileCoordinates, the store's and the index's errors. A failure undoes nothing.
  Status AddRoadGraphTile(const std::string& bytes, int32_t dataset_version, int64_t stamp);
  // Removes every tile stamped at or before `limit` (no stamp counts as 0), and the dataset
  // entry of every version left without a newer tile. (kCodeFailure, 0) outside a tile-work
  // period; the index's and the store's errors.
  Status ExpireAllRoadGraphTilesOlderThan(int64_t limit);

  RoutingDataStore* data_store() { return &store_; }

 protected:
  // Commits the tile store's open transaction. The flag clears whether or not the commit
  // succeeds: the store closes its transaction either way, and the next tile work opens a new
  // one.
  Status OnAllRoadGraphTileWorkEnded() override ZUD_REQUIRES(mu_);

 private:
  Status OpenStoreTransaction() ZUD_REQUIRES(mu_);
  Status AddRoutingTile(const corvid::RoadGraphTileProto& tile, const std::string& key,
                        int32_t dataset_version, int64_t stamp) ZUD_REQUIRES(mu_);
  Status AddSnapTile(const corvid::RoadGraphTileProto& tile, const std::string& key,
                     int32_t dataset_version, int64_t stamp) ZUD_REQUIRES(mu_);
  Status WriteSnapTile(const corvid::Snaptile& snap,
                       const lumo_zud_offline::routing::RoutilePrimaryKeyProto& key,
                       int64_t stamp) ZUD_REQUIRES(mu_);
  // Opens `payload` into *out: false for what ReadRerouteTile refuses and for an enciphered
  // payload without a key.
  bool OpenPayload(const corvid::RoadGraphTileProto::EncodedPayload& payload,
                   const std::string& key, MessageLite* out) const;

 protected:
  RoutingDataStore store_;
  bool store_transaction_ ZUD_GUARDED_BY(mu_) = false;
  std::optional<RerouteTileKeySeed> key_seed_ ZUD_GUARDED_BY(mu_);
};

// Borrows no waypoint lookup, so it stamps the click tracking of its answers itself, with the
// annotation the search side's lookup uses.
class ReroutingController : public RerouteTileStoreController,
                            public RerouteInterface,
                            private DirectionsTracking {
 public:
  using RerouteTileStoreController::RerouteTileStoreController;

  // The controller over two storage roots; (kCodeFailure, 0) for roots that PrepareRoots
  // refuses (which creates them when absent).
  static StatusOr<std::unique_ptr<ReroutingController>> Create(
      const std::string& metadata_directory, const std::string& data_directory);

  // Reroutes on the stored tiles; when the context carries a tracking text, the answer gets its
  // click-tracking tokens and event ids as a RoutingController's reroute does.
  Status GetReroute(const lumo_zud_offline::common::RequestContext& context,
                    const zud::OfflineReroutingParametersProto& parameters,
                    const zud::directions::VelkinDirectionsRequestProto& request,
                    const zud::directions::VelkinDirectionsResponseProto& current, int trip_index,
                    zud::directions::VelkinDirectionsResponseProto* response,
                    lumo_zud_offline::routing::GetDirectionsStatsProto* stats) override;

 private:
  // DirectionsTracking.
  void AnnotateSubElementTracking(const std::string& tracking_text,
                                  const lumo_velkin::LoggingParams& logging,
                                  zud::directions::DirectionsResponse* response,
                                  int* counter) override;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_CONTROLLER_REROUTING_CONTROLLER_H_
