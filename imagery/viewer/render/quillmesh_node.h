// The mesh tiles of the Quillmesh surface: QuillmeshNode, the network request that fetches one
// node and decodes its body (a NodeData message) into QuillmeshMesh records, and
// QuillmeshTextureRequest, the decode and upload of one mesh's embedded image.
//
// Threads: a node's answer is decoded on the network service's thread, under the request's
// mutex; the node publishes state 3 with release ordering once its mesh list is complete, and
// the GL thread reads the matrix and the meshes only after it has seen state 3 (acquire).
// Texture states are written by the image service's threads and by the GL thread (uploads).
// The byte layouts of the mesh fields are described in doc/formats/quillmesh_payload.md.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_NODE_H_
#define ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_NODE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "imagery/viewer/api/gl_texture.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/render/request_state.h"

namespace geo_orbimund_proto_quillmesh {
class Mesh;
}

namespace geo_imagery_viewer_lib_render {

// The most vertices one mesh may have: its indices are 16-bit.
inline constexpr int kMaxMeshVertices = 65536;
// The most layer counts that add up to a mesh's index count.
inline constexpr uint64_t kMaxLayerCounts = 24;

// The most indices one mesh's strip may have: four per vertex of a full mesh. A strip over a
// connected mesh takes about two indices per vertex (one per triangle, two triangles per
// vertex), a poorly joined one a few more; a strip far longer draws the same triangles over
// and over, and every index costs the GL thread a vertex each frame.
inline constexpr int64_t kMaxMeshIndices = int64_t{4} * kMaxMeshVertices;

// Limits of ours on one node's answer, counted from the answer's tags and lengths before it is
// parsed (quillmesh_node_census.h); a node over one is a bad answer and fails. A real node holds a
// few meshes, one per texture, of at most kMaxMeshVertices each, with their encoded images: a few
// hundred kilobytes to a few megabytes. Without these limits a parse builds a message, a string or
// a 4-byte value for every record, however small (an empty mesh is two bytes of answer and some 180
// bytes of message), an answer's repeated fields merge without end (a small node repeated 100,000
// times is still a valid node of 100,000 meshes), and every mesh costs the GL thread a decode, an
// upload and a draw each frame. The limits stay far above real nodes: 256 meshes (drawn ones and
// those of field 7, never drawn); textures four per mesh and image entries four per texture;
// vertices enough for 16 full meshes (about 20 MB of decoded positions and texture coordinates) and
// strip indices for them at two per vertex (4 MiB); 65,536 values of field 3, a list written one
// record per value. With every count bounded, an answer costs about its own bytes once parsed, and
// the bound on those is what the other limits need at their top: 16 full meshes with their strips
// take 9 to 13 MiB before their images, so 32 MiB.
inline constexpr int64_t kMaxNodeAnswerBytes = int64_t{32} << 20;
inline constexpr int kMaxNodeMeshes = 256;
inline constexpr int kMaxNodeTextures = 4 * kMaxNodeMeshes;
inline constexpr int kMaxNodeTextureImages = 4 * kMaxNodeTextures;
inline constexpr int64_t kMaxNodeVertices = int64_t{16} * kMaxMeshVertices;
inline constexpr int64_t kMaxNodeIndices = 2 * kMaxNodeVertices;
inline constexpr int64_t kMaxNodeValues = 65536;

class QuillmeshTextureRequest : public api::ImageRequest {
 public:
  // State 0 with `encodedBytes` to be decoded by the platform.
  QuillmeshTextureRequest(const std::string& url, std::string encodedBytes);
  ~QuillmeshTextureRequest() override;

  // GL thread: takes the request out of its container, drops its image and puts it back to
  // state 0, so that it can be handed to the service afresh.
  void Retry();

  static constexpr int32_t kNew = kRequestNone;
  static constexpr int32_t kScheduled = kRequestScheduled;
  static constexpr int32_t kFailed = kRequestFailed;
  static constexpr int32_t kDecoded = kRequestAnswered;
  static constexpr int32_t kUploaded = kRequestUploaded;

  std::atomic<int32_t> state{kNew};
  std::unique_ptr<GlTexture> texture;  // GL thread only
  std::string encodedBytes;

 protected:
  // Answers to a texture already decoded, uploaded or failed are ignored.
  void OnRequestScheduled() override { MoveIfPending(state, kScheduled); }
  void OnFailure(int code) override { MoveIfPending(state, kFailed); }
  void OnDecodeComplete() override { MoveIfPending(state, kDecoded); }
};

// One decoded mesh: n vertices, one triangle strip over them, and its texture.
struct QuillmeshMesh {
  int vertexCount() const { return static_cast<int>(vertices.size() / 3); }

  std::vector<float> vertices;            // n (x, y, z) triples, each coordinate 0..255
  std::vector<uint16_t> indices;          // the strip
  std::vector<float> textureCoordinates;  // n (u, v) pairs in units of the mesh's moduli
  float uvOffset[2] = {0, 0};
  float uvScale[2] = {0, 0};
  std::unique_ptr<QuillmeshTextureRequest> texture;
  // Made by the first draw on a surface; GL thread only.
  std::unique_ptr<GlBuffer> vertexBuffer;
  std::unique_ptr<GlBuffer> texCoordBuffer;
};

// Decodes `mesh`, the mesh at `index` of the node fetched from `nodeUrl`. Null when the mesh
// is unusable (see the format page); the caller skips it. On success the last image of the
// mesh's first texture is moved out of `mesh` into the texture request, whose URL is
// nodeUrl + "_mesh_" + index. Nothing is allocated for a mesh before its counts are checked.
std::unique_ptr<QuillmeshMesh> DecodeQuillmeshMesh(geo_orbimund_proto_quillmesh::Mesh* mesh,
                                                   const std::string& nodeUrl, int index);

// The number of indices of a mesh's strip, as its decode sizes the array: the count stated at
// the head of `indices`, capped by the sum of the first min(K, 24) layer counts that follow
// the count K at the head of `layerCounts`. False (the mesh is unusable) when a varint fails,
// or when that number, taken as a signed 32-bit count, is negative, larger than the bytes left
// after the stated count (every code takes at least one) or above kMaxMeshIndices. Reads only
// the heads of the two fields; allocates nothing.
bool ReadQuillmeshStripLength(std::string_view indices, std::string_view layerCounts,
                              int32_t* length);

class QuillmeshNode : public api::NetworkRequest {
 public:
  // State 0, a zero matrix, no meshes.
  explicit QuillmeshNode(const std::string& url);
  ~QuillmeshNode() override;

  static constexpr int32_t kNew = kRequestNone;
  static constexpr int32_t kScheduled = kRequestScheduled;
  static constexpr int32_t kFailed = kRequestFailed;
  static constexpr int32_t kDecoded = kRequestAnswered;

  std::atomic<int32_t> state{kNew};
  Matrix4d matrix;  // mesh coordinates to world
  std::vector<std::unique_ptr<QuillmeshMesh>> meshes;

 protected:
  // Moves a new node to state 1; a node already answered keeps its state.
  void OnRequestScheduled() override;
  // Decodes the body. A missing or unparsable body, one whose meshes come with fewer than 16
  // matrix values, and one over the node limits above (counted before it is parsed) fails the
  // node (state 2); otherwise every usable mesh is kept and the node becomes decoded (state
  // 3), also when none was usable. An answer to a node already decoded or failed is ignored.
  void OnSuccess(const char* bytes, int64_t length) override;
  void OnFailure(int code) override { MoveIfPending(state, kFailed); }

 private:
  // Decodes an answer into the node; the state it reaches (see OnSuccess).
  int32_t TakeAnswer(const char* bytes, int64_t length);
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_NODE_H_
