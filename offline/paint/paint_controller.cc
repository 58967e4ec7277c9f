#include "offline/paint/paint_controller.h"

#include "offline/common/io/resource_reader.h"
#include "offline/paint/paint_detail_codes.h"

namespace zud {

using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::PaintResourceHeader;

namespace {
Status Failure(int detail) { return Status(kCodeFailure, detail); }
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
  ZUD_RETURN_IF_ERROR(region_manager_->Commit());
  ZUD_RETURN_IF_ERROR(resource_store_->Commit());
  in_transaction_.store(false);
  return Status();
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
  if (stored.ok()) return Status();
  if (stored.canonical_code() != kCodeNotFound) return std::move(stored).status();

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
  ZUD_RETURN_IF_ERROR(region_manager_->AddUnassignedFrustum(written));
  return in_transaction_.load() ? Status() : region_manager_->Commit();
}

}  // namespace zud
