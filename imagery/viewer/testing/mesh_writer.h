// A test-side writer of Quillmesh node bodies, the inverse of the viewer's mesh payload
// decoder: absolute vertex positions, texture coordinates and strip indices in, the delta
// planes, moduli, layer counts and strip codes of a Mesh message out. Test-only; plain
// functions, safe on any thread.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_MESH_WRITER_H_
#define ZUD_IMAGERY_VIEWER_TESTING_MESH_WRITER_H_

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "proto/mesh/quillmesh.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {

struct MeshSpec {
  std::vector<std::array<uint8_t, 3>> positions;
  // The moduli minus one; every coordinate is at most its maximum.
  uint16_t maxU = 255;
  uint16_t maxV = 255;
  std::vector<std::array<uint16_t, 2>> uv;  // one per position
  // The strip. Each index is at most the number of distinct vertices used before it (a new
  // vertex is always the next one).
  std::vector<uint16_t> indices;
  // Written as given; empty: one layer holding every index.
  std::vector<uint64_t> layerCounts;
  // The index count written first in the indices field; -1: the number of indices.
  int64_t statedIndexCount = -1;
  std::vector<float> uvOffsetAndScale;  // none or four
  std::vector<std::string> images = {"image"};
  geo_orbimund_proto_quillmesh::TextureFormat format = geo_orbimund_proto_quillmesh::TEXTURE_FORMAT_1;
};

void AppendVarint(uint64_t value, std::string* out);
// The three planes of position deltas.
std::string EncodePositions(const std::vector<std::array<uint8_t, 3>>& positions);
// U and V, then the low u, low v, high u and high v planes of the coordinate deltas.
std::string EncodeTextureCoordinates(uint16_t maxU, uint16_t maxV,
                                     const std::vector<std::array<uint16_t, 2>>& uv);
// The count, then one code per index: 0 for the next new vertex, c for the vertex c places
// back. False when an index skips ahead of the next new vertex.
bool EncodeStrip(const std::vector<uint16_t>& indices, int64_t statedCount, std::string* out);
// K, then the K counts.
std::string EncodeLayerCounts(const std::vector<uint64_t>& counts);

// Fills `mesh` from `spec`; false when the strip cannot be encoded.
bool WriteMesh(const MeshSpec& spec, geo_orbimund_proto_quillmesh::Mesh* mesh);

// A node body: `matrix` (column-major) and one mesh per spec.
std::string WriteNodeData(const std::vector<double>& matrix, const std::vector<MeshSpec>& meshes);
std::vector<double> IdentityMatrixValues();

// A mesh of `vertexCount` random vertices, moduli and strip (strips made of new vertices
// and back references alike).
MeshSpec RandomMesh(std::mt19937* random, int vertexCount);

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_TESTING_MESH_WRITER_H_
