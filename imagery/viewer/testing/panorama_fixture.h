// A panorama photo for the viewer's tests: metadata of a 13,312 x 6,656 image in 512-pixel
// tiles (maxZoom 5) and tile images of known colours, served by the fakes. Test-only.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_PANORAMA_FIXTURE_H_
#define ZUD_IMAGERY_VIEWER_TESTING_PANORAMA_FIXTURE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/render/service_urls.h"
#include "imagery/viewer/testing/fake_services.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {

inline constexpr int32_t kPanoramaWidth = 13312;
inline constexpr int32_t kPanoramaHeight = 6656;
inline constexpr int32_t kPanoramaTile = 512;
inline constexpr int32_t kPanoramaMaxZoom = 5;

// A configuration whose URLs name the fakes' fixtures.
api::ServicesConfig TestServicesConfig();

// The photo (frontend 3, `id`) with a channel of key type 1 at (lat, lng), elevation 2.5,
// heading `heading`, and the image and tile sizes given.
geo_photo_service::PhotoMetadata MakePanoramaMetadata(const std::string& id, double lat,
                                                      double lng, float heading,
                                                      int32_t width = kPanoramaWidth,
                                                      int32_t height = kPanoramaHeight,
                                                      int32_t tile = kPanoramaTile);
api::PhotoId PanoramaId(const std::string& id);

// The colour of a tile: by default zoom, x and y in red, green and blue.
using TileColour = std::function<std::array<uint8_t, 4>(const TileKey& key)>;
std::array<uint8_t, 4> DefaultTileColour(const TileKey& key);

// The colour of pixel (px, py) of a tile image of `pixels` x `pixels`, px from the left and py
// from the top.
using TilePixelColour =
    std::function<std::array<uint8_t, 4>(const TileKey& key, int px, int py, int pixels)>;

// Calls `tile(url, image)` for every tile of the photo up to `maxZoom`, each a `pixels` x
// `pixels` image painted pixel by pixel, in zoom, row, column order.
void ForEachPanoramaTile(const api::ServicesConfig& config,
                         const geo_photo_service::PhotoMetadata& metadata, int32_t maxZoom,
                         const TilePixelColour& colour, int pixels,
                         const std::function<void(const std::string& url,
                                                  FixtureImages::Entry image)>& tile);
// As ServePanorama, each tile image painted pixel by pixel.
void ServePanoramaPixels(const api::ServicesConfig& config,
                         const geo_photo_service::PhotoMetadata& metadata,
                         FakeNetworkService* network, FakeImageService* images, int32_t maxZoom,
                         const TilePixelColour& colour, int pixels);

// Serves the metadata answer at the photo's metadata URL and, for every zoom up to
// `maxZoom`, each tile as a `pixels` x `pixels` image of its colour at its tile URL.
void ServePanorama(const api::ServicesConfig& config,
                   const geo_photo_service::PhotoMetadata& metadata, FakeNetworkService* network,
                   FakeImageService* images, int32_t maxZoom = kPanoramaMaxZoom,
                   const TileColour& colour = DefaultTileColour, int pixels = 4);

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_TESTING_PANORAMA_FIXTURE_H_
