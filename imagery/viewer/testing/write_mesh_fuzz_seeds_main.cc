// Writes the seed corpus of the mesh node fuzz target with the test-side mesh writer:
//   write_mesh_fuzz_seeds <dir>
// Test-only; its output is kept under imagery/viewer/render/fuzz_corpus/quillmesh_node/.
#include <fstream>
#include <random>
#include <string>

#include "imagery/viewer/testing/mesh_writer.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {
namespace {

void Write(const std::string& dir, const char* name, const std::string& bytes) {
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int Run(const std::string& dir) {
  std::mt19937 random(96);
  const std::vector<double> matrix = IdentityMatrixValues();
  Write(dir, "one_mesh_8", WriteNodeData(matrix, {RandomMesh(&random, 8)}));
  Write(dir, "two_meshes", WriteNodeData(matrix, {RandomMesh(&random, 40), RandomMesh(&random, 3)}));
  MeshSpec strip;
  strip.positions = {{10, 20, 0}, {15, 14, 10}, {1, 2, 3}, {4, 4, 4}};
  strip.maxU = 9;
  strip.uv = {{7, 0}, {2, 1}, {9, 2}, {0, 3}};
  strip.indices = {0, 1, 2, 1, 3};
  strip.layerCounts = {2, 3};
  strip.uvOffsetAndScale = {0.5f, 0.5f, 0.1f, 0.25f};
  strip.images = {"a", "b", "c"};
  Write(dir, "strip_codes", WriteNodeData(matrix, {strip}));
  Write(dir, "no_meshes", WriteNodeData(matrix, {}));
  std::string truncated = WriteNodeData(matrix, {strip});
  Write(dir, "truncated", truncated.substr(0, truncated.size() - 3));
  // The fields counted before the parse besides the drawn meshes: a mesh of field 7, textures
  // of the merged mesh of field 6, values of field 3 in records of their own and packed.
  geo_orbimund_proto_quillmesh::NodeData counted;
  for (double value : matrix) counted.add_mesh_transform(value);
  if (!WriteMesh(strip, counted.add_meshes()) || !WriteMesh(strip, counted.add_field_7())) return 1;
  counted.mutable_field_6()->add_textures()->add_data("merged");
  for (uint32_t value : {1u, 300u}) counted.add_field_3(value);
  std::string packed = "\x1A\x03";  // field 3, packed: 1 and 300
  AppendVarint(1, &packed);
  AppendVarint(300, &packed);
  Write(dir, "counted_fields", counted.SerializeAsString() + packed);
  return 0;
}

}  // namespace
}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  return geo_imagery_viewer_lib_render::testing::Run(argv[1]);
}
