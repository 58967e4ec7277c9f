/*
 * Turns a node's answer into arrays the GL thread can draw, and moves node and texture requests
 * between their states. An answer is checked for length, counted against the node limits, parsed,
 * and then decoded mesh by mesh. A bad node fails as a whole, while a bad mesh is only left out.
 * Within a mesh, sizes are checked before arrays are made, and the image is moved out last.
 */
#include "imagery/viewer/render/quillmesh_node.h"

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>
#include <utility>

#include "imagery/viewer/render/quillmesh_node_census.h"
#include "proto/mesh/quillmesh.pb.h"
#include "util/coding/varint.h"

namespace geo_imagery_viewer_lib_render {

namespace {

using geo_orbimund_proto_quillmesh::Mesh;
using geo_orbimund_proto_quillmesh::NodeData;
using geo_orbimund_proto_quillmesh::Texture;

// A forward reader of the varints of one bytes field; it never reads past the field.
class VarintReader {
 public:
  explicit VarintReader(std::string_view field)
      : next_(field.data()), end_(field.data() + field.size()) {}

  bool Read(uint64_t* value) {
    const char* after = zud::Varint::Parse64WithLimit(next_, end_, value);
    if (after == nullptr) return false;
    next_ = after;
    return true;
  }
  size_t remaining() const { return static_cast<size_t>(end_ - next_); }

 private:
  const char* next_;
  const char* end_;
};

// Each plane of a field holds one byte per vertex.
uint8_t PlaneByte(const std::string& field, size_t offset, int plane, int n, int k) {
  // With n = 4, byte k = 2 of plane 1 is at offset + 6. The cast keeps bytes above 127 from
  // turning negative where char is signed.
  return static_cast<uint8_t>(field[offset + static_cast<size_t>(plane) * n + k]);
}

void DecodePositions(const std::string& field, int n, std::vector<float>* out) {
  out->resize(static_cast<size_t>(n) * 3);
  // The eight-bit sums wrap: each byte is a step from the vertex before, modulo 256, so 250
  // followed by a step of 10 gives 4.
  uint8_t x = 0, y = 0, z = 0;
  float* p = out->data();
  for (int k = 0; k < n; ++k) {
    x = static_cast<uint8_t>(x + PlaneByte(field, 0, 0, n, k));
    y = static_cast<uint8_t>(y + PlaneByte(field, 0, 1, n, k));
    z = static_cast<uint8_t>(z + PlaneByte(field, 0, 2, n, k));
    *p++ = x;
    *p++ = y;
    *p++ = z;
  }
}

// The moduli come first: U + 1 and V + 1 with U and V little-endian 16-bit.
void DecodeTextureCoordinates(const std::string& field, int n, uint32_t modulusU,
                              uint32_t modulusV, std::vector<float>* out) {
  out->resize(static_cast<size_t>(n) * 2);
  uint32_t u = 0, v = 0;
  float* p = out->data();
  for (int k = 0; k < n; ++k) {
    // Low bytes are in planes 0 and 1, high bytes in planes 2 and 3, after the four bytes of
    // moduli: low 44 and high 1 make a step of 300.
    const uint32_t du = PlaneByte(field, 4, 2, n, k) * 256u + PlaneByte(field, 4, 0, n, k);
    const uint32_t dv = PlaneByte(field, 4, 3, n, k) * 256u + PlaneByte(field, 4, 1, n, k);
    // With modulus 4, a step of 2 from 3 gives 5 % 4 = 1. The sum stays below 131,072, so 32 bits
    // hold it.
    u = (u + du) % modulusU;
    v = (v + dv) % modulusV;
    *p++ = static_cast<float>(u);
    *p++ = static_cast<float>(v);
  }
}

// The sum of the first min(K, 24) layer counts after the count K itself.
bool ReadLayerTotal(std::string_view field, uint64_t* total) {
  VarintReader reader(field);
  uint64_t layers = 0;
  if (!reader.Read(&layers)) return false;
  layers = std::min(layers, kMaxLayerCounts);
  uint64_t sum = 0;
  for (uint64_t i = 0; i < layers; ++i) {
    uint64_t count = 0;
    if (!reader.Read(&count)) return false;
    sum += count;  // wraps like the 64-bit sum it is
  }
  *total = sum;
  return true;
}

// The strip of `count` indices (ReadQuillmeshStripLength): a code 0 names the next vertex not
// used yet, a code c > 0 the vertex c places back from it.
bool DecodeIndices(std::string_view field, int32_t count, int n, std::vector<uint16_t>* out) {
  VarintReader reader(field);
  uint64_t stated = 0;
  // Read only to step past it: `count` is already settled and may be smaller, in which case the
  // codes left over are ignored.
  if (!reader.Read(&stated)) return false;
  out->resize(static_cast<size_t>(count));
  uint32_t next = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint64_t code = 0;
    if (!reader.Read(&code)) return false;
    // After three codes of 0 `next` is 3: code 2 then gives vertex 1 and leaves `next` alone,
    // while code 5 gives -2 and fails the mesh.
    const int32_t index = static_cast<int32_t>(next - static_cast<uint32_t>(code));
    if (index < 0 || index >= n) return false;
    (*out)[static_cast<size_t>(i)] = static_cast<uint16_t>(index);
    if (code == 0) ++next;
  }
  return true;
}

}  // namespace

QuillmeshTextureRequest::QuillmeshTextureRequest(const std::string& url, std::string encodedBytes)
    : api::ImageRequest(url), encodedBytes(std::move(encodedBytes)) {}

QuillmeshTextureRequest::~QuillmeshTextureRequest() { DetachFromContainer(); }

// Leaves the container first and resets the state last: in state 0 the request accepts answers
// again, so an answer to the old request must no longer reach it.
void QuillmeshTextureRequest::Retry() {
  ReleaseForRetry();
  DropDecodedImage();
  texture.reset();
  state = kNew;
}

bool ReadQuillmeshStripLength(std::string_view indices, std::string_view layerCounts,
                              int32_t* length) {
  uint64_t layerTotal = 0;
  if (!ReadLayerTotal(layerCounts, &layerTotal)) return false;
  VarintReader reader(indices);
  uint64_t stated = 0;
  if (!reader.Read(&stated)) return false;
  // With 100 stated and layers of 40 and 30 the strip has 70 indices. A minimum of 2^31 turns
  // negative in the cast and is refused below.
  const int32_t count = static_cast<int32_t>(static_cast<uint32_t>(std::min(layerTotal, stated)));
  // Refused before the array is sized: every code takes at least one byte.
  if (count < 0 || static_cast<size_t>(count) > reader.remaining()) return false;
  if (count > kMaxMeshIndices) return false;
  *length = count;
  return true;
}

std::unique_ptr<QuillmeshMesh> DecodeQuillmeshMesh(Mesh* mesh, const std::string& nodeUrl,
                                                   int index) {
  if (mesh->textures_size() == 0) return nullptr;
  const std::string& positions = mesh->vertices();
  if (positions.size() % 3 != 0) return nullptr;
  const size_t n = positions.size() / 3;
  if (n < 1 || n > static_cast<size_t>(kMaxMeshVertices)) return nullptr;
  const int vertexCount = static_cast<int>(n);
  const std::string& coordinates = mesh->texture_coordinates();
  // Four bytes of moduli, then four planes of n bytes: 4 vertices need 12 bytes of positions and
  // 20 of coordinates.
  if (coordinates.size() != 4 * (n + 1)) return nullptr;
  const int offsetAndScale = mesh->uv_offset_and_scale_size();
  if (offsetAndScale != 0 && offsetAndScale != 4) return nullptr;
  int32_t indexCount = 0;
  if (!ReadQuillmeshStripLength(mesh->indices(), mesh->index_counts(), &indexCount)) {
    return nullptr;
  }
  const Texture& texture = mesh->textures(0);
  if (texture.format() != geo_orbimund_proto_quillmesh::TEXTURE_FORMAT_1 ||
      texture.data_size() == 0) {
    return nullptr;
  }

  std::vector<uint16_t> indices;
  if (!DecodeIndices(mesh->indices(), indexCount, vertexCount, &indices)) return nullptr;

  auto decoded = std::make_unique<QuillmeshMesh>();
  decoded->indices = std::move(indices);
  DecodePositions(positions, vertexCount, &decoded->vertices);
  const auto byteAt = [&coordinates](int i) { return static_cast<uint8_t>(coordinates[i]); };
  // Bytes 3 and 0 give modulus 4, bytes 255 and 255 give 65,536; it is never 0, so the remainder
  // and the division that use it are defined.
  const uint32_t modulusU = (byteAt(0) | byteAt(1) << 8) + 1u;
  const uint32_t modulusV = (byteAt(2) | byteAt(3) << 8) + 1u;
  DecodeTextureCoordinates(coordinates, vertexCount, modulusU, modulusV,
                           &decoded->textureCoordinates);
  if (offsetAndScale == 4) {
    decoded->uvOffset[0] = mesh->uv_offset_and_scale(0);
    decoded->uvOffset[1] = mesh->uv_offset_and_scale(1);
    decoded->uvScale[0] = mesh->uv_offset_and_scale(2);
    decoded->uvScale[1] = mesh->uv_offset_and_scale(3);
  } else {
    decoded->uvOffset[0] = 0.5f;
    decoded->uvOffset[1] = 0.5f;
    decoded->uvScale[0] = 1.0f / static_cast<float>(modulusU);
    decoded->uvScale[1] = 1.0f / static_cast<float>(modulusV);
  }

  Texture* source = mesh->mutable_textures(0);
  // Only the last image is used. Moving it avoids a second copy of the bytes, and RemoveLast then
  // drops the leftover string.
  std::string image = std::move(*source->mutable_data(source->data_size() - 1));
  source->mutable_data()->RemoveLast();
  decoded->texture = std::make_unique<QuillmeshTextureRequest>(
      nodeUrl + "_mesh_" + std::to_string(index), std::move(image));
  return decoded;
}

QuillmeshNode::QuillmeshNode(const std::string& url) : api::NetworkRequest(url) {}

QuillmeshNode::~QuillmeshNode() { DetachFromContainer(); }

void QuillmeshNode::OnRequestScheduled() { MoveIfPending(state, kScheduled); }

void QuillmeshNode::OnSuccess(const char* bytes, int64_t length) {
  // TakeAnswer runs only while the node is pending, so a second answer cannot append meshes; its
  // result becomes the state once the list is complete.
  MoveIfPending(state, [&] { return TakeAnswer(bytes, length); });
}

int32_t QuillmeshNode::TakeAnswer(const char* bytes, int64_t length) {
  static_assert(kMaxNodeAnswerBytes <= INT_MAX, "the parser takes an int length");
  if (bytes == nullptr || length <= 0 || length > kMaxNodeAnswerBytes) return kFailed;
  // Counted before anything is built: the parse below builds no more than the census counted.
  QuillmeshNodeCensus census;
  if (!TakeQuillmeshNodeCensus(std::string_view(bytes, static_cast<size_t>(length)), &census) ||
      !WithinQuillmeshNodeLimits(census)) {
    return kFailed;
  }
  NodeData node;
  if (!node.ParseFromArray(bytes, static_cast<int>(length))) return kFailed;
  // A node without meshes needs no matrix and still counts as decoded.
  if (node.meshes_size() > 0) {
    // The node's transform needs all sixteen values; a shorter one cannot place its meshes.
    if (node.mesh_transform_size() < 16) return kFailed;
    for (int k = 0; k < 16; ++k) matrix[k] = node.mesh_transform(k);
  }
  const std::string& url = GetUrl();
  for (int i = 0; i < node.meshes_size(); ++i) {
    // `i` counts skipped meshes too: if mesh 0 is unusable, the next one still gets the URL ending
    // in _mesh_1.
    std::unique_ptr<QuillmeshMesh> mesh = DecodeQuillmeshMesh(node.mutable_meshes(i), url, i);
    if (mesh != nullptr) meshes.push_back(std::move(mesh));
  }
  return kDecoded;
}

}  // namespace geo_imagery_viewer_lib_render
