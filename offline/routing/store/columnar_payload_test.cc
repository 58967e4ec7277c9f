/*
 * Checks the columnar decoder against hand-written payloads, random messages, a message read by
 * the protobuf parser, a generated routile cell and the nesting limit. Apart from the hand-written
 * ones, payloads come from the test encoder, which also supplies the expected wire bytes for the
 * random messages.
 */
#include "offline/routing/store/columnar_payload.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "offline/routing/store/columnar_test_encoder.h"
#include "proto/routing/routile_fixture.h"
#include "proto/routing/routing.pb.h"
#include "testing/bytes.h"

namespace zud {
namespace {

// Pins the hash, since a change would send reads to other streams. The root 0x811C9DC5 folds to
// 0x9DC5 ^ 0x811C = 0x1CD9, then 0xD9 ^ 0x1C = 0xC5, which is 197.
TEST(ColumnarPayloadTest, ContextsFoldAsTheFormatFixes) {
  EXPECT_EQ(ColumnarStreamOf(kColumnarRootContext), 197);
  EXPECT_EQ(ColumnarStreamOf(ColumnarChildContext(kColumnarRootContext, 15)), 156);
}

// Root tags sit in stream 197. In the nested case, tag 15 there opens field 1, whose own end tag 0
// comes from stream 156. The group case uses tag 11, field 1 with the refused kind 3.
TEST(ColumnarPayloadTest, SmallPayloads) {
  struct Case {
    const char* name;
    std::string payload;
    bool ok;
    std::string message;
  } cases[] = {
      {"no streams: no root tag", Bytes({0, 0}), false, ""},
      {"root end only", Bytes({1, 197, 1, 0, 0}), true, ""},
      {"empty nested field 1", Bytes({2, 156, 1, 0, 197, 2, 15, 0, 0}), true, Bytes({0x0A, 0x00})},
      {"stream listed again after values", Bytes({2, 197, 1, 0, 197, 0, 0}), false, ""},
      {"stream listed with 0 then values", Bytes({2, 197, 0, 197, 1, 0, 0}), true, ""},
      {"bytes left over", Bytes({1, 197, 1, 0, 0, 9}), false, ""},
      {"byte stream past the end", Bytes({1, 197, 1, 0, 1, 3, 5, 'a'}), false, ""},
      {"truncated varint", Bytes({1, 197, 1, 0x80}), false, ""},
      {"group kind", Bytes({1, 197, 2, 11, 0, 0}), false, ""},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(DecodeColumnarPayload(c.payload, &out), c.ok) << c.name;
    EXPECT_EQ(out, c.ok ? c.message : "unchanged") << c.name;
  }
}

TEST(ColumnarPayloadTest, RandomMessagesRoundTrip) {
  // The fixed seed repeats the same sequence, so the index printed on failure leads back to the
  // message.
  std::mt19937 random(20261227);
  for (int i = 0; i < 300; ++i) {
    const ColumnarMessage message = RandomColumnarMessage(&random, 4);
    std::string out;
    ASSERT_TRUE(DecodeColumnarPayload(EncodeColumnarPayload(message), &out)) << i;
    EXPECT_EQ(out, WireBytes(message)) << i;
  }
}

TEST(ColumnarPayloadTest, RebuildsAResourceMessage) {
  // RoutingResource {format_version: 18, routiles_for_cell {cell_header {level: 12}}}.
  ColumnarMessage resource;
  resource.fields = {ColumnarVarint(3, 18),
                     ColumnarNested(1, {ColumnarNested(1, {ColumnarVarint(2, 12)})})};
  std::string out;
  ASSERT_TRUE(DecodeColumnarPayload(EncodeColumnarPayload(resource), &out));
  lumo_zud_offline::routing::RoutingResource parsed;
  ASSERT_TRUE(parsed.ParseFromString(out));
  // Stops the test before element 0 of an empty repeated field would be read.
  ASSERT_EQ(parsed.format_version_size(), 1);
  EXPECT_EQ(parsed.format_version(0), 18);
  EXPECT_EQ(parsed.routiles_for_cell(0).cell_header().level(), 12);
}

TEST(ColumnarPayloadTest, RoundTripsARoutileCell) {
  const std::string wire = MakeRoutilesForCell(200, 30).SerializeAsString();
  ColumnarMessage tree;
  ASSERT_TRUE(ColumnarTreeOf(wire, &tree));
  // Shows that the tree itself loses nothing, so a mismatch further down points to the encoder or
  // decoder.
  ASSERT_EQ(WireBytes(tree), wire);
  std::string out;
  ASSERT_TRUE(DecodeColumnarPayload(EncodeColumnarPayload(tree), &out));
  EXPECT_EQ(out, wire);
}

TEST(ColumnarPayloadTest, RefusesNestingPastTheLimit) {
  for (int depth : {kMaxColumnarDepth, kMaxColumnarDepth + 1}) {
    ColumnarMessage root;
    ColumnarMessage* level = &root;
    for (int i = 0; i < depth; ++i) {
      ColumnarField field;
      field.kind = 7;
      level->fields.push_back(field);
      // Each vector on the way down receives a single field, so it does not grow again and the
      // pointer stays valid. The root is depth 0, which puts the innermost message at depth 100,
      // accepted, or 101, refused.
      level = &level->fields.back().message;
    }
    std::string out;
    EXPECT_EQ(DecodeColumnarPayload(EncodeColumnarPayload(root), &out),
              depth <= kMaxColumnarDepth)
        << depth;
  }
}

}  // namespace
}  // namespace zud
