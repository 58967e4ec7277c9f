// PhotoCache: the renderer's preparations of photos (pending until ready or failed, reported
// to the caller's callback) and its most recently used ready photos. GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_PHOTO_CACHE_H_
#define ZUD_IMAGERY_VIEWER_RENDER_PHOTO_CACHE_H_

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/render/monotonic_clock.h"
#include "imagery/viewer/render/photo.h"
#include "imagery/viewer/render/tile_request_cache.h"

namespace geo_imagery_viewer_lib_render {

// Completion codes of a preparation.
inline constexpr int kPhotoReady = 0;
inline constexpr int kPhotoAlreadyPending = 1;
inline constexpr int kTooManyPending = 2;
inline constexpr int kPhotoFailed = 3;

struct PendingPreparation {
  std::shared_ptr<Photo> photo;
  api::Callback* callback = nullptr;
};

class PhotoCache {
 public:
  // `limit` bounds both the ready photos and the pending preparations; it is sign-extended
  // and compared as an unsigned count, so a negative limit sets no bound.
  PhotoCache(api::PlatformContext* platform, const api::ServicesConfig* const* config,
             TileRequestCache* tileCache, bool swipeNavigation, int limit);

  // False (reported to the callback with 1 or 2) when refused. A photo already ready is
  // reused and the metadata holder left to the caller; otherwise a new photo takes it.
  bool PreparePhoto(const api::PhotoId& id, api::Callback* callback,
                    std::unique_ptr<geo_photo_service::PhotoMetadata>* metadata);
  // The ready photo of `id`, moved to the front; null when absent.
  std::shared_ptr<Photo>* Find(const api::PhotoId& id);
  // Drives every pending photo; reports (0 or 3) and removes those that are done. An entry
  // leaves `pending` before its callback runs, so a callback may call back into the cache.
  void CompletePending();
  // Drops the least recently used ready photos beyond the capacity.
  void Trim();
  // Removes the ready photo of `id`; false when absent.
  bool Remove(const api::PhotoId& id);
  void Clear();

  // The clock handed to every new photo.
  void SetClock(const MonotonicClock* clock) { clock_ = clock; }

  using PhotoList = std::list<std::pair<api::PhotoId, std::shared_ptr<Photo>>>;
  const PhotoList& photos() const { return photos_; }
  std::map<api::PhotoId, PendingPreparation>& pending() { return pending_; }
  uint64_t capacity() const { return capacity_; }
  void set_capacity(uint64_t capacity) { capacity_ = capacity; }
  uint64_t pendingLimit() const { return pendingLimit_; }

 private:
  void UpdatePhoto(Photo& photo);
  void PutFront(const api::PhotoId& id, std::shared_ptr<Photo> photo);

  api::PlatformContext* platform_;
  const api::ServicesConfig* const* config_;
  TileRequestCache* tileCache_;
  bool swipeNavigation_;
  PhotoList photos_;
  std::map<api::PhotoId, PhotoList::iterator> index_;
  uint64_t capacity_;
  std::map<api::PhotoId, PendingPreparation> pending_;
  uint64_t pendingLimit_;
  const MonotonicClock* clock_ = &SystemMonotonicClock();
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_PHOTO_CACHE_H_
