#include "offline/paint/paint_region_manager.h"

#include <algorithm>

#include "offline/common/io/whole_file.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "serialization/coded_input_stream.h"

namespace zud {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflinePaintRegion;
using ::lumo_zud_offline::paint::OfflinePaintRegionList;
using ::lumo_zud_offline::paint::OfflinePaintRegionListEntry;
using ::lumo_zud_offline::paint::OfflinePaintRegionResources;
using ::lumo_zud_offline::paint::TileFrustumGroup;
using ::lumo_zud_offline::paint::TileFrustumId;

namespace {

Status Failure(int detail) { return Status(kCodeFailure, detail); }

// A failure that carries `text` as its message.
Status FailureWithText(int detail, std::string text) {
  return Status(kCodeFailure, detail, std::move(text));
}

std::string NameOf(const std::string& id) {
  std::string name;
  Base32EncodeChecked(id, &name);
  return name;
}

// a - b, plus 2^zoom once when negative.
int64_t Wrapped(int64_t a, int64_t b, int32_t zoom) {
  int64_t d = a - b;
  if (d < 0 && zoom >= 0 && zoom < 62) d += int64_t{1} << zoom;
  return d;
}

// Removes element i; the last element takes its place.
template <typename Field>
void RemoveReplacingWithLast(Field* field, int i) {
  const int last = field->size() - 1;
  if (i != last) *field->Mutable(i) = field->Get(last);
  field->RemoveLast();
}

}  // namespace

PaintRegionManager::PaintRegionManager(LocalDirectory* primary, LocalDirectory* tiles,
                                       SystemCalls::Holder* holder)
    : primary_(primary), tiles_(tiles), holder_(holder), resource_lists_(kResourceListCacheUnits) {}

PaintRegionManager::~PaintRegionManager() {
  MutexLock lock(&mutex_);
  resource_lists_.Clear();
}

bool PaintRegionManager::SameShape(const TileFrustumId& a, const TileFrustumId& b) {
  if (a.root_tile().zoom() != b.root_tile().zoom()) return false;
  if (a.zoom_levels_size() != b.zoom_levels_size()) return false;
  return std::equal(a.zoom_levels().begin(), a.zoom_levels().end(), b.zoom_levels().begin());
}

bool PaintRegionManager::GroupCell(const TileFrustumGroup& group, int64_t x, int64_t y,
                                   int* cell) {
  const auto& origin = group.origin().root_tile();
  const int64_t dx = Wrapped(x, origin.x(), origin.zoom());
  const int64_t dy = Wrapped(y, origin.y(), origin.zoom());
  if (dx < 0 || dx >= group.width() || dy < 0 || dy >= group.height()) return false;
  *cell = static_cast<int>(dx + dy * group.width());
  return true;
}

bool PaintRegionManager::IntersectFrustumGroups(const TileFrustumGroup& a,
                                                const TileFrustumGroup& b, int64_t* x,
                                                int64_t* y, int64_t* width, int64_t* height) {
  if (!SameShape(a.origin(), b.origin())) return false;
  const auto& ra = a.origin().root_tile();
  const auto& rb = b.origin().root_tile();
  const int64_t x0 = std::max<int64_t>(ra.x(), rb.x());
  const int64_t y0 = std::max<int64_t>(ra.y(), rb.y());
  const int64_t x1 = std::min<int64_t>(int64_t{ra.x()} + a.width(), int64_t{rb.x()} + b.width());
  const int64_t y1 = std::min<int64_t>(int64_t{ra.y()} + a.height(), int64_t{rb.y()} + b.height());
  if (x1 <= x0 || y1 <= y0) return false;
  *x = x0;
  *y = y0;
  *width = x1 - x0;
  *height = y1 - y0;
  return true;
}

bool PaintRegionManager::FindFrustumGroup(const OfflinePaintRegion& region,
                                          const TileFrustumId& frustum, int* group, int* cell) {
  for (int g = 0; g < region.frustum_groups_size(); ++g) {
    const TileFrustumGroup& candidate = region.frustum_groups(g);
    if (!SameShape(candidate.origin(), frustum)) continue;
    if (GroupCell(candidate, frustum.root_tile().x(), frustum.root_tile().y(), cell)) {
      *group = g;
      return true;
    }
  }
  return false;
}

Status PaintRegionManager::EnsureLoaded() {
  if (loaded_) return Status();
  OfflinePaintRegionList list;
  std::string bytes;
  // Only a missing file is an empty list. A read failure proves nothing about the file: fail,
  // keep nothing, try again next time.
  Status read = ReadWholeFile(holder_, primary_->FullPath(kListFileName), &bytes);
  if (read.IsError() && read.canonical_code() != kCodeNotFound) return read;
  if (read.ok() && !list.ParseFromString(bytes)) {
    load_failed_ = true;
    list_unparsable_ = true;
    list.Clear();
  }
  resource_lists_.Clear();
  list_ = std::move(list);
  loaded_ = true;
  return Status();
}

Status PaintRegionManager::WriteListFile(const OfflinePaintRegionList& list) {
  const std::string bytes = list.SerializeAsString();
  ZUD_RETURN_IF_ERROR(WriteFileAtomicallyWithRetry(holder_, primary_->FullPath(kListFileName),
                                                   bytes.data(), bytes.size()));
  list_unparsable_ = false;
  return Status();
}

Status PaintRegionManager::WriteRegionResources(const OfflinePaintRegionResources& resources) {
  if (resources.region_id().empty()) return Failure(kPaintRegionWithoutId);
  std::string name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(resources.region_id(), &name));
  const std::string bytes = resources.SerializeAsString();
  ZUD_RETURN_IF_ERROR(
      WriteFileAtomicallyWithRetry(holder_, primary_->FullPath(name), bytes.data(), bytes.size()));
  auto* cached = new OfflinePaintRegionResources(resources);
  resource_lists_.Insert(resources.region_id(), cached, 1);
  resource_lists_.Release(resources.region_id(), cached);
  return Status();
}

Status PaintRegionManager::LoadRegionResources(const std::string& region_id, bool create) {
  {
    LruCacheHandle<ResourceListCache> handle(&resource_lists_, region_id);
    if (handle.value() != nullptr) return Status();
  }
  std::string name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(region_id, &name));
  auto resources = std::make_unique<OfflinePaintRegionResources>();
  std::string bytes;
  Status read = ReadWholeFile(holder_, primary_->FullPath(name), &bytes);
  if (create && read.canonical_code() == kCodeNotFound) {
    resources->set_region_id(region_id);
  } else {
    if (read.IsError()) return read;
    if (!resources->ParseFromString(bytes)) return Failure(kPaintResourceListUnparsable);
  }
  OfflinePaintRegionResources* cached = resources.release();
  resource_lists_.Insert(region_id, cached, 1);
  resource_lists_.Release(region_id, cached);
  return Status();
}

StatusOr<bool> PaintRegionManager::RegionResourcesExist(const std::string& region_id) {
  {
    LruCacheHandle<ResourceListCache> handle(&resource_lists_, region_id);
    if (handle.value() != nullptr) return true;
  }
  std::string name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(region_id, &name));
  return EntryExists(primary_, holder_, name);
}

bool PaintRegionManager::CachedResources(const std::string& region_id,
                                         OfflinePaintRegionResources* resources) {
  LruCacheHandle<ResourceListCache> handle(&resource_lists_, region_id);
  if (handle.value() == nullptr) return false;
  resources->CopyFrom(*handle.value());
  return true;
}

StatusOr<OfflinePaintFrustumResource> PaintRegionManager::ListedFrustum(
    const std::string& region_id, int group, int cell) {
  ZUD_RETURN_IF_ERROR(LoadRegionResources(region_id, false));
  LruCacheHandle<ResourceListCache> handle(&resource_lists_, region_id);
  if (handle.value() == nullptr) return Failure(kPaintResourceListNotCached);
  const OfflinePaintRegionResources& resources = *handle.value();
  if (group < 0 || group >= resources.group_resources_size()) {
    return Failure(kPaintGroupIndexBeyondList);
  }
  const auto& frustums = resources.group_resources(group).frustums();
  if (cell < 0 || cell >= frustums.size()) return Failure(kPaintCellBeyondGroup);
  return OfflinePaintFrustumResource(frustums.Get(cell));
}

Status PaintRegionManager::AddRegion(const std::string& resource_id, ResourceReader* reader) {
  OfflinePaintRegionListEntry entry;
  bool parsed = false;
  {
    CodedInputStream input(reader);
    parsed = entry.mutable_region()->ParseFromCodedStream(&input);
  }
  ZUD_RETURN_IF_ERROR(reader->status());
  if (!parsed) return Failure(kPaintRegionUnparsable);
  entry.set_resource_id(resource_id);
  entry.set_active(false);
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  for (const OfflinePaintRegionListEntry& existing : list_.entries()) {
    if (existing.resource_id() == resource_id) return Status();
  }
  *list_.add_entries() = std::move(entry);
  return Status();
}

StatusOr<OfflinePaintFrustumResource> PaintRegionManager::FindFrustumForTile(
    const TileCoordinateProto& tile) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  // Memory started empty, but the regions of the damaged file are not known to be gone.
  if (list_unparsable_) return Failure(kPaintRegionListUnparsable);
  const OfflinePaintRegionListEntry* candidate = nullptr;
  int candidate_group = 0;
  int candidate_cell = 0;
  for (const OfflinePaintRegionListEntry& entry : list_.entries()) {
    if (!entry.active()) continue;
    if (candidate != nullptr && entry.region().version() < candidate->region().version()) {
      continue;
    }
    const OfflinePaintRegion& region = entry.region();
    for (int g = 0; g < region.frustum_groups_size(); ++g) {
      const TileFrustumGroup& group = region.frustum_groups(g);
      const int32_t root_zoom = group.origin().root_tile().zoom();
      // Only the levels the frustum's blocks hold: up to the first one below the root zoom.
      bool listed = false;
      for (int32_t level : group.origin().zoom_levels()) {
        if (level < root_zoom) break;
        if (level == tile.zoom()) listed = true;
      }
      const int64_t shift = int64_t{tile.zoom()} - root_zoom;
      if (!listed || shift < 0 || shift > 31) continue;
      int cell = 0;
      if (GroupCell(group, tile.x() >> shift, tile.y() >> shift, &cell)) {
        candidate = &entry;
        candidate_group = g;
        candidate_cell = cell;
        break;
      }
    }
  }
  if (candidate == nullptr) return Status(kCodeNotFound, 0);
  return ListedFrustum(candidate->region().region_id(), candidate_group, candidate_cell);
}

Status PaintRegionManager::CollectFrustumResources(
    const OfflinePaintRegion& region, const std::set<std::string>& wanted,
    std::map<std::string, OfflinePaintFrustumResource>* found) {
  Status result;
  auto keep = [&result](Status status) {
    if (result.ok() && status.IsError()) result = std::move(status);
  };
  for (const OfflinePaintRegionListEntry& entry : list_.entries()) {
    if (!entry.active()) continue;
    const OfflinePaintRegion& other = entry.region();
    const std::string& id = other.region_id();
    ZUD_ASSIGN_OR_RETURN(bool exists, RegionResourcesExist(id));
    if (!exists) {
      keep(FailureWithText(kPaintResourceListUnavailable,
                           "Missing resource list for active region " + NameOf(id)));
      continue;
    }
    bool overlaps = false;
    int64_t x = 0, y = 0, w = 0, h = 0;
    for (const TileFrustumGroup& a : region.frustum_groups()) {
      for (const TileFrustumGroup& b : other.frustum_groups()) {
        overlaps = overlaps || IntersectFrustumGroups(a, b, &x, &y, &w, &h);
      }
    }
    if (!overlaps) continue;
    Status loaded = LoadRegionResources(id, false);
    if (loaded.IsError()) {
      keep(std::move(loaded));
      continue;
    }
    OfflinePaintRegionResources resources;
    if (!CachedResources(id, &resources)) {
      keep(FailureWithText(kPaintResourceListUnavailable,
                           "Unable to load the resource list for region " + NameOf(id)));
      continue;
    }
    if (resources.group_resources_size() != other.frustum_groups_size()) {
      keep(FailureWithText(kPaintGroupCountMismatch,
                           "Region resource list frustum groups for region '" + NameOf(id) +
                               "' does not match the region list frustum groups"));
    }
    bool short_list = false;
    for (const TileFrustumGroup& t : region.frustum_groups()) {
      for (const auto& listed : resources.group_resources()) {
        if (short_list) break;
        if (!IntersectFrustumGroups(listed.group(), t, &x, &y, &w, &h)) continue;
        x -= listed.group().origin().root_tile().x();
        y -= listed.group().origin().root_tile().y();
        for (int64_t j = 0; j < h && !short_list; ++j) {
          for (int64_t i = 0; i < w; ++i) {
            const int64_t cell = (i + x) + (j + y) * listed.group().width();
            if (cell >= listed.frustums_size()) {
              keep(Failure(kPaintResourceListShort));
              short_list = true;
              break;
            }
            const OfflinePaintFrustumResource& f = listed.frustums(static_cast<int>(cell));
            if (wanted.count(f.resource_id()) != 0 && found->count(f.resource_id()) == 0) {
              (*found)[f.resource_id()] = f;
            }
          }
        }
      }
    }
  }
  return result;
}

StatusOr<OfflinePaintFrustumResource> PaintRegionManager::FindFrustumByResourceId(
    const std::string& resource_id, const TileFrustumId& frustum_id) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  for (const OfflinePaintFrustumResource& f : list_.unassigned_frustums()) {
    if (f.resource_id() == resource_id) return OfflinePaintFrustumResource(f);
  }
  OfflinePaintRegion one;
  TileFrustumGroup* group = one.add_frustum_groups();
  *group->mutable_origin() = frustum_id;
  group->set_width(1);
  group->set_height(1);
  std::map<std::string, OfflinePaintFrustumResource> found;
  Status collected = CollectFrustumResources(one, {resource_id}, &found);
  auto it = found.find(resource_id);
  if (it != found.end()) return it->second;
  if (collected.IsError()) return collected;
  return Status(kCodeNotFound, 0);
}

Status PaintRegionManager::ReturnUnreferencedFrustum(const OfflinePaintFrustumResource& f) {
  for (const OfflinePaintRegionListEntry& entry : list_.entries()) {
    if (!entry.active()) continue;
    int g = 0;
    int c = 0;
    if (!FindFrustumGroup(entry.region(), f.frustum_id(), &g, &c)) continue;
    ZUD_ASSIGN_OR_RETURN(OfflinePaintFrustumResource listed,
                         ListedFrustum(entry.region().region_id(), g, c));
    if (listed.resource_id() == f.resource_id()) return Status();
  }
  *list_.add_unassigned_frustums() = f;
  return Status();
}

PaintRegionManager::Snapshot PaintRegionManager::TakeSnapshot(const std::string& region_id) {
  Snapshot snapshot;
  snapshot.list = list_;
  snapshot.region_id = region_id;
  snapshot.had_resources = CachedResources(region_id, &snapshot.resources);
  return snapshot;
}

void PaintRegionManager::Restore(Snapshot snapshot) {
  list_ = std::move(snapshot.list);
  resource_lists_.Remove(snapshot.region_id);
  if (snapshot.had_resources) {
    auto* resources = new OfflinePaintRegionResources(std::move(snapshot.resources));
    resource_lists_.Insert(snapshot.region_id, resources, 1);
    resource_lists_.Release(snapshot.region_id, resources);
  }
}

StatusOr<int64_t> PaintRegionManager::MarkRegionProcessed(
    const std::string& region_id, const std::vector<std::string>& resource_ids) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  Snapshot before = TakeSnapshot(region_id);
  StatusOr<int64_t> result = ProcessRegion(region_id, resource_ids, before);
  if (!result.ok()) Restore(std::move(before));
  return result;
}

StatusOr<int64_t> PaintRegionManager::ProcessRegion(const std::string& region_id,
                                                    const std::vector<std::string>& resource_ids,
                                                    const Snapshot& before) {
  const std::set<std::string> wanted(resource_ids.begin(), resource_ids.end());
  int entry_index = -1;
  for (int i = 0; i < list_.entries_size(); ++i) {
    const OfflinePaintRegionListEntry& entry = list_.entries(i);
    if (entry.region().region_id() == region_id && wanted.count(entry.resource_id()) != 0) {
      entry_index = i;
    }
  }
  if (entry_index < 0) return Failure(kPaintRegionNotListed);
  const OfflinePaintRegion region = list_.entries(entry_index).region();

  std::map<std::string, OfflinePaintFrustumResource> found;
  Status collected = CollectFrustumResources(region, wanted, &found);
  for (const OfflinePaintFrustumResource& f : list_.unassigned_frustums()) found[f.resource_id()] = f;
  Status loaded = LoadRegionResources(region_id, true);
  // An unreadable previous list fails: its frustums would never return to the unassigned list.
  // Only one proven corrupt is replaced by a fresh list.
  if (loaded.IsError() && loaded.logged_code() != kPaintResourceListUnparsable) return loaded;
  if (loaded.IsError()) {
    auto* fresh = new OfflinePaintRegionResources();
    resource_lists_.Insert(region_id, fresh, 1);
    resource_lists_.Release(region_id, fresh);
  }
  OfflinePaintRegionResources resources;
  if (!CachedResources(region_id, &resources)) return Failure(kPaintResourceListUnavailable);
  const OfflinePaintRegionResources old = resources;
  if (resources.region_id().empty()) resources.set_region_id(region.region_id());

  resources.clear_group_resources();
  int64_t total = 0;
  for (const TileFrustumGroup& group : region.frustum_groups()) {
    auto* listed = resources.add_group_resources();
    *listed->mutable_group() = group;
    const int64_t cells = int64_t{std::max(group.width(), 0)} * std::max(group.height(), 0);
    // Every cell needs a listed frustum, so a group larger than the ids can fill is incomplete.
    if (cells > static_cast<int64_t>(wanted.size())) return Failure(kPaintRegionIncomplete);
    for (int64_t c = 0; c < cells; ++c) listed->add_frustums();
    total += cells;
  }
  Status placing;
  int64_t placed = 0;
  for (const std::string& id : wanted) {
    auto it = found.find(id);
    if (it == found.end()) continue;
    const OfflinePaintFrustumResource& f = it->second;
    int g = 0;
    int c = 0;
    if (!FindFrustumGroup(region, f.frustum_id(), &g, &c)) {
      const auto& root = f.frustum_id().root_tile();
      placing = FailureWithText(kPaintFrustumOutsideRegion,
                                "zoom: " + std::to_string(root.zoom()) + ", x: " +
                                    std::to_string(root.x()) + " y: " + std::to_string(root.y()));
      break;
    }
    if (g >= resources.group_resources_size()) {
      placing = Failure(kPaintRebuiltGroupMissing);
      break;
    }
    auto* listed = resources.mutable_group_resources(g);
    if (c >= listed->frustums_size()) {
      placing = Failure(kPaintRebuiltCellMissing);
      break;
    }
    *listed->mutable_frustums(c) = f;
    ++placed;
  }
  if (placing.ok() && placed != total) placing = Failure(kPaintRegionIncomplete);
  if (placing.IsError()) {
    if (collected.IsError()) return collected;
    if (loaded.IsError()) return loaded;
    return placing;
  }

  int64_t size = 0;
  for (const auto& listed : resources.group_resources()) {
    for (const OfflinePaintFrustumResource& f : listed.frustums()) {
      ZUD_ASSIGN_OR_RETURN(int64_t file_size, tiles_->GetFileSize(f.file_name()));
      size += file_size;
    }
  }
  auto* unassigned = list_.mutable_unassigned_frustums();
  for (int i = 0; i < unassigned->size();) {
    if (wanted.count(unassigned->Get(i).resource_id()) != 0) {
      RemoveReplacingWithLast(unassigned, i);
    } else {
      ++i;
    }
  }
  for (int i = 0; i < list_.entries_size(); ++i) {
    auto* entry = list_.mutable_entries(i);
    if (entry->region().region_id() == region_id) entry->set_active(false);
  }
  list_.mutable_entries(entry_index)->set_active(true);
  // The rebuilt list is what the active region now references.
  {
    auto* cached = new OfflinePaintRegionResources(resources);
    resource_lists_.Insert(region_id, cached, 1);
    resource_lists_.Release(region_id, cached);
  }
  for (const auto& listed : old.group_resources()) {
    for (const OfflinePaintFrustumResource& f : listed.frustums()) {
      ZUD_RETURN_IF_ERROR(ReturnUnreferencedFrustum(f));
    }
  }
  std::string name;
  ZUD_RETURN_IF_ERROR(resources.region_id().empty()
                          ? Failure(kPaintRegionWithoutId)
                          : Base32EncodeChecked(resources.region_id(), &name));
  const std::string path = primary_->FullPath(name);
  // The stored resource list as it is, to be put back: a failed write may still have replaced
  // the file (a failing directory sync comes after the rename).
  std::string previous;
  Status read = ReadWholeFile(holder_, path, &previous);
  if (read.IsError() && read.canonical_code() != kCodeNotFound) return read;
  const bool had_file = read.ok();
  ZUD_RETURN_IF_ERROR(WriteListFile(list_));
  const std::string bytes = resources.SerializeAsString();
  Status written = WriteFileAtomicallyWithRetry(holder_, path, bytes.data(), bytes.size());
  if (written.IsError()) {
    // The region list went out already: put the previous files back.
    if (had_file) {
      WriteFileAtomicallyWithRetry(holder_, path, previous.data(), previous.size());
    } else if (EntryPresent(primary_, holder_, name)) {
      primary_->DeleteFile(name);
    }
    WriteListFile(before.list);
    return written;
  }
  return size;
}

Status PaintRegionManager::DeleteRegion(const std::string& region_id) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  Snapshot before = TakeSnapshot(region_id);
  bool any = false;
  for (int i = 0; i < list_.entries_size(); ++i) {
    auto* entry = list_.mutable_entries(i);
    if (entry->region().region_id() != region_id) continue;
    entry->set_active(false);
    any = true;
  }
  if (!any) return Status();
  Status status = [&]() -> Status {
    ZUD_ASSIGN_OR_RETURN(bool exists, RegionResourcesExist(region_id));
    if (exists) {
      ZUD_RETURN_IF_ERROR(LoadRegionResources(region_id, false));
      OfflinePaintRegionResources resources;
      if (!CachedResources(region_id, &resources)) return Failure(kPaintResourceListUnavailable);
      for (const auto& listed : resources.group_resources()) {
        for (const OfflinePaintFrustumResource& f : listed.frustums()) {
          ZUD_RETURN_IF_ERROR(ReturnUnreferencedFrustum(f));
        }
      }
    }
    return WriteListFile(list_);
  }();
  if (status.IsError()) Restore(std::move(before));
  return status;
}

Status PaintRegionManager::DeleteResources(const std::vector<std::string>& resource_ids) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  std::set<std::string> ids(resource_ids.begin(), resource_ids.end());
  // Every id is checked before anything is removed.
  for (const std::string& id : ids) {
    for (const OfflinePaintRegionListEntry& entry : list_.entries()) {
      if (entry.resource_id() != id) continue;
      if (entry.active()) return Failure(kPaintDeletingActiveRegion);
      break;
    }
  }
  const OfflinePaintRegionList before = list_;
  auto* unassigned = list_.mutable_unassigned_frustums();
  for (int i = 0; i < unassigned->size();) {
    auto it = ids.find(unassigned->Get(i).resource_id());
    if (it != ids.end()) {
      ids.erase(it);
      RemoveReplacingWithLast(unassigned, i);
    } else {
      ++i;
    }
  }
  std::vector<std::string> dropped_lists;
  for (const std::string& id : ids) {
    auto* entries = list_.mutable_entries();
    int index = -1;
    for (int i = 0; i < entries->size(); ++i) {
      if (entries->Get(i).resource_id() == id) {
        index = i;
        break;
      }
    }
    if (index < 0) continue;
    const std::string region_id = entries->Get(index).region().region_id();
    RemoveReplacingWithLast(entries, index);
    bool still_active = false;
    for (const OfflinePaintRegionListEntry& entry : list_.entries()) {
      still_active = still_active || (entry.active() && entry.region().region_id() == region_id);
    }
    dropped_lists.push_back(region_id);
    if (still_active) continue;
    std::string name;
    Status named = Base32EncodeChecked(region_id, &name);
    if (named.IsError()) {
      list_ = before;
      return named;
    }
    StatusOr<bool> present = EntryExists(primary_, holder_, name);
    if (!present.ok() || (present.value() && !primary_->DeleteFile(name))) {
      list_ = before;
      return Failure(kPaintResourceListNotDeleted);
    }
  }
  Status written = WriteListFile(list_);
  if (written.IsError()) {
    list_ = before;
    return written;
  }
  for (const std::string& region_id : dropped_lists) resource_lists_.Remove(region_id);
  return Status();
}

Status PaintRegionManager::AddUnassignedFrustum(const OfflinePaintFrustumResource& frustum) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  *list_.add_unassigned_frustums() = frustum;
  return Status();
}

Status PaintRegionManager::ReplaceFrustum(const OfflinePaintFrustumResource& frustum) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  bool referenced = false;
  for (OfflinePaintFrustumResource& f : *list_.mutable_unassigned_frustums()) {
    if (f.resource_id() != frustum.resource_id()) continue;
    f = frustum;
    referenced = true;
  }
  std::set<std::string> visited;
  for (const OfflinePaintRegionListEntry& entry : list_.entries()) {
    int g = 0;
    int c = 0;
    if (!entry.active() || !FindFrustumGroup(entry.region(), frustum.frustum_id(), &g, &c)) {
      continue;
    }
    const std::string& region_id = entry.region().region_id();
    if (!visited.insert(region_id).second) continue;
    Status loaded = LoadRegionResources(region_id, false);
    if (loaded.canonical_code() == kCodeNotFound ||
        loaded.logged_code() == kPaintResourceListUnparsable) {
      continue;
    }
    if (loaded.IsError()) return loaded;
    OfflinePaintRegionResources resources;
    if (!CachedResources(region_id, &resources)) return Failure(kPaintResourceListNotCached);
    if (g >= resources.group_resources_size() ||
        c >= resources.group_resources(g).frustums_size() ||
        resources.group_resources(g).frustums(c).resource_id() != frustum.resource_id()) {
      continue;
    }
    *resources.mutable_group_resources(g)->mutable_frustums(c) = frustum;
    ZUD_RETURN_IF_ERROR(WriteRegionResources(resources));
    referenced = true;
  }
  if (!referenced) *list_.add_unassigned_frustums() = frustum;
  return Status();
}

Status PaintRegionManager::Commit() {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  return WriteListFile(list_);
}

void PaintRegionManager::Reset() {
  MutexLock lock(&mutex_);
  resource_lists_.Clear();
  list_.Clear();
  loaded_ = true;
  list_unparsable_ = false;
}

Status PaintRegionManager::Load() {
  MutexLock lock(&mutex_);
  return EnsureLoaded();
}

bool PaintRegionManager::LoadFailed() {
  MutexLock lock(&mutex_);
  return load_failed_;
}

bool PaintRegionManager::IsEmpty() {
  MutexLock lock(&mutex_);
  if (EnsureLoaded().IsError()) return false;
  return list_.entries_size() == 0 && list_.unassigned_frustums_size() == 0;
}

OfflinePaintRegionList PaintRegionManager::region_list() {
  MutexLock lock(&mutex_);
  if (EnsureLoaded().IsError()) return OfflinePaintRegionList();
  return list_;
}

}  // namespace zud
