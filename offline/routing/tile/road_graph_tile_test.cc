#include "offline/routing/tile/road_graph_tile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/routile_note_cursor.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::MemoryRegionProto;
using lumo_zud_offline::routing::RCellHeader;

// Serves every slice of a header from one byte string, remembering the failures. Every slice
// declares the string's size unless `slice_size` says otherwise.
class FakeSource : public TileBlockSource {
 public:
  explicit FakeSource(std::string bytes) : slice_size(static_cast<int64_t>(bytes.size())) {
    entry_.size = static_cast<int64_t>(bytes.size());
    entry_.bytes = std::make_unique<char[]>(bytes.size() + 1);
    std::memcpy(entry_.bytes.get(), bytes.data(), bytes.size());
  }
  const SliceEntry* LoadTile(RoadGraphTile*, int32_t, int32_t block) override {
    ++loads[block];
    return &entry_;
  }
  int64_t DeclaredSliceSize(const RoadGraphTile*, int32_t) const override { return slice_size; }
  RoadGraphTile* GetTile(TileKey) override { return nullptr; }
  void RecordFailure(Status status) override {
    if (failures == 0) first_failure = status.logged_code();
    ++failures;
  }
  int32_t search_indicator() const override { return 1; }
  int64_t slice_size;
  int failures = 0;
  int first_failure = -1;
  std::map<int32_t, int> loads;  // slice loads asked for, by block

 private:
  SliceEntry entry_;
};

void AddBlock(MemoryRegionProto* region, uint32_t start, uint32_t end) {
  region->add_block_start(start);
  region->add_block_end(end);
}

uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }

std::string Varints(std::initializer_list<uint32_t> values) {
  std::string out;
  for (uint32_t v : values) PrefixVarint::Append32(&out, v);
  return out;
}

std::string Word(uint32_t w) { return std::string(reinterpret_cast<const char*>(&w), 4); }

// What the slice of a whole file declares: its size is found when it is read.
constexpr int64_t kSizeOfTheFile = -1;

// A tile over `bytes` whose regions the caller fills; its slices declare `slice_size`, the
// size of `bytes` when not given.
struct HandTile {
  RCellHeader header;
  std::unique_ptr<FakeSource> source;
  std::unique_ptr<RoadGraphTile> tile;
  std::optional<int64_t> slice_size;
  void Build(std::string bytes, uint32_t level = 3) {
    source = std::make_unique<FakeSource>(std::move(bytes));
    if (slice_size.has_value()) source->slice_size = *slice_size;
    tile = std::make_unique<RoadGraphTile>(&header, source.get(), 0, level, 0);
  }
};

TEST(LazyBlockArrayTest, LocateUsesCountsThenLengths) {
  HandTile t;
  MemoryRegionProto* region = t.header.mutable_region_7();
  AddBlock(region, 0, 100);
  AddBlock(region, 100, 148);
  AddBlock(region, 148, 148);
  region->add_block_record_count(5);
  t.Build(std::string(200, '\0'));
  LazyBlockArray& details = t.tile->array(kArrayDetails);
  ASSERT_EQ(details.block_count(), 3u);
  EXPECT_EQ(details.cumulative_end(0), 5u);
  EXPECT_EQ(details.cumulative_end(1), 7u);
  EXPECT_EQ(details.cumulative_end(2), 7u);
  struct Case {
    uint32_t index, block, offset;
  } cases[] = {{0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {6, 1, 1}, {7, 3, 0}, {9, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(details.Locate(c.index), std::make_pair(c.block, c.offset)) << c.index;
  }
}

// A block past its slice whose record left the size to the file passes the tile's build and
// fails when it is loaded.
TEST(LazyBlockArrayTest, RawBlockPastItsSliceIsMalformed) {
  HandTile t;
  t.slice_size = kSizeOfTheFile;
  AddBlock(t.header.mutable_region_6(), 0, 16);   // four note references: fits
  AddBlock(t.header.mutable_region_6(), 8, 40);   // ends past the 24-byte slice
  t.Build(std::string(24, '\x11'));
  LazyBlockArray& refs = t.tile->array(kArrayNoteRefs);
  EXPECT_NE(refs.At4(3), nullptr);
  EXPECT_EQ(refs.At4(4), nullptr);
  EXPECT_EQ(t.source->first_failure, 0);
  EXPECT_EQ(refs.At4(100), nullptr);
}

// A count is refused when it exceeds the block's bytes / the fewest bytes one element takes
// (raw: its size; segment 3, detail 2, external reference 1, polyline group 3), and so is a
// block whose start or end lies past the size its slice declares (here 16 bytes). A refused
// tile keeps no block of any array, so nothing is sized or counted by its declared counts.
TEST(RoadGraphTileTest, RefusesACountPastItsBlockBytes) {
  struct Case {
    const char* name;
    MemoryRegionProto* (RCellHeader::*region)();
    uint32_t start, end;
    int64_t count;  // -1: none given, the length decides
    bool refused;
    int64_t slice_size = 16;
  } cases[] = {
      {"segments: 2^24 over no bytes", &RCellHeader::mutable_region_3, 0, 0, 1 << 24, true},
      {"segments: 2 over 5 bytes", &RCellHeader::mutable_region_3, 0, 5, 2, true},
      {"segments: 2 over 6 bytes", &RCellHeader::mutable_region_3, 0, 6, 2, false},
      {"details: 3 over 5 bytes", &RCellHeader::mutable_region_7, 0, 5, 3, true},
      {"details: 3 over 6 bytes", &RCellHeader::mutable_region_7, 0, 6, 3, false},
      {"external refs: 5 over 4 bytes", &RCellHeader::mutable_region_1, 0, 4, 5, true},
      {"polylines: 1 over 2 bytes", &RCellHeader::mutable_region_5, 0, 2, 1, true},
      {"polylines: 1 over no bytes", &RCellHeader::mutable_region_5, 4, 4, 1, true},
      {"note refs: 3 over 8 bytes", &RCellHeader::mutable_region_6, 0, 8, 3, true},
      {"note refs: end before start", &RCellHeader::mutable_region_6, 8, 0, -1, true},
      {"note refs: 2 over 8 bytes", &RCellHeader::mutable_region_6, 0, 8, 2, false},
      {"count 0 over no bytes", &RCellHeader::mutable_region_3, 8, 0, 0, false},
      {"segments: 5 ending at the slice's end", &RCellHeader::mutable_region_3, 1, 16, 5, false},
      {"segments: 5 ending a byte past the slice", &RCellHeader::mutable_region_3, 2, 17, 5, true},
      {"arcs: ending a byte past the slice", &RCellHeader::mutable_region_2, 1, 17, -1, true},
      {"polylines: 1 over [16, 19), from the slice's end on", &RCellHeader::mutable_region_5, 16,
       19, 1, true},
      {"segments: 0x55555555 over [0, 2^32 - 1)", &RCellHeader::mutable_region_3, 0, 0xFFFFFFFFu,
       0x55555555, true},
      {"details: 7 over [2^32 - 16, 2^32 - 1), start + length wraps to 15",
       &RCellHeader::mutable_region_7, 0xFFFFFFF0u, 0xFFFFFFFFu, 7, true},
      {"count 0 from past the slice to an end that wrapped", &RCellHeader::mutable_region_3,
       0xFFFFFFF0u, 0x10, 0, true},
      {"segments: 0x55555555 over [0, 2^32 - 1) in a slice the size of its file",
       &RCellHeader::mutable_region_3, 0, 0xFFFFFFFFu, 0x55555555, false, kSizeOfTheFile},
      {"segments: 2 over 6 bytes in a slice that the header does not describe",
       &RCellHeader::mutable_region_3, 0, 6, 2, true, 0},
  };
  for (const Case& c : cases) {
    HandTile t;
    // A sound block 0 of the arc area and of every other array, and the case's block after.
    AddBlock(t.header.mutable_region_2(), 0, 0);
    MemoryRegionProto* region = (t.header.*c.region)();
    AddBlock(region, 0, 0);
    AddBlock(region, c.start, c.end);
    if (c.count >= 0) {
      region->add_block_record_count(0);
      region->add_block_record_count(c.count);
    }
    t.slice_size = c.slice_size;
    t.Build(std::string(16, '\0'));
    int blocks = 0;
    for (int a = 0; a < kTileArrayCount; ++a) blocks += t.tile->array(a).block_count();
    EXPECT_EQ(blocks == 0, c.refused) << c.name;
    EXPECT_EQ(t.source->failures, c.refused ? 1 : 0) << c.name;
    if (!c.refused) continue;
    EXPECT_EQ(t.source->first_failure, 0) << c.name;
    EXPECT_EQ(t.tile->SegmentAt(0), nullptr) << c.name;
    EXPECT_TRUE(ArcIterator(t.tile.get(), 0, 1).done()) << c.name;
    EXPECT_TRUE(t.tile->reverse_index().lists.empty()) << c.name;
    EXPECT_TRUE(t.source->loads.empty()) << c.name;
  }
}

// Block 0 of the segments declares 200,000 segments over bytes that lie past the slice (a
// whole file's, whose size only the read finds), so it is accepted when the tile is built but
// cannot load; block 1 holds segments N (one arc to N + 1) and N + 1. The reverse index tries
// block 0 once and holds places for block 1 only.
TEST(ArcIteratorTest, ReverseIndexLeavesOutABlockThatDoesNotLoad) {
  constexpr uint32_t kN = 200000;
  const std::string arcs = Word(0x2 | ((kN + 1) << 14)) + Word(0x3FFFF | (9u << 18));
  const std::string segments = Varints({1, 0, 0, 0}) + Varints({1, 0, 0});
  const uint32_t area = static_cast<uint32_t>(arcs.size());
  HandTile t;
  t.slice_size = kSizeOfTheFile;
  AddBlock(t.header.mutable_region_2(), 0, 0);
  AddBlock(t.header.mutable_region_2(), 0, area);
  MemoryRegionProto* region = t.header.mutable_region_3();
  AddBlock(region, area, area + 3 * kN);
  AddBlock(region, area, area + static_cast<uint32_t>(segments.size()));
  region->add_block_record_count(kN);
  region->add_block_record_count(2);
  t.Build(arcs + segments);
  ASSERT_EQ(t.tile->array(kArraySegments).size(), kN + 2);

  ArcIterator incoming(t.tile.get(), kN + 1, 1);
  ASSERT_FALSE(incoming.done());
  EXPECT_EQ(incoming.owner(), static_cast<int32_t>(kN));
  incoming.Next();
  EXPECT_TRUE(incoming.done());
  const SegmentTableEntry* target = t.tile->SegmentAt(kN + 1);
  ASSERT_NE(target, nullptr);
  std::vector<int32_t> owners;
  ForEachArc(t.tile.get(), kN + 1, 1, target, 1, [&](const char*, int32_t owner) {
    owners.push_back(owner);
    return true;
  });
  EXPECT_EQ(owners, std::vector<int32_t>{static_cast<int32_t>(kN)});
  EXPECT_TRUE(ArcIterator(t.tile.get(), kN, 1).done());

  const ReverseArcIndex& index = t.tile->reverse_index();
  EXPECT_EQ(index.lists.size(), 2u);
  EXPECT_EQ(index.groups.size(), 3u);
  EXPECT_EQ(t.source->loads[0], 1);
  EXPECT_EQ(t.source->failures, 1);
}

// Segment block: arc counts, then costs; an arc area of one short and one medium record.
TEST(DecodeSegmentBlockTest, RunsAndRepeatedCosts) {
  std::string arcs = std::string("\x03\x05\x01\x00", 4) +              // short, target 1
                     Word(0x2 | (7u << 14)) + Word(0x3FFFF | (9u << 18));  // medium, target 7
  std::string segments = Varints({1, 0, 0, 1, 0, 0});   // three segments' arc counts
  segments += Varints({0, 5, ZigZag(-2), 0});            // c = 0 first; then 4 (-2); repeat
  HandTile t;
  AddBlock(t.header.mutable_region_2(), 0, static_cast<uint32_t>(arcs.size()));
  AddBlock(t.header.mutable_region_3(), static_cast<uint32_t>(arcs.size()),
           static_cast<uint32_t>(arcs.size() + segments.size()));
  t.header.mutable_region_3()->add_block_record_count(3);
  t.Build(arcs + segments);
  const SegmentTableEntry* s0 = t.tile->SegmentAt(0);
  const SegmentTableEntry* s1 = t.tile->SegmentAt(1);
  const SegmentTableEntry* s2 = t.tile->SegmentAt(2);
  ASSERT_NE(s0, nullptr);
  ASSERT_NE(s2, nullptr);
  EXPECT_EQ(s0->arcs_mid - s0->arcs_begin, 4);
  EXPECT_EQ(s0->arcs_end, s0->arcs_mid);
  EXPECT_EQ(s1->arcs_mid, s1->arcs_begin);
  EXPECT_EQ(s1->arcs_end - s1->arcs_mid, 8);
  EXPECT_EQ(SegmentCost(0, t.tile.get(), 0), std::make_pair(false, kUnreachedCost));
  EXPECT_EQ(SegmentCost(1, t.tile.get(), 1), std::make_pair(true, 4u));
  EXPECT_EQ(SegmentCost(0, t.tile.get(), 1), std::make_pair(true, 2u));
  EXPECT_EQ(SegmentCost(0, t.tile.get(), 2), std::make_pair(true, 2u));
  EXPECT_EQ(t.source->failures, 0);
}

TEST(DecodeSegmentBlockTest, MalformedBlocksGiveNull) {
  struct Case {
    const char* name;
    std::string arcs;
    std::string segments;
    int count;
  } cases[] = {
      {"arc run past the area", std::string("\x01\0\0\0", 4), Varints({2, 0, 1}), 1},
      {"record longer than the area", std::string("\xF9\0\0\0", 4), Varints({1, 0, 1}), 1},
      {"cost varint cut", std::string(), Varints({0, 0}) + "\xC0", 1},
      {"count past the bytes", std::string(), Varints({0, 0, 1}), 50},
  };
  for (const Case& c : cases) {
    HandTile t;
    AddBlock(t.header.mutable_region_2(), 0, static_cast<uint32_t>(c.arcs.size()));
    AddBlock(t.header.mutable_region_3(), static_cast<uint32_t>(c.arcs.size()),
             static_cast<uint32_t>(c.arcs.size() + c.segments.size()));
    t.header.mutable_region_3()->add_block_record_count(c.count);
    t.Build(c.arcs + c.segments);
    EXPECT_EQ(t.tile->SegmentAt(0), nullptr) << c.name;
    EXPECT_EQ(t.source->first_failure, 0) << c.name;
  }
}

TEST(DecodeSegmentDetailBlockTest, DeltaColumnsFollowTheRunHead) {
  // Two segments on shared segment 3, the second with a twin (index 9).
  std::string bytes = std::string("\x00\x03", 2) + Varints({ZigZag(3), ZigZag(0), 9});
  bytes += Varints({40, 70});          // notes_1 and notes_other of the run head
  bytes += Varints({11});              // notes_22 of the segment without twin
  bytes += Varints({ZigZag(2), ZigZag(-1)});  // deltas of the second segment
  HandTile t;
  AddBlock(t.header.mutable_region_2(), 0, 0);
  AddBlock(t.header.mutable_region_7(), 0, static_cast<uint32_t>(bytes.size()));
  t.header.mutable_region_7()->add_block_record_count(2);
  t.Build(bytes);
  const SegmentDetail* a = t.tile->DetailAt(0);
  const SegmentDetail* b = t.tile->DetailAt(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->shared_segment, 3u);
  EXPECT_EQ(b->shared_segment, 3u);
  EXPECT_EQ(a->twin, 0xFFFFFFFFu);
  EXPECT_EQ(b->twin, 9u);
  EXPECT_EQ(b->direction, 1);
  EXPECT_EQ(a->notes_22, 11u);
  EXPECT_EQ(b->notes_22, 0xFFFFFFFFu);
  EXPECT_EQ(b->notes_1, 42u);
  EXPECT_EQ(b->notes_other, 69u);
  EXPECT_EQ(t.tile->DetailIndexOf(b), 1u);
}

TEST(DecodeExternalRefBlockTest, GroupsAndOverrun) {
  std::string good = Varints({ZigZag(1), ZigZag(-1), 1, ZigZag(5), ZigZag(2)}) +
                     Varints({ZigZag(0), ZigZag(2), 0, ZigZag(3)}) +
                     Varints({ZigZag(1), ZigZag(2), 0, ZigZag(4)}) +
                     Varints({ZigZag(-9), ZigZag(1), 0, ZigZag(6)});
  for (int count : {5, 1}) {
    HandTile t;
    AddBlock(t.header.mutable_region_2(), 0, 0);
    AddBlock(t.header.mutable_region_1(), 0, static_cast<uint32_t>(good.size()));
    t.header.mutable_region_1()->add_block_record_count(count);
    t.header.mutable_cell_header()->mutable_cell_id()->set_x(7);
    t.header.mutable_cell_header()->mutable_cell_id()->set_y(0);
    t.Build(good);
    if (count == 1) {
      // The first group's two entries would pass the record count.
      EXPECT_EQ(t.tile->ExternalRefAt(0), nullptr);
      EXPECT_EQ(t.source->first_failure, 0);
      continue;
    }
    const ExternalRef* r = t.tile->ExternalRefAt(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->segment, 7u);
    EXPECT_EQ(r->dx, 1);
    EXPECT_EQ(r->dy, -1);
    // Resolution: x wraps at the level (8 columns), a row outside the grid gives (0, 0).
    RoadSegmentId id;
    ASSERT_TRUE(t.tile->ResolveSegment(1, &id));
    EXPECT_EQ(id, MakeRoadSegmentId(PackTileKey(0, 0, 0), 7));
    ASSERT_TRUE(t.tile->ResolveSegment(2, &id));
    EXPECT_EQ(id, MakeRoadSegmentId(PackTileKey(7, 2, 0), 3));
    // Past the last column and before the first one (by more than a turn).
    ASSERT_TRUE(t.tile->ResolveSegment(3, &id));
    EXPECT_EQ(id, MakeRoadSegmentId(PackTileKey(0, 2, 0), 4));
    ASSERT_TRUE(t.tile->ResolveSegment(4, &id));
    EXPECT_EQ(id, MakeRoadSegmentId(PackTileKey(6, 1, 0), 6));
  }
}

std::string PolylineBlock(const std::vector<std::pair<int32_t, int32_t>>& points,
                          std::vector<uint32_t> counts) {
  std::string coordinates;
  int32_t lat = 0, lng = 0;
  for (auto [a, b] : points) {
    PrefixVarint::Append32(&coordinates, ZigZag(a - lat));
    PrefixVarint::Append32(&coordinates, ZigZag(b - lng));
    lat = a;
    lng = b;
  }
  std::string count_stream;
  for (uint32_t c : counts) PrefixVarint::Append32(&count_stream, c);
  return Varints({static_cast<uint32_t>(counts.size()), static_cast<uint32_t>(coordinates.size()),
                  static_cast<uint32_t>(count_stream.size())}) +
         count_stream + coordinates;
}

TEST(GetPolylineE5Test, OffsetsReverseAndWrap) {
  // Two polylines: (1,1) (2,2) (3,3), then (4,4) (5,5).
  const std::string bytes = PolylineBlock({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, {3});
  HandTile t;
  AddBlock(t.header.mutable_region_2(), 0, 0);
  AddBlock(t.header.mutable_region_8(), 0, 8);  // two shared segments' country words
  AddBlock(t.header.mutable_region_5(), 0, static_cast<uint32_t>(bytes.size()));
  t.header.mutable_region_5()->add_block_record_count(1);
  t.Build(bytes + std::string(8, '\0'));
  SegmentDetail detail;
  std::vector<std::pair<int32_t, int32_t>> out;
  ASSERT_TRUE(GetPolylineE5(t.tile.get(), detail, &out, true));
  EXPECT_EQ(out, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}, {2, 2}, {1, 1}}));
  detail.shared_segment = 1;
  out.clear();
  ASSERT_TRUE(GetPolylineE5(t.tile.get(), detail, &out, false));
  EXPECT_EQ(out, (std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {5, 5}}));

  // A longitude sum reaching 18000001 wraps to -17999999.
  std::string wrap = Varints({0, 0, 0});
  std::string coordinates = Varints({ZigZag(0), ZigZag(18000000), ZigZag(0), ZigZag(1)});
  wrap = Varints({0, static_cast<uint32_t>(coordinates.size()), 0}) + coordinates;
  HandTile w;
  AddBlock(w.header.mutable_region_2(), 0, 0);
  AddBlock(w.header.mutable_region_8(), 0, 4);
  AddBlock(w.header.mutable_region_5(), 0, static_cast<uint32_t>(wrap.size()));
  w.header.mutable_region_5()->add_block_record_count(1);
  w.Build(wrap + std::string(4, '\0'));
  out.clear();
  detail.shared_segment = 0;
  ASSERT_TRUE(GetPolylineE5(w.tile.get(), detail, &out, false));
  EXPECT_EQ(out, (std::vector<std::pair<int32_t, int32_t>>{{0, 18000000}, {0, -17999999}}));
}

TEST(PackedArcRecordTest, LengthsAndFields) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t length;
    uint32_t target, cost;
    bool flag;
  } cases[] = {
      {"short a=31", std::string("\xF9\x05\x02\x00", 4) + Word(0), 8, 2, 5, false},
      {"short a=30", std::string("\xF1\x05\x02\x00", 4), 4, 2, 5, false},
      {"medium a=63", Word(0x2 | (63u << 8) | (3u << 14)) + Word(0x3FFFF | (9u << 18)) + Word(0),
       12, 3, 9, false},
      {"medium shortcut", Word(0x2 | (1u << 8) | (3u << 14)) + Word(17 | (9u << 18)), 8, 3, 9,
       true},
      {"long a=1019 shortcut", Word((1019u << 2) | (5u << 12)) + Word(1 | (70000u << 12)) +
                                   Word(0) + Word(0) + Word(0) + Word(123),
       24, 5, 70000, true},
  };
  for (const Case& c : cases) {
    const char* r = c.bytes.data();
    EXPECT_EQ(static_cast<size_t>(PackedArcRecord::Next(r) - r), c.length) << c.name;
    EXPECT_EQ(PackedArcRecord::NextWithin(r, r + c.length - 1), nullptr) << c.name;
    EXPECT_EQ(PackedArcRecord::IndexField(r), c.target) << c.name;
    EXPECT_EQ(PackedArcRecord::CostField(r), c.cost) << c.name;
    EXPECT_EQ(PackedArcRecord::HasFlagField(r), c.flag) << c.name;
  }
  const std::string long_record = cases[4].bytes;
  EXPECT_EQ(PackedArcRecord::FlagField(long_record.data()), 123u);
}

// The one-test view of a record agrees with the field accessors for every layout, both
// access bits, the escapes with and without inline words, and a long record whose inline
// words and shortcut word both count in its length.
TEST(PackedArcRecordTest, ViewAgreesWithTheAccessors) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"short a=30 forward", std::string("\xF3\x05\x02\x00", 4)},
      {"short a=31 reverse", std::string("\xFD\xFF\xFF\xFF", 4) + Word(0x1E)},
      {"short shared word", std::string("\x09\x07\x34\x12", 4)},
      {"medium a=62 both", Word(0x2 | 0xC | (62u << 8) | (0x3FFFFu << 14)) +
                               Word(0x3FFFF | (0x3FFFu << 18))},
      {"medium a=63 shortcut", Word(0x2 | 0x4 | (63u << 8) | (3u << 14)) +
                                   Word(17 | (9u << 18)) + Word(0x3E)},
      {"medium shared word", Word(0x2 | 0x8 | (5u << 8) | (7u << 14)) + Word(0x3FFFF)},
      {"long a=1016", Word((1016u << 2) | (0xFFFFFu << 12)) + Word(0x2 | (0xFFFFFu << 12))},
      {"long a=1019 shortcut", Word((1019u << 2) | (5u << 12)) + Word(0x5 | (70000u << 12)) +
                                   Word(0) + Word(0) + Word(0) + Word(123)},
      {"long shared word", Word((1015u << 2) | (9u << 12)) + Word(0x6 | (4u << 12))},
  };
  for (const auto& c : cases) {
    const char* r = c.bytes.data();
    const ArcRecordView v = PackedArcRecord::View(r);
    EXPECT_EQ(v.target, PackedArcRecord::IndexField(r)) << c.name;
    EXPECT_EQ(v.cost, PackedArcRecord::CostField(r)) << c.name;
    EXPECT_EQ(v.length, static_cast<uint32_t>(PackedArcRecord::Next(r) - r)) << c.name;
    EXPECT_EQ(v.length, c.bytes.size()) << c.name;
    EXPECT_EQ(v.forward_access != 0, PackedArcRecord::ForwardAccess(r)) << c.name;
    EXPECT_EQ(v.reverse_access != 0, PackedArcRecord::ReverseAccess(r)) << c.name;
    EXPECT_EQ(v.has_flag_field != 0, PackedArcRecord::HasFlagField(r)) << c.name;
    EXPECT_EQ(v.no_attribute_words != 0, PackedArcRecord::HasNoAttributeWords(r)) << c.name;
  }
}

TEST(RoadGraphArcTest, ModifiersByMode) {
  HandTile t;
  t.Build(std::string(4, '\0'));
  auto modifier = [](int32_t delta, bool mode_0_only) {
    return (static_cast<uint32_t>(delta) << 5) | 0x1E | (mode_0_only ? 1u : 0u);
  };
  struct Case {
    const char* name;
    uint32_t word;
    int mode;
    bool ok;
    int32_t cost;
  } cases[] = {
      {"applied in mode 1", modifier(7, false), 1, true, 17},
      {"mode-0 modifier skipped in mode 1", modifier(7, true), 1, true, 10},
      {"mode-0 modifier applied in mode 0", modifier(-3, true), 0, true, 7},
      {"delta 0 forbids", modifier(0, false), 0, false, static_cast<int32_t>(kUnreachedCost)},
      {"not a modifier", 0x10, 0, true, 10},
  };
  for (const Case& c : cases) {
    const std::string record = std::string("\xF9\x0A\x00\x00", 4) + Word(c.word);
    int32_t cost = 0;
    EXPECT_EQ(RoadGraphArc::Decode(c.mode, t.tile.get(), record.data(), -1, &cost), c.ok)
        << c.name;
    EXPECT_EQ(cost, c.cost) << c.name;
  }
}

// Segment 0 -> 1 (own arc), segment 2 with no arcs at all.
TEST(ArcIteratorTest, EmptyAndSingleMatch) {
  std::string arcs = std::string("\x03\x05\x01\x00", 4);
  std::string segments = Varints({1, 0, 0, 0, 0, 0}) + Varints({1, 0, 0, 0});
  HandTile t;
  t.header.mutable_cell_header()->set_field_3(3);
  AddBlock(t.header.mutable_region_2(), 0, static_cast<uint32_t>(arcs.size()));
  AddBlock(t.header.mutable_region_3(), static_cast<uint32_t>(arcs.size()),
           static_cast<uint32_t>(arcs.size() + segments.size()));
  t.header.mutable_region_3()->add_block_record_count(3);
  t.Build(arcs + segments);
  EXPECT_TRUE(ArcIterator(t.tile.get(), 2, 0).done());
  EXPECT_TRUE(ArcIterator(t.tile.get(), 2, 1).done());
  // Segment 1 sees 0's direction-0 arc as a reverse arc in direction 1.
  ArcIterator incoming(t.tile.get(), 1, 1);
  ASSERT_FALSE(incoming.done());
  EXPECT_EQ(incoming.owner(), 0);
  incoming.Next();
  EXPECT_TRUE(incoming.done());
  EXPECT_TRUE(ArcIterator(t.tile.get(), 1, 0).done());
  int32_t cost = 0;
  auto [owner, arc] = FindCheapestArc(0, t.tile.get(), 0, MakeRoadSegmentId(t.tile->key(), 1),
                                      0, &cost);
  EXPECT_EQ(owner, -1);
  EXPECT_EQ(arc, t.tile->SegmentAt(0)->arcs_begin);
  EXPECT_EQ(cost, static_cast<int32_t>(kUnreachedCost));
  EXPECT_EQ(FindCheapestArc(0, t.tile.get(), 0, MakeRoadSegmentId(t.tile->key(), 2), 0, &cost)
                .second,
            nullptr);
}


// One arc 0 -> 1 stored twice: in 0's direction-0 run and in 1's direction-1 run. Each end's
// FindCheapestArc meets its own copy first and the other end's as a reverse arc, and keeps
// the strictly cheaper one, else the first.
TEST(FindCheapestArcTest, OwnAndReverseCopiesOfOneArc) {
  const struct {
    uint8_t cost_at_0, cost_at_1;
    bool keeps_the_copy_at_1;  // seen from segment 0
  } cases[] = {{5, 3, true}, {3, 5, false}, {4, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.cost_at_0} << " at 0, " << int{c.cost_at_1} << " at 1");
    const std::string arcs = std::string("\x03", 1) + static_cast<char>(c.cost_at_0) +
                             std::string("\x01\x00\x03", 3) + static_cast<char>(c.cost_at_1) +
                             std::string("\x00\x00", 2);
    const std::string segments = Varints({1, 0, 0, 1, 1, 0, 0});
    HandTile t;
    t.header.mutable_cell_header()->set_field_3(2);
    AddBlock(t.header.mutable_region_2(), 0, static_cast<uint32_t>(arcs.size()));
    AddBlock(t.header.mutable_region_3(), static_cast<uint32_t>(arcs.size()),
             static_cast<uint32_t>(arcs.size() + segments.size()));
    t.header.mutable_region_3()->add_block_record_count(2);
    t.Build(arcs + segments);
    const char* at_0 = t.tile->SegmentAt(0)->arcs_begin;
    const char* at_1 = t.tile->SegmentAt(1)->arcs_mid;
    const int32_t cheaper = std::min(c.cost_at_0, c.cost_at_1);
    int32_t cost = 0;
    const auto from_0 =
        FindCheapestArc(0, t.tile.get(), 0, MakeRoadSegmentId(t.tile->key(), 1), 0, &cost);
    EXPECT_EQ(from_0, c.keeps_the_copy_at_1 ? std::make_pair(1, at_1) : std::make_pair(-1, at_0));
    EXPECT_EQ(cost, cheaper);
    const auto from_1 =
        FindCheapestArc(0, t.tile.get(), 1, MakeRoadSegmentId(t.tile->key(), 0), 1, &cost);
    const bool keeps_the_copy_at_0 = c.cost_at_0 < c.cost_at_1;
    EXPECT_EQ(from_1, keeps_the_copy_at_0 ? std::make_pair(0, at_0) : std::make_pair(-1, at_1));
    EXPECT_EQ(cost, cheaper);
    // Neither end has an arc the other way.
    EXPECT_EQ(FindCheapestArc(0, t.tile.get(), 1, MakeRoadSegmentId(t.tile->key(), 0), 0, &cost)
                  .second,
              nullptr);
  }
}

// Both segments of a shared segment hold a twin (segment 0's canonical detail, segment 1,
// has one too); the only note word is the empty list 0x7FFFFFFF.
TEST(RoadSegmentHandleNotesTest, EmptyListsAndTwinnedCanonicalDetails) {
  std::string details = std::string("\x02\x02", 2) + Varints({ZigZag(3), ZigZag(0), 1, 0}) +
                        Varints({0, 0}) + Varints({ZigZag(0), ZigZag(0)});
  HandTile t;
  AddBlock(t.header.mutable_region_2(), 0, 0);
  AddBlock(t.header.mutable_region_7(), 0, static_cast<uint32_t>(details.size()));
  t.header.mutable_region_7()->add_block_record_count(2);
  const uint32_t words_at = static_cast<uint32_t>(details.size() + 3) & ~3u;
  AddBlock(t.header.mutable_region_6(), words_at, words_at + 4);
  std::string bytes = details;
  bytes.resize(words_at, '\0');
  bytes += Word(0x7FFFFFFF);
  t.Build(bytes);
  RoadSegmentHandle handle(t.tile.get(), 0);
  ASSERT_TRUE(handle.IsValid());
  EXPECT_EQ(handle.Canonical().index(), 1u);
  RoadSegmentHandle owner;
  EXPECT_EQ(handle.NoteList(22, &owner), kNoNoteList);
  EXPECT_EQ(owner.index(), 1u);
  EXPECT_EQ(handle.NoteList(1, nullptr), kNoNoteList);
  EXPECT_EQ(handle.NoteList(6, nullptr), kNoNoteList);
  EXPECT_TRUE(handle.NewNoteCursor(5)->Done());
  EXPECT_FALSE(handle.HasNoteCodePrefix(0));
  // No country words: country index 0, default country.
  EXPECT_EQ(handle.CountryIndex(), 0u);
  EXPECT_EQ(handle.GetCountryCode(), "");
  EXPECT_EQ(handle.GetRoadKey(), (uint64_t{0} << 32 | t.tile->key()) * 16);
  // A decoded block is decoded once.
  EXPECT_EQ(t.tile->DetailAt(0), handle.GetRecord());
  EXPECT_FALSE(RoadSegmentHandle().IsValid());
}

TEST(DecodePolylineGroupBlockTest, EmptyBlockAndSinglePolylineGroup) {
  HandTile t;
  AddBlock(t.header.mutable_region_2(), 0, 0);
  AddBlock(t.header.mutable_region_5(), 0, 0);
  t.Build(std::string(4, '\0'));
  // A block without bytes has no groups, and that is no failure, whatever count the decoder
  // is given (a tile that declares groups over such a block is refused when it is built).
  EXPECT_EQ(DecodePolylineGroupBlock(t.tile.get(), t.source->LoadTile(nullptr, 0, 0)->bytes.get(),
                                     0, 1, 0),
            nullptr);
  EXPECT_EQ(t.tile->array(kArrayPolylines).LoadBlock(0), nullptr);
  EXPECT_EQ(t.source->failures, 0);
  // No vertex values: the group covers one shared segment.
  const std::string one = PolylineBlock({{7, 8}}, {});
  HandTile u;
  AddBlock(u.header.mutable_region_2(), 0, 0);
  AddBlock(u.header.mutable_region_5(), 0, static_cast<uint32_t>(one.size()));
  u.header.mutable_region_5()->add_block_record_count(1);
  u.Build(one);
  const auto* group =
      reinterpret_cast<const PolylineGroup*>(u.tile->array(kArrayPolylines).LoadBlock(0));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->polyline_count, 1u);
  EXPECT_EQ(u.tile->array(kArrayPolylines).LoadBlock(0), reinterpret_cast<const char*>(group));
}

}  // namespace
}  // namespace zud
