#include "offline/paint/paint_controller.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "offline/common/io/resource_reader.h"
#include "offline/common/io/retrying_calls.h"
#include "offline/paint/paint_detail_codes.h"

namespace zud {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::FetchTileRequest;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::PaintResourceHeader;

namespace {
Status Failure(int detail) { return Status(kCodeFailure, detail); }

// A lookup failure that proves a region's resource list damaged (missing, unparsable, or not
// matching its region), not merely unread: nothing readable holds the frustum.
bool IsDamagedResourceList(const Status& status) {
  switch (status.logged_code()) {
    case kPaintResourceListUnavailable:
    case kPaintResourceListShort:
    case kPaintResourceListUnparsable:
    case kPaintGroupCountMismatch:
      return true;
    default:
      return false;
  }
}
}  // namespace

PaintStores PaintController::MakeStores(const std::string& primary_path,
                                        const std::string& tile_path,
                                        SystemCalls::Holder* holder) {
  PaintStores stores;
  stores.primary = std::make_unique<LocalDirectory>(primary_path, holder);
  stores.tiles = std::make_unique<LocalDirectory>(tile_path, holder);
  stores.region_manager =
      std::make_unique<PaintRegionManager>(stores.primary.get(), stores.tiles.get(), holder);
  // One directory for both kinds of file means nothing keeps the frustum files apart from the
  // key material, so they are stored plain; apart, they are sealed under fresh keys.
  const bool encrypt = primary_path != tile_path;
  stores.tile_store = std::make_unique<PaintTileStore>(
      std::make_unique<LocalDirectory>(tile_path, holder), encrypt, holder);
  stores.resource_store = std::make_unique<PaintResourceStore>(stores.primary.get(), holder);
  return stores;
}

PaintController::PaintController(const std::string& primary_path, const std::string& tile_path,
                                 SystemCalls::Holder* holder)
    : PaintController(MakeStores(primary_path, tile_path, holder), holder) {}

PaintController::PaintController(PaintStores stores, SystemCalls::Holder* holder)
    : holder_(holder),
      region_manager_(std::move(stores.region_manager)),
      tile_store_(std::move(stores.tile_store)),
      resource_store_(std::move(stores.resource_store)),
      primary_(std::move(stores.primary)),
      tiles_(std::move(stores.tiles)) {}

PaintController::~PaintController() {
  {
    MutexLock lock(&mutex_);
    tile_cache_.Clear();
  }
  // The stores borrow the directories, so they go first.
  region_manager_.reset();
  tile_store_.reset();
  resource_store_.reset();
  primary_.reset();
  tiles_.reset();
}

Status PaintController::BeginTransaction() {
  MutexLock lock(&process_mutex_);
  bool expected = false;
  if (!in_transaction_.compare_exchange_strong(expected, true)) {
    return Failure(kPaintTransactionOpen);
  }
  return Status();
}

Status PaintController::CommitTransaction() {
  MutexLock lock(&process_mutex_);
  if (!in_transaction_.load()) return Failure(kPaintNoTransaction);
  // The transaction ends whether or not its lists reach the disk: what a failed commit left in
  // memory is written by the next list write, and the next Begin must not find it open.
  in_transaction_.store(false);
  ZUD_RETURN_IF_ERROR(region_manager_->Commit());
  return resource_store_->Commit();
}

Status PaintController::ProcessResourceFile(const std::string& resource_id,
                                            const std::string& path, const std::string& key,
                                            const std::string& verification) {
  MutexLock lock(&process_mutex_);
  std::unique_ptr<ResourceReader> reader =
      ResourceReader::Create(path, key, verification, holder_);
  ZUD_RETURN_IF_ERROR(reader->status());
  if (!reader->header().has_paint_resource_header()) return Failure(kPaintNoPaintHeader);
  switch (reader->header().paint_resource_header().type()) {
    case PaintResourceHeader::REGION:
      ZUD_RETURN_IF_ERROR(region_manager_->AddRegion(resource_id, reader.get()));
      return in_transaction_.load() ? Status() : region_manager_->Commit();
    case PaintResourceHeader::RESOURCE_ARCHIVE:
      ZUD_RETURN_IF_ERROR(resource_store_->AddArchive(resource_id, reader.get()));
      return in_transaction_.load() ? Status() : resource_store_->Commit();
    case PaintResourceHeader::TILE_FRUSTUM:
      return ProcessTileFrustum(resource_id, reader.get());
    case PaintResourceHeader::UNSPECIFIED:
      return Status();
  }
  return Status();
}

Status PaintController::ProcessTileFrustum(const std::string& resource_id,
                                           ResourceReader* reader) {
  const auto& frustum_id = reader->header().paint_resource_header().frustum_id();
  StatusOr<OfflinePaintFrustumResource> stored =
      region_manager_->FindFrustumByResourceId(resource_id, frustum_id);
  // A stored frustum is not read again unless its file is damaged; then, as when only a
  // damaged resource list could have held it, the download is stored in its place.
  bool replacing = false;
  if (stored.ok()) {
    if (tile_store_->CheckFrustumFile(stored.value()).ok()) return Status();
    replacing = true;
  } else if (stored.canonical_code() != kCodeNotFound) {
    Status failure = std::move(stored).status();
    if (!IsDamagedResourceList(failure)) return failure;
  }

  std::unique_ptr<OfflinePaintFrustumResource> base;
  const std::string& base_id = reader->header().field_6();
  if (!base_id.empty()) {
    StatusOr<OfflinePaintFrustumResource> found =
        region_manager_->FindFrustumByResourceId(base_id, frustum_id);
    if (!found.ok()) {
      if (found.canonical_code() == kCodeNotFound) return Failure(kPaintDeltaBaseUnknown);
      return std::move(found).status();
    }
    base = std::make_unique<OfflinePaintFrustumResource>(std::move(found).value());
  }
  ZUD_ASSIGN_OR_RETURN(OfflinePaintFrustumResource written,
                       tile_store_->WriteFrustum(base.get(), resource_id, reader));
  // The new file has a new key: every reference to the old one is replaced.
  ZUD_RETURN_IF_ERROR(replacing ? region_manager_->ReplaceFrustum(written)
                                : region_manager_->AddUnassignedFrustum(written));
  return in_transaction_.load() ? Status() : region_manager_->Commit();
}

StatusOr<std::string> PaintController::FetchTile(const FetchTileRequest& request) {
  if (request.tiles_size() == 0) return Status(kCodeFailure, 0);
  const TileCoordinateProto key = request.tiles(0);
  MutexLock lock(&mutex_);
  std::string bytes;
  if (tile_cache_.Lookup(key, &bytes)) return bytes;
  return FetchUncachedTile(key);
}

bool PaintController::IsTileCached(const TileCoordinateProto& key) {
  MutexLock lock(&mutex_);
  std::string bytes;
  return tile_cache_.Lookup(key, &bytes);
}

int64_t PaintController::cached_units() {
  MutexLock lock(&mutex_);
  return tile_cache_.units();
}

void PaintController::ClearTileCache() {
  MutexLock lock(&mutex_);
  tile_cache_.Clear();
}

StatusOr<std::string> PaintController::FetchUncachedTile(const TileCoordinateProto& key) {
  StatusOr<OfflinePaintFrustumResource> frustum = region_manager_->FindFrustumForTile(key);
  if (!frustum.ok()) {
    if (frustum.canonical_code() != kCodeNotFound) return std::move(frustum).status();
    tile_cache_.Put(key, std::string(), 1);
    return std::string();
  }
  PaintTileList tiles;
  ZUD_RETURN_IF_ERROR(tile_store_->ReadTileGroup(frustum.value(), key, &tiles));
  const auto same = [&key](const PaintTileList::value_type& tile) {
    return tile.first.x() == key.x() && tile.first.y() == key.y() &&
           tile.first.zoom() == key.zoom();
  };
  const auto found = std::find_if(tiles.begin(), tiles.end(), same);
  if (found == tiles.end()) return Failure(kPaintTileNotInGroup);
  const int64_t i = found - tiles.begin();
  const int64_t n = static_cast<int64_t>(tiles.size());
  std::string answer = found->second;
  tile_cache_.Put(key, answer, static_cast<int64_t>(answer.size()));

  // Neighbours nearest first, alternating after and before the tile; the first one that
  // passes the budget ends the prefetch, even when a smaller one follows.
  uint64_t total = answer.size();
  const int64_t m = std::max(i, n - 1 - i);
  for (int64_t k = 0; k < m; ++k) {
    for (const int64_t j : {i + 1 + k, i - 1 - k}) {
      if (j < 0 || j >= n) continue;
      total += tiles[j].second.size();
      if (total > kPrefetchBudget) return answer;
      tile_cache_.Put(tiles[j].first, std::move(tiles[j].second), 1);
    }
  }
  return answer;
}

StatusOr<int64_t> PaintController::OnRegionProcessed(const std::string& region_id,
                                                     const std::vector<std::string>& resource_ids) {
  ZUD_ASSIGN_OR_RETURN(int64_t frustum_bytes,
                       region_manager_->MarkRegionProcessed(region_id, resource_ids));
  {
    MutexLock lock(&mutex_);
    tile_cache_.Clear();
  }
  ZUD_ASSIGN_OR_RETURN(int64_t archive_bytes,
                       resource_store_->CommittedArchiveBytes(resource_ids));
  return frustum_bytes + archive_bytes;
}

Status PaintController::DeleteRegion(const std::string& region_id) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(region_manager_->DeleteRegion(region_id));
  tile_cache_.Clear();
  return Status();
}

Status PaintController::DeleteResources(const std::vector<std::string>& resource_ids) {
  MutexLock lock(&mutex_);
  for (const std::string& id : resource_ids) {
    ZUD_RETURN_IF_ERROR(tile_store_->DeleteFrustum(id));
  }
  ZUD_RETURN_IF_ERROR(resource_store_->DeleteArchives(resource_ids));
  ZUD_RETURN_IF_ERROR(region_manager_->DeleteResources(resource_ids));
  // Deleted frustums must not be served from memory.
  tile_cache_.Clear();
  return Status();
}

Status PaintController::RecreateDirectory(LocalDirectory* directory) {
  // A directory that is already gone counts as deleted; it is created again like the other, so
  // that the store can write afterwards.
  struct stat st;
  const bool absent =
      LstatRetrying(holder_, directory->path().c_str(), &st) != 0 && errno == ENOENT;
  if (!absent && !directory->DeleteRecursively("")) return Failure(kPaintDirectoryNotDeleted);
  if (!directory->CreateDirectory("")) return Failure(kPaintDirectoryNotCreated);
  return Status();
}

Status PaintController::DeleteAllData() {
  MutexLock process_lock(&process_mutex_);
  MutexLock lock(&mutex_);
  in_transaction_.store(false);
  tile_cache_.Clear();
  region_manager_->Reset();
  tile_store_->ClearMetadataCache();
  resource_store_->Reset();
  // Both directories are always attempted; a later failure replaces an earlier one.
  Status result;
  for (LocalDirectory* directory : {primary_.get(), tiles_.get()}) {
    Status status = RecreateDirectory(directory);
    if (status.IsError()) result = std::move(status);
  }
  return result;
}

StatusOr<bool> PaintController::IsEmpty() {
  if (!checked_.load()) {
    Status regions = region_manager_->Load();
    Status resources = resource_store_->Load();
    // Only once both lists were read is a failed load known to be a corrupt file.
    if (regions.ok() && resources.ok() && !checked_.exchange(true) &&
        (region_manager_->LoadFailed() || resource_store_->LoadFailed())) {
      Status deleted = DeleteAllData();
      (void)deleted;  // the stores are empty in memory either way
    }
  }
  return region_manager_->IsEmpty() && resource_store_->IsEmpty();
}

}  // namespace zud
