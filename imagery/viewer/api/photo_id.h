// PhotoId: the viewer's identifier of one photo (frontend, id type and the photo service's
// image key), ordered for the containers keyed by photo. A copyable value; not synchronised.
#ifndef ZUD_IMAGERY_VIEWER_API_PHOTO_ID_H_
#define ZUD_IMAGERY_VIEWER_API_PHOTO_ID_H_

#include <cstdint>
#include <string>

#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

class PhotoId {
 public:
  // The id type of every id made from an image key; metadata is fetched only for these.
  static constexpr int32_t kImageKeyIdType = 5;

  // The empty id: frontend 0, id type 0, an empty image key.
  PhotoId() = default;
  PhotoId(const PhotoId& other) = default;
  PhotoId& operator=(const PhotoId& other);

  // A non-empty id only when both of the key's fields are set and its frontend is 2, 3 or 8;
  // anything else, and a null key, gives the empty id.
  static PhotoId FromImageKey(const geo_photo_service::ImageKey* key);
  static PhotoId FromImageKey(const geo_photo_service::ImageKey& key) { return FromImageKey(&key); }
  // FromImageKey(key).GetId() without copying the key: the key's id, or "" for a key that
  // gives the empty id.
  static const std::string& IdOfImageKey(const geo_photo_service::ImageKey& key);
  // A panorama-source id (frontend 2) for `pano_id`, even an empty one.
  static PhotoId FromQuenbyPanoId(const std::string& pano_id);

  // Whether the key's id field is absent (an id set to "" is not empty).
  bool IsEmpty() const { return !imageKey_.has_id(); }
  const std::string& GetId() const { return imageKey_.id(); }
  const geo_photo_service::ImageKey& GetImageKey() const { return imageKey_; }
  int32_t frontend() const { return frontend_; }
  int32_t idType() const { return idType_; }

  // By frontend, then id type (signed), then the key's id bytes (a prefix first); the key's
  // own frontend field takes no part.
  friend bool operator<(const PhotoId& a, const PhotoId& b);
  friend bool operator==(const PhotoId& a, const PhotoId& b) { return !(a < b) && !(b < a); }

 private:
  int32_t frontend_ = 0;
  int32_t idType_ = 0;
  geo_photo_service::ImageKey imageKey_;
};

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_API_PHOTO_ID_H_
