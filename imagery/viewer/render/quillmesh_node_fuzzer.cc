// Decodes arbitrary bytes as a mesh node's network answer and walks what was kept; checks the
// census of the answer against the parsed message: a census that finds the bytes malformed
// means a parse that fails, and a census within the limits counts what the parse built.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/quillmesh_node.h"
#include "imagery/viewer/render/quillmesh_node_census.h"
#include "proto/mesh/quillmesh.pb.h"

namespace {

using geo_imagery_viewer_lib_render::QuillmeshNodeCensus;
using geo_orbimund_proto_quillmesh::Mesh;
using geo_orbimund_proto_quillmesh::NodeData;

// Adds to the running counts without resetting them, so the caller can sum the meshes of several
// fields.
void AddTextures(const Mesh& mesh, QuillmeshNodeCensus* parsed) {
  parsed->textures += mesh.textures_size();
  for (int t = 0; t < mesh.textures_size(); ++t) {
    parsed->textureImages += mesh.textures(t).data_size();
  }
}

void CheckCensus(const uint8_t* data, size_t size) {
  QuillmeshNodeCensus census;
  const bool walked = geo_imagery_viewer_lib_render::TakeQuillmeshNodeCensus(
      std::string_view(reinterpret_cast<const char*>(data), size), &census);
  NodeData node;
  const bool parsed = node.ParseFromArray(data, static_cast<int>(size));
  // The check goes one way only. A packed field 3 record holding the single byte 0x80 passes the
  // walk with no value counted, yet its parse fails on the unfinished varint.
  if (!walked) {
    if (parsed) __builtin_trap();
    return;
  }
  // Over a limit the walk stopped early and its counts are partial, so they can't be compared with
  // the whole message.
  if (!parsed || !geo_imagery_viewer_lib_render::WithinQuillmeshNodeLimits(census)) return;
  QuillmeshNodeCensus counted;
  counted.meshes = node.meshes_size() + node.field_7_size();
  for (const Mesh& mesh : node.meshes()) {
    AddTextures(mesh, &counted);
    // Only field 2 meshes add vertices. The division drops a remainder as the census does: 7 bytes
    // count as 2 vertices.
    counted.vertices += static_cast<int64_t>(mesh.vertices().size() / 3);
  }
  for (const Mesh& mesh : node.field_7()) AddTextures(mesh, &counted);
  // When field 6 is absent the accessor gives an empty default mesh, which adds nothing.
  AddTextures(node.field_6(), &counted);
  counted.values = node.field_3_size();
  // Strip indices are left out: the census derives them by the decode's rules, and the parsed
  // message has no such count.
  if (counted.meshes != census.meshes || counted.textures != census.textures ||
      counted.textureImages != census.textureImages || counted.vertices != census.vertices ||
      counted.values != census.values) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using geo_imagery_viewer_lib_render::QuillmeshNode;
  CheckCensus(data, size);
  QuillmeshNode node("http://node");
  geo_imagery_viewer_lib_render::api::NetworkRequestContainer(&node).OnSuccess(
      reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
  if (node.state.load(std::memory_order_acquire) != QuillmeshNode::kDecoded) return 0;
  for (const auto& mesh : node.meshes) {
    const int n = mesh->vertexCount();
    if (mesh->textureCoordinates.size() != static_cast<size_t>(2 * n)) __builtin_trap();
    for (uint16_t index : mesh->indices) {
      // The index is compared as an int because n can be 65,536, one more than a uint16_t holds.
      if (index >= n) __builtin_trap();
    }
  }
  return 0;
}
