/*
 * Checks that generated cells read back through RoadGraph as they were written, and that altered
 * headers, failing reads and lookups without a result end in the expected status. Tests write
 * cells from MakeCell into a TestStore, then open a RoadGraph on the store's directory and index.
 * Lookups by key or cell need the dataset added to the store first and then to the graph, which
 * assigns the layer that goes into tile keys. Tests of single slices skip the index: they build a
 * RoadGraphTile straight from a header and call LoadTile. A failed load returns null and leaves a
 * status in the graph, which TakeDeferredStatus hands over and clears.
 */
#include "offline/routing/store/road_graph.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/memory_tile_data_file_writer.h"
#include "offline/routing/store/routile_arc_encoding.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/store/routile_tile_encoder.h"
#include "offline/routing/tile/packed_arc.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;

// Works out an arc's cost from the message instead of the packed record, so that
// RoadGraphArc::Decode is compared with a separate calculation. When a modifier blocks the arc,
// `ok` is false and the result is kUnreachedCost, whatever was summed up before it.
int32_t ExpectedArcCost(const corvid::RoutileArc& arc, int mode, bool* ok) {
  int32_t cost = arc.cost();
  *ok = true;
  for (const auto& modifier : arc.cost_modifier()) {
    const uint32_t word = PackAttributeWord(modifier);
    // A modifier counts only when bits 1 to 4 of its word are all set, and bit 0 exempts mode 1.
    // The word 0x17F has its low five bits set and 0x17F >> 5 = 11, so it adds 11 in mode 0 and
    // nothing in mode 1.
    if ((word & 0x1E) != 0x1E || (mode == 1 && (word & 1))) continue;
    // The cast comes before the shift so that the sign survives: 0xFFFFFFDE is -34 as a signed
    // number and gives -2, where an unsigned shift would give a huge cost.
    const int32_t delta = static_cast<int32_t>(word) >> 5;
    // A delta of zero means the arc is closed, not that it costs nothing extra. The exemption test
    // above has to run first, or an arc closed only in mode 0 would be closed in mode 1 too.
    if (delta == 0) {
      *ok = false;
      return static_cast<int32_t>(kUnreachedCost);
    }
    cost += delta;
  }
  return cost;
}

struct RoundTripCase {
  // Passed on to the tile writer: 1 or 2, which differ in how slices are enciphered and checked
  // (see SliceChecksAndCachedSizes).
  int kind;
  // Chooses the compression of large blocks: true gives slices with compression 1 (zlib), false
  // gives compression 2 (xz).
  bool zlib;
};

class RoadGraphRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Writes one tile, looks it up by key and compares its costs, arcs, details, polylines, countries
// and feature ids with the message it was made from.
TEST_P(RoadGraphRoundTripTest, EverySegmentReadsBackAsWritten) {
  // Must stay large enough for compression to set in, which the check on `compressed` guards. Two
  // segments share one shared segment, so 240 segments use shared segments 0 to 119.
  const int n = 240;
  const corvid::RoutilesForCell cell = MakeCell(10, 20, 9, n, GetParam().zlib);
  TestStore store;
  const RCellHeader header = store.AddTile(cell, 4, GetParam().kind);
  // The tile is big enough for its blocks to be compressed.
  bool compressed = false;
  for (const auto& slice : header.slice()) compressed |= slice.compression() != 0;
  EXPECT_TRUE(compressed);
  // Version 4 and level 9 have to agree with the AddTile call and with the level given to
  // MakeCell, or the graph would not find the tile.
  store.AddDataset(4, 9);
  RoadGraph graph(store.dir(), store.index());
  int32_t layer = -1;
  ASSERT_TRUE(graph.AddDataset(4, &layer).ok());
  // The first dataset added gets layer 0, which is why the tile keys below can use a literal 0.
  ASSERT_EQ(layer, 0);
  RoadGraphTile* tile = graph.GetTile(PackTileKey(10, 20, 0));
  ASSERT_NE(tile, nullptr);
  // A second lookup must return the same object, since callers compare and keep tile pointers.
  EXPECT_EQ(graph.GetTile(PackTileKey(10, 20, 0)), tile);
  const corvid::Routile& routile = cell.routile(0);
  EXPECT_EQ(tile->GetSmallData().country_size(), 2);
  EXPECT_EQ(tile->GetSmallData().country(1).country_code(), "NZ");

  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const corvid::RoutileNode& node = routile.node(i);
    // MakeCell gives cost 0 to segments whose index is a multiple of 11. Zero stands for "not
    // traversable" and must read back as the pair (false, kUnreachedCost), not as a free segment.
    const bool traversable = node.segment_cost() != 0;
    EXPECT_EQ(SegmentCost(1, tile, i),
              std::make_pair(traversable, traversable ? uint32_t(node.segment_cost()) : kUnreachedCost));
    if (traversable) {
      // Mode 0 adds a signed delta to the cost of mode 1. Segment 5 has cost 25 and delta 5 % 4 -
      // 2 = -1, so mode 0 must give 24.
      EXPECT_EQ(SegmentCost(0, tile, i).second,
                static_cast<uint32_t>(node.segment_cost() + node.mode_0_cost_delta()));
    }
    for (int d = 0; d < 2; ++d) {
      const auto& arcs = d == 0 ? node.outgoing_arc() : node.incoming_arc();
      int k = 0;
      // The loop relies on the iterator giving the segment's own arcs first, with owner -1, and
      // then those found in the records of other segments. It stops at the first foreign arc;
      // those are covered by ReverseArcsMatchABruteForceScan.
      for (ArcIterator it(tile, i, d); !it.done() && it.owner() == -1; it.Next(), ++k) {
        // Fatal on purpose: with one arc too many, the next line would index past the end of
        // `arcs`.
        ASSERT_LT(k, arcs.size());
        const corvid::RoutileArc& arc = arcs[k];
        const ArcAttributes attributes = GetArcAttributes(arc).value();
        const char* r = it.arc();
        EXPECT_EQ(PackedArcRecord::IndexField(r), uint32_t(arc.target_index()));
        EXPECT_EQ(PackedArcRecord::ForwardAccess(r), attributes.a != 0);
        EXPECT_EQ(PackedArcRecord::ReverseAccess(r), attributes.b != 0);
        // The flag field is present only for arcs with a shortcut, so FlagField may be read only
        // after this test; -1 in the attributes means there is none.
        EXPECT_EQ(PackedArcRecord::HasFlagField(r), attributes.shortcut != -1);
        if (attributes.shortcut != -1) {
          EXPECT_EQ(PackedArcRecord::FlagField(r), uint32_t(attributes.shortcut));
        }
        for (int mode = 0; mode < 2; ++mode) {
          bool expected_ok;
          const int32_t expected = ExpectedArcCost(arc, mode, &expected_ok);
          int32_t cost = 0;
          EXPECT_EQ(RoadGraphArc::Decode(mode, tile, r, -1, &cost), expected_ok);
          // Compared even when Decode returns false: a closed arc must still set the cost to
          // kUnreachedCost, not leave the 0 from above.
          EXPECT_EQ(cost, expected);
        }
        // External targets resolve through the tile's references.
        RoadSegmentId target;
        ASSERT_TRUE(tile->ResolveSegment(PackedArcRecord::IndexField(r), &target));
        // Indexes below n are segments of this tile, and those from n on count through the
        // external references. Segment 10 has an arc to 241, so external_ref(1) applies: index 6
        // in cell (9, 21), as MakeCell(10, 20, ...) sets it up.
        if (arc.target_index() >= n) {
          const auto& ref = routile.external_ref(arc.target_index() - n);
          EXPECT_EQ(target, MakeRoadSegmentId(PackTileKey(ref.cell_id().x(), ref.cell_id().y(), 0),
                                              ref.index()));
        } else {
          EXPECT_EQ(target, MakeRoadSegmentId(tile->key(), arc.target_index()));
        }
      }
      // Catches arcs that are missing at the end, which the check inside the loop cannot see.
      EXPECT_EQ(k, arcs.size());
    }
    const corvid::RoutileSegment& segment = routile.segment(i);
    const SegmentDetail* detail = tile->DetailAt(i);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->shared_segment, uint32_t(segment.shared_segment_index()));
    EXPECT_EQ(detail->direction, segment.reversed() ? 1 : 0);
    EXPECT_EQ(detail->flag2, segment.segment_flag_2() ? 1 : 0);
    EXPECT_EQ(detail->has_twin, 0);
    // MakeCell adds no notes, and all ones is how a detail says that it has none; 0 would be a
    // valid-looking position.
    EXPECT_EQ(detail->notes_1, 0xFFFFFFFFu);
    EXPECT_EQ(detail->notes_22, 0xFFFFFFFFu);
    EXPECT_EQ(detail->notes_other, 0xFFFFFFFFu);
    Points points;
    // The last argument asks for the points in reverse. The stored polyline belongs to the shared
    // segment, so the two directions of a road read the same points and differ only in this flag.
    ASSERT_TRUE(GetPolylineE5(tile, *detail, &points, detail->direction != 0));
    // Segment 5 uses shared segment 2, which has 2 + 2 % 3 = 4 points starting at (4000100,
    // -1200060). Being odd it is reversed, so its expected first point is the last one, (4000103,
    // -1200039).
    Points expected = SharedPoints(segment.shared_segment_index());
    if (segment.reversed()) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(points, expected);
    const char* country = tile->array(kArrayCountries).At4(detail->shared_segment);
    ASSERT_NE(country, nullptr);
    // Only the low four bits of the word hold the index into the tile's country list; MakeCell
    // alternates between 0 and 1.
    EXPECT_EQ(LoadU32(country) & 15, uint32_t(detail->shared_segment % 2));
    const char* feature = tile->array(kArrayFeatureIds).At(detail->shared_segment);
    ASSERT_NE(feature, nullptr);
    uint64_t halves[2];
    // Copied rather than cast, because a char pointer into the tile gives no promise of 8-byte
    // alignment.
    std::memcpy(halves, feature, 16);
    EXPECT_EQ(halves[0], 0x1000000000ull + detail->shared_segment);
    EXPECT_EQ(halves[1], 77u + detail->shared_segment);
  }
  // Reading can load slices late and record an error without failing the call at hand, so the
  // status is checked once more after the whole walk.
  EXPECT_TRUE(graph.deferred_status().ok()) << graph.deferred_status().ToString();
}

INSTANTIATE_TEST_SUITE_P(KindsAndCompressions, RoadGraphRoundTripTest,
                         ::testing::Values(RoundTripCase{1, true}, RoundTripCase{1, false},
                                           RoundTripCase{2, true}, RoundTripCase{2, false}));

// The reverse arcs of every segment equal a scan of every record of the tile.
TEST(ArcIteratorTest, ReverseArcsMatchABruteForceScan) {
  const int n = 120;
  TestStore store;
  store.AddTile(MakeCell(3, 4, 9, n, true), 2, 1);
  store.AddDataset(2, 9);
  RoadGraph graph(store.dir(), store.index());
  int32_t layer;
  ASSERT_TRUE(graph.AddDataset(2, &layer).ok());
  RoadGraphTile* tile = graph.GetTile(PackTileKey(3, 4, layer));
  ASSERT_NE(tile, nullptr);
  for (int s = 0; s < n; ++s) {
    for (int d = 0; d < 2; ++d) {
      // Holds the owner and the address of a record, so two records with equal content stay
      // distinct. It is a multiset so that a record the iterator returns twice shows up as a
      // difference.
      std::multiset<std::pair<int32_t, const char*>> expected, found;
      for (int o = 0; o < n; ++o) {
        const SegmentTableEntry* e = tile->SegmentAt(o);
        // Records vary in length, so only Next can step from one to the following; the pointer
        // cannot be advanced by a fixed size.
        for (const char* r = e->arcs_begin; r < e->arcs_end; r = PackedArcRecord::Next(r)) {
          // External targets have indexes of n and above and therefore never match a segment here.
          if (PackedArcRecord::IndexField(r) != uint32_t(s)) continue;
          // A record with a flag field can be followed from its target only if it grants reverse
          // access. Records without that field count in any case.
          if (PackedArcRecord::HasFlagField(r) && !PackedArcRecord::ReverseAccess(r)) continue;
          // arcs_mid separates the two directions of the owner's arcs. Seen from the target the
          // direction flips, so d = 0 takes the records from arcs_mid on and d = 1 those before
          // it.
          if ((r >= e->arcs_mid ? 1 : 0) == d) continue;
          expected.insert({o, r});
        }
      }
      for (ArcIterator it(tile, s, d); !it.done(); it.Next()) {
        // Skips the segment's own arcs, which have owner -1 and are not part of the scan above.
        if (it.owner() >= 0) found.insert({it.owner(), it.arc()});
      }
      EXPECT_EQ(found, expected) << s << " " << d;
    }
  }
}

// Runs edited copies of three stored headers against unchanged payload files, so whatever differs
// between two cases comes from the header alone.
TEST(RoadGraphTest, SliceChecksAndCachedSizes) {
  TestStore store;
  // Small tiles stay plain: kind 1 with a CRC-32, kind 2 sealed per slice.
  RCellHeader plain = store.AddTile(MakeCell(1, 1, 9, 4, true), 1, 1);
  RCellHeader sealed = store.AddTile(MakeCell(2, 1, 9, 4, true), 1, 2);
  // 240 segments reach the size at which blocks are compressed, while the 4 of the other two tiles
  // do not. The assertions below make sure of it, as the cases depend on it.
  RCellHeader zipped = store.AddTile(MakeCell(3, 1, 9, 240, true), 1, 1);
  ASSERT_TRUE(plain.slice(0).has_crc32());
  ASSERT_FALSE(sealed.slice(0).has_crc32());
  ASSERT_EQ(zipped.slice(0).compression(), 1);
  struct Case {
    const char* name;
    RCellHeader header;
    // Otherwise the code expected in the graph's status after LoadTile has returned null.
    int detail;  // -1: read
    // Bytes expected in the loaded entry, after deciphering and inflating; not looked at when the
    // read is to fail.
    int64_t size;
    // Whether the tile is built: refused when the size its record gives is known to end
    // before the tile's blocks do (a record that claims more passes, and fails when read).
    bool built = true;
  };
  std::vector<Case> cases;
  auto stored_length = [](const RCellHeader& h) {
    return h.slice(0).end_offset() - h.slice(0).start_offset();
  };
  cases.push_back({"plain with its CRC", plain, -1, stored_length(plain)});
  RCellHeader no_crc = plain;
  // The checksum is optional: without one the slice is read unchecked.
  no_crc.mutable_slice(0)->clear_crc32();
  cases.push_back({"plain without CRC", no_crc, -1, stored_length(plain)});
  RCellHeader wrong_crc = plain;
  // Flipping one bit ensures a different value. A mismatch is reported as a decryption failure,
  // since a wrong key would show in the same way.
  wrong_crc.mutable_slice(0)->set_crc32(plain.slice(0).crc32() ^ 1);
  cases.push_back({"wrong CRC", wrong_crc, kSliceDecryptionFailed, 0});
  // A sealed slice takes 16 bytes more in the file than its content, so the entry's size must not
  // be taken from the offsets alone.
  cases.push_back({"own key, 16 bytes shorter", sealed, -1, stored_length(sealed) - 16});
  RCellHeader zipped_crc = zipped;
  // An arbitrary value, which would make the read fail if it were compared.
  zipped_crc.mutable_slice(0)->set_crc32(12345);
  cases.push_back({"compressed ignores CRC", zipped_crc, -1, zipped.slice(0).uncompressed_size()});
  RCellHeader reversed = plain;
  reversed.mutable_slice(0)->set_end_offset(plain.slice(0).start_offset() - 1);
  cases.push_back({"reversed offsets", reversed, kSliceUnreadable, 0, false});
  RCellHeader negative = plain;
  negative.mutable_slice(0)->set_start_offset(-4);
  cases.push_back({"negative start", negative, kSliceUnreadable, 0, false});
  RCellHeader past = plain;
  // 1 << 20 is far beyond the small payload file. The header alone does not show this, so the tile
  // is still built and only the read fails.
  past.mutable_slice(0)->set_end_offset(1 << 20);
  cases.push_back({"end past the file", past, kSliceUnreadable, 0});
  RCellHeader huge = zipped;
  // One byte more than the stored length could ever inflate to, so the size can be refused from
  // the header's numbers.
  huge.mutable_slice(0)->set_uncompressed_size(MaxInflatedSize(stored_length(zipped)) + 1);
  cases.push_back({"impossible inflated size", huge, kSliceDecompressionFailed, 0});
  RCellHeader short_size = zipped;
  // One byte too few has two effects: the tile's last block no longer fits, which refuses the
  // tile, and the stream still has output left when the entry is full.
  short_size.mutable_slice(0)->set_uncompressed_size(zipped.slice(0).uncompressed_size() - 1);
  cases.push_back({"inflates past its size", short_size, kSliceDecompressionFailed, 0, false});
  RCellHeader unknown = plain;
  // In the protobuf wire format 0x20 announces field 4 as a varint and 0x07 is its value. It sits
  // among the unknown fields, so a reader that asked only for compression() would take the slice
  // for a plain one.
  unknown.mutable_slice(0)->mutable_unknown_fields()->append("\x20\x07", 2);  // compression 7
  cases.push_back({"unknown compression", unknown, kSliceDecompressionFailed, 0});
  RCellHeader no_key = plain;
  no_key.clear_file_key();
  cases.push_back({"no key", no_key, kSliceDecryptionFailed, 0});
  RCellHeader no_name = plain;
  *no_name.mutable_data_file_name(0) = "";
  cases.push_back({"empty file name", no_name, kSliceNoFileName, 0});
  RCellHeader escaping = plain;
  *escaping.mutable_data_file_name(0) = "../x";
  cases.push_back({"name leaving the directory", escaping, kSliceFileUnopenable, 0});

  for (const Case& c : cases) {
    // A new graph per case, so that no loaded slice, open file or status carries over from the
    // case before.
    RoadGraph graph(store.dir(), store.index());
    RoadGraphTile tile(&c.header, &graph, 0, 9, 0);
    // A refused tile records detail 0; the slice is read all the same, for the reader's own
    // checks.
    const Status built = graph.TakeDeferredStatus();
    // Taking the status has also cleared it; otherwise an error from building the tile would be
    // mistaken below for one from LoadTile.
    EXPECT_EQ(built.ok(), c.built) << c.name << " " << built.ToString();
    if (!c.built) {
      EXPECT_EQ(built.logged_code(), 0) << c.name;
    }
    // The second argument is the slice's index in the header.
    const SliceEntry* entry = graph.LoadTile(&tile, 0, 0);
    if (c.detail == -1) {
      ASSERT_NE(entry, nullptr) << c.name << " " << graph.deferred_status().ToString();
      EXPECT_EQ(entry->size, c.size) << c.name;
      EXPECT_TRUE(graph.deferred_status().ok()) << c.name;
    } else {
      EXPECT_EQ(entry, nullptr) << c.name;
      EXPECT_EQ(graph.deferred_status().logged_code(), c.detail) << c.name;
    }
  }

  // A zlib stream that ends before the recorded size: the entry has the recorded size, and
  // the bytes past the stream's end are zero.
  const int64_t inflated = zipped.slice(0).uncompressed_size();
  // Zlib and xz slices differ here: an xz stream that ends before its recorded size fails, as the
  // test after this one checks.
  RCellHeader long_size = zipped;
  long_size.mutable_slice(0)->set_uncompressed_size(inflated + 8);
  RoadGraph graph(store.dir(), store.index());
  RoadGraphTile tile(&long_size, &graph, 0, 9, 0);
  const SliceEntry* entry = graph.LoadTile(&tile, 0, 0);
  ASSERT_NE(entry, nullptr) << graph.deferred_status().ToString();
  ASSERT_EQ(entry->size, inflated + 8);
  EXPECT_EQ(std::string(entry->bytes.get() + inflated, 8), std::string(8, '\0'));
}

// One graph decodes every xz slice with the same decoder: streams that end before or after
// the recorded size, and bytes that are no xz stream, fail alone, and the slices read after
// them come out as a fresh graph reads them.
TEST(RoadGraphTest, XzSlicesShareOneDecoderThroughFailures) {
  TestStore store;
  const RCellHeader first = store.AddTile(MakeCell(1, 1, 9, 240, false), 1, 1);
  const RCellHeader second = store.AddTile(MakeCell(2, 1, 9, 300, false), 1, 1);
  ASSERT_EQ(first.slice(0).compression(), 2);
  ASSERT_EQ(second.slice(0).compression(), 2);
  // Reads slice 0 with a graph, and so a decoder, of its own. A failure gives an empty string,
  // which the size assertions below turn into a test failure.
  auto fresh_read = [&](const RCellHeader& header) {
    RoadGraph graph(store.dir(), store.index());
    RoadGraphTile tile(&header, &graph, 0, 9, 0);
    const SliceEntry* entry = graph.LoadTile(&tile, 0, 0);
    return entry == nullptr ? std::string() : std::string(entry->bytes.get(), entry->size);
  };
  const std::string first_bytes = fresh_read(first), second_bytes = fresh_read(second);
  ASSERT_EQ(first_bytes.size(), static_cast<size_t>(first.slice(0).uncompressed_size()));
  ASSERT_EQ(second_bytes.size(), static_cast<size_t>(second.slice(0).uncompressed_size()));

  RCellHeader too_short = first;
  too_short.mutable_slice(0)->set_uncompressed_size(first.slice(0).uncompressed_size() - 1);
  RCellHeader too_long = first;
  too_long.mutable_slice(0)->set_uncompressed_size(first.slice(0).uncompressed_size() + 1);
  RCellHeader shifted = first;  // deciphered off its key stream: no xz stream
  shifted.mutable_slice(0)->set_start_offset(first.slice(0).start_offset() + 1);
  RCellHeader truncated = first;
  // Cuts off the end of the stream but keeps the recorded size, so the decoder runs out of input
  // midway.
  truncated.mutable_slice(0)->set_end_offset(first.slice(0).end_offset() - 3);
  // The order is the point of the test: the second tile is read after one failure, and the first
  // tile after three in a row.
  struct Case {
    const char* name;
    const RCellHeader* header;
    const std::string* bytes;  // null: fails with kSliceDecompressionFailed
  } cases[] = {{"stream longer than its size", &too_short, nullptr},
               {"second tile", &second, &second_bytes},
               {"stream shorter than its size", &too_long, nullptr},
               {"no xz stream", &shifted, nullptr},
               {"truncated stream", &truncated, nullptr},
               {"first tile", &first, &first_bytes}};
  // Stays outside the loop, because a graph per case would bring a fresh decoder each time and
  // hide state left behind by a failure.
  RoadGraph graph(store.dir(), store.index());
  for (const Case& c : cases) {
    RoadGraphTile tile(c.header, &graph, 0, 9, 0);
    // A size that no longer covers the tile's blocks refuses the tile when it is built; the
    // slice is read all the same.
    const Status built = graph.TakeDeferredStatus();
    const SliceEntry* entry = graph.LoadTile(&tile, 0, 0);
    // Taken in each round, so that a failure is not charged to the next slice.
    const Status status = graph.TakeDeferredStatus();
    if (c.bytes == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.name;
      EXPECT_EQ(status.logged_code(), kSliceDecompressionFailed) << c.name;
    } else {
      EXPECT_TRUE(built.ok()) << c.name << " " << built.ToString();
      ASSERT_NE(entry, nullptr) << c.name << " " << status.ToString();
      EXPECT_EQ(std::string(entry->bytes.get(), entry->size), *c.bytes) << c.name;
    }
  }
}

// Both failures have the same code, and only the text tells a key that cannot be used from a slice
// that does not decipher.
TEST(RoadGraphTest, DecryptionFailuresCarryTheirTexts) {
  TestStore store;
  RCellHeader plain = store.AddTile(MakeCell(1, 1, 9, 4, true), 1, 1);
  RCellHeader sealed = store.AddTile(MakeCell(2, 1, 9, 4, true), 1, 2);
  RCellHeader short_key = plain;
  *short_key.mutable_file_key(0) = "short";
  RCellHeader bad_tag = sealed;
  std::string key = sealed.slice(0).slice_key();
  // The key keeps its length, so the decryptor can still be created and the failure comes only
  // when the slice is deciphered.
  key[0] ^= 1;
  bad_tag.mutable_slice(0)->set_slice_key(key);
  struct Case {
    const RCellHeader* header;
    const char* prefix;
  } cases[] = {{&short_key, "Couldn't create Decryptor: "}, {&bad_tag, "Couldn't decrypt slice: "}};
  for (const Case& c : cases) {
    RoadGraph graph(store.dir(), store.index());
    RoadGraphTile tile(c.header, &graph, 0, 9, 0);
    EXPECT_EQ(graph.LoadTile(&tile, 0, 0), nullptr);
    Status status = graph.TakeDeferredStatus();
    EXPECT_EQ(status.logged_code(), kSliceDecryptionFailed);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(status.error().rfind(c.prefix, 0), 0u) << status.error();
    EXPECT_TRUE(graph.deferred_status().ok());
  }
}

TEST(RoadGraphTest, FailedReadsAreDeferredAndRetried) {
  TestStore store;
  RCellHeader plain = store.AddTile(MakeCell(1, 1, 9, 4, true), 1, 1);
  FaultInjectingSystemCalls fake;
  SystemCalls::Holder holder{&fake};
  // Done after AddTile, so the fixture is written with the normal system calls and only the
  // reading goes through the fake.
  store.Reopen(&holder);
  struct Case {
    SysCall call;
    // Number of calls of this kind that pass before one fails; it tells the fstat made on opening
    // from the one made on reading.
    int skip;
    int detail;
  } cases[] = {{SysCall::kOpen, 0, kSliceFileUnopenable},
               {SysCall::kPread, 0, kSliceUnreadable},
               // The open reads the file's type, the read its length.
               {SysCall::kFstat, 0, kSliceFileUnopenable},
               {SysCall::kFstat, 1, kSliceUnreadable}};
  for (const Case& c : cases) {
    RoadGraph graph(store.dir(), store.index());
    RoadGraphTile tile(&plain, &graph, 0, 9, 0);
    // Armed after the graph and tile are built, so that only calls made by LoadTile count. The
    // failure happens once.
    fake.Fail(c.call, EIO, 1, c.skip);
    EXPECT_EQ(graph.LoadTile(&tile, 0, 0), nullptr);
    EXPECT_EQ(graph.TakeDeferredStatus().logged_code(), c.detail);
    // The same graph and tile must now succeed, which shows that a failed read is not remembered
    // as the slice's result.
    EXPECT_NE(graph.LoadTile(&tile, 0, 0), nullptr);
    EXPECT_TRUE(graph.deferred_status().ok());
  }
}

// Loads slices from one file after another and watches the count of open files: the file that
// would be the 256th makes the graph close the others first.
TEST(RoadGraphTest, OpenFilesStayBelow256) {
  TestStore store;
  // One header over 257 payload files of one plain slice each; file 0 has a second slice.
  RCellHeader header;
  const std::string key(16, 'k');
  const std::string block = "0123456789abcdef";
  for (int f = 0; f < 257; ++f) {
    const std::string name = store.Name();
    std::string plain = f == 0 ? block + block : block;
    // Counter mode combines the data with a key stream by XOR, so deciphering plain bytes
    // enciphers them, and the decrypter can serve to write the fixture.
    auto cipher = CreateCtrDecrypter(key, std::string(12, '\0'));
    ASSERT_TRUE(cipher.ok());
    ASSERT_TRUE(cipher.value()->Transform(0, plain.size(), plain.size(), plain.data(), plain.data()).ok());
    WriteFile(store.Path(name), plain);
    // Names and keys are parallel lists: a slice's file_index picks its entry in both.
    header.add_data_file_name(name);
    header.add_file_key(key);
    auto* slice = header.add_slice();
    slice->set_file_index(f);
    slice->set_start_offset(0);
    slice->set_end_offset(16);
  }
  auto* second = header.add_slice();
  second->set_file_index(0);
  second->set_start_offset(16);
  second->set_end_offset(32);
  RoadGraph graph(store.dir(), store.index());
  RoadGraphTile tile(&header, &graph, 0, 9, 0);
  // Slices 0 to 254 lie in 255 different files, and all of those stay open.
  for (int f = 0; f < 255; ++f) ASSERT_NE(graph.LoadTile(&tile, f, 0), nullptr) << f;
  EXPECT_EQ(graph.open_file_count(), 255u);
  ASSERT_NE(graph.LoadTile(&tile, 255, 0), nullptr);
  // Only the file just opened is left: the earlier ones are closed together, not one by one.
  EXPECT_EQ(graph.open_file_count(), 1u);
  // Slices 0 to 256 are the first slices of their files, so 257 is the second slice of file 0.
  // That file has been closed by now and must be opened again, which brings the count to 2.
  const SliceEntry* reopened = graph.LoadTile(&tile, 257, 0);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(std::string(reopened->bytes.get(), 16), block);
  EXPECT_EQ(graph.open_file_count(), 2u);
  EXPECT_TRUE(graph.deferred_status().ok());
}

TEST(RoadGraphTest, TilesByKeyAndByCell) {
  TestStore store;
  store.AddTile(MakeCell(100, 200, 9, 4, true), 1, 1);
  store.AddDataset(1, 9);
  RoadGraph graph(store.dir(), store.index());
  // A layer without slot: null every time, the store untouched.
  EXPECT_EQ(graph.GetTile(PackTileKey(100, 200, 1)), nullptr);
  EXPECT_EQ(graph.GetTile(PackTileKey(100, 200, 1)), nullptr);
  EXPECT_EQ(store.index()->statistics()[12], 0);
  int32_t layer;
  ASSERT_TRUE(graph.AddDataset(1, &layer).ok());
  EXPECT_EQ(graph.AddDataset(1, nullptr).logged_code(), 0);
  EXPECT_NE(graph.FindTileAt(100, 200, layer), nullptr);
  // A cell no stored tile covers gives no tile, not tile (0, 0).
  EXPECT_EQ(graph.FindTileAt(300, 7, layer), nullptr);
  EXPECT_EQ(graph.GetTile(PackTileKey(101, 200, layer)), nullptr);
  // A cell without a tile is an ordinary answer: the null results above must not leave an error
  // behind.
  EXPECT_TRUE(graph.deferred_status().ok());
  // A fourth slot is refused.
  for (int v = 2; v <= 3; ++v) store.AddDataset(v, 9);
  // Dataset 4 does exist in the store, so the refusal below can come only from the three slots
  // being taken.
  store.AddDataset(4, 9);
  ASSERT_TRUE(graph.AddDataset(2, &layer).ok());
  ASSERT_TRUE(graph.AddDataset(3, &layer).ok());
  EXPECT_EQ(graph.AddDataset(4, &layer).canonical_code(), kCodeFailure);
  // An unknown version keeps its error and adds no slot.
  graph.ReleaseAll();
  // The slots are free again at this point, so the error is about the version and not about a lack
  // of room.
  EXPECT_EQ(graph.AddDataset(99, &layer).canonical_code(), kCodeNotFound);
  EXPECT_TRUE(graph.datasets().empty());
}

// Both datasets cover three points. Dataset 1 has points in both lists and dataset 2 none in the
// second, and dataset 1 is expected although its version is lower.
TEST(RoadGraphTest, DatasetChoiceForWaypoints) {
  TestStore store;
  // Dataset 1 covers points p1, p2 and q; dataset 2 covers p1, p2 and p3.
  for (int x : {100, 101}) {
    store.AddTile(MakeCell(x, 200, 9, 2, true), 1, 1);
    store.AddTile(MakeCell(x, 200, 9, 2, true), 2, 1);
  }
  store.AddTile(MakeCell(102, 200, 9, 2, true), 2, 1);
  store.AddTile(MakeCell(110, 200, 9, 2, true), 1, 1);
  store.AddDataset(1, 9);
  store.AddDataset(2, 9);
  auto at = [](int tile_x, int tile_y) {
    WaypointLocationRecord r;
    // A tile is 64 units wide, and the small offsets place the point inside it: tile 100 gives
    // 6403, and 6403 >> 6 is 100 again.
    r.x = (tile_x << 6) + 3;
    r.y = (tile_y << 6) + 5;
    return r;
  };
  std::vector<std::vector<WaypointLocationRecord>> lists = {
      {at(100, 200), at(101, 200), at(102, 200)}, {at(110, 200), WaypointLocationRecord()}};
  RoadGraph graph(store.dir(), store.index());
  // Chooses a dataset, adds it to the graph and writes the tile keys into the records of `lists`,
  // which is why it takes a pointer.
  auto chosen = graph.LoadTilesForWaypoints(&lists);
  ASSERT_TRUE(chosen.ok());
  EXPECT_TRUE(chosen.value());
  ASSERT_EQ(graph.datasets().size(), 1u);
  EXPECT_EQ(graph.datasets()[0].dataset_version(), 1);
  EXPECT_EQ(lists[0][0].tile, PackTileKey(100, 200, 0));
  // This point lies only in dataset 2. It gets no tile, yet the call as a whole succeeds.
  EXPECT_EQ(lists[0][2].tile, kNoTileKey);
  EXPECT_EQ(lists[1][0].tile, PackTileKey(110, 200, 0));
  EXPECT_EQ(lists[1][1].tile, kNoTileKey);  // the point (-1, -1)

  std::vector<std::vector<WaypointLocationRecord>> uncovered = {{at(5, 5)}};
  RoadGraph other(store.dir(), store.index());
  auto none = other.LoadTilesForWaypoints(&uncovered);
  ASSERT_TRUE(none.ok());
  // Points that no dataset covers give an ok status with the value false and add no slot, whereas
  // a request without points, below, is an error.
  EXPECT_FALSE(none.value());
  EXPECT_TRUE(other.datasets().empty());
  std::vector<std::vector<WaypointLocationRecord>> empty = {{}};
  EXPECT_EQ(other.LoadTilesForWaypoints(&empty).status().canonical_code(), kCodeFailure);
}

TEST(ForEachCellEntryAtTest, PointOutsideTheGrid) {
  TestStore store;
  Status status = ForEachCellEntryAt(store.index().get(), 32768, 0,
                                     [](int32_t, int32_t, int32_t, int32_t, int32_t,
                                        const lumo_zud_offline::routing::RCellEntry&) { return true; });
  // There is no graph in this call, so the error comes back as the returned status and not as a
  // deferred one.
  EXPECT_EQ(status.logged_code(), kStoreBadTileCoordinates);
}

}  // namespace
}  // namespace zud
