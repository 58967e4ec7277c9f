// PaintController: the paint tile store of one account behind the handle of
// OfflinePerAccountPaintControllerImpl. It owns the two storage directories (the primary one
// with the region and resource lists and the archives, the tile one with the frustum files)
// and the three stores over them, keeps the transaction flag, and passes each downloaded
// resource file to the store that keeps it.
//
// Thread-safe. Each store locks itself. Resource-file processing and the transaction calls
// are serialised by the controller's processing lock, taken before any store's mutex, so that
// finding, writing and listing one frustum cannot interleave with another thread's.
#ifndef ZUD_OFFLINE_PAINT_PAINT_CONTROLLER_H_
#define ZUD_OFFLINE_PAINT_PAINT_CONTROLLER_H_

#include <atomic>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/system_calls.h"
#include "offline/paint/paint_region_manager.h"
#include "offline/paint/paint_resource_store.h"
#include "offline/paint/paint_tile_store.h"
#include "util/status.h"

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
  // Writes the region list, then commits the pending archives, then closes the transaction.
  // 1006 without a transaction. A failed write is returned with the transaction still open
  // and the archives still pending, so the commit can be retried.
  virtual Status CommitTransaction();
  // Opens the downloaded file at `path` (with its payload key and serialized verification
  // information) and stores what it holds: a region definition (listed inactive), a resource
  // archive, or a tile frustum (listed unassigned; one already stored under `resource_id` is
  // success without reading the payload; a delta names its stored base in header field 6).
  // Outside a transaction the store's list is committed at once. Errors: the reader's
  // failures; 1005 when the header has no paint part; 1072 when a delta's base is not stored;
  // the stores' failures.
  virtual Status ProcessResourceFile(const std::string& resource_id, const std::string& path,
                                     const std::string& key, const std::string& verification);

  bool in_transaction() const { return in_transaction_.load(); }
  PaintRegionManager* region_manager() const { return region_manager_.get(); }
  PaintTileStore* tile_store() const { return tile_store_.get(); }
  PaintResourceStore* resource_store() const { return resource_store_.get(); }
  LocalDirectory* primary_directory() const { return primary_.get(); }
  LocalDirectory* tile_directory() const { return tiles_.get(); }

 private:
  Status ProcessTileFrustum(const std::string& resource_id, ResourceReader* reader)
      ZUD_REQUIRES(process_mutex_);

  std::atomic<bool> in_transaction_{false};
  SystemCalls::Holder* const holder_;
  std::unique_ptr<PaintRegionManager> region_manager_;
  std::unique_ptr<PaintTileStore> tile_store_;
  std::unique_ptr<PaintResourceStore> resource_store_;
  std::unique_ptr<LocalDirectory> primary_;
  std::unique_ptr<LocalDirectory> tiles_;
  // Serialises resource-file processing and the transaction calls; taken before any store's
  // mutex and never together with the fetch mutex.
  Mutex process_mutex_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_CONTROLLER_H_
