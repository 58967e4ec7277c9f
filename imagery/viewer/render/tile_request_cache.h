// TileRequestCache: the renderer's tile requests of every photo, most recently used first,
// trimmed to a capacity after each frame. GL thread only.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_TILE_REQUEST_CACHE_H_
#define ZUD_IMAGERY_VIEWER_RENDER_TILE_REQUEST_CACHE_H_

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <utility>

#include "imagery/viewer/render/photo_tile_request.h"

namespace geo_imagery_viewer_lib_render {

class TileRequestCache {
 public:
  static constexpr uint64_t kDefaultCapacity = 50;

  explicit TileRequestCache(uint64_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // The request of `key`, moved to the front; null when absent.
  PhotoTileRequest* Find(const ImageTileKey& key);
  // Adds at the front, replacing (and destroying) a request already under `key`.
  PhotoTileRequest* Insert(const ImageTileKey& key, std::unique_ptr<PhotoTileRequest> request);
  // Removes the entries equal to `key`; the number removed.
  size_t EraseKey(const ImageTileKey& key);
  // Removes every entry of photo `id`.
  size_t ErasePhoto(const api::PhotoId& id);
  // Destroys the least recently used entries beyond the capacity.
  void Trim();
  // Visits the entries from most to least recently used; an entry for which `visit` returns
  // true is removed (and its request destroyed) after the call. `visit` must not change the
  // cache.
  template <typename Visit>
  void RemoveIf(Visit visit) {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (visit(it->first, *it->second)) {
        index_.erase(it->first);
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  void set_capacity(uint64_t capacity) { capacity_ = capacity; }

  size_t size() const { return entries_.size(); }
  uint64_t capacity() const { return capacity_; }

 private:
  using Entry = std::pair<ImageTileKey, std::unique_ptr<PhotoTileRequest>>;

  std::list<Entry> entries_;
  std::map<ImageTileKey, std::list<Entry>::iterator> index_;
  uint64_t capacity_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_TILE_REQUEST_CACHE_H_
