/*
 * Carries a photo from preparation to reuse: an accepted preparation waits in a pending map, each
 * completion pass advances it, and a ready photo goes to the front of a list kept in order of last
 * use. A map of list iterators finds photos by id, so list and map must change together. A photo
 * joins the list without a check of the capacity; the excess stays until Trim runs.
 */
#include "imagery/viewer/render/photo_cache.h"

#include <vector>

namespace geo_imagery_viewer_lib_render {

namespace {

// A limit of -1 becomes 2^64 - 1, which no size reaches; 0 refuses every preparation and makes
// Trim empty the list.
uint64_t CountLimit(int limit) { return static_cast<uint64_t>(static_cast<int64_t>(limit)); }

}  // namespace

PhotoCache::PhotoCache(api::PlatformContext* platform, const api::ServicesConfig* const* config,
                       TileRequestCache* tileCache, bool swipeNavigation, int limit)
    : platform_(platform),
      config_(config),
      tileCache_(tileCache),
      swipeNavigation_(swipeNavigation),
      capacity_(CountLimit(limit)),
      pendingLimit_(CountLimit(limit)) {}

void PhotoCache::UpdatePhoto(Photo& photo) {
  if (platform_ == nullptr) {
    photo.Update(nullptr, nullptr, nullptr);
    return;
  }
  photo.Update(platform_->GetNetworkService(), platform_->GetImageService(),
               platform_->GetSchedulingService());
}

bool PhotoCache::PreparePhoto(const api::PhotoId& id, api::Callback* callback,
                              std::unique_ptr<geo_photo_service::PhotoMetadata>* metadata) {
  if (pending_.count(id) != 0) {
    if (callback != nullptr) callback->OnComplete(kPhotoAlreadyPending, id, nullptr);
    return false;
  }
  if (static_cast<uint64_t>(pending_.size()) >= pendingLimit_) {
    if (callback != nullptr) callback->OnComplete(kTooManyPending, id, nullptr);
    return false;
  }
  std::shared_ptr<Photo> photo;
  // A photo that is already ready still goes through the pending map, so its callback runs from
  // CompletePending and not here. Until then the list and the pending entry share it.
  if (std::shared_ptr<Photo>* found = Find(id); found != nullptr) {
    photo = *found;
  } else if (metadata != nullptr && *metadata != nullptr) {
    photo = std::make_shared<Photo>(id, std::move(*metadata), config_, tileCache_,
                                    swipeNavigation_);
  } else {
    photo = std::make_shared<Photo>(id, config_, tileCache_, swipeNavigation_);
  }
  photo->SetClock(clock_);
  UpdatePhoto(*photo);
  pending_[id] = {photo, callback};
  return true;
}

std::shared_ptr<Photo>* PhotoCache::Find(const api::PhotoId& id) {
  const auto it = index_.find(id);
  if (it == index_.end()) return nullptr;
  // Splicing relinks the node without moving it, so the iterators in index_ stay valid.
  photos_.splice(photos_.begin(), photos_, it->second);
  return &it->second->second;
}

void PhotoCache::PutFront(const api::PhotoId& id, std::shared_ptr<Photo> photo) {
  if (const auto it = index_.find(id); it != index_.end()) {
    photos_.splice(photos_.begin(), photos_, it->second);
    it->second->second = std::move(photo);
    return;
  }
  photos_.emplace_front(id, std::move(photo));
  index_[id] = photos_.begin();
}

void PhotoCache::CompletePending() {
  // The loop runs over a copy of the ids because a callback may add or erase pending entries; an
  // id that is gone by its turn is skipped.
  std::vector<api::PhotoId> keys;
  keys.reserve(pending_.size());
  for (const auto& entry : pending_) keys.push_back(entry.first);
  for (const api::PhotoId& key : keys) {
    auto it = pending_.find(key);
    if (it == pending_.end()) continue;
    // This reference keeps the photo, and the metadata pointer given to the callback, alive after
    // the entry is erased.
    const std::shared_ptr<Photo> photo = it->second.photo;
    api::Callback* const callback = it->second.callback;
    UpdatePhoto(*photo);
    if (photo->IsReady()) {
      PutFront(key, photo);
      pending_.erase(it);
      if (callback != nullptr) {
        callback->OnComplete(kPhotoReady, photo->id, photo->metadataRequest.metadata.get());
      }
    } else if (photo->HasFailed()) {
      pending_.erase(it);
      if (callback != nullptr) callback->OnComplete(kPhotoFailed, photo->id, nullptr);
    }
  }
}

void PhotoCache::Trim() {
  while (static_cast<uint64_t>(photos_.size()) > capacity_) {
    index_.erase(photos_.back().first);
    photos_.pop_back();
  }
}

// A pending preparation of the same id is left alone and puts its photo back when it completes.
bool PhotoCache::Remove(const api::PhotoId& id) {
  const auto it = index_.find(id);
  if (it == index_.end()) return false;
  photos_.erase(it->second);
  index_.erase(it);
  return true;
}

void PhotoCache::Clear() {
  index_.clear();
  photos_.clear();
}

}  // namespace geo_imagery_viewer_lib_render
