/*
 * Encodes small hand-made or fixture cells into two in-memory payload files and checks the stored
 * bytes, the region bookkeeping and the errors. A test fills a cell, runs it through a TileBuild
 * and reads a section's run back: the region gives the slice and the byte range, the slice record
 * gives the file, and the opened slice gives the bytes. Expected bytes are spelled out by hand or,
 * for attribute words and note blobs, built with the packing and varint helpers.
 */
#include "offline/routing/store/routile_tile_encoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/memory_tile_data_file_writer.h"
#include "offline/routing/store/routile_arc_encoding.h"
#include "offline/routing/store/slice_oracle.h"
#include "proto/routing/routile_fixture.h"
#include "testing/bytes.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::MemoryRegionProto;
using lumo_zud_offline::routing::RCellHeader;

corvid::RoutilesForCell Cell(int x, int y, int level) {
  corvid::RoutilesForCell cell;
  cell.mutable_cell_header()->mutable_cell_id()->set_x(x);
  cell.mutable_cell_header()->mutable_cell_id()->set_y(y);
  cell.mutable_cell_header()->set_level(level);
  return cell;
}

corvid::Routile* AddRoutile(corvid::RoutilesForCell* cell, int slot) {
  corvid::Routile* routile = cell->add_routile();
  routile->mutable_header()->set_routile_index(slot);
  return routile;
}

// One tile build into two in-memory payload files.
struct TileBuild {
  // The builder keeps a pointer to this header, so a TileBuild must stay in place after Run. The
  // builder is declared last and is therefore destroyed before the header and the files.
  RCellHeader header;
  MemoryTileDataFileWriter files[2];
  RoutileBlockBuilder builder;

  // The cell header is copied first because the section loop reads field_5 and field_6 from the
  // tile header, not from the cell. File 1 is the one with prefetch set.
  Status Run(const corvid::RoutilesForCell& cell, int32_t slots, int32_t kind = 0) {
    *header.mutable_cell_header() = cell.cell_header();
    const std::string names[2] = {"0123456789abcdef", "fedcba9876543210"};
    const bool prefetch[2] = {false, true};
    TileDataFileWriter* writers[2] = {&files[0], &files[1]};
    builder.Init(slots, kind, names, prefetch, writers, &header);
    return EncodeRoutileTile(cell, &builder);
  }

  const MemoryRegionProto& Region(int section) { return *builder.MemoryRegionForSection(section); }

  // The bytes of run k of `section`, read back through the slice records.
  std::string RunBytes(int section, int k) {
    const MemoryRegionProto& region = Region(section);
    // Slice entries can be absent, as in a tile without slices; slice 0 is then assumed.
    const int slice = k < region.block_slice_size() ? region.block_slice(k) : 0;
    // An empty run must return here, since an empty tile has no slice record to look up.
    if (region.block_start(k) == region.block_end(k)) return std::string();
    EXPECT_LT(slice, header.slice_size());
    const auto& record = header.slice(slice);
    std::optional<std::string> plain =
        OpenSliceWithOracles(header, record, files[record.file_index()].data());
    EXPECT_TRUE(plain.has_value());
    // Start and end are offsets into the opened slice, not into the payload file.
    return plain->substr(region.block_start(k), region.block_end(k) - region.block_start(k));
  }
};

std::string Words(std::initializer_list<uint32_t> words) {
  std::string out;
  for (uint32_t w : words) AppendUint32(&out, w);
  return out;
}

corvid::RoutileArc* AddArc(corvid::RoutileNode* node, int target, int cost) {
  corvid::RoutileArc* arc = node->add_outgoing_arc();
  arc->set_target_index(target);
  arc->set_cost(cost);
  return arc;
}

// field_3 stays unset, so the modifier can be packed and counted. A second call on the same arc
// takes it out of the count, which covers only arcs with exactly one modifier.
void AddModifier(corvid::RoutileArc* arc, int kind, int value) {
  corvid::RoutileCostModifier* modifier = arc->add_cost_modifier();
  modifier->set_kind(kind);
  modifier->set_value(value);
}

corvid::RoutileCostModifier Modifier(int kind, int value) {
  corvid::RoutileCostModifier modifier;
  modifier.set_kind(kind);
  modifier.set_value(value);
  return modifier;
}

TEST(EncodeRoutileTileTest, EmptySlotsWriteNoSliceButOneRunPerSlot) {
  TileBuild build;
  ASSERT_TRUE(build.Run(Cell(5, 6, 12), 3).ok());
  EXPECT_EQ(build.header.slice_size(), 0);
  EXPECT_EQ(build.files[0].length() + build.files[1].length(), 0);
  for (int section = kSectionSharedAttributeWords; section <= kSectionRawBytes; ++section) {
    const MemoryRegionProto& region = build.Region(section);
    EXPECT_EQ(std::vector<uint32_t>(region.block_start().begin(), region.block_start().end()),
              std::vector<uint32_t>(3, 0)) << section;
    EXPECT_EQ(std::vector<uint32_t>(region.block_end().begin(), region.block_end().end()),
              std::vector<uint32_t>(3, 0)) << section;
    EXPECT_EQ(region.block_slice_size(), 0) << section;
    // Only external references, nodes, polylines and segments keep a record count per run, and an
    // empty slot counts as 0.
    const bool counted = section == 1 || section == 3 || section == 5 || section == 7;
    EXPECT_EQ(region.block_record_count_size(), counted ? 3 : 0) << section;
  }
  EXPECT_EQ(build.header.data_file_name_size(), 2);
  EXPECT_EQ(build.header.prefetch_file(1), true);
  EXPECT_EQ(build.header.field_15(), kStoredTileFormatVersion);
}

// The most frequent single attribute word of short arcs gets index 0 and no inline word.
TEST(EncodeRoutileTileTest, SharedAttributeWordsTakeTheSmallIndexes) {
  corvid::RoutilesForCell cell = Cell(5, 6, 12);
  corvid::Routile* routile = AddRoutile(&cell, 0);
  // Two segments leave room for the two nodes below, and their different shared segments keep the
  // twin keys apart.
  for (int i = 0; i < 2; ++i) routile->add_segment()->set_shared_segment_index(i);
  corvid::RoutileNode* node = routile->add_node();
  for (int i = 0; i < 3; ++i) AddModifier(AddArc(node, 1, 4), 2, 7);
  AddModifier(AddArc(node, 0, 4), 1, 5);
  // A medium arc: its word is counted in the medium table and gets the next index.
  AddModifier(AddArc(routile->add_node(), 0, 300), 3, 3);
  TileBuild build;
  ASSERT_TRUE(build.Run(cell, 1).ok());
  const uint32_t w27 = PackAttributeWord(Modifier(2, 7));
  const uint32_t w15 = PackAttributeWord(Modifier(1, 5));
  const uint32_t w33 = PackAttributeWord(Modifier(3, 3));
  EXPECT_EQ(build.RunBytes(kSectionSharedAttributeWords, 0), Words({w27, w15, w33}));
  // A short arc is one word with the shared index at bit 3, the cost at bit 8 and the target at
  // bit 16: index 0, cost 4 and target 1 give 0x10403.
  const uint32_t short_a0 = 1u | 2u | 0u << 3 | 4u << 8 | 1u << 16;
  const uint32_t short_a1 = 1u | 2u | 1u << 3 | 4u << 8 | 0u << 16;
  // Cost 300 does not fit the eight bits between cost and target in a short arc. The medium arc
  // has the index at bit 8 and the target at bit 14, and a second word with the cost at bit 18.
  const uint32_t medium_a2 = 2u | 4u | 2u << 8 | 0u << 14;
  EXPECT_EQ(build.RunBytes(kSectionArcs, 0),
            Words({short_a0, short_a0, short_a0, short_a1, medium_a2, 0x3FFFFu | 300u << 18}));
  // Nodes: arc counts, then (cost + 1, zig-zag delta) or 0 for a repeated pair.
  EXPECT_EQ(build.RunBytes(kSectionNodes, 0), Bytes({4, 0, 1, 0, 0, 0}));
}

// A level-3 grid is 8 cells wide: from x = 7 the cell x = 0 is one step east.
TEST(EncodeRoutileTileTest, ExternalRefsWrapAndGroupByNeighbour) {
  corvid::RoutilesForCell cell = Cell(7, 2, 3);
  corvid::Routile* routile = AddRoutile(&cell, 0);
  // The first two share a neighbour and form one group, where index 9 is stored as the step +4
  // from 5; the third starts a new group, so its index 1 is stored whole. A group's size is stored
  // less one: 1 for the pair, 0 for the single reference.
  struct {
    int x, y, id;
  } refs[] = {{0, 2, 5}, {0, 2, 9}, {7, 3, 1}};
  for (const auto& r : refs) {
    corvid::RoutileExternalRef* ref = routile->add_external_ref();
    ref->mutable_cell_id()->set_x(r.x);
    ref->mutable_cell_id()->set_y(r.y);
    ref->set_index(r.id);
  }
  TileBuild build;
  ASSERT_TRUE(build.Run(cell, 1).ok());
  // (dx 1, dy 0, two refs: 5, +4) then (dx 0, dy 1, one ref: 1), all zig-zag.
  EXPECT_EQ(build.RunBytes(kSectionExternalRefs, 0), Bytes({2, 0, 1, 10, 8, 0, 2, 0, 2}));
  EXPECT_EQ(build.Region(kSectionExternalRefs).block_record_count(0), 3);
}

// Covers how note sets refer to note blobs: a set lists the byte offsets of its notes' blobs, so
// the expected blob run has to be built first.
TEST(EncodeRoutileTileTest, NoteBlobsAndNoteSets) {
  corvid::RoutilesForCell cell = Cell(5, 6, 12);
  corvid::Routile* routile = AddRoutile(&cell, 0);
  routile->add_country()->set_country_code("CH");
  corvid::RoutileNote* stored = routile->add_note();
  stored->set_kind(corvid::ROUTILE_NOTE_KIND_1);
  stored->add_field_2(3);
  corvid::RoutileNote* skipped = routile->add_note();
  skipped->set_kind(corvid::ROUTILE_NOTE_KIND_2);
  // A usage mask of 0 leaves this note without a blob, and note sets drop it from their lists.
  skipped->set_usage_mask(0);
  corvid::RoutileNote* second = routile->add_note();
  second->set_kind(corvid::ROUTILE_NOTE_KIND_22);
  routile->add_note_set()->add_note_index(1);  // no blob: the empty list
  corvid::RoutileNoteSet* all = routile->add_note_set();
  for (int n : {0, 1, 2}) all->add_note_index(n);
  TileBuild build;
  ASSERT_TRUE(build.Run(cell, 1).ok());

  // The countries of the tile come first in the blob run, behind their length; the first note's
  // offset is therefore not 0.
  lumo_zud_offline::routing::RCellSmallData small;
  *small.add_country() = routile->country(0);
  std::string expected;
  PrefixVarint::Append32(&expected, small.ByteSize());
  expected += small.SerializeAsString();
  const uint32_t first_note = expected.size();
  corvid::RoutileNote copy = *stored;
  // The kind is cleared because it is stored as the byte in front of the length: 0x01 here and
  // 0x16, which is 22, for the second note.
  copy.clear_kind();
  expected += '\x01';
  PrefixVarint::Append32(&expected, copy.ByteSize());
  expected += copy.SerializeAsString();
  const uint32_t second_note = expected.size();
  copy = *second;
  copy.clear_kind();
  expected += '\x16';
  PrefixVarint::Append32(&expected, copy.ByteSize());
  expected += copy.SerializeAsString();
  EXPECT_EQ(build.RunBytes(kSectionNoteBlobs, 0), expected);
  // The top bit marks a word that another one follows, so the list of two notes has it on the
  // first offset only. A set without stored notes is the single word 0x7FFFFFFF.
  EXPECT_EQ(build.RunBytes(kSectionNoteSets, 0),
            Words({0x7FFFFFFF, first_note | 0x80000000u, second_note}));
}

// s0 heads a group with s1 as its member, and s2 heads a group of its own.
TEST(EncodeRoutileTileTest, SegmentColumnsAndPolylines) {
  corvid::RoutilesForCell cell = Cell(5, 6, 12);
  corvid::Routile* routile = AddRoutile(&cell, 0);
  routile->add_note_set();
  routile->add_note_set();
  corvid::RoutileSegment* s0 = routile->add_segment();
  s0->set_note_set_kind_1(0);
  s0->set_note_set_other(0);
  s0->set_note_set_kind_22(0);
  corvid::RoutileSegment* s1 = routile->add_segment();
  s1->set_field_2(0);  // twin of s0: same (shared segment, direction)
  s1->set_note_set_kind_1(1);
  s1->set_note_set_other(0);
  corvid::RoutileSegment* s2 = routile->add_segment();
  // The step from shared segment 0 to 1 is stored as zig-zag 2. Being reversed, s2 has the twin
  // key (1, true); reversed and segment_flag_2 together give the flags 0x05.
  s2->set_shared_segment_index(1);
  s2->set_reversed(true);
  s2->set_segment_flag_2(true);
  s2->set_note_set_kind_1(1);
  s2->set_note_set_other(1);
  corvid::RoutileMultiPolyline* p0 = routile->add_multi_polyline();
  p0->set_encoded_polyline("abc");
  p0->add_vertex_value(2);
  routile->add_multi_polyline();
  TileBuild build;
  ASSERT_TRUE(build.Run(cell, 1).ok());
  // There are two kind-22 entries for three segments, since a reference has none: 0 for s0 and,
  // for s2, -1 as a five-byte varint.
  EXPECT_EQ(build.RunBytes(kSectionSegments, 0),
            Bytes({0x00, 0x02, 0x05,         // flags
                   0, 0, 2,                  // shared segment deltas
                   0,                        // twin of s1
                   0, 1,                     // kind-1 sets of group heads
                   0, 1,                     // other sets of group heads
                   0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // kind-22 sets, -1 for none
                   2, 0}));                  // deltas of the group member s1
  EXPECT_EQ(build.Region(kSectionSegments).block_record_count(0), 3);
  EXPECT_EQ(build.RunBytes(kSectionPolylines, 0), Bytes({1, 3, 1, 0, 0, 0, 2, 'a', 'b', 'c'}));
  EXPECT_EQ(build.Region(kSectionPolylines).block_record_count(0), 2);
}

// Slot 0 is empty; slots 1 and 2 hold routiles. Group A of slot 1 goes to file 1.
TEST(EncodeRoutileTileTest, MemoryRegionsOfAMultiSlotTile) {
  corvid::RoutilesForCell cell = MakeRoutilesForCell(40, 12);
  cell.mutable_routile(0)->mutable_header()->set_routile_index(1);
  *cell.add_routile() = MakeRoutilesForCell(20, 4).routile(0);
  cell.mutable_routile(1)->mutable_header()->set_routile_index(2);
  // Twin keys are tile-wide: the second routile's segments lie on other shared segments.
  for (corvid::RoutileSegment& segment : *cell.mutable_routile(1)->mutable_segment()) {
    segment.set_shared_segment_index(segment.shared_segment_index() + 100);
  }
  // With field_5 of 2 the leading slots are 0 and 1, so group A of slot 2 goes to file 0.
  cell.mutable_cell_header()->set_field_5(2);
  cell.mutable_cell_header()->set_field_6(2);
  TileBuild build;
  ASSERT_TRUE(build.Run(cell, 3).ok());
  // Group A: slots 1 and 2; group B: slots 1 and 2.
  ASSERT_EQ(build.header.slice_size(), 4);
  EXPECT_EQ(build.header.slice(0).file_index(), 1);
  EXPECT_EQ(build.header.slice(1).file_index(), 0);
  const MemoryRegionProto& arcs = build.Region(kSectionArcs);
  // The empty slot 0 writes no slice but still names one: the next to be written, 0 in group A and
  // 2 in group B.
  EXPECT_EQ(std::vector<int32_t>(arcs.block_slice().begin(), arcs.block_slice().end()),
            (std::vector<int32_t>{0, 0, 1}));
  const MemoryRegionProto& segments = build.Region(kSectionSegments);
  EXPECT_EQ(std::vector<int32_t>(segments.block_slice().begin(), segments.block_slice().end()),
            (std::vector<int32_t>{2, 2, 3}));
  const std::vector<int32_t> counts[4] = {{0, 4, 2}, {0, 40, 20}, {0, 3, 2}, {0, 40, 20}};
  const int counted[4] = {kSectionExternalRefs, kSectionNodes, kSectionPolylines,
                          kSectionSegments};
  for (int i = 0; i < 4; ++i) {
    const MemoryRegionProto& region = build.Region(counted[i]);
    EXPECT_EQ(std::vector<int32_t>(region.block_record_count().begin(),
                                   region.block_record_count().end()),
              counts[i]) << counted[i];
  }
  // The shared words lie in the first run of the first slot with a routile only.
  EXPECT_GT(build.RunBytes(kSectionSharedAttributeWords, 1).size(), 0u);
  EXPECT_EQ(build.RunBytes(kSectionSharedAttributeWords, 2).size(), 0u);
  // Slot 1's note sets: three of four stored notes and one empty list, 13 words.
  const MemoryRegionProto& sets = build.Region(kSectionNoteSets);
  EXPECT_EQ(sets.block_end(1) - sets.block_start(1), 13u * 4);
  EXPECT_EQ(build.RunBytes(kSectionFeatureIds, 1).size(), 20u * 16);
  EXPECT_EQ(build.RunBytes(kSectionRawBytes, 2), std::string(64, '\x5A'));
  // Each run of a section with 4-byte records starts aligned within its block.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(sets.block_start(k) % 4, 0u);
}

// Each case edits a cell that starts with one empty routile in slot 0, and adds just enough other
// data to reach the check it is meant for.
TEST(EncodeRoutileTileTest, RejectsInconsistentRoutiles) {
  struct Case {
    const char* name;
    void (*edit)(corvid::RoutilesForCell* cell);
    int32_t slots;
    int canonical;
    int detail;
  } cases[] = {
      {"duplicate twin key",
       [](corvid::RoutilesForCell* c) {
         // Both segments keep the defaults, shared segment 0 and not reversed, and neither is a
         // reference, so the second finds the key taken.
         c->mutable_routile(0)->add_segment();
         c->mutable_routile(0)->add_segment();
       },
       1, kCodeFailure, kStoreBadTileData},
      {"more nodes than segments",
       [](corvid::RoutilesForCell* c) { c->mutable_routile(0)->add_node(); }, 1, kCodeFailure,
       kStoreBadTileData},
      {"routile beyond the slots",
       [](corvid::RoutilesForCell* c) {
         // Two slots end at index 1, so the routile is never taken and the cursor check after the
         // loop fails.
         c->mutable_routile(0)->mutable_header()->set_routile_index(2);
       },
       2, kCodeFailure, kStoreBadTileData},
      {"note index past the notes so far",
       [](corvid::RoutilesForCell* c) {
         c->mutable_routile(0)->add_note()->set_kind(corvid::ROUTILE_NOTE_KIND_1);
         c->mutable_routile(0)->add_note_set()->add_note_index(1);
       },
       1, kCodeFailure, kStoreBadTileData},
      {"note-set index past the sets so far",
       [](corvid::RoutilesForCell* c) {
         c->mutable_routile(0)->add_segment()->set_note_set_other(0);
       },
       1, kCodeFailure, kStoreBadTileData},
      {"class range past the access table",
       [](corvid::RoutilesForCell* c) {
         // The segment lets the node pass the node bound. The arc has no cost modifier, so the
         // counting pass skips it and the error comes from encoding the arc.
         c->mutable_routile(0)->add_segment();
         AddArc(c->mutable_routile(0)->add_node(), 0, 1)->set_class_range(16);
       },
       1, kCodeFailure, kStoreBadTileData},
      {"country index beyond 4 bits",
       [](corvid::RoutilesForCell* c) {
         c->mutable_routile(0)->add_shared_segment()->set_country_index(16);
       },
       1, kCodeFailure, kStoreBadTileData},
      {"feature ids on some shared segments only",
       [](corvid::RoutilesForCell* c) {
         // mutable_feature_id sets the field though it stays empty, which makes 1 id for 2 shared
         // segments.
         c->mutable_routile(0)->add_shared_segment()->mutable_feature_id();
         c->mutable_routile(0)->add_shared_segment();
       },
       1, kCodeFailure, kStoreBadTileData},
      {"stored note of kind -1",
       [](corvid::RoutilesForCell* c) {
         c->mutable_routile(0)->add_note()->set_kind(corvid::ROUTILE_NOTE_KIND_MINUS_1);
       },
       1, kCodeFailure, 0},
      {"reference without twin",
       [](corvid::RoutilesForCell* c) { c->mutable_routile(0)->add_segment()->set_field_2(0); },
       1, kCodeFailure, 0},
      {"reference with a kind-22 note set",
       [](corvid::RoutilesForCell* c) {
         // The note set and the plain first segment make index 0 and the twin valid, so the
         // kind-22 set is the only thing left to refuse.
         c->mutable_routile(0)->add_note_set();
         c->mutable_routile(0)->add_segment();
         corvid::RoutileSegment* s = c->mutable_routile(0)->add_segment();
         s->set_field_2(0);
         s->set_note_set_kind_22(0);
       },
       1, kCodeFailure, 0},
      {"arc that fits no form",
       [](corvid::RoutilesForCell* c) {
         c->mutable_routile(0)->add_segment();
         AddArc(c->mutable_routile(0)->add_node(), 1 << 20, 1);
       },
       1, kCodeFailure, kStoreEncodingFailed},
      {"too many slots", [](corvid::RoutilesForCell* c) {}, kMaxRoutileSlots + 1, kCodeFailure,
       kStoreBadTileData},
  };
  for (const Case& c : cases) {
    corvid::RoutilesForCell cell = Cell(5, 6, 12);
    AddRoutile(&cell, 0);
    c.edit(&cell);
    TileBuild build;
    Status status = build.Run(cell, c.slots);
    ASSERT_TRUE(status.IsError()) << c.name;
    EXPECT_EQ(status.canonical_code(), c.canonical) << c.name;
    EXPECT_EQ(status.logged_code(), c.detail) << c.name;
  }
}

// One routile gives two slices, one per section group. Kind 1 leaves two file keys in the header,
// kind 2 leaves none there.
TEST(EncodeRoutileTileTest, EnciphersEverySliceOfTheTile) {
  const corvid::RoutilesForCell cell = MakeRoutilesForCell(300, 40);
  for (int32_t kind : {1, 2}) {
    TileBuild build;
    ASSERT_TRUE(build.Run(cell, 1, kind).ok()) << kind;
    ASSERT_EQ(build.header.slice_size(), 2) << kind;
    EXPECT_EQ(build.header.file_key_size(), kind == 1 ? 2 : 0);
    for (const auto& slice : build.header.slice()) {
      EXPECT_TRUE(
          OpenSliceWithOracles(build.header, slice, build.files[slice.file_index()].data())
              .has_value())
          << kind;
      EXPECT_EQ(slice.compression(), kSliceXz) << kind;
    }
  }
}

}  // namespace
}  // namespace zud
