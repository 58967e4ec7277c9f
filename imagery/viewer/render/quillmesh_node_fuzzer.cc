// Decodes arbitrary bytes as a mesh node's network answer and walks what was kept.
#include <cstddef>
#include <cstdint>

#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/quillmesh_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using geo_imagery_viewer_lib_render::QuillmeshNode;
  QuillmeshNode node("http://node");
  geo_imagery_viewer_lib_render::api::NetworkRequestContainer(&node).OnSuccess(
      reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
  if (node.state.load(std::memory_order_acquire) != QuillmeshNode::kDecoded) return 0;
  for (const auto& mesh : node.meshes) {
    const int n = mesh->vertexCount();
    if (mesh->textureCoordinates.size() != static_cast<size_t>(2 * n)) __builtin_trap();
    for (uint16_t index : mesh->indices) {
      if (index >= n) __builtin_trap();
    }
  }
  return 0;
}
