#include "imagery/viewer/render/quillmesh_node_census.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "imagery/viewer/render/quillmesh_node.h"
#include "imagery/viewer/render/wire_walk.h"
#include "serialization/wire_format_lite.h"

namespace geo_imagery_viewer_lib_render {

namespace {

using zud::WireFormatLite;

// The fields counted. A NodeData's field 6 is one mesh however many records carry it (they
// merge), but the textures of every record add up in it.
constexpr int kNodeMeshes = 2;
constexpr int kNodeValues = 3;
constexpr int kNodeMergedMesh = 6;
constexpr int kNodeOtherMeshes = 7;
constexpr int kMeshVertices = 1;
constexpr int kMeshIndices = 3;
constexpr int kMeshTextures = 6;
constexpr int kMeshLayerCounts = 8;
constexpr int kTextureImages = 1;

// Whether a field of this wire type holds a message or bytes.
bool Delimited(WireFormatLite::WireType type) {
  return type == WireFormatLite::WIRETYPE_LENGTH_DELIMITED;
}

// The walk of one answer. Every step returns false to stop: on malformed bytes, or as soon as
// a count passes its limit.
class Counter {
 public:
  explicit Counter(QuillmeshNodeCensus* census) : census_(*census) {}

  bool Node(std::string_view node) {
    return ForEachField(node, [this](int field, WireFormatLite::WireType type,
                                     std::string_view bytes) {
      switch (field) {
        case kNodeMeshes:
          return !Delimited(type) || Mesh(bytes, kDrawn);
        case kNodeOtherMeshes:
          return !Delimited(type) || Mesh(bytes, kBuiltOnly);
        case kNodeMergedMesh:
          return !Delimited(type) || Mesh(bytes, kMerged);
        case kNodeValues:
          return Values(type, bytes);
        default:
          return true;
      }
    });
  }

 private:
  enum MeshKind { kDrawn, kBuiltOnly, kMerged };

  bool Mesh(std::string_view mesh, MeshKind kind) {
    if (kind != kMerged && ++census_.meshes > kMaxNodeMeshes) return false;
    // A mesh's bytes fields keep their last record, as in the parsed message.
    std::string_view vertices, indices, layerCounts;
    const bool walked = ForEachField(mesh, [&](int field, WireFormatLite::WireType type,
                                               std::string_view bytes) {
      if (!Delimited(type)) return true;
      switch (field) {
        case kMeshVertices:
          vertices = bytes;
          return true;
        case kMeshIndices:
          indices = bytes;
          return true;
        case kMeshLayerCounts:
          layerCounts = bytes;
          return true;
        case kMeshTextures:
          return Texture(bytes);
        default:
          return true;
      }
    });
    if (!walked || kind != kDrawn) return walked;
    census_.vertices += static_cast<int64_t>(vertices.size() / 3);
    int32_t strip = 0;
    if (ReadQuillmeshStripLength(indices, layerCounts, &strip)) census_.indices += strip;
    return census_.vertices <= kMaxNodeVertices && census_.indices <= kMaxNodeIndices;
  }

  bool Texture(std::string_view texture) {
    if (++census_.textures > kMaxNodeTextures) return false;
    return ForEachField(texture, [this](int field, WireFormatLite::WireType type,
                                        std::string_view) {
      return field != kTextureImages || !Delimited(type) ||
             ++census_.textureImages <= kMaxNodeTextureImages;
    });
  }

  // A record of varint type holds one value, a packed record one per byte that ends a varint;
  // a record of another wire type is kept as unknown bytes.
  bool Values(WireFormatLite::WireType type, std::string_view bytes) {
    if (type == WireFormatLite::WIRETYPE_VARINT) {
      ++census_.values;
    } else if (Delimited(type)) {
      census_.values += std::count_if(bytes.begin(), bytes.end(),
                                      [](char b) { return (static_cast<uint8_t>(b) & 0x80) == 0; });
    }
    return census_.values <= kMaxNodeValues;
  }

  QuillmeshNodeCensus& census_;
};

}  // namespace

bool TakeQuillmeshNodeCensus(std::string_view answer, QuillmeshNodeCensus* census) {
  *census = QuillmeshNodeCensus();
  // A walk stopped at a count over its limit has counted enough.
  return Counter(census).Node(answer) || !WithinQuillmeshNodeLimits(*census);
}

bool WithinQuillmeshNodeLimits(const QuillmeshNodeCensus& census) {
  return census.meshes <= kMaxNodeMeshes && census.textures <= kMaxNodeTextures &&
         census.textureImages <= kMaxNodeTextureImages && census.vertices <= kMaxNodeVertices &&
         census.indices <= kMaxNodeIndices && census.values <= kMaxNodeValues;
}

}  // namespace geo_imagery_viewer_lib_render
