// PaintRegionManager: the region list ("paint-regions.data" in the primary directory) and the
// resource list of every region (a file named by the Base32 form of its region_id), with a
// 16-entry cache of resource lists, and the lookups that find the frustum resource serving a
// tile, the stored frustum of a resource id, and the stored frustums of overlapping regions.
//
// The list is loaded lazily; memory is the truth afterwards and the file follows on Commit.
// A list file that cannot be read fails the operation and is tried again next time; only one
// that does not parse is a failed load (LoadFailed), after which memory starts empty. Until a
// list is written over such a file, tiles are not served from the empty memory: the lookup
// fails, since the regions the file held are unknown, not absent.
//
// Thread-safe: every operation holds the manager's mutex for its whole run; the manager calls
// no other store.
#ifndef ZUD_OFFLINE_PAINT_PAINT_REGION_MANAGER_H_
#define ZUD_OFFLINE_PAINT_PAINT_REGION_MANAGER_H_

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/resource_reader.h"
#include "offline/common/io/system_calls.h"
#include "proto/paint/paint_protos.pb.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

class PaintRegionManager {
 public:
  static constexpr char kListFileName[] = "paint-regions.data";
  static constexpr int64_t kResourceListCacheUnits = 16;

  // Both directories and `holder` are borrowed and must outlive the manager.
  PaintRegionManager(LocalDirectory* primary, LocalDirectory* tiles,
                     SystemCalls::Holder* holder = SystemCalls::Default());
  PaintRegionManager(const PaintRegionManager&) = delete;
  PaintRegionManager& operator=(const PaintRegionManager&) = delete;
  virtual ~PaintRegionManager();

  // Appends an inactive entry for the OfflinePaintRegion that `reader` delivers, unless an
  // entry of `resource_id` exists. The reader's failure; 1027 when the payload does not parse.
  // Nothing is written.
  virtual Status AddRegion(const std::string& resource_id, ResourceReader* reader);
  // The frustum resource serving `tile`: among active entries the largest version, ties to the
  // later entry. (kCodeNotFound, 0) when none covers it; 1032 while the list file on disk is
  // one that did not parse; 1039 to 1041 for a broken resource list; the resource list's load
  // failures.
  virtual StatusOr<lumo_zud_offline::paint::OfflinePaintFrustumResource> FindFrustumForTile(
      const lumo_util::TileCoordinateProto& tile);
  // The stored frustum resource of `resource_id`: an unassigned one, else one that an active
  // region covering `frustum_id` lists. (kCodeNotFound, 0) when none; when none and the
  // collection failed, its failure (so a frustum is not stored again under a new key while an
  // unreadable list holds it).
  virtual StatusOr<lumo_zud_offline::paint::OfflinePaintFrustumResource> FindFrustumByResourceId(
      const std::string& resource_id, const lumo_zud_offline::paint::TileFrustumId& frustum_id);
  // Builds the resource list of region `region_id` from the frustums of `resource_ids`
  // (unassigned ones, or ones of overlapping active regions), makes the last entry of the
  // region among those ids the active one, returns frustums the region stopped using to the
  // unassigned list, and writes both files. Returns the total size of the region's frustum
  // files. 1028, 1029, 1034 (with the tile in its text), 1035 to 1037, 1046; the failures of
  // the lookups, sizes and writes. On failure memory and files are as before the call.
  virtual StatusOr<int64_t> MarkRegionProcessed(const std::string& region_id,
                                                const std::vector<std::string>& resource_ids);
  // Deactivates every entry of `region_id`; frustums no active region references any more
  // become unassigned. An unknown region writes nothing. On failure nothing changes.
  virtual Status DeleteRegion(const std::string& region_id);
  // Removes the unassigned frustums and inactive region definitions with these ids (and the
  // resource list file of a region left without an active entry). 1030, before anything is
  // removed, when an id names an active definition; 1045 when a list file cannot be deleted.
  // On failure memory is as before the call.
  virtual Status DeleteResources(const std::vector<std::string>& resource_ids);
  virtual Status AddUnassignedFrustum(
      const lumo_zud_offline::paint::OfflinePaintFrustumResource& frustum);
  // Puts `frustum`, whose file was written again (under a new key), in place of every
  // reference to its resource_id: the unassigned frustums of that id, and the cell that holds
  // it in the resource list of each active region covering it, whose file is written at once
  // (the frustum file it describes has changed). When nothing references it, it becomes
  // unassigned. A resource list that is missing, does not parse or lacks the cell is left as
  // it is: its region is rebuilt when it is processed again. Other load failures and the
  // writes' failures are returned, with the lists written so far in place. The region list
  // is not written here.
  virtual Status ReplaceFrustum(
      const lumo_zud_offline::paint::OfflinePaintFrustumResource& frustum);
  // Writes the list file.
  virtual Status Commit();
  // Loaded and empty; the cache cleared; nothing written.
  virtual void Reset();
  // Loads the list file unless loaded: its read failure, which is retried next time.
  virtual Status Load();
  virtual bool LoadFailed();
  // Loaded with no entries and no unassigned frustums; false when the list cannot be read.
  virtual bool IsEmpty();

  // A copy of the loaded list (empty when it cannot be read), for tests and the controller.
  lumo_zud_offline::paint::OfflinePaintRegionList region_list();

  // Geometry of frustum groups. Same shape: equal root zoom and equal zoom_levels.
  static bool SameShape(const lumo_zud_offline::paint::TileFrustumId& a,
                        const lumo_zud_offline::paint::TileFrustumId& b);
  // The cell of `group` holding root tile (x, y) at its root zoom (wrapped differences).
  static bool GroupCell(const lumo_zud_offline::paint::TileFrustumGroup& group, int64_t x,
                        int64_t y, int* cell);
  // The overlap of two groups of one shape, without wrap-around.
  static bool IntersectFrustumGroups(const lumo_zud_offline::paint::TileFrustumGroup& a,
                                     const lumo_zud_offline::paint::TileFrustumGroup& b,
                                     int64_t* x, int64_t* y, int64_t* width, int64_t* height);
  // The first group of `region` of the frustum's shape that holds its root tile.
  static bool FindFrustumGroup(const lumo_zud_offline::paint::OfflinePaintRegion& region,
                               const lumo_zud_offline::paint::TileFrustumId& frustum, int* group,
                               int* cell);

 protected:
  using ResourceListCache =
      DeletingLRUCache<std::string, lumo_zud_offline::paint::OfflinePaintRegionResources>;

  Status EnsureLoaded() ZUD_REQUIRES(mutex_);
  Status WriteListFile(const lumo_zud_offline::paint::OfflinePaintRegionList& list)
      ZUD_REQUIRES(mutex_);
  Status LoadRegionResources(const std::string& region_id, bool create)
      ZUD_REQUIRES(mutex_);
  StatusOr<bool> RegionResourcesExist(const std::string& region_id)
      ZUD_REQUIRES(mutex_);
  // A copy of the cached resource list of `region_id`; false when it is not cached.
  bool CachedResources(const std::string& region_id,
                       lumo_zud_offline::paint::OfflinePaintRegionResources* resources)
      ZUD_REQUIRES(mutex_);
  // Writes `resources` as the resource list file of its region_id and caches it: 1046 without
  // a region_id; the name's and the write's failures (the cache then unchanged).
  Status WriteRegionResources(
      const lumo_zud_offline::paint::OfflinePaintRegionResources& resources)
      ZUD_REQUIRES(mutex_);
  // Element (group, cell) of the cached resource list of `region_id`: 1039 to 1041.
  StatusOr<lumo_zud_offline::paint::OfflinePaintFrustumResource> ListedFrustum(
      const std::string& region_id, int group, int cell) ZUD_REQUIRES(mutex_);
  Status ReturnUnreferencedFrustum(const lumo_zud_offline::paint::OfflinePaintFrustumResource& f)
      ZUD_REQUIRES(mutex_);
  Status CollectFrustumResources(
      const lumo_zud_offline::paint::OfflinePaintRegion& region,
      const std::set<std::string>& wanted,
      std::map<std::string, lumo_zud_offline::paint::OfflinePaintFrustumResource>* found)
      ZUD_REQUIRES(mutex_);

  // Memory as it stood, to be put back when an operation fails.
  struct Snapshot {
    lumo_zud_offline::paint::OfflinePaintRegionList list;
    std::string region_id;
    bool had_resources = false;
    lumo_zud_offline::paint::OfflinePaintRegionResources resources;
  };
  Snapshot TakeSnapshot(const std::string& region_id) ZUD_REQUIRES(mutex_);
  void Restore(Snapshot snapshot) ZUD_REQUIRES(mutex_);
  StatusOr<int64_t> ProcessRegion(const std::string& region_id,
                                  const std::vector<std::string>& resource_ids,
                                  const Snapshot& before) ZUD_REQUIRES(mutex_);

  LocalDirectory* const primary_;
  LocalDirectory* const tiles_;
  SystemCalls::Holder* const holder_;
  Mutex mutex_;
  bool loaded_ ZUD_GUARDED_BY(mutex_) = false;
  bool load_failed_ ZUD_GUARDED_BY(mutex_) = false;
  // The list file on disk did not parse, and no list has been written over it since.
  bool list_unparsable_ ZUD_GUARDED_BY(mutex_) = false;
  lumo_zud_offline::paint::OfflinePaintRegionList list_ ZUD_GUARDED_BY(mutex_);
  ResourceListCache resource_lists_ ZUD_GUARDED_BY(mutex_);
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_REGION_MANAGER_H_
