/*
 * Keeps tile requests in a list ordered by recent use, with a map from key to list position for
 * lookup. Every removal must update both, and Insert may exceed the capacity until Trim runs.
 */
#include "imagery/viewer/render/tile_request_cache.h"

namespace geo_imagery_viewer_lib_render {

PhotoTileRequest* TileRequestCache::Find(const ImageTileKey& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // Splicing relinks the node without moving its contents, so the iterator in index_ stays valid.
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->second.get();
}

PhotoTileRequest* TileRequestCache::Insert(const ImageTileKey& key,
                                           std::unique_ptr<PhotoTileRequest> request) {
  EraseKey(key);
  entries_.emplace_front(key, std::move(request));
  index_[key] = entries_.begin();
  return entries_.front().second.get();
}

size_t TileRequestCache::EraseKey(const ImageTileKey& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) return 0;
  entries_.erase(it->second);
  index_.erase(it);
  return 1;
}

size_t TileRequestCache::ErasePhoto(const api::PhotoId& id) {
  size_t removed = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->first.id == id) {
      // Comes before the list erase, which destroys the key read here.
      index_.erase(it->first);
      it = entries_.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  return removed;
}

void TileRequestCache::Trim() {
  while (entries_.size() > capacity_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
}

}  // namespace geo_imagery_viewer_lib_render
