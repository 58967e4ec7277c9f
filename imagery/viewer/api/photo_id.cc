#include "imagery/viewer/api/photo_id.h"

namespace geo_imagery_viewer_lib_render {
namespace api {

namespace {

// The viewer's frontend for key frontends 2..8 (index frontend - 2); 0 where the viewer
// shows no photos of that source.
constexpr int32_t kFrontendByKeyFrontend[7] = {2, 3, 0, 0, 0, 0, 8};

// The viewer's frontend of a key that makes a non-empty id, else 0.
int32_t FrontendOf(const geo_photo_service::ImageKey* key) {
  if (key == nullptr || !key->has_frontend() || !key->has_id()) return 0;
  const int32_t key_frontend = key->frontend();
  if (key_frontend < 2 || key_frontend > 8) return 0;
  return kFrontendByKeyFrontend[key_frontend - 2];
}

}  // namespace

PhotoId& PhotoId::operator=(const PhotoId& other) {
  frontend_ = other.frontend_;
  idType_ = other.idType_;
  imageKey_.CopyFrom(other.imageKey_);
  return *this;
}

const std::string& PhotoId::IdOfImageKey(const geo_photo_service::ImageKey& key) {
  // The empty id's string is the default key's.
  return FrontendOf(&key) == 0 ? geo_photo_service::ImageKey::default_instance().id() : key.id();
}

PhotoId PhotoId::FromImageKey(const geo_photo_service::ImageKey* key) {
  PhotoId id;
  const int32_t frontend = FrontendOf(key);
  if (frontend == 0) return id;
  id.frontend_ = frontend;
  id.idType_ = kImageKeyIdType;
  id.imageKey_.CopyFrom(*key);
  return id;
}

PhotoId PhotoId::FromQuenbyPanoId(const std::string& pano_id) {
  geo_photo_service::ImageKey key;
  key.set_frontend(geo_photo_service::FRONTEND_PANORAMA);
  key.set_id(pano_id);
  return FromImageKey(key);
}

bool operator<(const PhotoId& a, const PhotoId& b) {
  if (a.frontend_ != b.frontend_) return a.frontend_ < b.frontend_;
  if (a.idType_ != b.idType_) return a.idType_ < b.idType_;
  // std::string compares its bytes as unsigned chars, shorter first on a common prefix.
  return a.imageKey_.id() < b.imageKey_.id();
}

}  // namespace api
}  // namespace geo_imagery_viewer_lib_render
