// Writes the fixture files of the viewer's Java tests and demo into a directory: the service
// configuration, one panorama photo (id "c") with its metadata answer and tiles, a search that
// finds it, the area pages of rails around it, an icon and a mesh node; every answer with the
// request bytes its URL must carry. Images are raw RGBA with a small header. The Java service
// doubles answer from these files.
//
//   config.tsv    setter name <TAB> value                  (ServicesConfig_set<name>)
//   photo.key     the photo's serialized ImageKey
//   network.tsv   url <TAB> answer file <TAB> file of the request bytes the url's bpb decodes to
//                 ("-": the url carries no bpb)
//   decode.tsv    encoded image bytes <TAB> image file (what a decode request's bytes decode to)
//   search.tsv    the key file of the id searched for <TAB> latitude <TAB> longitude <TAB>
//                 radius of a single-image search that finds the photo (its answer in
//                 network.tsv)
//   camera.rail   the located camera looking north, 20 degrees down: rails of the area map
//                 c-p-q (c under the camera, p and q 20 m north) lie within its reach; the map's
//                 pages are answered in network.tsv
//   mesh.tsv      url of a mesh node whose one quad covers the middle of the located camera's
//                 view (near plane 0.1, far plane 100), textured with the decoded mesh image
//   images.tsv    url <TAB> tile file
//   tile file     width (uint32, big-endian) | height (uint32, big-endian) | width*height RGBA
//   icon.tsv      url <TAB> latitude <TAB> longitude <TAB> altitude of an icon 50 m straight
//                 ahead of the located camera (its image is in images.tsv)
//   camera.located, camera.unlocated
//                 serialized cameras of a 16 x 16 surface at the photo, looking at the horizon,
//                 with and without their location
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/render/service_urls.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/mesh_writer.h"
#include "imagery/viewer/testing/panorama_fixture.h"
#include "imagery/viewer/testing/photo_writers.h"
#include "proto/client/geom.pb.h"

namespace {

namespace viewer = geo_imagery_viewer_lib_render;
namespace testing = geo_imagery_viewer_lib_render::testing;

// Every tile is of this colour, so any drawn pixel of the photo shows it.
constexpr std::array<uint8_t, 4> kTileColour = {32, 160, 224, 255};
constexpr int kTilePixels = 4;
constexpr int32_t kMaxZoom = 2;

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

void AppendBigEndian32(uint32_t value, std::string* out) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(value >> shift));
}

// The icon: a 4 x 4 image of one colour.
constexpr std::array<uint8_t, 4> kIconColour = {240, 200, 16, 255};
constexpr char kIconUrl[] = "http://icon/java";

// The mesh node and the encoded bytes of its image.
constexpr std::array<uint8_t, 4> kMeshColour = {96, 255, 64, 255};
constexpr char kMeshUrl[] = "http://node/java";
constexpr char kMeshImage[] = "mesh-image";
constexpr double kNear = 0.1;
constexpr double kFar = 100;

// The camera of a kSurface x kSurface surface at the photo, looking level at the horizon.
constexpr int kSurface = 16;
lumo_shared::geom::Camera CameraMessage(bool located) {
  lumo_shared::geom::Camera camera;
  if (located) {
    camera.mutable_location()->set_lng_degrees(20);
    camera.mutable_location()->set_lat_degrees(10);
    camera.mutable_location()->set_altitude(2.5);
  }
  camera.mutable_rotation()->set_tilt(90);
  camera.mutable_size()->set_width(kSurface);
  camera.mutable_size()->set_height(kSurface);
  camera.set_field_of_view(60);
  return camera;
}

std::string Camera(bool located) { return CameraMessage(located).SerializeAsString(); }

// (longitude, latitude) `east` and `north` metres from the photo.
std::array<double, 2> Local(double east, double north) {
  const double metresPerDegree = viewer::kEarthRadiusMeters * viewer::kDegreesToRadians;
  return {20 + east / (metresPerDegree * std::cos(10 * viewer::kDegreesToRadians)),
          10 + north / metresPerDegree};
}

// The rails around the photo (photo "c"), and network.tsv rows of the pages that answer them:
// the centre page at the photo and every page by its token.
std::string RailPages(const viewer::api::ServicesConfig& config, const std::string& dir,
                      bool* ok) {
  testing::AreaMapOptions options;
  options.origin_longitude = 20;
  options.origin_latitude = 10;
  options.altitude = 2.5;
  testing::AreaMapBuilder map("c-p-q", options);
  map.Place('p', Local(-3, 20)[0], Local(-3, 20)[1]);
  map.Place('q', Local(9, 20)[0], Local(9, 20)[1]);
  std::string rows;
  int count = 0;
  const auto add = [&](const std::string& url, const std::string& key,
                       const geo_photo_service::AreaConnectivityRequest& request) {
    const std::string name = "area" + std::to_string(count++);
    *ok = *ok && WriteFile(dir + "/" + name + ".answer", map.PageBytes(key)) &&
          WriteFile(dir + "/" + name + ".request", request.SerializeAsString());
    rows += url + "\t" + name + ".answer\t" + name + ".request\n";
  };
  add(viewer::BuildAreaConnectivityUrl(config, 20, 10), map.PageOf('c'),
      viewer::MakeAreaConnectivityRequest(config, 20, 10));
  for (const std::string& key : map.PageKeys()) {
    add(viewer::BuildAreaConnectivityUrl(config, key), key,
        viewer::MakeAreaConnectivityRequest(config, key));
  }
  return rows;
}

// A node body whose quad lands on NDC [-0.5, 0.5] squared of the located camera: the inverse
// of the camera's view-projection times (x, y, z) -> (x / 10 - 0.5, y / 10 - 0.5, z / 10).
std::string MeshNode() {
  const viewer::ViewCamera view(CameraMessage(true), kNear, kFar);
  viewer::Matrix4d inverse;
  if (!viewer::Invert(view.viewProjection, inverse)) return std::string();
  viewer::Matrix4d screen = viewer::Matrix4d::Identity();
  screen[0] = screen[5] = screen[10] = 0.1;
  screen[12] = screen[13] = -0.5;
  const viewer::Matrix4d m = viewer::Multiply(inverse, screen);
  testing::MeshSpec quad;
  quad.positions = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
  quad.maxU = quad.maxV = 3;
  quad.uv = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
  quad.indices = {0, 1, 2, 3};
  quad.images = {kMeshImage};
  return testing::WriteNodeData(std::vector<double>(m.m.begin(), m.m.end()), {quad});
}

// A tile file of `pixels` x `pixels` of one colour.
std::string SolidImage(const std::array<uint8_t, 4>& colour, int pixels) {
  std::string bytes;
  AppendBigEndian32(static_cast<uint32_t>(pixels), &bytes);
  AppendBigEndian32(static_cast<uint32_t>(pixels), &bytes);
  for (int i = 0; i < pixels * pixels; ++i) bytes.append(colour.begin(), colour.end());
  return bytes;
}

// The icon's position: 50 m along the located camera's view, so that it covers the centre.
std::string IconRow() {
  const viewer::ViewCamera view(CameraMessage(true));
  const viewer::Vector3d p =
      viewer::WorldToLngLatAlt(viewer::Add(view.eye, viewer::Scale(view.forward, 50)));
  char row[256];
  std::snprintf(row, sizeof(row), "%s\t%.12f\t%.12f\t%.6f\n", kIconUrl, p.y, p.x, p.z);
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const viewer::api::ServicesConfig config = testing::TestServicesConfig();
  const geo_photo_service::PhotoMetadata photo = testing::MakePanoramaMetadata("c", 10, 20, 0);
  const viewer::api::PhotoId id = viewer::api::PhotoId::FromImageKey(photo.image_key());
  bool ok = WriteFile(dir + "/config.tsv",
                      "ProductId\t" + config.productId() + "\nLanguage\t" + config.language() +
                          "\nCountry\t" + config.country() + "\nGeoPhotoMetadataUrl\t" +
                          config.geoPhotoMetadataUrl() + "\nGeoPhotoSingleImageUrl\t" +
                          config.geoPhotoSingleImageUrl() + "\nGeoPhotoAreaConnectivityUrl\t" +
                          config.geoPhotoAreaConnectivityUrl() + "\nQuenbyUrl\t" +
                          config.quenbyUrl() + "\nMorrelUrl\t" + config.morrelUrl() + "\n");
  ok = ok && WriteFile(dir + "/camera.located", Camera(true));
  ok = ok && WriteFile(dir + "/camera.unlocated", Camera(false));
  lumo_shared::geom::Camera rail = CameraMessage(true);
  rail.mutable_rotation()->set_heading(0);
  rail.mutable_rotation()->set_tilt(70);
  ok = ok && WriteFile(dir + "/camera.rail", rail.SerializeAsString());
  ok = ok && WriteFile(dir + "/photo.key", id.GetImageKey().SerializeAsString());
  ok = ok && WriteFile(dir + "/metadata.answer", testing::MetadataAnswer({photo}));
  ok = ok && WriteFile(dir + "/metadata.request",
                       viewer::MakeMetadataRequest(config, id).SerializeAsString());
  // A search near the photo, under another id, finds the photo.
  const viewer::api::PhotoId query = testing::PanoramaId("java-query");
  geo_photo_service::SingleImageSearchResponse found;
  *found.mutable_photo_metadata() = photo;
  ok = ok && WriteFile(dir + "/query.key", query.GetImageKey().SerializeAsString());
  ok = ok && WriteFile(dir + "/search.answer", found.SerializeAsString());
  ok = ok && WriteFile(dir + "/search.request",
                       viewer::MakeSingleImageSearchRequest(config, query, 10, 20, 50)
                           .SerializeAsString());
  ok = ok && WriteFile(dir + "/search.tsv", "query.key\t10\t20\t50\n");
  const std::string rails = RailPages(config, dir, &ok);
  const std::string node = MeshNode();
  ok = ok && !node.empty() && WriteFile(dir + "/mesh.node", node);
  ok = ok && WriteFile(dir + "/network.tsv", viewer::BuildPhotoMetadataUrl(config, id) +
                                                 "\tmetadata.answer\tmetadata.request\n" +
                                                 viewer::BuildSingleImageSearchUrl(
                                                     config, query, 10, 20, 50) +
                                                 "\tsearch.answer\tsearch.request\n" +
                                                 kMeshUrl + "\tmesh.node\t-\n" + rails);
  ok = ok && WriteFile(dir + "/mesh.rgba", SolidImage(kMeshColour, kTilePixels));
  ok = ok && WriteFile(dir + "/decode.tsv", std::string(kMeshImage) + "\tmesh.rgba\n");
  ok = ok && WriteFile(dir + "/mesh.tsv", std::string(kMeshUrl) + "\n");
  std::string images;
  int count = 0;
  testing::ForEachPanoramaTile(
      config, photo, kMaxZoom,
      [](const viewer::TileKey&, int, int, int) { return kTileColour; }, kTilePixels,
      [&](const std::string& url, testing::FixtureImages::Entry tile) {
        std::string bytes;
        AppendBigEndian32(static_cast<uint32_t>(tile.width), &bytes);
        AppendBigEndian32(static_cast<uint32_t>(tile.height), &bytes);
        bytes.append(tile.rgba.begin(), tile.rgba.end());
        const std::string name = "tile" + std::to_string(count++) + ".rgba";
        ok = ok && WriteFile(dir + "/" + name, bytes);
        images += url + "\t" + name + "\n";
      });
  ok = ok && WriteFile(dir + "/icon.rgba", SolidImage(kIconColour, kTilePixels));
  images += std::string(kIconUrl) + "\ticon.rgba\n";
  ok = ok && WriteFile(dir + "/icon.tsv", IconRow());
  ok = ok && WriteFile(dir + "/images.tsv", images);
  if (!ok) {
    std::fprintf(stderr, "cannot write the fixtures into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
