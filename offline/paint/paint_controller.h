// PaintController: the paint tile store of one account behind the handle of
// OfflinePerAccountPaintControllerImpl. It owns the two storage directories (the primary one
// with the region and resource lists and the archives, the tile one with the frustum files)
// and the three stores over them, keeps the transaction flag, passes each downloaded resource
// file to the store that keeps it, serves tiles through its tile cache, and orders the
// operations that span stores (processing and deleting regions, deleting resources and all
// data).
//
// Thread-safe. Each store locks itself. Lock order: the processing lock, then the controller's
// mutex, then a store's mutex. Resource-file processing and the transaction calls take the
// processing lock, so that finding, writing and listing one frustum cannot interleave with
// another thread's; the tile fetch and the deletions take the mutex, which guards the tile
// cache; DeleteAllData takes both.
#ifndef ZUD_OFFLINE_PAINT_PAINT_CONTROLLER_H_
#define ZUD_OFFLINE_PAINT_PAINT_CONTROLLER_H_

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/system_calls.h"
#include "offline/paint/paint_region_manager.h"
#include "offline/paint/paint_resource_store.h"
#include "offline/paint/paint_tile_cache.h"
#include "offline/paint/paint_tile_store.h"
#include "proto/paint/paint_protos.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// The directories and stores a controller is made of. The stores borrow the directories.
struct PaintStores {
  std::unique_ptr<LocalDirectory> primary;
  std::unique_ptr<LocalDirectory> tiles;
  std::unique_ptr<PaintRegionManager> region_manager;
  std::unique_ptr<PaintTileStore> tile_store;
  std::unique_ptr<PaintResourceStore> resource_store;
};

class PaintController {
 public:
  // Bytes of group neighbours that a tile fetch may add to the cache.
  static constexpr uint32_t kPrefetchBudget = 0x20000;

  // The stores over the two paths; frustum files are encrypted when the paths differ
  // byte-wise. No file is touched. `holder` must outlive the stores.
  static PaintStores MakeStores(const std::string& primary_path, const std::string& tile_path,
                                SystemCalls::Holder* holder = SystemCalls::Default());

  PaintController(const std::string& primary_path, const std::string& tile_path,
                  SystemCalls::Holder* holder = SystemCalls::Default());
  // Over stores made elsewhere (tests give fakes); every member of `stores` is set.
  PaintController(PaintStores stores, SystemCalls::Holder* holder);
  PaintController(const PaintController&) = delete;
  PaintController& operator=(const PaintController&) = delete;
  virtual ~PaintController();

  // Opens a transaction: inside one, processed files change the region list in memory only and
  // archives stay pending. 1073 when one is open.
  virtual Status BeginTransaction();
  // Closes the transaction, then writes the region list and commits the pending archives.
  // 1006 without a transaction. A failed write is returned with the transaction closed: a
  // failed region list leaves the archives pending (invisible) until a later commit, and the
  // next list write carries the region changes.
  virtual Status CommitTransaction();
  // Opens the downloaded file at `path` (with its payload key and serialized verification
  // information) and stores what it holds: a region definition (listed inactive), a resource
  // archive, or a tile frustum (listed unassigned; one already stored under `resource_id` is
  // success without reading the payload; a delta names its stored base in header field 6).
  // A download heals what damage it can: a frustum stored under `resource_id` whose file does
  // not read whole (PaintTileStore::CheckFrustumFile) is stored again from the download and
  // replaces every reference to the old file; one that only a damaged resource list could
  // hold (missing, unparsable, or not matching its region) is stored again as unassigned, so
  // that processing the region rebuilds its list. A delta against a damaged base fails as
  // its base stream does. Outside a transaction the store's list is committed at once.
  // Errors: the reader's failures; 1005 when the header has no paint part; 1072 when a
  // delta's base is not stored; the stores' failures.
  virtual Status ProcessResourceFile(const std::string& resource_id, const std::string& path,
                                     const std::string& key, const std::string& verification);

  // The bytes of the first tile of `request`, empty when the tile has no data or no active
  // region covers it (that absence is cached too). A miss reads the tile's stored group and
  // caches, besides the tile, its nearest neighbours (i+1, i-1, i+2, ...) up to the first one
  // that passes kPrefetchBudget. Errors: (kCodeFailure, 0) for a request without tiles; 1009
  // when the group read lacks the tile; the region manager's and tile store's failures
  // (nothing is cached then).
  virtual StatusOr<std::string> FetchTile(const lumo_zud_offline::paint::FetchTileRequest& request);
  // Makes the region's definition among `resource_ids` active with those frustums (see
  // PaintRegionManager::MarkRegionProcessed), clears the tile cache, and returns the bytes of
  // the region's frustum files plus those of the committed archives named in `resource_ids`.
  virtual StatusOr<int64_t> OnRegionProcessed(const std::string& region_id,
                                              const std::vector<std::string>& resource_ids);
  // Deactivates the region; the tile cache is cleared when that succeeds.
  virtual Status DeleteRegion(const std::string& region_id);
  // Deletes the frustum files of these ids (all of them, referenced or not), then the archives,
  // then the unassigned frustums and inactive region definitions; the first failure stops the
  // later steps. The tile cache is cleared when everything succeeds.
  virtual Status DeleteResources(const std::vector<std::string>& resource_ids);
  // Closes any transaction, empties the cache and the stores in memory, then deletes both
  // directories (links inside are unlinked, never followed; a directory already absent counts
  // as deleted) and creates them again. Both directories are always attempted; the later
  // failure is returned: 1007 when one cannot be deleted, 1008 when one cannot be created.
  virtual Status DeleteAllData();
  // Whether both stores hold nothing. The first call whose list files load runs DeleteAllData
  // when a list file was proven corrupt (never after a mere read failure).
  virtual StatusOr<bool> IsEmpty();

  bool in_transaction() const { return in_transaction_.load(); }
  // The tile cache's entries and units, and its clearing, for tests and benchmarks.
  bool IsTileCached(const lumo_util::TileCoordinateProto& key);
  int64_t cached_units();
  void ClearTileCache();
  PaintRegionManager* region_manager() const { return region_manager_.get(); }
  PaintTileStore* tile_store() const { return tile_store_.get(); }
  PaintResourceStore* resource_store() const { return resource_store_.get(); }
  LocalDirectory* primary_directory() const { return primary_.get(); }
  LocalDirectory* tile_directory() const { return tiles_.get(); }

 private:
  Status ProcessTileFrustum(const std::string& resource_id, ResourceReader* reader)
      ZUD_REQUIRES(process_mutex_);
  // The fetch of a key that missed the cache: finds, reads and caches its group.
  StatusOr<std::string> FetchUncachedTile(const lumo_util::TileCoordinateProto& key)
      ZUD_REQUIRES(mutex_);
  // Deletes one directory tree and creates it again: 1007 or 1008.
  Status RecreateDirectory(LocalDirectory* directory);

  std::atomic<bool> in_transaction_{false};
  SystemCalls::Holder* const holder_;
  std::unique_ptr<PaintRegionManager> region_manager_;
  std::unique_ptr<PaintTileStore> tile_store_;
  std::unique_ptr<PaintResourceStore> resource_store_;
  std::unique_ptr<LocalDirectory> primary_;
  std::unique_ptr<LocalDirectory> tiles_;
  // Serialises resource-file processing and the transaction calls (and DeleteAllData with
  // them); taken before the mutex and any store's mutex.
  Mutex process_mutex_;
  // Guards the tile cache and orders the fetch and the deletions.
  Mutex mutex_;
  PaintTileCache tile_cache_ ZUD_GUARDED_BY(mutex_);
  std::atomic<bool> checked_{false};
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_CONTROLLER_H_
