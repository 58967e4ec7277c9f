// The photo services' URLs: the metadata, single-image search and area connectivity requests
// (a serialized request message in URL-safe Base64) and the tile image URLs. Pure functions
// of their arguments; safe on any thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_SERVICE_URLS_H_
#define ZUD_IMAGERY_VIEWER_RENDER_SERVICE_URLS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/services_config.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {

// The longest URL the viewer builds; a longer one is not built at all (the empty URL).
inline constexpr size_t kMaxUrlLength = 2082;

// One tile of a photo's pyramid.
struct TileKey {
  int32_t x = 0;
  int32_t y = 0;
  int32_t zoom = 0;
};

// RFC 4648's URL- and file-safe alphabet, without padding: ceil(4n / 3) characters.
std::string WebSafeBase64Encode(const std::vector<uint8_t>& bytes);

// The request messages the URLs carry.
geo_photo_service::RequestContext MakeRequestContext(const api::ServicesConfig& config);
geo_photo_service::MetadataResponseSpecification MakeResponseSpecification();
geo_photo_service::MetadataRequest MakeMetadataRequest(const api::ServicesConfig& config,
                                                       const api::PhotoId& id);
geo_photo_service::SingleImageSearchRequest MakeSingleImageSearchRequest(
    const api::ServicesConfig& config, const api::PhotoId& id, double latitude, double longitude,
    double radius);
geo_photo_service::AreaConnectivityRequest MakeAreaConnectivityRequest(
    const api::ServicesConfig& config, const std::string& token);
geo_photo_service::AreaConnectivityRequest MakeAreaConnectivityRequest(
    const api::ServicesConfig& config, double longitude, double latitude);

// "<metadata url>?hl=<language>&gl=<country>&bpb=<b64>"; "" when longer than kMaxUrlLength.
std::string BuildPhotoMetadataUrl(const api::ServicesConfig& config, const api::PhotoId& id);
// "<single image url>?hl=<language>&bpb=<b64>".
std::string BuildSingleImageSearchUrl(const api::ServicesConfig& config, const api::PhotoId& id,
                                      double latitude, double longitude, double radius);
// "<area connectivity url>?hl=<language>&gl=<country>&bpb=<b64>", from a continuation token or
// from a centre (longitude, latitude).
std::string BuildAreaConnectivityUrl(const api::ServicesConfig& config, const std::string& token);
std::string BuildAreaConnectivityUrl(const api::ServicesConfig& config, double longitude,
                                     double latitude);

// Whether a downloaded pano id may enter a tile URL: letters, digits, "-", "_", ".", "~" only,
// and no "..".
bool IsUrlSafeId(const std::string& id);
// The tile URL of the id's frontend (2, 3 or 8); "" for any other frontend, an empty id, an id
// that is not URL-safe, or a URL longer than kMaxUrlLength.
std::string BuildTileUrl(const api::ServicesConfig& config, const api::PhotoId& id, TileKey key);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_SERVICE_URLS_H_
