// Writes the seed corpora of the area page and target map fuzz targets, with the drawn-map
// page builder and the target-map writer:
//   write_rail_and_target_seeds <area page dir> <target map dir>
// Test-only; its output is kept under imagery/viewer/render/fuzz_corpus/.
#include <cstdio>
#include <fstream>
#include <string>

#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {
namespace {

void Write(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteTargetMaps(const std::string& dir) {
  TargetMapSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.cells = {1, 0, 2, 3, 0, 2, 2, 1};
  spec.ids = {"AAAAAAAAAAAAAAAAAAAAAA", "BBBBBBBBBBBBBBBBBBBBBB"};
  spec.extras = {{1.5f, -2}, {3, 4}};
  Write(dir, "two_entries", WriteTargetMap(spec));
  Write(dir, "two_entries_short", WriteTargetMap(spec).substr(0, 40));
  TargetMapSpec none;
  none.width = 1;
  none.height = 1;
  none.cells = {0};
  Write(dir, "no_entries", WriteTargetMap(none));
}

int Run(const std::string& dir) {
  const AreaMapBuilder single("a-b-c\n|   |\nd   e-f");
  Write(dir, "single_page", single.PageBytes(single.PageKeys()[0]));
  AreaMapOptions options;
  options.page_columns = 2;
  options.page_rows = 2;
  options.altitude_step = 1.5;
  const AreaMapBuilder paged("a-b-c\n| | |\nd-e f", options);
  for (const std::string& key : paged.PageKeys()) Write(dir, key, paged.PageBytes(key));
  return 0;
}

}  // namespace
}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <area page dir> <target map dir>\n", argv[0]);
    return 2;
  }
  geo_imagery_viewer_lib_render::testing::WriteTargetMaps(argv[2]);
  return geo_imagery_viewer_lib_render::testing::Run(argv[1]);
}
