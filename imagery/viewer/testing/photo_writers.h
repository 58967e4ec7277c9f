// Test-side writers of the photo service's data over the generated message classes: metadata
// answers (channels, poses, targets and neighbours, overlays, route annotations) and depth-map
// bytes. Test-only; plain functions.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_PHOTO_WRITERS_H_
#define ZUD_IMAGERY_VIEWER_TESTING_PHOTO_WRITERS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {

geo_photo_service::ImageKey MakeKey(int frontend, const std::string& id);

// A photo with its key.
geo_photo_service::PhotoMetadata MakePhoto(int frontend, const std::string& id);

// Appends a channel of `keyType` at (lat, lng); `elevation` absent leaves the Elevation out.
geo_photo_service::NavigationChannel* AddChannel(geo_photo_service::PhotoMetadata* photo,
                                                 int keyType, double lat, double lng,
                                                 std::optional<float> elevation = std::nullopt);
// Sets the channel's rotation; an absent tilt leaves field 2 unset.
void SetRotation(geo_photo_service::NavigationChannel* channel, float heading,
                 std::optional<float> tilt = std::nullopt, float roll = 0);
// Appends a target of the channel's table; its index.
int AddTarget(geo_photo_service::NavigationChannel* channel, int frontend, const std::string& id,
              double lat, double lng, std::optional<float> elevation = std::nullopt);
// Appends a neighbour naming `targetIndex` (any value, also out of the table).
void AddNeighbor(geo_photo_service::NavigationChannel* channel, int32_t targetIndex);
// The depth map in format 2 and the target map in format 2.
void SetDepthOverlay(geo_photo_service::NavigationChannel* channel, const std::string& bytes);
void SetTargetOverlay(geo_photo_service::NavigationChannel* channel, const std::string& bytes);
// A route annotation of named objects and directions in degrees.
void AddRouteAnnotation(geo_photo_service::NavigationChannel* channel,
                        const std::vector<std::string>& names,
                        const std::vector<float>& directions);

// A serialized MetadataResponse holding `photos`.
std::string MetadataAnswer(const std::vector<geo_photo_service::PhotoMetadata>& photos);

// Depth-map bytes: the 8-byte header, the plane numbers at `offset`, then the planes.
struct DepthMapSpec {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> indices;                // width x height, rows top to bottom
  // (nx, ny, nz, d); plane number k names entry k, so entry 0 is a placeholder.
  std::vector<std::array<float, 4>> planes;
  uint8_t header = 8;
  uint8_t offset = 8;
  std::optional<uint16_t> declared_planes;     // written instead of planes.size()
};
std::string WriteDepthMap(const DepthMapSpec& spec);

// Target-map bytes: the 8-byte header, the cells, the 22-byte id texts (each cut or padded
// with '_'), then a float pair per entry.
struct TargetMapSpec {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> cells;                  // width x height, rows top to bottom
  std::vector<std::string> ids;
  std::vector<std::array<float, 2>> extras;    // one pair per id; missing pairs are (0, 0)
  uint8_t header = 8;
  uint8_t offset = 8;
  std::optional<uint16_t> declared_entries;    // written as N instead of ids.size() + 1
};
std::string WriteTargetMap(const TargetMapSpec& spec);

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_TESTING_PHOTO_WRITERS_H_
