// Writes the fixture files of the viewer's Java tests and demo into a directory: the service
// configuration, one panorama photo's key, its metadata answer with the request bytes its URL
// must carry, and its tiles as raw RGBA images. The Java service doubles answer from them.
//
//   config.tsv    setter name <TAB> value                  (ServicesConfig_set<name>)
//   photo.key     the photo's serialized ImageKey
//   network.tsv   url <TAB> answer file <TAB> file of the request bytes the url's bpb decodes to
//   images.tsv    url <TAB> tile file
//   tile file     width (uint32, big-endian) | height (uint32, big-endian) | width*height RGBA
//   icon.tsv      url <TAB> latitude <TAB> longitude <TAB> altitude of an icon 50 m straight
//                 ahead of the located camera (its image is in images.tsv)
//   camera.located, camera.unlocated
//                 serialized cameras of a 16 x 16 surface at the photo, looking at the horizon,
//                 with and without their location
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/render/service_urls.h"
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
  const geo_photo_service::PhotoMetadata photo = testing::MakePanoramaMetadata("java", 10, 20, 0);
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
  ok = ok && WriteFile(dir + "/photo.key", id.GetImageKey().SerializeAsString());
  ok = ok && WriteFile(dir + "/metadata.answer", testing::MetadataAnswer({photo}));
  ok = ok && WriteFile(dir + "/metadata.request",
                       viewer::MakeMetadataRequest(config, id).SerializeAsString());
  ok = ok && WriteFile(dir + "/network.tsv", viewer::BuildPhotoMetadataUrl(config, id) +
                                                 "\tmetadata.answer\tmetadata.request\n");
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
  std::string icon;
  AppendBigEndian32(kTilePixels, &icon);
  AppendBigEndian32(kTilePixels, &icon);
  for (int i = 0; i < kTilePixels * kTilePixels; ++i) icon.append(kIconColour.begin(), kIconColour.end());
  ok = ok && WriteFile(dir + "/icon.rgba", icon);
  images += std::string(kIconUrl) + "\ticon.rgba\n";
  ok = ok && WriteFile(dir + "/icon.tsv", IconRow());
  ok = ok && WriteFile(dir + "/images.tsv", images);
  if (!ok) {
    std::fprintf(stderr, "cannot write the fixtures into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
