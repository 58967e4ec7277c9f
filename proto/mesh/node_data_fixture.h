// A mesh node body of realistic size for the tests and benchmarks.
#ifndef ZUD_PROTO_MESH_NODE_DATA_FIXTURE_H_
#define ZUD_PROTO_MESH_NODE_DATA_FIXTURE_H_

#include "proto/mesh/quillmesh.pb.h"

namespace geo_orbimund_proto_quillmesh {

// A node of `meshes` meshes, each with `vertex_count` vertices in the byte layouts the viewer
// reads (vertex planes, texture coordinates, index counts and a strip of indices) and one
// texture of format 1 holding an image of `image_bytes` bytes, and the 16-value transform.
NodeData MakeNodeData(int meshes, int vertex_count, int image_bytes);

}  // namespace geo_orbimund_proto_quillmesh

#endif  // ZUD_PROTO_MESH_NODE_DATA_FIXTURE_H_
