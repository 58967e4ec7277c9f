// Wire forms of the inverted-index messages: the hit-rank defaults, unknown
// section attachment kinds, relation values read packed or unpacked, and a
// whole descriptor byte for byte.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "proto/search/document.pb.h"
#include "proto/search/inverted_index.pb.h"
#include "proto/search/inverted_index_stats.pb.h"
#include "proto/search/search_encodings.pb.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace {

using ::lumo_zud_offline::search::DocumentProto;
using ::lumo_zud_offline::search::HitRankEncodingProto;
using ::lumo_zud_offline::search::IndexNamesEncodingProto;
using ::lumo_zud_offline::search::InvertedIndexDescriptorProto;
using ::lumo_zud_offline::search::InvertedIndexStatsProto;
using ::lumo_zud_offline::search::NAME_ATTACHMENT;
using ::lumo_zud_offline::search::NO_ATTACHMENT;
using ::lumo_zud_offline::search::REL_ATTACHMENT;
using ::lumo_zud_offline::search::SkipHeaderProto;
using ::lumo_zud_offline::search::WireInvertedIndex;
using ::zud::Bytes;
using ::zud::Defaults;
using ::zud::ParsePartial;
using ::zud::Reserialize;
using MinFixed = HitRankEncodingProto::MinFixed;

// The bits are kept next to the decimal value so that the default can be checked exactly:
// 0x3F02A993 is the float nearest to 0.5104, and a neighbouring float would fail.
constexpr uint32_t kMinBits = 0x3F02A993;  // 0.5104f
constexpr uint32_t kMaxBits = 0x3F68F5C3;  // 0.91f

// Expects all three fields to be unset. The defaults for min and max are not zero, so a reader
// that ignores presence still gets a usable range, but bits stays 0. It serves both as a check
// step in the table below and as a helper for nested messages.
void ExpectMinFixedDefaults(const MinFixed& m) {
  EXPECT_EQ(std::bit_cast<uint32_t>(m.min()), kMinBits);
  EXPECT_EQ(std::bit_cast<uint32_t>(m.max()), kMaxBits);
  EXPECT_EQ(m.bits(), 0);
  EXPECT_FALSE(m.has_min());
  EXPECT_FALSE(m.has_max());
  EXPECT_FALSE(m.has_bits());
}

// Each entry fills a message and then states what an unfilled one must read; the loop at the end
// runs the entries.
TEST(IndexMessagesTest, DefaultsAfterParseAndClear) {
  const std::function<void()> cases[] = {
      Defaults<MinFixed>(
          "MinFixed",
          [](auto* m) {
            // Zero is an explicit value here, different from the defaults of about 0.51 and 0.91,
            // so a clear that only zeroed the fields would be caught.
            m->set_min(0);
            m->set_max(0);
            m->set_bits(5);
          },
          ExpectMinFixedDefaults),
      Defaults<HitRankEncodingProto>(
          "HitRankEncodingProto", [](auto* m) { m->mutable_min_fixed()->set_bits(3); },
          [](const auto& m) {
            EXPECT_FALSE(m.has_min_fixed());
            // The same defaults have to be visible through an absent parent message.
            ExpectMinFixedDefaults(m.min_fixed());
          }),
      Defaults<InvertedIndexDescriptorProto::Tile::NameAttachmentFormat>(
          "NameAttachmentFormat", [](auto* m) { m->mutable_hit_rank(); },
          [](const auto& m) {
            // The fill step only calls mutable_hit_rank(), which makes the sub-message present
            // without setting a field in it; clearing has to undo even that.
            EXPECT_FALSE(m.has_hit_rank());
            ExpectMinFixedDefaults(m.hit_rank());
          }),
      Defaults<InvertedIndexDescriptorProto>(
          "InvertedIndexDescriptorProto",
          [](auto* m) {
            // Covers a nested message and two repeated fields, which a clear resets in different
            // ways: the message reads as absent and the lists become empty.
            m->mutable_format()->set_paged_dictionary(true);
            m->add_sections()->set_attachment_kind(REL_ATTACHMENT);
            m->add_tiles();
          },
          [](const auto& m) {
            EXPECT_FALSE(m.format().trie_dictionary());
            EXPECT_FALSE(m.format().paged_dictionary());
            EXPECT_EQ(m.sections_size(), 0);
            EXPECT_EQ(m.tiles_size(), 0);
          }),
      Defaults<InvertedIndexDescriptorProto::Section>(
          "InvertedIndexDescriptorProto.Section",
          [](auto* m) {
            m->set_name("n");
            m->set_attachment_kind(NAME_ATTACHMENT);
          },
          [](const auto& m) {
            EXPECT_FALSE(m.has_attachment_kind());
            // After NAME_ATTACHMENT was set, the getter has to fall back to NO_ATTACHMENT, the
            // default that readers see for a section without a kind.
            EXPECT_EQ(m.attachment_kind(), NO_ATTACHMENT);
            EXPECT_EQ(m.name(), "");
          }),
      Defaults<InvertedIndexStatsProto::Section>(
          "InvertedIndexStatsProto.Section",
          [](auto* m) { m->mutable_largest_by_bytes()->set_bytes(9); },
          [](const auto& m) {
            // Only this entry was filled; the two others are read as well, to show that absent
            // entries give zeros and empty text.
            EXPECT_EQ(m.largest_by_bytes().bytes(), 0u);
            EXPECT_EQ(m.largest_by_documents().documents(), 0u);
            EXPECT_EQ(m.total().term(), "");
          }),
      Defaults<DocumentProto::Token>(
          "DocumentProto.Token", [](auto* m) { m->mutable_name_attachment()->set_score(0.5f); },
          [](const auto& m) {
            EXPECT_FALSE(m.has_name_attachment());
            EXPECT_EQ(m.name_attachment().score(), 0.0f);
            EXPECT_EQ(m.rel_attachment().doc_numbers_size(), 0);
          }),
  };
  for (const auto& c : cases) c();
}

// The attachment kind a section reports (-1 when unset) and its serialization.
template <typename Section>
std::pair<int, std::string> ReadKind(const std::string& wire) {
  // Works for both section types because they use the same enum and the same accessor names,
  // though the kind has a different field number in each.
  const Section section = ParsePartial<Section>(wire);
  if (!section.has_attachment_kind()) {
    EXPECT_EQ(section.attachment_kind(), NO_ATTACHMENT);
  }
  // Through the getter alone, an unset kind and an explicit NO_ATTACHMENT would look the same, so
  // an unset one is reported as -1.
  return {section.has_attachment_kind() ? section.attachment_kind() : -1,
          section.SerializeAsString()};
}

TEST(IndexMessagesTest, AbsentSubMessagesReadTheirDefaultInstance) {
  const HitRankEncodingProto ranks;
  // Addresses are compared, not values: the getter of an absent message returns the shared default
  // instance. Reading it therefore creates nothing, and the const object stays unchanged.
  EXPECT_EQ(&ranks.min_fixed(), &MinFixed::default_instance());
  const InvertedIndexDescriptorProto::Tile tile;
  EXPECT_EQ(&tile.name_attachment_format().hit_rank(), &MinFixed::default_instance());
  EXPECT_FALSE(tile.posting_list_format().gamma_first());
  const IndexNamesEncodingProto names;
  // Three absent messages lie on this path, and the non-zero defaults are still reached at its
  // end.
  ExpectMinFixedDefaults(names.keyless_trie().hit_rank().min_fixed());
  const InvertedIndexDescriptorProto descriptor;
  EXPECT_FALSE(descriptor.format().trie_dictionary());
  EXPECT_FALSE(descriptor.format().paged_dictionary());
}

// The rows with kind 3 put that field before the name. For the descriptor section, 0x18 0x03 comes
// first on input and last on output, because the value is kept as unknown bytes and those follow
// the known fields. A listed kind stays in its own field.
TEST(IndexMessagesTest, UnknownAttachmentKindIsKeptAndLeavesTheFieldUnset) {
  const struct {
    const char* name;
    std::pair<int, std::string> (*read)(const std::string&);
    std::string wire;
    int kind;
    std::string reserialized;
  } cases[] = {
      {"descriptor section, 3", ReadKind<InvertedIndexDescriptorProto::Section>,
       Bytes({0x18, 0x03, 0x0A, 0x01, 'a'}), -1, Bytes({0x0A, 0x01, 'a', 0x18, 0x03})},
      {"descriptor section, 2", ReadKind<InvertedIndexDescriptorProto::Section>,
       Bytes({0x18, 0x02}), REL_ATTACHMENT, Bytes({0x18, 0x02})},
      {"document section, 3", ReadKind<DocumentProto::Section>,
       Bytes({0x10, 0x03, 0x0A, 0x01, 'b'}), -1, Bytes({0x0A, 0x01, 'b', 0x10, 0x03})},
      {"document section, 1", ReadKind<DocumentProto::Section>, Bytes({0x10, 0x01}),
       NAME_ATTACHMENT, Bytes({0x10, 0x01})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [kind, reserialized] = c.read(c.wire);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(reserialized, c.reserialized);
  }

  // Inside a descriptor, the value stays with its section.
  const std::string wire = Bytes({0x12, 0x02, 0x18, 0x03});
  // The tag 0x12 is field 2 of the descriptor, a section of two bytes that holds only the unlisted
  // kind 3. Were those bytes moved up to the descriptor, they would no longer say which section
  // they belong to.
  const auto descriptor = ParsePartial<InvertedIndexDescriptorProto>(wire);
  EXPECT_FALSE(descriptor.sections(0).has_attachment_kind());
  EXPECT_EQ(descriptor.sections(0).unknown_fields(), Bytes({0x18, 0x03}));
  EXPECT_EQ(descriptor.SerializeAsString(), wire);
}

// Both input forms add to the same list in wire order. In the mixed row, a packed run of five
// bytes gives 0xFFFFFFFF and the single field after it appends 0. An empty packed run adds no
// element, and an empty list writes nothing, so its output is the empty string.
TEST(IndexMessagesTest, RelationValuesReadPackedOrUnpackedAndAreWrittenUnpacked) {
  using RelAttachment = DocumentProto::Token::RelAttachment;
  const struct {
    const char* name;
    std::string wire;
    std::vector<uint32_t> values;
    std::string reserialized;
  } cases[] = {
      {"unpacked",
       Bytes({0x08, 0x01, 0x08, 0x80, 0x01}),
       {1, 128},
       Bytes({0x08, 0x01, 0x08, 0x80, 0x01})},
      {"packed",
       Bytes({0x0A, 0x03, 0x01, 0x80, 0x01}),
       {1, 128},
       Bytes({0x08, 0x01, 0x08, 0x80, 0x01})},
      {"packed then unpacked",
       Bytes({0x0A, 0x05, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x08, 0x00}),
       {UINT32_MAX, 0},
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x08, 0x00})},
      {"empty packed run", Bytes({0x0A, 0x00}), {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    RelAttachment rel = ParsePartial<RelAttachment>(c.wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::vector<uint32_t>(rel.doc_numbers().begin(), rel.doc_numbers().end()), c.values);
    EXPECT_EQ(rel.SerializeAsString(), c.reserialized);
  }
  // Starts as true, so the expectation below can hold only if the parse itself reports the
  // failure. The run announces two bytes and only one follows.
  bool ok = true;
  ParsePartial<RelAttachment>(Bytes({0x0A, 0x02, 0x01}), &ok);
  EXPECT_FALSE(ok);
}

TEST(IndexMessagesTest, TokenWithoutNameAttachmentScoresZeroAndWritesNoField2) {
  DocumentProto::Token token;
  token.set_text("ab");
  // mutable_rel_attachment() creates the sub-message, whereas the plain getter for the name
  // attachment in the next line creates nothing; otherwise field 2 would show up in the bytes.
  token.mutable_rel_attachment()->add_doc_numbers(5);
  EXPECT_EQ(token.name_attachment().score(), 0.0f);
  EXPECT_FALSE(token.has_name_attachment());
  EXPECT_EQ(token.SerializeAsString(), Bytes({0x0A, 0x02, 'a', 'b', 0x1A, 0x02, 0x08, 0x05}));

  token.mutable_name_attachment()->set_score(0.75f);
  // Field 2 was set last but is written between fields 1 and 3, because output follows field
  // numbers and not the order of the calls. The float is little-endian: 0x00 0x00 0x40 0x3F is
  // 0x3F400000, or 0.75.
  EXPECT_EQ(token.SerializeAsString(), Bytes({0x0A, 0x02, 'a', 'b', 0x12, 0x05, 0x0D, 0x00, 0x00,
                                              0x40, 0x3F, 0x1A, 0x02, 0x08, 0x05}));
}

TEST(IndexMessagesTest, FilledDescriptorRoundTripsByteForByte) {
  // format: trie dictionary, one blob {1, 300, true}
  const std::string format =
      Bytes({0x0A, 0x0B, 0x08, 0x01, 0x1A, 0x07, 0x08, 0x01, 0x10, 0xAC, 0x02, 0x18, 0x01});
  // sections: "name" (names), "name_c" completing it, "rel" (relations), "rel_c" completing it
  const std::string sections =
      Bytes({0x12, 0x08, 0x0A, 0x04, 'n', 'a', 'm', 'e', 0x18, 0x01}) +
      Bytes({0x12, 0x10, 0x0A, 0x06, 'n', 'a', 'm', 'e', '_', 'c', 0x12, 0x04, 'n', 'a', 'm', 'e',
             0x18, 0x01}) +
      Bytes({0x12, 0x07, 0x0A, 0x03, 'r', 'e', 'l', 0x18, 0x02}) +
      Bytes({0x12, 0x0C, 0x0A, 0x05, 'r', 'e', 'l', '_', 'c', 0x12, 0x03, 'r', 'e', 'l'});
  // tile 0: hit ranks {0.5, 1.0, 4 bits} and gamma-coded first documents; tile 1: default hit
  // ranks and first documents in 20 bits; tile 2: nothing
  const std::string tiles =
      Bytes({0x1A, 0x14, 0x0A, 0x0E, 0x12, 0x0C, 0x0D, 0x00, 0x00, 0x00, 0x3F, 0x15, 0x00, 0x00,
             0x80, 0x3F, 0x18, 0x04, 0x12, 0x02, 0x08, 0x01}) +
      Bytes({0x1A, 0x0A, 0x0A, 0x02, 0x12, 0x00, 0x12, 0x04, 0x08, 0x00, 0x10, 0x14}) +
      Bytes({0x1A, 0x00});
  // The parts are joined in field order 1, 2, 3, the order in which the message is written, so the
  // output can equal the input byte for byte.
  const std::string wire = format + sections + tiles;
  bool ok = false;
  InvertedIndexDescriptorProto descriptor = ParsePartial<InvertedIndexDescriptorProto>(wire, &ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(descriptor.format().trie_dictionary());
  // The field was not on the wire, so it must stay absent and not come back as an explicit false.
  EXPECT_FALSE(descriptor.format().has_paged_dictionary());
  ASSERT_EQ(descriptor.format().blobs_size(), 1);
  // The varint 0xAC 0x02 carries 44 in its low seven bits and 2 in the next ones: 44 + 2 * 128 =
  // 300.
  EXPECT_EQ(descriptor.format().blobs(0).value_b(), 300u);
  ASSERT_EQ(descriptor.sections_size(), 4);
  EXPECT_FALSE(descriptor.sections(0).has_completion_of());
  EXPECT_EQ(descriptor.sections(1).completion_of(), "name");
  EXPECT_EQ(descriptor.sections(2).attachment_kind(), REL_ATTACHMENT);
  EXPECT_EQ(descriptor.sections(3).completion_of(), "rel");
  // A completing section may omit its kind even though the section it completes has one; the kind
  // is not filled in from there.
  EXPECT_FALSE(descriptor.sections(3).has_attachment_kind());
  ASSERT_EQ(descriptor.tiles_size(), 3);
  // The reference points into the descriptor, which must not be changed or destroyed while it is
  // in use.
  const MinFixed& ranks = descriptor.tiles(0).name_attachment_format().hit_rank();
  EXPECT_EQ(ranks.min(), 0.5f);
  EXPECT_EQ(ranks.max(), 1.0f);
  EXPECT_EQ(ranks.bits(), 4);
  EXPECT_TRUE(descriptor.tiles(0).posting_list_format().gamma_first());
  // The bytes 0x12 0x00 are a hit-rank message of length 0: present, but without fields, so its
  // values are the defaults. Tile 2 below differs, since there the enclosing format is itself
  // absent.
  ASSERT_TRUE(descriptor.tiles(1).name_attachment_format().has_hit_rank());
  ExpectMinFixedDefaults(descriptor.tiles(1).name_attachment_format().hit_rank());
  // An explicit false must remain distinct from an absent field, or its two bytes would be missing
  // from the output.
  EXPECT_TRUE(descriptor.tiles(1).posting_list_format().has_gamma_first());
  EXPECT_FALSE(descriptor.tiles(1).posting_list_format().gamma_first());
  EXPECT_EQ(descriptor.tiles(1).posting_list_format().first_bits(), 20u);
  EXPECT_FALSE(descriptor.tiles(2).has_name_attachment_format());
  EXPECT_FALSE(descriptor.tiles(2).has_posting_list_format());
  EXPECT_EQ(descriptor.SerializeAsString(), wire);

  InvertedIndexDescriptorProto copy;
  // The copy has to keep empty sub-messages and explicit zeros as well, which is why it is
  // compared through its bytes.
  copy.CopyFrom(descriptor);
  EXPECT_EQ(copy.SerializeAsString(), wire);
}

TEST(IndexMessagesTest, UnusedFieldNumbersTravelAsUnknownBytes) {
  const struct {
    const char* name;
    // Reserialize for each message type is a different function template instance with the same
    // signature, so one table can hold them.
    std::function<std::string(const std::string&)> reserialize;
    std::string wire;
    std::string expected;
  } cases[] = {
      {"index names field 1", Reserialize<IndexNamesEncodingProto>,
       Bytes({0x08, 0x05, 0x12, 0x02, 0x0A, 0x00}), Bytes({0x12, 0x02, 0x0A, 0x00, 0x08, 0x05})},
      {"name attachment format field 1",
       Reserialize<InvertedIndexDescriptorProto::Tile::NameAttachmentFormat>,
       Bytes({0x0A, 0x01, 'x', 0x12, 0x00}), Bytes({0x12, 0x00, 0x0A, 0x01, 'x'})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows cover a varint and a length-delimited unknown field. In both, the unknown field
    // leads on input and follows the known field on output.
    EXPECT_EQ(c.reserialize(c.wire), c.expected);
  }
}

TEST(IndexMessagesTest, SkipHeaderAndStatisticsRoundTrip) {
  SkipHeaderProto header;
  auto* first = header.add_partitions();
  // Field 2 holds 200, which needs two varint bytes: 0xC8 0x01 is 72 + 1 * 128. With 0x08 0x03 and
  // the tag, the partition is five bytes long.
  first->set_count(3);
  first->set_size(200);
  // The size is left unset, so the second partition takes two bytes, and no zero is written for
  // it.
  header.add_partitions()->set_count(1);
  const std::string header_wire =
      Bytes({0x0A, 0x05, 0x08, 0x03, 0x10, 0xC8, 0x01, 0x0A, 0x02, 0x08, 0x01});
  EXPECT_EQ(header.SerializeAsString(), header_wire);
  EXPECT_EQ(Reserialize<SkipHeaderProto>(header_wire), header_wire);

  InvertedIndexStatsProto stats;
  auto* section = stats.add_sections();
  section->set_name("s");
  section->set_posting_list_count(2);
  // Repeated calls to mutable_total() return the same sub-message, so both values end up in one
  // field 5.
  section->mutable_total()->set_bytes(10);
  section->mutable_total()->set_attachment_bits(64);
  const std::string stats_wire =
      Bytes({0x0A, 0x0B, 0x0A, 0x01, 's', 0x10, 0x02, 0x2A, 0x04, 0x10, 0x0A, 0x20, 0x40});
  EXPECT_EQ(stats.SerializeAsString(), stats_wire);
  InvertedIndexStatsProto parsed = ParsePartial<InvertedIndexStatsProto>(stats_wire);
  EXPECT_EQ(parsed.sections(0).total().attachment_bits(), 64u);
  // Only total was filled, so the largest entries must read as absent, with zeros behind them.
  EXPECT_FALSE(parsed.sections(0).has_largest_by_bytes());
  EXPECT_EQ(parsed.sections(0).largest_by_bytes().bytes(), 0u);
}

TEST(IndexMessagesTest, TypeNamesAndTheUnusedDefaultInstance) {
  EXPECT_EQ(InvertedIndexDescriptorProto::Tile::NameAttachmentFormat().GetTypeName(),
            "lumo_zud_offline.search.InvertedIndexDescriptorProto.Tile."
            "NameAttachmentFormat");
  EXPECT_EQ(DocumentProto::Token::RelAttachment().GetTypeName(),
            "lumo_zud_offline.search.DocumentProto.Token.RelAttachment");
  EXPECT_EQ(IndexNamesEncodingProto::KeylessTrie().GetTypeName(),
            "lumo_zud_offline.search.IndexNamesEncodingProto.KeylessTrie");
  EXPECT_EQ(InvertedIndexStatsProto::PostingList().GetTypeName(),
            "lumo_zud_offline.search.InvertedIndexStatsProto.PostingList");
  // Nothing is set in a default instance, so it serializes to zero bytes.
  const WireInvertedIndex& wire = WireInvertedIndex::default_instance();
  EXPECT_EQ(wire.GetTypeName(), "lumo_zud_offline.search.WireInvertedIndex");
  EXPECT_EQ(wire.ByteSizeLong(), 0u);
  EXPECT_EQ(wire.bytes_15(), "");
}

}  // namespace
