#include "imagery/viewer/render/quillmesh_node.h"

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/testing/mesh_writer.h"
#include "proto/mesh/quillmesh.pb.h"
#include "testing/allocation_meter.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using geo_orbimund_proto_quillmesh::Mesh;
using geo_orbimund_proto_quillmesh::NodeData;
using testing::AppendVarint;

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string Varints(std::initializer_list<uint64_t> values) {
  std::string out;
  for (uint64_t v : values) AppendVarint(v, &out);
  return out;
}

// A usable mesh of `n` vertices at the origin: moduli 256, no strip.
Mesh RawMesh(size_t n) {
  Mesh mesh;
  mesh.set_vertices(std::string(3 * n, '\0'));
  mesh.set_texture_coordinates(Bytes({255, 0, 255, 0}) + std::string(4 * n, '\0'));
  mesh.set_index_counts(Varints({0}));
  mesh.set_indices(Varints({0}));
  auto* texture = mesh.add_textures();
  texture->add_data("image");
  return mesh;
}

std::unique_ptr<QuillmeshMesh> Decode(Mesh mesh, int index = 0) {
  return DecodeQuillmeshMesh(&mesh, "http://node", index);
}

TEST(QuillmeshMeshTest, PositionsAccumulateModulo256PerPlane) {
  struct Case {
    std::string planes;
    std::vector<float> vertices;
  };
  const Case cases[] = {
      {Bytes({1, 2, 3}), {1, 2, 3}},
      // The second y wraps: 20 + 250 = 270 -> 14.
      {Bytes({10, 5, 20, 250, 0, 10}), {10, 20, 0, 15, 14, 10}},
  };
  for (const Case& c : cases) {
    Mesh mesh = RawMesh(c.planes.size() / 3);
    mesh.set_vertices(c.planes);
    auto decoded = Decode(mesh);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->vertices, c.vertices);
  }
}

TEST(QuillmeshMeshTest, RejectsVertexLengthsOutsideOneTo65536Triples) {
  struct Case {
    size_t length;
    bool accepted;
  };
  const Case cases[] = {{4, false}, {0, false}, {3 * 65537, false}, {3 * 65536, true}, {3, true}};
  for (const Case& c : cases) {
    Mesh mesh = RawMesh(c.length / 3 == 0 ? 1 : c.length / 3);
    mesh.set_vertices(std::string(c.length, '\x01'));
    EXPECT_EQ(Decode(mesh) != nullptr, c.accepted) << c.length;
  }
}

TEST(QuillmeshMeshTest, TextureCoordinatesWrapAtTheirModuli) {
  // U = 9, V = 300; u deltas 7 and 5 (high 0), v deltas 0x0102 and 0.
  Mesh mesh = RawMesh(2);
  mesh.set_texture_coordinates(Bytes({9, 0, 0x2C, 0x01, 7, 5, 2, 0, 0, 0, 1, 0}));
  auto decoded = Decode(mesh);
  ASSERT_NE(decoded, nullptr);
  // u: 7, then (7 + 5) mod 10 = 2; v: 258, then 258.
  EXPECT_EQ(decoded->textureCoordinates, (std::vector<float>{7, 258, 2, 258}));
  EXPECT_FLOAT_EQ(decoded->uvScale[0], 0.1f);
  EXPECT_FLOAT_EQ(decoded->uvScale[1], 1.0f / 301);

  // Exactly 4 (n + 1) bytes, no more and no fewer.
  mesh.set_texture_coordinates(Bytes({9, 0, 9, 0}) + std::string(7, '\0'));
  EXPECT_EQ(Decode(mesh), nullptr);
  mesh.set_texture_coordinates(Bytes({9, 0, 9, 0}) + std::string(9, '\0'));
  EXPECT_EQ(Decode(mesh), nullptr);
}

TEST(QuillmeshMeshTest, OffsetAndScaleAreNoneOrFourValues) {
  auto defaults = Decode(RawMesh(1));
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->uvOffset[0], 0.5f);
  EXPECT_EQ(defaults->uvOffset[1], 0.5f);
  EXPECT_EQ(defaults->uvScale[0], 1.0f / 256);
  EXPECT_EQ(defaults->uvScale[1], 1.0f / 256);

  Mesh four = RawMesh(1);
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) four.add_uv_offset_and_scale(v);
  auto given = Decode(four);
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(given->uvOffset[0], 1.0f);
  EXPECT_EQ(given->uvOffset[1], 2.0f);
  EXPECT_EQ(given->uvScale[0], 3.0f);
  EXPECT_EQ(given->uvScale[1], 4.0f);

  Mesh two = RawMesh(1);
  two.add_uv_offset_and_scale(1);
  two.add_uv_offset_and_scale(2);
  EXPECT_EQ(Decode(two), nullptr);
}

TEST(QuillmeshMeshTest, IndexCountIsTheLayerSumCappedByTheStatedCount) {
  std::vector<uint64_t> thirty = {30};
  for (int i = 0; i < 30; ++i) thirty.push_back(1);
  std::string thirtyCounts;
  for (uint64_t v : thirty) AppendVarint(v, &thirtyCounts);
  std::string manyZeros = Varints({40});
  manyZeros.append(40, '\0');
  struct Case {
    const char* name;
    std::string counts;
    std::string indices;
    int expected;  // -1: rejected
  };
  const Case cases[] = {
      {"K = 30 uses the first 24 counts", thirtyCounts, manyZeros, 24},
      {"K = 0 gives no indices", Varints({0}), manyZeros, 0},
      {"stated count below the layer sum", Varints({2, 3, 4}), Varints({5, 0, 0, 0, 0, 0}), 5},
      {"layer count missing", Varints({3, 1, 1}), manyZeros, -1},
      {"no layer counts at all", "", manyZeros, -1},
      {"no stated count", Varints({1, 1}), "", -1},
      {"codes run out", Varints({1, 3}), Varints({3, 0, 0}), -1},
      {"truncated varint code", Varints({1, 2}), Varints({2, 0}) + Bytes({0x80}), -1},
  };
  for (const Case& c : cases) {
    Mesh mesh = RawMesh(40);
    mesh.set_index_counts(c.counts);
    mesh.set_indices(c.indices);
    auto decoded = Decode(mesh);
    if (c.expected < 0) {
      EXPECT_EQ(decoded, nullptr) << c.name;
    } else {
      ASSERT_NE(decoded, nullptr) << c.name;
      EXPECT_EQ(decoded->indices.size(), static_cast<size_t>(c.expected)) << c.name;
    }
  }
}

TEST(QuillmeshMeshTest, RejectsIndexCountsTheFieldCannotHoldBeforeSizing) {
  // Negative as a signed 32-bit count, and far beyond the one code byte present.
  for (uint64_t count : {uint64_t{0x80000000u}, uint64_t{0xFFFFFFFFu}, uint64_t{1000000000}}) {
    Mesh mesh = RawMesh(4);
    mesh.set_index_counts(Varints({1, count}));
    mesh.set_indices(Varints({count, 0}));
    EXPECT_EQ(Decode(mesh), nullptr) << count;
  }
}

// One vertex repeated: code 0, then code 1 (the vertex one place back) `count - 1` times.
std::string OneVertexStrip(uint64_t count) {
  return Varints({count, 0}) + std::string(count - 1, '\x01');
}

TEST(QuillmeshMeshTest, RejectsStripsLongerThanTheMeshLimit) {
  for (int64_t count : {kMaxMeshIndices, kMaxMeshIndices + 1}) {
    Mesh mesh = RawMesh(1);
    mesh.set_index_counts(Varints({1, static_cast<uint64_t>(count)}));
    mesh.set_indices(OneVertexStrip(static_cast<uint64_t>(count)));
    auto decoded = Decode(mesh);
    if (count > kMaxMeshIndices) {
      EXPECT_EQ(decoded, nullptr);
    } else {
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(decoded->indices.size(), static_cast<size_t>(count));
    }
  }
}

TEST(QuillmeshMeshTest, StripCodes) {
  struct Case {
    std::vector<uint64_t> codes;
    std::vector<uint16_t> indices;  // empty: rejected
  };
  const Case cases[] = {
      {{0, 0, 0, 2, 0}, {0, 1, 2, 1, 3}},
      {{0, 0, 1, 0}, {0, 1, 1, 2}},
      {{1}, {}},           // before any vertex: -1
      {{0, 0, 0, 0, 0}, {}},  // the fifth vertex of four
      {{0, 2}, {}},        // two places back from vertex 1
  };
  for (const Case& c : cases) {
    Mesh mesh = RawMesh(4);
    std::string indices = Varints({c.codes.size()});
    for (uint64_t code : c.codes) AppendVarint(code, &indices);
    mesh.set_indices(indices);
    mesh.set_index_counts(Varints({1, c.codes.size()}));
    auto decoded = Decode(mesh);
    if (c.indices.empty()) {
      EXPECT_EQ(decoded, nullptr);
    } else {
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(decoded->indices, c.indices);
    }
  }
}

TEST(QuillmeshMeshTest, TextureIsTheLastImageOfTheFirstFormat1Texture) {
  Mesh noTexture = RawMesh(1);
  noTexture.clear_textures();
  EXPECT_EQ(Decode(noTexture), nullptr);

  Mesh format2 = RawMesh(1);
  format2.mutable_textures(0)->set_format(geo_orbimund_proto_quillmesh::TEXTURE_FORMAT_2);
  EXPECT_EQ(Decode(format2), nullptr);

  Mesh noData = RawMesh(1);
  noData.mutable_textures(0)->clear_data();
  EXPECT_EQ(Decode(noData), nullptr);

  Mesh three = RawMesh(1);
  three.mutable_textures(0)->clear_data();
  for (const char* image : {"one", "two", "three"}) three.mutable_textures(0)->add_data(image);
  three.add_textures()->add_data("second texture");
  auto decoded = DecodeQuillmeshMesh(&three, "http://node/7", 5);
  ASSERT_NE(decoded, nullptr);
  ASSERT_NE(decoded->texture, nullptr);
  EXPECT_EQ(decoded->texture->encodedBytes, "three");
  EXPECT_EQ(decoded->texture->GetUrl(), "http://node/7_mesh_5");
  EXPECT_EQ(decoded->texture->state, QuillmeshTextureRequest::kNew);
  ASSERT_EQ(three.textures(0).data_size(), 2);  // taken out of the message
  EXPECT_EQ(three.textures(0).data(1), "two");
}

TEST(QuillmeshMeshTest, TextureRequestStatesThroughTheContainer) {
  QuillmeshTextureRequest request("u", "bytes");
  api::ImageRequestContainer container(&request);
  container.OnRequestScheduled();
  EXPECT_EQ(request.state, QuillmeshTextureRequest::kScheduled);
  container.OnDecodeComplete();
  EXPECT_EQ(request.state, QuillmeshTextureRequest::kDecoded);
  // A late failure or schedule report leaves the decoded texture alone.
  container.OnFailure(3);
  container.OnRequestScheduled();
  EXPECT_EQ(request.state, QuillmeshTextureRequest::kDecoded);
  QuillmeshTextureRequest failing("u", "bytes");
  api::ImageRequestContainer failing_container(&failing);
  failing_container.OnFailure(3);
  EXPECT_EQ(failing.state, QuillmeshTextureRequest::kFailed);
  failing_container.OnDecodeComplete();
  EXPECT_EQ(failing.state, QuillmeshTextureRequest::kFailed);
}

// The node's answer: the matrix, the meshes kept in order, the failures.
int Answer(QuillmeshNode& node, const std::string& bytes) {
  api::NetworkRequestContainer container(&node);
  container.OnRequestScheduled();
  container.OnSuccess(bytes.empty() ? nullptr : bytes.data(), static_cast<int64_t>(bytes.size()));
  return node.state.load(std::memory_order_acquire);
}

TEST(QuillmeshNodeTest, AnswersFailOrCompleteTheNode) {
  NodeData noMeshes;  // a transform only: the matrix stays zero
  for (int i = 0; i < 16; ++i) noMeshes.add_mesh_transform(1);
  struct Case {
    const char* name;
    std::string bytes;
    int state;
  };
  const Case cases[] = {
      {"zero bytes", "", QuillmeshNode::kFailed},
      {"not a message", Bytes({0x0A, 0x05, 1}), QuillmeshNode::kFailed},
      {"no meshes", noMeshes.SerializeAsString(), QuillmeshNode::kDecoded},
      {"a mesh but 15 matrix values",
       testing::WriteNodeData(std::vector<double>(15, 1.0), {testing::MeshSpec{}}),
       QuillmeshNode::kFailed},
  };
  for (const Case& c : cases) {
    QuillmeshNode node("http://n");
    EXPECT_EQ(Answer(node, c.bytes), c.state) << c.name;
    EXPECT_TRUE(node.meshes.empty()) << c.name;
    EXPECT_EQ(node.matrix, Matrix4d()) << c.name;
  }

  QuillmeshNode failed("http://n");
  api::NetworkRequestContainer(&failed).OnFailure(500);
  EXPECT_EQ(failed.state, QuillmeshNode::kFailed);
}

// A length-delimited record of `field` holding `body`.
std::string Record(int field, const std::string& body) {
  std::string out = Varints({static_cast<uint64_t>(field) << 3 | 2, body.size()});
  return out + body;
}

// `times` copies of one node body: a valid node whose repeated fields (meshes, transform)
// merge into one.
std::string Repeated(const std::string& body, int64_t times) {
  std::string out;
  for (int64_t i = 0; i < times; ++i) out += body;
  return out;
}

// A node body of exactly `size` bytes: one small mesh whose image fills the rest.
std::string NodeOfSize(size_t size) {
  testing::MeshSpec spec;
  spec.positions = {{1, 2, 3}};
  spec.uv = {{0, 0}};
  spec.images = {""};
  std::string bytes = testing::WriteNodeData(testing::IdentityMatrixValues(), {spec});
  while (bytes.size() != size) {
    spec.images[0].resize(spec.images[0].size() + size - bytes.size(), 'j');
    bytes = testing::WriteNodeData(testing::IdentityMatrixValues(), {spec});
  }
  return bytes;
}

// A node over one of its limits (meshes, vertices of all meshes, answer bytes) is a bad answer:
// it fails before any mesh is decoded; a node at the limits decodes whole.
TEST(QuillmeshNodeTest, NodesOverTheirLimitsFail) {
  testing::MeshSpec small;
  small.positions = {{1, 2, 3}, {4, 5, 6}};
  small.uv = {{0, 0}, {1, 1}};
  small.indices = {0, 1};
  const std::string smallNode = testing::WriteNodeData(testing::IdentityMatrixValues(), {small});
  testing::MeshSpec full;  // kMaxMeshVertices vertices, no strip
  full.positions.assign(kMaxMeshVertices, {0, 0, 0});
  full.uv.assign(kMaxMeshVertices, {0, 0});
  const std::string fullMesh = testing::WriteNodeData({}, {full});
  const std::string transform = testing::WriteNodeData(testing::IdentityMatrixValues(), {});
  const int64_t fullMeshesAtLimit = kMaxNodeVertices / kMaxMeshVertices;
  // A mesh of one vertex whose strip has the most indices a mesh may have.
  Mesh longStrip = RawMesh(1);
  longStrip.set_index_counts(Varints({1, static_cast<uint64_t>(kMaxMeshIndices)}));
  longStrip.set_indices(OneVertexStrip(kMaxMeshIndices));
  const std::string longStripMesh = Record(2, longStrip.SerializeAsString());
  const int64_t longStripsAtLimit = kMaxNodeIndices / kMaxMeshIndices;
  // Meshes of field 7 are never drawn; they count with the drawn ones.
  const std::string otherMesh = Record(7, "");
  // One drawn mesh with `textures` textures, the first of them holding `images` images.
  const auto texturedNode = [&](int textures, int images) {
    Mesh mesh = RawMesh(2);
    for (int i = 1; i < textures; ++i) mesh.add_textures();
    for (int i = 1; i < images; ++i) mesh.mutable_textures(0)->add_data("i");
    return transform + Record(2, mesh.SerializeAsString());
  };
  // The textures of the merged mesh of field 6 add up over its records.
  const std::string mergedTexture = Record(6, Record(6, ""));
  // Values of field 3, one per varint record and one per varint of a packed record.
  const std::string values = smallNode + Repeated(Bytes({0x18, 5}), kMaxNodeValues / 2) +
                             Record(3, Repeated(Bytes({0x80, 1}), kMaxNodeValues / 2));
  struct Case {
    const char* name;
    std::string bytes;
    size_t meshes;  // 0: the node fails
  };
  const Case cases[] = {
      {"meshes at the limit", Repeated(smallNode, kMaxNodeMeshes), kMaxNodeMeshes},
      {"one mesh more", Repeated(smallNode, kMaxNodeMeshes + 1), 0},
      {"vertices at the limit", transform + Repeated(fullMesh, fullMeshesAtLimit),
       static_cast<size_t>(fullMeshesAtLimit)},
      {"one full mesh more", transform + Repeated(fullMesh, fullMeshesAtLimit + 1), 0},
      {"strip indices at the limit", transform + Repeated(longStripMesh, longStripsAtLimit),
       static_cast<size_t>(longStripsAtLimit)},
      {"one long strip more", transform + Repeated(longStripMesh, longStripsAtLimit + 1), 0},
      {"meshes of fields 2 and 7 at the limit",
       Repeated(smallNode, kMaxNodeMeshes - 1) + otherMesh, kMaxNodeMeshes - 1},
      {"one mesh of field 7 more", Repeated(smallNode, kMaxNodeMeshes - 1) + otherMesh + otherMesh,
       0},
      {"textures at the limit", texturedNode(kMaxNodeTextures, 1), 1},
      {"one texture more", texturedNode(kMaxNodeTextures + 1, 1), 0},
      {"merged textures at the limit",
       texturedNode(1, 1) + Repeated(mergedTexture, kMaxNodeTextures - 1), 1},
      {"one merged texture more", texturedNode(1, 1) + Repeated(mergedTexture, kMaxNodeTextures),
       0},
      {"images at the limit", texturedNode(1, kMaxNodeTextureImages), 1},
      {"one image more", texturedNode(1, kMaxNodeTextureImages + 1), 0},
      {"values at the limit", values, 1},
      {"one value more", values + Bytes({0x18, 0}), 0},
      {"bytes at the limit", NodeOfSize(kMaxNodeAnswerBytes), 1},
      {"one byte more", NodeOfSize(kMaxNodeAnswerBytes + 1), 0},
  };
  for (const Case& c : cases) {
    QuillmeshNode node("http://n");
    const int state = c.meshes == 0 ? QuillmeshNode::kFailed : QuillmeshNode::kDecoded;
    EXPECT_EQ(Answer(node, c.bytes), state) << c.name;
    EXPECT_EQ(node.meshes.size(), c.meshes) << c.name;
  }
}

// Records repeated up to the answer limit (after `head`, inside `wrap`), each a few bytes that
// a parse would build into a message or a string.
std::string Flood(const std::string& head, const std::string& record,
                  std::string (*wrap)(const std::string&) = nullptr) {
  const int64_t room = kMaxNodeAnswerBytes - static_cast<int64_t>(head.size()) - 16;
  const std::string body = Repeated(record, room / static_cast<int64_t>(record.size()));
  return head + (wrap == nullptr ? body : wrap(body));
}
std::string InMesh(const std::string& body) { return Record(2, body); }
std::string InTextureOfMesh(const std::string& body) { return Record(2, Record(6, body)); }
std::string InValues(const std::string& body) { return Record(3, body); }

// What answering a node holds at its peak, and what came of it.
struct Answered {
  int state = -1;  // -1: the answer needed more than its budget
  size_t meshes = 0;
  int64_t peak = 0;
  uint64_t allocations = 0;
};

Answered AnswerWithin(const std::string& bytes, int64_t budget) {
  Answered out;
  QuillmeshNode node("http://n");
  {
    api::NetworkRequestContainer container(&node);
    zud::AllocationMeter::Limits limits;
    limits.bytes = budget;
    const zud::AllocationMeter meter(limits);
    try {
      container.OnSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
      out.state = node.state.load(std::memory_order_acquire);
    } catch (const std::bad_alloc&) {
    }
    out.peak = meter.peak();
    out.allocations = meter.count();
  }
  out.meshes = node.meshes.size();
  return out;
}

// Answers at the byte limit made of records that cost a parse far more than their bytes are
// refused from their counts before anything is built; an accepted answer of the same size
// holds little more than its own bytes.
TEST(QuillmeshNodeTest, AnswersAreCountedBeforeTheyAreBuilt) {
  const std::string transform = testing::WriteNodeData(testing::IdentityMatrixValues(), {});
  const int64_t indices = kMaxNodeAnswerBytes - 512;
  Mesh oneVertex = RawMesh(1);
  oneVertex.set_index_counts(Varints({1, static_cast<uint64_t>(indices)}));
  oneVertex.set_indices(OneVertexStrip(static_cast<uint64_t>(indices)));
  const int64_t refused = 0;  // nothing may be built at all
  const int64_t linear = kMaxNodeAnswerBytes + kMaxNodeAnswerBytes / 4;
  struct Case {
    const char* name;
    std::string (*answer)(const std::string& transform, const Mesh& oneVertex);
    int state;
    size_t meshes;
    int64_t budget;  // bytes held at the peak
  };
  const Case cases[] = {
      {"empty meshes", [](const std::string&, const Mesh&) { return Flood("", Bytes({0x12, 0})); },
       QuillmeshNode::kFailed, 0, refused},
      {"empty meshes of field 7",
       [](const std::string&, const Mesh&) { return Flood("", Bytes({0x3A, 0})); },
       QuillmeshNode::kFailed, 0, refused},
      {"empty textures of one mesh",
       [](const std::string& t, const Mesh&) { return Flood(t, Bytes({0x32, 0}), InMesh); },
       QuillmeshNode::kFailed, 0, refused},
      {"textures of the merged mesh of field 6",
       [](const std::string& t, const Mesh&) { return Flood(t, Bytes({0x32, 2, 0x32, 0})); },
       QuillmeshNode::kFailed, 0, refused},
      {"empty images of one texture",
       [](const std::string& t, const Mesh&) {
         return Flood(t, Bytes({0x0A, 0}), InTextureOfMesh);
       },
       QuillmeshNode::kFailed, 0, refused},
      // Four bytes a value once parsed (held through malloc, which the meter does not see).
      {"values of field 3",
       [](const std::string&, const Mesh&) { return Flood("", Bytes({0}), InValues); },
       QuillmeshNode::kFailed, 0, refused},
      // The mesh alone is refused, before its strip is sized; the parse held its bytes.
      {"one vertex with a strip of 32 M indices",
       [](const std::string& t, const Mesh& m) { return t + Record(2, m.SerializeAsString()); },
       QuillmeshNode::kDecoded, 0, linear},
      {"one mesh with an image up to the limit",
       [](const std::string&, const Mesh&) { return NodeOfSize(kMaxNodeAnswerBytes); },
       QuillmeshNode::kDecoded, 1, linear},
  };
  for (const Case& c : cases) {
    const std::string bytes = c.answer(transform, oneVertex);
    ASSERT_LE(static_cast<int64_t>(bytes.size()), kMaxNodeAnswerBytes) << c.name;
    ASSERT_GT(static_cast<int64_t>(bytes.size()), kMaxNodeAnswerBytes - 1024) << c.name;
    const Answered answered = AnswerWithin(bytes, c.budget);
    EXPECT_EQ(answered.state, c.state) << c.name << ": peak " << answered.peak << " bytes, "
                                       << answered.allocations << " allocations";
    EXPECT_EQ(answered.meshes, c.meshes) << c.name;
    EXPECT_LE(answered.peak, c.budget) << c.name;
  }
}

TEST(QuillmeshNodeTest, RejectedMeshesAreSkippedAndStillCounted) {
  testing::MeshSpec good;
  good.positions = {{1, 2, 3}, {4, 5, 6}};
  good.uv = {{0, 0}, {1, 1}};
  good.indices = {0, 1, 0};
  testing::MeshSpec bad = good;
  bad.format = geo_orbimund_proto_quillmesh::TEXTURE_FORMAT_2;
  std::vector<double> matrix;
  for (int i = 0; i < 17; ++i) matrix.push_back(i);
  QuillmeshNode node("http://n");
  ASSERT_EQ(Answer(node, testing::WriteNodeData(matrix, {bad, good, bad, good})),
            QuillmeshNode::kDecoded);
  ASSERT_EQ(node.meshes.size(), 2u);
  EXPECT_EQ(node.meshes[0]->texture->GetUrl(), "http://n_mesh_1");
  EXPECT_EQ(node.meshes[1]->texture->GetUrl(), "http://n_mesh_3");
  for (int k = 0; k < 16; ++k) EXPECT_EQ(node.matrix[k], k);  // the first sixteen values

  // Only bad meshes: decoded, nothing to draw.
  QuillmeshNode none("http://n");
  EXPECT_EQ(Answer(none, testing::WriteNodeData(matrix, {bad})), QuillmeshNode::kDecoded);
  EXPECT_TRUE(none.meshes.empty());
  // A second answer is ignored.
  EXPECT_EQ(Answer(node, testing::WriteNodeData(matrix, {good})), QuillmeshNode::kDecoded);
  EXPECT_EQ(node.meshes.size(), 2u);
}

TEST(QuillmeshNodeTest, RandomMeshesDecodeBackExactly) {
  std::mt19937 random(96);
  for (int vertexCount : {1, 2, 7, 300, 4096, 65536}) {
    const testing::MeshSpec spec = testing::RandomMesh(&random, vertexCount);
    QuillmeshNode node("http://r");
    ASSERT_EQ(Answer(node, testing::WriteNodeData(testing::IdentityMatrixValues(), {spec})),
              QuillmeshNode::kDecoded);
    ASSERT_EQ(node.meshes.size(), 1u) << vertexCount;
    const QuillmeshMesh& mesh = *node.meshes[0];
    ASSERT_EQ(mesh.vertexCount(), vertexCount);
    for (int k = 0; k < vertexCount; ++k) {
      for (int axis = 0; axis < 3; ++axis) {
        ASSERT_EQ(mesh.vertices[3 * k + axis], spec.positions[k][axis]) << k;
      }
      ASSERT_EQ(mesh.textureCoordinates[2 * k], spec.uv[k][0]) << k;
      ASSERT_EQ(mesh.textureCoordinates[2 * k + 1], spec.uv[k][1]) << k;
    }
    EXPECT_EQ(mesh.indices, spec.indices);
    if (spec.uvOffsetAndScale.empty()) {
      EXPECT_EQ(mesh.uvScale[0], 1.0f / (spec.maxU + 1.0f));
    } else {
      EXPECT_EQ(mesh.uvScale[1], spec.uvOffsetAndScale[3]);
    }
    EXPECT_EQ(mesh.texture->encodedBytes, spec.images.back());
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
