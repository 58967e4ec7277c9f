/*
 * Describes a synthetic panorama and registers it with the fake services: one metadata answer, and
 * one painted image per tile at each zoom. The metadata's own key, image size and tile size decide
 * the URLs and the tile grid. ServePanorama turns its per-tile colour into a per-pixel one and
 * hands over to ServePanoramaPixels, which walks the grid through ForEachPanoramaTile. The URLs
 * are built from the config passed in, so the code under test should be given the same one.
 */
#include "imagery/viewer/testing/panorama_fixture.h"

#include <vector>

#include "imagery/viewer/gl/math/grid_info.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {

api::ServicesConfig TestServicesConfig() {
  api::ServicesConfig config;
  config.SetProductId("test");
  config.SetLanguage("en");
  config.SetCountry("us");
  config.SetGeoPhotoMetadataUrl("http://metadata/get");
  config.SetGeoPhotoSingleImageUrl("http://metadata/search");
  config.SetGeoPhotoAreaConnectivityUrl("http://metadata/area");
  config.SetQuenbyUrl("http://quenby/tile");
  config.SetMorrelUrl("http://morrel/");
  return config;
}

geo_photo_service::PhotoMetadata MakePanoramaMetadata(const std::string& id, double lat,
                                                      double lng, float heading, int32_t width,
                                                      int32_t height, int32_t tile) {
  geo_photo_service::PhotoMetadata photo = MakePhoto(3, id);
  geo_photo_service::NavigationChannel* channel = AddChannel(&photo, 1, lat, lng, 2.5f);
  // The tilt is fixed at 90 degrees; only the heading is the caller's choice.
  SetRotation(channel, heading, 90.0f);
  geo_photo_service::RenderInfo* info = photo.mutable_render_info();
  info->mutable_image_size()->set_width(width);
  info->mutable_image_size()->set_height(height);
  info->mutable_tile_info()->mutable_tile_size()->set_width(tile);
  info->mutable_tile_info()->mutable_tile_size()->set_height(tile);
  return photo;
}

// Uses the same frontend, 3, as MakePanoramaMetadata, so that equal id strings give equal keys.
api::PhotoId PanoramaId(const std::string& id) {
  return api::PhotoId::FromImageKey(MakeKey(3, id));
}

// The casts keep the low 8 bits, so colours stay distinct only while x is below 32, y below 16 and
// zoom below 7. The default image has 13312 / 512 = 26 by 6656 / 512 = 13 tiles at full size, so
// its largest x and y give 200 and 192.
std::array<uint8_t, 4> DefaultTileColour(const TileKey& key) {
  return {static_cast<uint8_t>(40 * key.zoom), static_cast<uint8_t>(8 * key.x),
          static_cast<uint8_t>(16 * key.y), 255};
}

void ServePanorama(const api::ServicesConfig& config,
                   const geo_photo_service::PhotoMetadata& metadata, FakeNetworkService* network,
                   FakeImageService* images, int32_t maxZoom, const TileColour& colour,
                   int pixels) {
  // Capturing colour by reference is enough, because the painting is finished before this call
  // returns.
  ServePanoramaPixels(
      config, metadata, network, images, maxZoom,
      [&colour](const TileKey& key, int, int, int) { return colour(key); }, pixels);
}

void ForEachPanoramaTile(const api::ServicesConfig& config,
                         const geo_photo_service::PhotoMetadata& metadata, int32_t maxZoom,
                         const TilePixelColour& colour, int pixels,
                         const std::function<void(const std::string& url,
                                                  FixtureImages::Entry image)>& tile) {
  const api::PhotoId id = api::PhotoId::FromImageKey(metadata.image_key());
  GridInfo grid;
  grid.width = metadata.render_info().image_size().width();
  grid.height = metadata.render_info().image_size().height();
  grid.tileWidth = metadata.render_info().tile_info().tile_size().width();
  grid.tileHeight = metadata.render_info().tile_info().tile_size().height();
  grid.maxZoom = maxZoom;
  for (int32_t zoom = 0; zoom <= maxZoom; ++zoom) {
    const std::array<int32_t, 2> counts = TileCounts(grid, zoom);
    for (int32_t y = 0; y < counts[1]; ++y) {
      for (int32_t x = 0; x < counts[0]; ++x) {
        const TileKey key{x, y, zoom};
        FixtureImages::Entry entry{pixels, pixels, {}};
        // Pixels are appended row by row from the top, so (px, py) starts at byte 4 * (py * pixels
        // + px): in a 4 x 4 tile, (1, 2) starts at byte 36.
        for (int py = 0; py < pixels; ++py) {
          for (int px = 0; px < pixels; ++px) {
            const std::array<uint8_t, 4> c = colour(key, px, py, pixels);
            entry.rgba.insert(entry.rgba.end(), c.begin(), c.end());
          }
        }
        tile(BuildTileUrl(config, id, key), std::move(entry));
      }
    }
  }
}

void ServePanoramaPixels(const api::ServicesConfig& config,
                         const geo_photo_service::PhotoMetadata& metadata,
                         FakeNetworkService* network, FakeImageService* images, int32_t maxZoom,
                         const TilePixelColour& colour, int pixels) {
  const api::PhotoId id = api::PhotoId::FromImageKey(metadata.image_key());
  // Either fake may be null; its half of the fixture is then skipped.
  if (network != nullptr) {
    network->SetResponse(BuildPhotoMetadataUrl(config, id), MetadataAnswer({metadata}));
  }
  if (images == nullptr) return;
  // The counter lives as long as the process, so a second panorama served into the same fake gets
  // new image numbers instead of reusing those of the first.
  static int32_t nextImage = 1;
  ForEachPanoramaTile(config, metadata, maxZoom, colour, pixels,
                      [images](const std::string& url, FixtureImages::Entry entry) {
                        images->AddImage(url, nextImage++, std::move(entry));
                      });
}

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render
