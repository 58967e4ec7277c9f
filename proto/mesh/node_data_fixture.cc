/*
 * Builds a node body whose contents depend on nothing but the three counts, so repeated calls give
 * equal messages and a test can predict the sizes. Each mesh gets its vertex, coordinate, count
 * and index strings and one texture, with a varint helper encoding the counts and indices. The
 * node key is filled in once, after the meshes.
 */
#include "proto/mesh/node_data_fixture.h"

#include <cstdint>
#include <string>

namespace geo_orbimund_proto_quillmesh {
namespace {

void AppendVarint(uint64_t value, std::string* out) {
  // The low seven bits go first, with 0x80 set while more follow: 300 becomes 0xAC 0x02.
  while (value >= 0x80) {
    out->push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

}  // namespace

NodeData MakeNodeData(int meshes, int vertex_count, int image_bytes) {
  NodeData node;
  // Indices 0, 5, 10 and 15, the diagonal of a 4 by 4 matrix, get 1.0.
  for (int i = 0; i < 16; ++i) node.add_mesh_transform(i % 5 == 0 ? 1.0 : 0.125 * i);
  for (int m = 0; m < meshes; ++m) {
    Mesh* mesh = node.add_meshes();
    std::string vertices;
    for (int axis = 0; axis < 3; ++axis) {
      for (int v = 0; v < vertex_count; ++v) vertices.push_back(static_cast<char>(v * (axis + 1)));
    }
    mesh->set_vertices(vertices);
    // The u and v ranges (minus 1), then the low and high bytes of the steps.
    std::string coordinates = {'\xFF', '\x00', '\xFF', '\x00'};
    coordinates.append(static_cast<size_t>(vertex_count) * 2, '\x03');
    coordinates.append(static_cast<size_t>(vertex_count) * 2, '\x00');
    mesh->set_texture_coordinates(coordinates);
    std::string counts;
    AppendVarint(1, &counts);
    AppendVarint(static_cast<uint64_t>(vertex_count), &counts);
    mesh->set_index_counts(counts);
    std::string indices;
    AppendVarint(static_cast<uint64_t>(vertex_count), &indices);
    for (int v = 0; v < vertex_count; ++v) AppendVarint(0, &indices);
    mesh->set_indices(indices);
    for (float value : {0.5f, 0.5f, 1.0f / 256, 1.0f / 256}) mesh->add_uv_offset_and_scale(value);
    Texture* texture = mesh->add_textures();
    texture->set_format(TEXTURE_FORMAT_1);
    std::string image(static_cast<size_t>(image_bytes), '\0');
    // Adding m makes the images of neighbouring meshes differ.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 31 + m);
    texture->add_data(image);
    texture->set_field_3(256);
    texture->set_field_4(256);
  }
  node.mutable_field_4()->set_field_1("20527061605273514");
  node.mutable_field_4()->set_field_2(17);
  return node;
}

}  // namespace geo_orbimund_proto_quillmesh
