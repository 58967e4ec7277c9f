/*
 * Encodes mesh data into the byte fields of a Quillmesh message: positions and texture coordinates
 * as planes of deltas, strip indices as varint codes counted back from the next new vertex.
 * WriteMesh combines the encoders for one spec, and WriteNodeData wraps several meshes and a
 * matrix into serialised bytes. Only a strip that skips ahead is reported as a failure; the ranges
 * and lengths of the other fields are the caller's to keep.
 */
#include "imagery/viewer/testing/mesh_writer.h"

#include <algorithm>
#include <utility>

namespace geo_imagery_viewer_lib_render {
namespace testing {

// Emits seven bits at a time, lowest first, with the high bit set on every byte but the last: 300
// becomes AC 02 in hex. Zero still takes one byte. Appends without clearing `out`.
void AppendVarint(uint64_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

std::string EncodePositions(const std::vector<std::array<uint8_t, 3>>& positions) {
  const size_t n = positions.size();
  std::string out(3 * n, '\0');
  for (int axis = 0; axis < 3; ++axis) {
    uint8_t previous = 0;
    for (size_t k = 0; k < n; ++k) {
      // Deltas wrap modulo 256: a step from 250 to 4 is stored as 10, and the step back as 246.
      // Each axis starts from 0, so its first byte is the value itself.
      out[axis * n + k] = static_cast<char>(static_cast<uint8_t>(positions[k][axis] - previous));
      previous = positions[k][axis];
    }
  }
  return out;
}

std::string EncodeTextureCoordinates(uint16_t maxU, uint16_t maxV,
                                     const std::vector<std::array<uint16_t, 2>>& uv) {
  const size_t n = uv.size();
  std::string out(4 + 4 * n, '\0');
  out[0] = static_cast<char>(maxU & 0xFF);
  out[1] = static_cast<char>(maxU >> 8);
  out[2] = static_cast<char>(maxV & 0xFF);
  out[3] = static_cast<char>(maxV >> 8);
  // Widened to 32 bits so that a maximum of 65535 gives 65536 instead of wrapping to 0.
  const uint32_t modulus[2] = {maxU + 1u, maxV + 1u};
  uint32_t previous[2] = {0, 0};
  for (size_t k = 0; k < n; ++k) {
    for (int c = 0; c < 2; ++c) {
      // Adding the modulus first keeps the unsigned subtraction from going below zero, provided
      // the previous coordinate is at most its maximum. With a maximum of 9, going from 8 to 1
      // gives (1 + 10 - 8) % 10 = 3.
      const uint32_t delta = (uv[k][c] + modulus[c] - previous[c]) % modulus[c];
      previous[c] = uv[k][c];
      out[4 + c * n + k] = static_cast<char>(delta & 0xFF);        // low planes: u, then v
      out[4 + (2 + c) * n + k] = static_cast<char>(delta >> 8);    // high planes: u, then v
    }
  }
  return out;
}

// Indices 0 1 2 1 3 give the count 5 and the codes 0 0 0 2 0: the second 1 lies two places behind
// the next new vertex, 3. A stated count is written even if it disagrees with the indices. On
// failure `out` keeps the codes written so far.
bool EncodeStrip(const std::vector<uint16_t>& indices, int64_t statedCount, std::string* out) {
  out->clear();
  AppendVarint(statedCount < 0 ? indices.size() : static_cast<uint64_t>(statedCount), out);
  uint32_t next = 0;
  for (uint16_t index : indices) {
    if (index > next) return false;
    AppendVarint(next - index, out);
    if (index == next) ++next;
  }
  return true;
}

std::string EncodeLayerCounts(const std::vector<uint64_t>& counts) {
  std::string out;
  AppendVarint(counts.size(), &out);
  for (uint64_t count : counts) AppendVarint(count, &out);
  return out;
}

bool WriteMesh(const MeshSpec& spec, geo_orbimund_proto_quillmesh::Mesh* mesh) {
  std::string strip;
  // Encoded before any field is set, so a failure leaves `mesh` untouched.
  if (!EncodeStrip(spec.indices, spec.statedIndexCount, &strip)) return false;
  mesh->set_vertices(EncodePositions(spec.positions));
  mesh->set_texture_coordinates(EncodeTextureCoordinates(spec.maxU, spec.maxV, spec.uv));
  mesh->set_indices(strip);
  mesh->set_index_counts(EncodeLayerCounts(
      spec.layerCounts.empty() ? std::vector<uint64_t>{spec.indices.size()} : spec.layerCounts));
  for (float value : spec.uvOffsetAndScale) mesh->add_uv_offset_and_scale(value);
  // Textures and offsets are appended, so `mesh` should start out empty; a second write would add
  // another texture.
  geo_orbimund_proto_quillmesh::Texture* texture = mesh->add_textures();
  texture->set_format(spec.format);
  for (const std::string& image : spec.images) texture->add_data(image);
  return true;
}

std::string WriteNodeData(const std::vector<double>& matrix, const std::vector<MeshSpec>& meshes) {
  geo_orbimund_proto_quillmesh::NodeData node;
  for (double value : matrix) node.add_mesh_transform(value);
  for (const MeshSpec& spec : meshes) {
    // One bad strip discards the whole node, including the meshes already written.
    if (!WriteMesh(spec, node.add_meshes())) return std::string();
  }
  return node.SerializeAsString();
}

std::vector<double> IdentityMatrixValues() {
  // Symmetric, so it reads the same by rows or by columns.
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// All values come from `random` in a fixed order, so an added or moved draw changes the mesh that
// a seed gives. Indices are cast to 16 bits, which limits vertexCount to 65536.
MeshSpec RandomMesh(std::mt19937* random, int vertexCount) {
  MeshSpec spec;
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> word(0, 65535);
  spec.maxU = static_cast<uint16_t>(word(*random));
  // At most 255, so the high V plane is all zeros, while U can fill both of its planes.
  spec.maxV = static_cast<uint16_t>(byte(*random));
  for (int k = 0; k < vertexCount; ++k) {
    spec.positions.push_back({static_cast<uint8_t>(byte(*random)),
                              static_cast<uint8_t>(byte(*random)),
                              static_cast<uint8_t>(byte(*random))});
    spec.uv.push_back({static_cast<uint16_t>(word(*random) % (spec.maxU + 1)),
                       static_cast<uint16_t>(word(*random) % (spec.maxV + 1))});
  }
  // Every vertex once, with a back reference of up to 300 places after about a third.
  uint32_t next = 0;
  while (next < static_cast<uint32_t>(vertexCount)) {
    if (next > 0 && byte(*random) < 85) {
      // Between 1 and min(next, 300), so the index never falls below 0. Distances of 128 and more
      // need a two-byte code.
      const uint32_t back = 1 + static_cast<uint32_t>(word(*random)) % std::min(next, 300u);
      spec.indices.push_back(static_cast<uint16_t>(next - back));
    } else {
      spec.indices.push_back(static_cast<uint16_t>(next++));
    }
  }
  // The index count split over a few layers.
  const uint64_t total = spec.indices.size();
  // The last layer takes the remainder, so the counts add up to the total: 10 splits into 3, 3 and
  // 4.
  spec.layerCounts = {total / 3, total / 3, total - 2 * (total / 3)};
  if (byte(*random) < 128) spec.uvOffsetAndScale = {0.25f, 0.75f, 0.5f, 2.0f};
  spec.images = {"first", "image-" + std::to_string(vertexCount)};
  return spec;
}

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render
