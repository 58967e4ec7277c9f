// Parses arbitrary bytes as a mesh node body, as the viewer does with what it downloads, takes
// each first texture's last image out as the viewer does, and checks that what parses
// re-serializes to bytes that parse to the same message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "proto/mesh/quillmesh.pb.h"
#include "serialization/arena.h"

namespace {

void ParseAndRoundTrip(geo_orbimund_proto_quillmesh::NodeData* node, const uint8_t* data,
                       size_t size) {
  if (!node->ParseFromArray(data, static_cast<int>(size))) return;
  const std::string once = node->SerializeAsString();
  geo_orbimund_proto_quillmesh::NodeData again;
  if (!again.ParseFromString(once) || again.SerializeAsString() != once) __builtin_trap();
  for (int m = 0; m < node->meshes_size(); ++m) {
    geo_orbimund_proto_quillmesh::Mesh* mesh = node->mutable_meshes(m);
    if (mesh->textures_size() == 0 || mesh->textures(0).data_size() == 0) continue;
    std::unique_ptr<std::string> image(mesh->mutable_textures(0)->mutable_data()->ReleaseLast());
    if (image == nullptr) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  geo_orbimund_proto_quillmesh::NodeData node;
  ParseAndRoundTrip(&node, data, size);
  zud::Arena arena;
  ParseAndRoundTrip(zud::Arena::CreateMessage<geo_orbimund_proto_quillmesh::NodeData>(&arena),
                    data, size);
  return 0;
}
