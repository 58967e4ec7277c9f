// The census of a mesh node's answer: what parsing and decoding the answer would build (mesh
// and texture messages, image entries, vertices, strip indices, integer values), counted from
// its tags and lengths alone, before anything is built. A parse builds a message, a string or
// a value for every record however small, so a record of two bytes can cost a hundred: the
// answer is counted first and refused whole when a count is over the node limits
// (quillmesh_node.h).
//
// Stateless; allocates nothing; safe on any thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_NODE_CENSUS_H_
#define ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_NODE_CENSUS_H_

#include <cstdint>
#include <string_view>

namespace geo_imagery_viewer_lib_render {

struct QuillmeshNodeCensus {
  // Mesh messages in the repeated fields of the node: the drawn meshes (field 2) and those of
  // field 7, which are never drawn but are built all the same.
  int64_t meshes = 0;
  // Texture messages of every mesh of the node (fields 2, 6 and 7), and the image entries
  // they hold.
  int64_t textures = 0;
  int64_t textureImages = 0;
  // Of the drawn meshes, rejected ones included: the vertices their positions declare, and the
  // strip indices their decode would size (a strip that its mesh refuses counts none).
  int64_t vertices = 0;
  int64_t indices = 0;
  // Values of the node's field 3 (a repeated 32-bit integer): four bytes each once parsed,
  // from as little as one byte of a packed record.
  int64_t values = 0;
};

// Counts `answer`, a serialized NodeData. Stops early, with the counts so far, once one count
// is over its node limit. False when the answer is not a well-formed message (a field runs
// past its end, a stray zero byte or end-group tag, wire type 6 or 7): its parse would fail.
bool TakeQuillmeshNodeCensus(std::string_view answer, QuillmeshNodeCensus* census);

// Whether every count is within the node limits.
bool WithinQuillmeshNodeLimits(const QuillmeshNodeCensus& census);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_NODE_CENSUS_H_
