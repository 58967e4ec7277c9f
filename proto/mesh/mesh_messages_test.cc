// Wire forms, defaults and enum checks of the 3D mesh tile messages, their default instances,
// and taking a texture's image out of a node.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/mesh/node_data_fixture.h"
#include "proto/mesh/quillmesh.pb.h"
#include "serialization/arena.h"
#include "serialization/runtime_support.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace geo_orbimund_proto_quillmesh {
namespace {

using ::zud::Bytes;
using ::zud::Defaults;
using ::zud::ParsePartial;
using ::zud::Reserialize;

// Whether the defaults were reachable, and linked, from a constructor that runs before the
// dynamic initialisers (among them the file initialiser). Constant-initialised.
struct EarlyUse {
  bool node_key_linked;
  bool mesh_linked;
  bool planetoid_linked;
};
// Must have no dynamic initialiser: one would run after UseNodeDataFirst and wipe out what it
// recorded.
EarlyUse early_use;

// Priority 101 is the lowest number not reserved for the implementation, and lower numbers run
// earlier. No global with a dynamic initialiser can be relied on here, so the body only compares
// addresses and stores bools.
[[gnu::constructor(101)]] void UseNodeDataFirst() {
  const NodeData& node = NodeData::default_instance();
  early_use.node_key_linked = &node.field_4() == &NodeKey::default_instance();
  early_use.mesh_linked = &node.field_6() == &Mesh::default_instance();
  early_use.planetoid_linked =
      &PlanetoidMetadata::default_instance().field_1() == &NodeMetadata::default_instance();
}

TEST(MeshDefaultsTest, ReachedBeforeTheInitialiserRanAndLinked) {
  EXPECT_TRUE(early_use.node_key_linked);
  EXPECT_TRUE(early_use.mesh_linked);
  EXPECT_TRUE(early_use.planetoid_linked);
  EXPECT_EQ(&NodeDataRequest::default_instance().field_1(), &NodeKey::default_instance());
  EXPECT_EQ(&TextureDataRequest::default_instance().field_1(), &NodeKey::default_instance());
  EXPECT_EQ(&TextureData::default_instance().field_1(), &NodeKey::default_instance());
  EXPECT_EQ(&BulkMetadata::default_instance().field_2(), &NodeKey::default_instance());
  EXPECT_EQ(&BulkMetadataRequest::default_instance().field_1(), &NodeKey::default_instance());
  EXPECT_EQ(NodeData::default_instance().field_6().textures_size(), 0);
}

TEST(MeshDefaultsTest, NonZeroDefaultsReadBackButAreWrittenOnlyOnceSet) {
  const std::function<void()> cases[] = {
      Defaults<Texture>(
          "Texture",
          [](Texture* t) {
            t->set_format(TEXTURE_FORMAT_2);
            t->set_field_3(1);
            t->set_field_4(2);
          },
          [](const Texture& t) {
            // Presence and value are separate: the has-methods say false while the getters give
            // 256, so a caller cannot tell from the value alone whether the field was set.
            EXPECT_FALSE(t.has_format() || t.has_field_3() || t.has_field_4());
            EXPECT_EQ(t.format(), TEXTURE_FORMAT_1);
            EXPECT_EQ(t.field_3(), 256u);
            EXPECT_EQ(t.field_4(), 256u);
          }),
      Defaults<NodeDataRequest>(
          "NodeDataRequest", [](NodeDataRequest* r) { r->set_field_2(TEXTURE_FORMAT_6); },
          [](const NodeDataRequest& r) {
            EXPECT_FALSE(r.has_field_2());
            EXPECT_EQ(r.field_2(), TEXTURE_FORMAT_1);
          }),
      Defaults<TextureDataRequest>(
          "TextureDataRequest", [](TextureDataRequest* r) { r->set_field_2(TEXTURE_FORMAT_6); },
          [](const TextureDataRequest& r) {
            EXPECT_FALSE(r.has_field_2());
            EXPECT_EQ(r.field_2(), TEXTURE_FORMAT_1);
          }),
  };
  for (const auto& run : cases) run();
  EXPECT_EQ(ParsePartial<NodeData>("").meshes_size(), 0);
}

// For `format`, 0 and 7 are refused and 6 is taken; for field 5, 5 is taken and 6 refused. In the
// format 0 row, field 2 (tag 0x10) arrives before field 6 (0x30) and leaves after it, because a
// refused value is kept with the unknown bytes. In the field_5 6 row, field 3 would be written
// first either way, so only the presence check shows the refusal.
TEST(MeshEnumTest, RejectedValuesStayAbsentAndAreWrittenAfterTheKnownFields) {
  const struct {
    const char* name;
    std::string wire;
    std::string written;
    bool format_present;
    bool field_5_present;
  } textures[] = {
      {"format 0", Bytes({0x10, 0x00, 0x30, 0x05}), Bytes({0x30, 0x05, 0x10, 0x00}), false,
       false},
      {"format 7", Bytes({0x10, 0x07, 0x30, 0x05}), Bytes({0x30, 0x05, 0x10, 0x07}), false,
       false},
      {"format 6", Bytes({0x10, 0x06}), Bytes({0x10, 0x06}), true, false},
      {"field_5 5", Bytes({0x28, 0x05}), Bytes({0x28, 0x05}), false, true},
      {"field_5 6", Bytes({0x28, 0x06, 0x18, 0x01}), Bytes({0x18, 0x01, 0x28, 0x06}), false,
       false},
  };
  for (const auto& c : textures) {
    SCOPED_TRACE(c.name);
    const Texture texture = ParsePartial<Texture>(c.wire);
    EXPECT_EQ(texture.has_format(), c.format_present);
    EXPECT_EQ(texture.has_field_5(), c.field_5_present);
    // Only a refused or missing format falls back to the default; the accepted 6 reads as itself.
    if (!c.format_present) {
      EXPECT_EQ(texture.format(), TEXTURE_FORMAT_1);
    }
    EXPECT_EQ(texture.SerializeAsString(), c.written);
  }
  EXPECT_TRUE(ParsePartial<TextureDataRequest>(Bytes({0x18, 0x05})).has_field_3());
  EXPECT_FALSE(ParsePartial<TextureDataRequest>(Bytes({0x18, 0x06})).has_field_3());
  EXPECT_EQ(Reserialize<TextureDataRequest>(Bytes({0x18, 0x06})), Bytes({0x18, 0x06}));
  EXPECT_FALSE(ParsePartial<NodeDataRequest>(Bytes({0x10, 0x00})).has_field_2());
}

// Turns the parse of an M into a plain function from bytes to bool, so the table of bad inputs can
// hold different messages through one pointer type.
template <typename M>
bool Parses(const std::string& wire) {
  bool ok = false;
  ParsePartial<M>(wire, &ok);
  return ok;
}

// 1.0 and 2.0 as doubles, low byte first: bytes 0 to 7 are the first, 8 to 15 the second. The test
// below cuts the string at 8 to get single values, and at 12 or 15 to get a broken record.
const std::string kOneAndTwo = Bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0x40});

TEST(PackedFieldsTest, DoublesAndFloatsAreWrittenPackedAndReadEitherWay) {
  NodeMetadata metadata;
  metadata.add_field_6(1.0);
  metadata.add_field_6(2.0);
  EXPECT_EQ(metadata.SerializeAsString(), Bytes({0x32, 0x10}) + kOneAndTwo);
  // In the unpacked form, tag 0x31 is field 6 with a plain 8-byte value, where the packed 0x32
  // carries a length. Written again, the values come out packed.
  const NodeMetadata unpacked = ParsePartial<NodeMetadata>(
      Bytes({0x31}) + kOneAndTwo.substr(0, 8) + Bytes({0x31}) + kOneAndTwo.substr(8));
  ASSERT_EQ(unpacked.field_6_size(), 2);
  EXPECT_EQ(unpacked.field_6(1), 2.0);
  EXPECT_EQ(unpacked.SerializeAsString(), metadata.SerializeAsString());

  // The first two rows hold all the bytes they announce, but 12 is no multiple of 8 and 3 is none
  // of 4. The last row announces 16 bytes, a valid count, and supplies 15.
  const struct {
    const char* name;
    bool (*parses)(const std::string&);
    std::string wire;
  } bad[] = {
      {"12-byte double record", &Parses<NodeMetadata>,
       Bytes({0x32, 0x0C}) + kOneAndTwo.substr(0, 12)},
      {"3-byte float record", &Parses<Mesh>, Bytes({0x52, 0x03, 0x00, 0x00, 0x00})},
      {"transform cut short", &Parses<NodeData>, Bytes({0x0A, 0x10}) + kOneAndTwo.substr(0, 15)},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.parses(c.wire));
  }
  Mesh mesh;
  for (float value : {0.5f, 0.5f, 2.0f, 4.0f}) mesh.add_uv_offset_and_scale(value);
  EXPECT_EQ(mesh.SerializeAsString(),
            Bytes({0x52, 0x10, 0, 0, 0, 0x3F, 0, 0, 0, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0x40}));
}

// The opposite of the packed doubles: field 3 is written with the tag 0x18 before each value, yet
// a packed record (0x1A, length 2) is read to the same two values.
TEST(NodeDataTest, FieldThreeIsWrittenOneTagEachAndReadEitherWay) {
  NodeData node;
  node.add_field_3(1);
  node.add_field_3(2);
  EXPECT_EQ(node.SerializeAsString(), Bytes({0x18, 0x01, 0x18, 0x02}));
  EXPECT_EQ(Reserialize<NodeData>(Bytes({0x1A, 0x02, 0x01, 0x02})),
            Bytes({0x18, 0x01, 0x18, 0x02}));
  // Field 6 exists only once it is asked for mutably or arrives.
  EXPECT_FALSE(node.has_field_6());
  // Mutable access alone makes the submessage present, so it is written as the tag 0x32 with
  // length 0 though nothing in it was set.
  node.mutable_field_6();
  EXPECT_EQ(node.SerializeAsString(), Bytes({0x18, 0x01, 0x18, 0x02, 0x32, 0x00}));
  EXPECT_TRUE(ParsePartial<NodeData>(Bytes({0x32, 0x00})).has_field_6());
}

TEST(BulkMetadataTest, ReadingFieldTwoWritesNothingAndMutableAccessWritesIt) {
  BulkMetadata bulk;
  EXPECT_EQ(bulk.SerializeAsString(), "");
  // The read must not leave a submessage behind: the bytes stay empty until mutable_field_2()
  // makes one.
  EXPECT_EQ(bulk.field_2().field_2(), 0u);
  EXPECT_EQ(bulk.SerializeAsString(), "");
  bulk.mutable_field_2();
  EXPECT_EQ(bulk.SerializeAsString(), Bytes({18, 0}));
}

TEST(MeshWireTest, ScalarsAndUndeclaredFields) {
  DatedNode dated;
  // A negative number is extended to 64 bits before it is encoded, so -1 takes ten varint bytes:
  // nine of 0xFF with 7 bits each, and 0x01 for the last bit.
  dated.set_field_3(-1);
  const std::string ten =
      Bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  EXPECT_EQ(dated.SerializeAsString(), ten);
  EXPECT_EQ(ParsePartial<DatedNode>(ten).field_3(), -1);

  EXPECT_EQ(Reserialize<BulkMetadata>(Bytes({0x58, 0x01, 0x28, 0x02})),
            Bytes({0x28, 0x02, 0x58, 0x01}));
  EXPECT_EQ(Reserialize<NodeMetadata>(Bytes({0x60, 0x01, 0x08, 0x02})),
            Bytes({0x08, 0x02, 0x60, 0x01}));

  Copyright copyright;
  copyright.set_field_1(5);
  EXPECT_EQ(copyright.SerializeAsString(), Bytes({8, 5}));
  copyright.clear_field_1();
  copyright.set_field_2("abc");
  EXPECT_EQ(copyright.SerializeAsString(), Bytes({18, 3, 'a', 'b', 'c'}));
}

TEST(CopyrightsTest, EntriesAsRecordsAFailingEntryFailsAndMergeAppendsCopies) {
  Copyrights list;
  list.add_field_1()->set_field_1(5);
  list.add_field_1()->set_field_2("abc");
  const std::string wire = list.SerializeAsString();
  EXPECT_EQ(wire, Bytes({0x0A, 0x02, 8, 5, 0x0A, 0x05, 18, 3, 'a', 'b', 'c'}));
  bool ok = true;
  // The outer records are whole. The second entry is what fails, since its last byte, 0x80,
  // promises another varint byte and the entry's length of 2 leaves none.
  ParsePartial<Copyrights>(Bytes({0x0A, 0x02, 8, 5, 0x0A, 0x02, 0x08, 0x80}), &ok);
  EXPECT_FALSE(ok);

  Copyrights target;
  target.add_field_1()->set_field_1(1);
  target.MergeFrom(list);
  ASSERT_EQ(target.field_1_size(), 3);
  // Entry 0 is the target's own; 1 and 2 come from the list as separate objects, so a later change
  // to one message leaves the other alone.
  EXPECT_EQ(target.field_1(1).field_1(), 5u);
  EXPECT_NE(&target.field_1(1), &list.field_1(0));
  EXPECT_EQ(target.field_1(2).field_2(), "abc");

  zud::Arena arena;
  Copyrights* on_arena = zud::Arena::CreateMessage<Copyrights>(&arena);
  EXPECT_EQ(on_arena->add_field_1()->GetArena(), &arena);
}

TEST(NodeDataTest, ARealisticBodyRoundTripsByteForByte) {
  const std::string bytes = MakeNodeData(10, 300, 4096).SerializeAsString();
  NodeData node;
  ASSERT_TRUE(node.ParseFromString(bytes));
  ASSERT_EQ(node.meshes_size(), 10);
  EXPECT_EQ(node.mesh_transform_size(), 16);
  // Three coordinate bytes per vertex: 3 * 300 = 900.
  EXPECT_EQ(node.meshes(9).vertices().size(), 900u);
  EXPECT_EQ(node.meshes(9).textures(0).data(0).size(), 4096u);
  EXPECT_EQ(node.SerializeAsString(), bytes);
  // Compares addresses, not text: after a parse that met no unknown field, the message must still
  // refer to the shared empty string.
  EXPECT_EQ(&node.unknown_fields(), &zud::GetEmptyStringAlreadyInited());
}

TEST(TextureReleaseTest, TheLastImageLeavesAHeapTexture) {
  Texture texture;
  texture.add_data("first");
  texture.add_data("second");
  // On the heap the released string is the very one the texture held, so the pointer taken here
  // matches it afterwards. The unique_ptr then owns the string and frees it.
  const std::string* held = &texture.data(1);
  std::unique_ptr<std::string> image(texture.mutable_data()->ReleaseLast());
  EXPECT_EQ(image.get(), held);
  EXPECT_EQ(*image, "second");
  EXPECT_EQ(texture.data_size(), 1);
  texture.add_data("third");
  EXPECT_EQ(texture.data(1), "third");
  EXPECT_EQ(Texture().data_size(), 0);
  // Releasing from an empty field gives null, so a caller has to check before it reads the image.
  EXPECT_EQ(Texture().mutable_data()->ReleaseLast(), nullptr);
}

TEST(TextureReleaseTest, AnArenaNodeHandsOverAHeapCopy) {
  const std::string bytes = MakeNodeData(2, 10, 64).SerializeAsString();
  zud::Arena arena;
  NodeData* node = zud::Arena::CreateMessage<NodeData>(&arena);
  ASSERT_TRUE(node->ParseFromString(bytes));
  Texture* texture = node->mutable_meshes(1)->mutable_textures(0);
  const std::string expected = texture->data(0);
  const std::string* on_arena = &texture->data(0);
  // The arena frees its own strings, so the unique_ptr may only be given a heap copy to delete.
  // The differing address shows that it got one.
  std::unique_ptr<std::string> image(texture->mutable_data()->ReleaseLast());
  EXPECT_NE(image.get(), on_arena);
  EXPECT_EQ(*image, expected);
  EXPECT_EQ(texture->data_size(), 0);
}

TEST(MeshSharedPiecesTest, TypeNamesArenasAndSelfMerge) {
  EXPECT_EQ(TextureData::TransformInfo::default_instance().GetTypeName(),
            "geo_orbimund_proto_quillmesh.TextureData.TransformInfo");
  EXPECT_EQ(PlanetoidMetadata::default_instance().GetTypeName(),
            "geo_orbimund_proto_quillmesh.PlanetoidMetadata");
  static_assert(NodeData::kArenaEnabled && Mesh::kArenaEnabled && Texture::kArenaEnabled &&
                Copyright::kArenaEnabled && DatedNode::kArenaEnabled);
  zud::Arena arena;
  NodeData* node = zud::Arena::CreateMessage<NodeData>(&arena);
  EXPECT_EQ(node->add_meshes()->GetArena(), &arena);
  EXPECT_EQ(node->mutable_field_6()->GetArena(), &arena);
  Mesh mesh;
  // Merging a message into itself is fatal, not a no-op. The pattern accepts any line number after
  // the source name, so it does not depend on where the check stands.
  EXPECT_DEATH(
      {
        zud::internal::SetLogHandlerForTesting(&zud::internal::WriteLogRecordToStderr);
        mesh.MergeFrom(mesh);
      },
      "CHECK failed: false: geo/orbimund/proto/portable_quillmesh_proto:[0-9]+");
}

}  // namespace
}  // namespace geo_orbimund_proto_quillmesh
