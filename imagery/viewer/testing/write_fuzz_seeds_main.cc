// Writes the seed corpora of the viewer's fuzz targets with the test-side writers:
//   write_fuzz_seeds <depth map dir> <metadata answer dir>
// Test-only; its output is kept under imagery/viewer/render/fuzz_corpus/.
#include <cstdio>
#include <fstream>
#include <string>

#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {
namespace {

// Binary mode keeps bytes that look like newlines from being translated on some platforms. An
// existing file is replaced, but a stream creates no directories, so dir must already exist.
void Write(const std::string& dir, const char* name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Run(const std::string& depth_dir, const std::string& answer_dir) {
  DepthMapSpec two;
  two.width = 2;
  two.height = 1;
  two.indices = {1, 0};
  two.planes = {{0, 0, 1, 2.5f}};
  Write(depth_dir, "two_cells", WriteDepthMap(two));
  // The full map is 8 + 2 + 16 = 26 bytes, so keeping 25 cuts the last byte of the plane's final
  // float.
  Write(depth_dir, "two_cells_short", WriteDepthMap(two).substr(0, 25));
  DepthMapSpec grid;
  grid.width = 8;
  grid.height = 4;
  // The cells cycle through 0 to 4, while planes has entries 0 to 3.
  for (int i = 0; i < 32; ++i) grid.indices.push_back(static_cast<uint8_t>(i % 5));
  grid.planes = {{0, 0, 1, 2.5f}, {1, 0, 0, -4}, {0, 1, 0, 3}, {0, 0, 0, 0}};
  // Offset 10 puts two zero bytes after the header, making this map 10 + 32 + 64 = 106 bytes.
  grid.offset = 10;
  Write(depth_dir, "grid_8x4", WriteDepthMap(grid));

  geo_photo_service::PhotoMetadata photo = MakePhoto(2, "self");
  auto* channel = AddChannel(&photo, 1, 48.1, 11.5, 519.0f);
  SetRotation(channel, 40, 92);
  const int north = AddTarget(channel, 2, "north", 48.1001, 11.5, 519.5f);
  const int west = AddTarget(channel, 3, "west", 48.1, 11.4999);
  AddNeighbor(channel, north);
  AddNeighbor(channel, west);
  // The table holds targets 0 and 1, so -1 and 7 name none of them.
  AddNeighbor(channel, -1);
  AddNeighbor(channel, 7);
  SetDepthOverlay(channel, WriteDepthMap(grid));
  SetTargetOverlay(channel, std::string("\x01\x02\x03", 3));
  AddRouteAnnotation(channel, {"Main Street"}, {90.0f, 270.0f});
  AddChannel(&photo, 2, 48.1, 11.5001, std::nullopt);
  Write(answer_dir, "one_photo", MetadataAnswer({photo}));
  geo_photo_service::PhotoMetadata pole = MakePhoto(8, "pole");
  // The neighbour is added before its target exists. AddNeighbor checks nothing, and the AddTarget
  // call that follows fills index 0.
  AddNeighbor(AddChannel(&pole, 4, 90.0, 0.0), 0);
  AddTarget(pole.mutable_navigation_channel(0), 8, "south", -10.0, 0.0);
  Write(answer_dir, "pole", MetadataAnswer({pole}));
  Write(answer_dir, "two_photos", MetadataAnswer({photo, pole}));
  return 0;
}

}  // namespace
}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <depth map dir> <metadata answer dir>\n", argv[0]);
    return 2;
  }
  return geo_imagery_viewer_lib_render::testing::Run(argv[1], argv[2]);
}
