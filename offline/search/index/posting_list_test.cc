/*
 * Checks the posting-list codecs, their iterators and the three attachment kinds, first on small
 * lists with hand-worked bits and then on random lists. Format ties together the two sides of a
 * comparison: Codec() builds the code under test, while Write() produces the expected bytes with
 * the separate test writer. The random tests compare iteration, SkipTo, statistics and merging
 * with plain vectors and maps of entries. ExactBytes holds the input, and lists and blocks only
 * point into it, so it has to stay alive as long as they are used.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/attachment_score_iterator.h"
#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_set.h"
#include "offline/search/index/posting_attachment.h"
#include "offline/search/index/posting_list_codec.h"
#include "offline/search/testing/exact_bytes.h"
#include "offline/search/testing/posting_list_writer.h"
#include "strings/memblock.h"
#include "testing/bytes.h"
#include "util/coding/prefix_varint.h"

namespace zud {
namespace {

using lumo_zud_offline::search::NAME_ATTACHMENT;
using lumo_zud_offline::search::NO_ATTACHMENT;
using lumo_zud_offline::search::REL_ATTACHMENT;
using lumo_zud_offline::search::SectionAttachmentKind;
using MinFixed = MinFixedHitRankCoder::MinFixed;

constexpr uint32_t kTile = 0x00020005;  // shard 2, tile 5

// The result points into `bytes`, so the argument must be a named object that outlives the use of
// the list.
PostingListBytes List(const ExactBytes& bytes) { return {bytes.data(), bytes.end()}; }
// The block borrows the bytes without copying them, so iterators over it, and clones of those,
// need `bytes` alive.
std::unique_ptr<MemBlock> Block(const ExactBytes& bytes) {
  return std::make_unique<BorrowedMemBlock>(reinterpret_cast<const char*>(bytes.data()),
                                            bytes.size());
}

MinFixed HitRank(float min, float max, int bits) {
  MinFixed format;
  format.set_min(min);
  format.set_max(max);
  format.set_bits(bits);
  return format;
}

// A list layout and attachment kind, with the codec and a writer's view of them.
struct Format {
  bool fixed_width;
  // Read only for a fixed-width layout; gamma formats may carry any value here, as AllFormats does
  // with 7.
  uint32_t first_bits;
  SectionAttachmentKind kind;
  MinFixed hit_rank;

  PostingListLayout layout() const { return {fixed_width, first_bits}; }

  // A format the factories refuse ends the test run in ValueOrDie, so refusals are tested through
  // Create and MakePostingListCodec directly. Keep the returned codec in a variable while its
  // iterators live, since they point to its attachment codec.
  std::unique_ptr<PostingListCodec> Codec() const {
    InvertedIndexTile tile;
    if (fixed_width) {
      tile.mutable_posting_list_format()->set_gamma_first(false);
      tile.mutable_posting_list_format()->set_first_bits(first_bits);
    }
    std::unique_ptr<AttachmentCodec> attachments;
    if (kind == NAME_ATTACHMENT) {
      attachments = NameAttachmentCodec::Create(hit_rank).ValueOrDie();
    } else if (kind == REL_ATTACHMENT) {
      attachments = std::make_unique<RelAttachmentCodec>();
    } else {
      attachments = std::make_unique<NoAttachmentCodec>();
    }
    return MakePostingListCodec(tile, std::move(attachments)).ValueOrDie();
  }

  std::string Write(const std::vector<PostingEntry>& entries) const {
    // The coder is made for every kind, so `hit_rank` has to be valid even in formats without name
    // scores; the default MinFixed serves there.
    auto coder = MinFixedHitRankCoder::Create(hit_rank).ValueOrDie();
    std::string out;
    EXPECT_TRUE(WritePostingList(layout(), kind, coder.get(), entries, &out).ok());
    return out;
  }
};

const Format kGammaNone{false, 0, NO_ATTACHMENT, MinFixed()};

std::vector<PostingEntry> Documents(std::initializer_list<uint32_t> documents) {
  std::vector<PostingEntry> entries;
  for (uint32_t d : documents) entries.push_back({d, 0.0f, {}});
  return entries;
}

// Runs the iterator to its end and returns the low 32 bits of the keys, checking that the high
// half stays the tile key. It does not look at status(), so a list that fails halfway shows up
// only as missing documents.
std::vector<uint32_t> Iterate(PostingIterator* it) {
  std::vector<uint32_t> documents;
  for (; !it->done(); it->Next()) {
    EXPECT_EQ(it->key() >> 32, kTile);
    documents.push_back(static_cast<uint32_t>(it->key()));
  }
  return documents;
}

uint64_t Key(uint32_t document) { return uint64_t{kTile} << 32 | document; }

TEST(PostingListCodecTest, OneDocumentLists) {
  PostingToken none;
  std::string out;
  ASSERT_TRUE(kGammaNone.Codec()->EncodeSingle(1, none, &out).ok());
  // Bits fill a byte from the lowest up and gamma(1) is a single 1 bit, so the two codes give
  // binary 11.
  EXPECT_EQ(out, Bytes({0x03}));  // gamma(1), gamma(1)

  const Format width4{true, 4, NO_ATTACHMENT, MinFixed()};
  out.clear();
  ASSERT_TRUE(width4.Codec()->EncodeSingle(9, none, &out).ok());
  // The count takes bit 0. The value 8 goes in low bit first as 0 0 0 1 over bits 1 to 4, which
  // gives 1 + 16 = 0x11.
  EXPECT_EQ(out, Bytes({0x11}));  // gamma(1), then 8 in four bits
  // 17 - 1 does not fit 4 bits, and document 0 is no document: nothing is appended.
  out = "x";
  EXPECT_FALSE(width4.Codec()->EncodeSingle(17, none, &out).ok());
  EXPECT_FALSE(kGammaNone.Codec()->EncodeSingle(0, none, &out).ok());
  EXPECT_EQ(out, "x");

  // A rel list without values: padding, then the length 0.
  const Format rel{false, 0, REL_ATTACHMENT, MinFixed()};
  out.clear();
  ASSERT_TRUE(rel.Codec()->EncodeSingle(1, none, &out).ok());
  // The two gamma codes use two bits; the other six are the padding that puts the length on a byte
  // boundary.
  EXPECT_EQ(out, Bytes({0x03, 0x00}));
}

TEST(PostingListCodecTest, MergeExample) {
  const auto codec = kGammaNone.Codec();
  ExactBytes a(kGammaNone.Write(Documents({1, 2, 3})));
  ExactBytes b(kGammaNone.Write(Documents({3, 7})));
  // Document 3 is in both inputs and must count once, so N is 4 and not 5.
  const std::string merged = codec->Merge({List(a), List(b)});
  ASSERT_FALSE(merged.empty());
  ExactBytes m(merged);
  BitReader reader(m.data(), m.end());
  EXPECT_EQ(reader.ReadGamma(), 4u);  // N
  EXPECT_EQ(reader.ReadGamma(), 1u);  // f
  EXPECT_EQ(reader.ReadGamma(), 4u);  // 7 - 1 + 2 - 4
  EXPECT_EQ(merged, kGammaNone.Write(Documents({1, 2, 3, 7})));
  auto it = codec->NewIterator(kTile, Block(m));
  EXPECT_EQ(Iterate(it.get()), (std::vector<uint32_t>{1, 2, 3, 7}));
}

TEST(PostingListCodecTest, MergeFailures) {
  const auto codec = kGammaNone.Codec();
  // Without input the total stays 0, which Merge reports as the empty string; the concatenated
  // form gets there with no pieces.
  EXPECT_EQ(codec->Merge({}), "");
  EXPECT_EQ(codec->MergeConcatenated(""), "");
  // The fixed width of 32 bits can store f - 1 = 2^32 - 1, which names no document.
  const Format wide{true, 32, NO_ATTACHMENT, MinFixed()};
  BitWriter w;
  w.WriteGamma(1);
  // Decoding adds 1 to the stored value, which wraps to 0 in 32 bits. The bits are written by hand
  // because EncodeSingle refuses document 0.
  w.WriteBits(0xFFFFFFFF, 32);
  std::string bytes;
  w.Flush(&bytes);
  ExactBytes zero(bytes);
  EXPECT_EQ(wide.Codec()->Merge({List(zero)}), "");
  EXPECT_FALSE(wide.Codec()->ListEnd(zero.data(), zero.end()).ok());
  // A damaged list among good ones fails the whole merge.
  ExactBytes good(kGammaNone.Write(Documents({4, 9})));
  // The first byte holds gamma(3), gamma(1) and four of the twelve leading zeros of gamma(4998),
  // where 4998 is 5000 - 1 + 2 - 3. The cut therefore falls inside the header.
  ExactBytes cut(kGammaNone.Write(Documents({1, 100, 5000})).substr(0, 1));
  EXPECT_EQ(codec->Merge({List(good), List(cut)}), "");
}

TEST(PostingListCodecTest, MergeConcatenatedAndListEnd) {
  const Format rel{false, 0, REL_ATTACHMENT, MinFixed()};
  const auto codec = rel.Codec();
  // A rel list in a form merging would not write: two triples for documents 4 and 5, which
  // merge writes as one.
  BitWriter w;
  w.WriteGamma(2);
  w.WriteGamma(4);
  w.WriteGamma(1);  // 5 - 4 + 2 - 2
  std::string triples;
  // The triples are (0, 1, 30) and (1, 1, 30): neighbouring ranks with the same value, which the
  // merge joins into (0, 2, 30).
  for (uint32_t v : {0u, 1u, 30u, 1u, 1u, 30u}) PrefixVarint::Append32(&triples, v);
  w.WriteAlignedBytes(triples);
  std::string odd;
  w.Flush(&odd);
  // A single list is returned byte for byte, whereas Merge below decodes and writes anew even when
  // it is given one list.
  EXPECT_EQ(codec->MergeConcatenated(odd), odd);
  ExactBytes odd_bytes(odd);
  const std::string canonical = codec->Merge({List(odd_bytes)});
  EXPECT_NE(canonical, odd);
  std::vector<PostingEntry> entries = {{4, 0, {30}}, {5, 0, {30}}};
  EXPECT_EQ(canonical, rel.Write(entries));

  // ListEnd of each list of a concatenation is the start of the next.
  const std::string first = rel.Write({{2, 0, {8, 9}}, {70, 0, {8}}});
  const std::string second = rel.Write({{3, 0, {}}, {9, 0, {1}}});
  ExactBytes both(first + second);
  StatusOr<const uint8_t*> end = codec->ListEnd(both.data(), both.end());
  ASSERT_TRUE(end.ok());
  // The reader is given the bytes of both lists, so the end must come from the first list's own
  // contents.
  EXPECT_EQ(end.value(), both.data() + first.size());
  const std::string merged = codec->MergeConcatenated(first + second);
  // Ranks move in the merge: document 70 has rank 1 in its own list and rank 3 in the result. Its
  // value 8 must follow the document, and document 3 must stay without values.
  EXPECT_EQ(merged, rel.Write({{2, 0, {8, 9}}, {3, 0, {}}, {9, 0, {1}}, {70, 0, {8}}}));
}

// Covers how the tile's format picks the layout: no format and gamma_first both give gamma, and a
// fixed width needs first_bits. Document 9 tells the layouts apart, as it takes seven bits in
// gamma and four in width 4.
TEST(PostingListCodecTest, MakePostingListCodec) {
  struct Case {
    bool has_format, gamma_first, has_first_bits;
    uint32_t first_bits;
    bool ok;
    std::string single_9;  // EncodeSingle(9) with no attachment
  } cases[] = {
      // gamma(1) gamma(9): the bits 1, 0 0 0 1, 1 0 0.
      {false, false, false, 0, true, Bytes({0x31})},
      {true, true, false, 0, true, Bytes({0x31})},
      {true, false, false, 0, false, ""},
      {true, false, true, 0x104, true, Bytes({0x11})},  // the low 8 bits: width 4
      {true, false, true, 33, false, ""},
  };
  for (const Case& c : cases) {
    InvertedIndexTile tile;
    if (c.has_format) {
      tile.mutable_posting_list_format()->set_gamma_first(c.gamma_first);
      if (c.has_first_bits) tile.mutable_posting_list_format()->set_first_bits(c.first_bits);
    }
    auto codec = MakePostingListCodec(tile, std::make_unique<NoAttachmentCodec>());
    ASSERT_EQ(codec.ok(), c.ok) << c.first_bits;
    if (!c.ok) {
      EXPECT_EQ(codec.canonical_code(), 2);
      EXPECT_EQ(codec.logged_code(), 0);
      continue;
    }
    std::string out;
    ASSERT_TRUE(codec.value()->EncodeSingle(9, PostingToken(), &out).ok());
    EXPECT_EQ(out, c.single_9);
  }
  MinFixed too_wide;
  too_wide.set_bits(40);
  EXPECT_FALSE(NameAttachmentCodec::Create(too_wide).ok());
}

TEST(PostingAttachmentTest, NameBlocks) {
  // Flag 0: every posting scores min, unclamped even outside [0, 1].
  const Format negative{false, 0, NAME_ATTACHMENT, HitRank(-0.25f, 0.5f, 2)};
  BitWriter w;
  w.WriteGamma(2);
  w.WriteGamma(3);
  // The last document is first + N - 2 + this value, 3 + 2 - 2 + 5 = 8. Count, first and last
  // settle a two-document list, so no body bits come before the flag.
  w.WriteGamma(5);   // documents 3 and 8
  w.WriteBits(0, 1);  // the flag
  std::string flat_list;
  w.Flush(&flat_list);
  ExactBytes flat(flat_list);
  const auto negative_codec = negative.Codec();  // iterators use their codec's attachments
  auto it = negative_codec->NewIterator(kTile, Block(flat));
  PostingToken token;
  // Moves to the second posting, to show that the flag covers the whole list and not just its
  // first rank.
  it->Next();
  ASSERT_FALSE(it->done()) << it->status().canonical_code();
  it->FillAttachments(&token);
  EXPECT_EQ(token.name_attachment().score(), -0.25f);
  AttachmentScoreIterator scored(negative_codec->NewIterator(kTile, Block(flat)));
  EXPECT_EQ(scored.Score(), -0.25);

  // EncodeSingle of 2.0 clamps to 1.0: the top step, bits 1, 1, 1 and all ones.
  const Format three{false, 0, NAME_ATTACHMENT, HitRank(0.5104f, 0.91f, 3)};
  token.mutable_name_attachment()->set_score(2.0f);
  std::string out;
  ASSERT_TRUE(three.Codec()->EncodeSingle(1, token, &out).ok());
  // gamma(1) gamma(1) | 1 1 1 | 1 1 1 = 8 one bits.
  EXPECT_EQ(out, Bytes({0xFF}));

  // The score iterator: a posting without a stored score scores the minimum.
  const auto three_codec = three.Codec();
  // The score 0.1 lies under the minimum 0.5104, so only document 2 gets a stored value and the
  // rank set lists rank 1 alone.
  ExactBytes mixed(three.Write({{2, 0.9f, {}}, {5, 0.1f, {}}}));
  AttachmentScoreIterator score_it(three_codec->NewIterator(kTile, Block(mixed)));
  EXPECT_EQ(score_it.EstimatedSize(), 2u);
  EXPECT_EQ(score_it.DebugString(), "Interpolative");
  EXPECT_EQ(score_it.key(), Key(2));
  EXPECT_EQ(score_it.Score(), static_cast<double>(0.91f));  // 0.9 codes as the top step
  score_it.Next();
  EXPECT_EQ(score_it.key(), Key(5));
  EXPECT_EQ(score_it.Score(), static_cast<double>(0.5104f));
  auto score_clone = score_it.Clone();
  EXPECT_EQ(score_clone->key(), Key(2));
  score_it.SkipTo(Key(6));
  EXPECT_TRUE(score_it.done());

  // Merging two lists that both hold document 9 keeps the larger stored value.
  const Format five{false, 0, NAME_ATTACHMENT, HitRank(0.0f, 1.0f, 3)};
  const auto codec = five.Codec();
  const auto coder = MinFixedHitRankCoder::Create(five.hit_rank).ValueOrDie();
  // Scores are taken from DecodeStored so that each sits exactly on a step: stored value 2 in one
  // list and 5 in the other. Document 4 shifts the rank of 9 in the second list, so the merge has
  // to match by document and not by rank.
  ExactBytes a(five.Write({{9, coder->DecodeStored(2), {}}}));
  ExactBytes b(five.Write({{4, 0.0f, {}}, {9, coder->DecodeStored(5), {}}}));
  ExactBytes merged(codec->Merge({List(a), List(b)}));
  auto m = codec->NewIterator(kTile, Block(merged));
  m->SkipTo(Key(9));
  ASSERT_EQ(m->key(), Key(9));
  PostingToken filled;
  m->FillAttachments(&filled);
  EXPECT_EQ(filled.name_attachment().score(), coder->DecodeStored(5));
}

// The name-score bound of a codec is the greatest score any of its postings can decode to
// (every stored value, the unstored min, and 0 for a token without one); without a name
// attachment it is 0, and a NaN min bounds nothing.
TEST(PostingAttachmentTest, NameScoreBound) {
  // The formats include a minimum above 1, a maximum below the minimum, equal ends, a zero width
  // and a range wholly below 0. For the last, the bound must be 0, the score of a token without a
  // name attachment.
  const std::vector<MinFixed> formats = {
      HitRank(0.3f, 0.9f, 4), HitRank(0.0f, 1.0f, 8),   HitRank(-0.25f, 0.5f, 2),
      HitRank(1.5f, 2.0f, 3), HitRank(0.9f, 0.2f, 5),   HitRank(-2.0f, -1.0f, 6),
      HitRank(0.3f, 0.9f, 0), HitRank(0.25f, 0.75f, 1), HitRank(0.5f, 0.5f, 7)};
  for (const MinFixed& format : formats) {
    SCOPED_TRACE(testing::Message() << format.min() << " " << format.max() << " "
                                    << format.bits());
    const auto codec = NameAttachmentCodec::Create(format).ValueOrDie();
    const MinFixedHitRankCoder& coder = codec->coder();
    float greatest = std::max(0.0f, coder.min());
    // A width of b bits has 2^b stored values, so width 0 still has one, the value 0. The widths
    // in the table stay at 8 or less, which keeps the walk to 256 steps.
    for (uint32_t stored = 0; stored < (uint32_t{1} << format.bits()); ++stored) {
      greatest = std::max(greatest, coder.DecodeStored(stored));
    }
    EXPECT_EQ(codec->NameScoreBound(), greatest);
  }
  // Codes too wide to walk: no stored value decodes above the bound.
  const auto wide = NameAttachmentCodec::Create(HitRank(0.0f, 0.5f, 32)).ValueOrDie();
  for (uint32_t stored : {0u, 1u, 12345u, 1u << 31, UINT32_MAX - 1, UINT32_MAX}) {
    EXPECT_LE(wide->coder().DecodeStored(stored), wide->NameScoreBound()) << stored;
  }
  EXPECT_EQ(NameAttachmentCodec::Create(HitRank(std::nanf(""), 0.5f, 3))
                .ValueOrDie()
                ->NameScoreBound(),
            std::numeric_limits<float>::infinity());
  EXPECT_EQ(NoAttachmentCodec().NameScoreBound(), 0.0f);
  EXPECT_EQ(RelAttachmentCodec().NameScoreBound(), 0.0f);
  // A list codec answers its attachments' bound.
  const Format name{true, 7, NAME_ATTACHMENT, HitRank(0.3f, 0.9f, 4)};
  EXPECT_EQ(name.Codec()->NameScoreBound(),
            NameAttachmentCodec::Create(name.hit_rank).ValueOrDie()->NameScoreBound());
}

TEST(PostingAttachmentTest, RelationTriple) {
  // Six documents, one triple (3, 2, 77): ranks 3 and 4 carry 77.
  BitWriter w;
  w.WriteGamma(6);
  w.WriteGamma(1);
  w.WriteGamma(1);  // documents 1 .. 6: slack 0, no body
  std::string triples;
  // The ranks in a triple count from 0, so ranks 3 and 4 are documents 4 and 5.
  for (uint32_t v : {3u, 2u, 77u}) PrefixVarint::Append32(&triples, v);
  w.WriteAlignedBytes(triples);
  std::string list;
  w.Flush(&list);
  ExactBytes bytes(list);
  const Format rel{false, 0, REL_ATTACHMENT, MinFixed()};
  const auto rel_codec = rel.Codec();
  auto it = rel_codec->NewIterator(kTile, Block(bytes));
  for (uint32_t rank = 0; rank < 6; ++rank, it->Next()) {
    // A new token for each posting, because relation values accumulate and would carry over from
    // rank 3 to the later ones.
    PostingToken token;
    it->FillAttachments(&token);
    if (rank == 3 || rank == 4) {
      ASSERT_EQ(token.rel_attachment().doc_numbers_size(), 1);
      EXPECT_EQ(token.rel_attachment().doc_numbers(0), 77u);
    } else {
      EXPECT_FALSE(token.has_rel_attachment()) << rank;
    }
  }
  EXPECT_TRUE(it->done());
  // done() is also true after a failure, so the status is what shows that the list ended normally.
  EXPECT_TRUE(it->status().ok());
  AttachmentScoreIterator scored(rel_codec->NewIterator(kTile, Block(bytes)));
  // Rank 0 has no relation value and the list has no name scores, so the score is 0.
  EXPECT_EQ(scored.Score(), 0.0);
}

TEST(PostingIteratorTest, Movement) {
  const auto codec = kGammaNone.Codec();
  ExactBytes one(kGammaNone.Write(Documents({42})));
  auto single = codec->NewIterator(kTile, Block(one));
  ASSERT_FALSE(single->done());
  EXPECT_EQ(single->key(), Key(42));
  EXPECT_EQ(single->EstimatedSize(), 1u);
  EXPECT_EQ(single->DebugString(), "Interpolative");
  EXPECT_FALSE(single->MatchesAll());
  single->Next();
  EXPECT_TRUE(single->done());

  ExactBytes list(kGammaNone.Write(Documents({5, 9, 10, 200, 201, 7000})));
  auto it = codec->NewIterator(kTile, Block(list));
  // The document number 9000 is above the whole list, yet the tile sits in the higher bits of the
  // key and decides the order. Comparing document numbers alone would wrongly end the iterator.
  it->SkipTo(uint64_t{kTile - 1} << 32 | 9000);  // a lower tile: no move
  EXPECT_EQ(it->key(), Key(5));
  it->SkipTo(Key(3));  // before the current key: no move
  EXPECT_EQ(it->key(), Key(5));
  it->SkipTo(Key(11));  // absent: the next larger one
  EXPECT_EQ(it->key(), Key(200));
  it->SkipTo(Key(200));
  EXPECT_EQ(it->key(), Key(200));
  EXPECT_EQ(it->EstimatedSize(), 6u);
  auto clone = it->Clone();  // starts again at the first posting
  EXPECT_EQ(clone->key(), Key(5));
  EXPECT_EQ(Iterate(clone.get()), (std::vector<uint32_t>{5, 9, 10, 200, 201, 7000}));
  it->SkipTo(Key(7001));  // past the last
  EXPECT_TRUE(it->done());
  // Reset must bring the iterator back even after it has run past the end, as it has here.
  it->Reset();
  EXPECT_EQ(it->key(), Key(5));
  // The target has document number 0, so an iterator that dropped the tile part would stay at
  // document 5.
  it->SkipTo(uint64_t{kTile + 1} << 32);  // a higher tile: done at once
  EXPECT_TRUE(it->done());
  EXPECT_TRUE(it->status().ok());
}

// Random documents: dense, sparse or in runs, with random scores or relation values.
std::vector<PostingEntry> RandomEntries(std::mt19937* rng, size_t n, int shape, bool values) {
  std::vector<PostingEntry> entries;
  uint32_t d = 1 + (*rng)() % 50;
  for (size_t i = 0; i < n; ++i) {
    PostingEntry e;
    e.document = d;
    // Scores run from 0 to 1.199, so some lie under the 0.3 minimum used in AllFormats, some over
    // its 0.9 maximum and some over 1, where clamping takes effect.
    e.score = static_cast<float>((*rng)() % 1200) / 1000.0f;
    if (values) {
      const size_t count = (*rng)() % 3;
      // The set drops duplicate draws and sorts the values, the form that ExpectAttachment
      // compares against.
      std::set<uint32_t> vs;
      for (size_t j = 0; j < count; ++j) vs.insert((*rng)() % 40);
      e.values.assign(vs.begin(), vs.end());
    }
    entries.push_back(e);
    // Shape 0 steps by 1 or 2, shape 1 by up to 1000. The last shape makes runs of consecutive
    // documents, broken about once in 30 by a jump of up to 5000.
    switch (shape) {
      case 0: d += 1 + (*rng)() % 2; break;
      case 1: d += 1 + (*rng)() % 1000; break;
      default: d += (*rng)() % 30 == 0 ? 1 + (*rng)() % 5000 : 1; break;
    }
  }
  return entries;
}

std::vector<Format> AllFormats() {
  std::vector<Format> formats;
  for (bool fixed : {false, true}) {
    for (SectionAttachmentKind kind : {NO_ATTACHMENT, NAME_ATTACHMENT, REL_ATTACHMENT}) {
      formats.push_back({fixed, 7, kind, HitRank(0.3f, 0.9f, kind == NAME_ATTACHMENT ? 4 : 0)});
    }
  }
  // With a width of 0 a listed posting has no score bits, so its presence in the rank set is all
  // that raises it above the minimum step.
  formats.push_back({false, 0, NAME_ATTACHMENT, HitRank(0.3f, 0.9f, 0)});
  return formats;
}

// The token the list of `entries` delivers for entry `e`.
void ExpectAttachment(const Format& f, const MinFixedHitRankCoder& coder, const PostingEntry& e,
                      const PostingToken& token) {
  if (f.kind == NAME_ATTACHMENT) {
    // Step 0 means that no score is stored and the posting reads as min. A step q from 1 up is
    // stored as q - 1, so step 3 must decode as DecodeStored(2).
    const uint64_t q = coder.Quantize(ClampUnit(e.score));
    const float expected = q == 0 ? coder.min() : coder.DecodeStored(static_cast<uint32_t>(q - 1));
    ASSERT_EQ(token.name_attachment().score(), expected) << e.document;
  } else if (f.kind == REL_ATTACHMENT) {
    std::vector<uint32_t> got(token.rel_attachment().doc_numbers().begin(),
                              token.rel_attachment().doc_numbers().end());
    // Only the set of values matters, so the order in which the decoder appends them is left open.
    std::sort(got.begin(), got.end());
    ASSERT_EQ(got, e.values) << e.document;
  } else {
    ASSERT_FALSE(token.has_name_attachment() || token.has_rel_attachment());
  }
}

TEST(PostingListCodecTest, RandomListsAgainstTheModel) {
  // The seed is fixed, so a failure comes back with the same lists on the next run.
  std::mt19937 rng(21);
  for (const Format& f : AllFormats()) {
    const auto codec = f.Codec();
    const auto coder = MinFixedHitRankCoder::Create(f.hit_rank).ValueOrDie();
    // Relation decoding scans the list's triples for every posting: keep those lists smaller.
    const std::vector<size_t> sizes = f.kind == REL_ATTACHMENT
                                          ? std::vector<size_t>{1, 2, 70, 2000}
                                          : std::vector<size_t>{1, 2, 70, 3000, 100000};
    for (size_t n : sizes) {
      for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(testing::Message() << "fixed " << f.fixed_width << " kind " << f.kind
                                        << " n " << n << " shape " << shape);
        const std::vector<PostingEntry> entries =
            RandomEntries(&rng, n, shape, f.kind == REL_ATTACHMENT);
        std::vector<uint32_t> documents;
        for (const PostingEntry& e : entries) documents.push_back(e.document);
        const std::string written = f.Write(entries);
        ExactBytes bytes(written);

        auto it = codec->NewIterator(kTile, Block(bytes));
        ASSERT_EQ(it->EstimatedSize(), n);
        for (size_t i = 0; i < n; ++i, it->Next()) {
          ASSERT_FALSE(it->done());
          ASSERT_EQ(it->key(), Key(documents[i]));
          // In the largest lists only one posting in 97 is decoded, while the key is still checked
          // at every step.
          if (n <= 3000 || i % 97 == 0) {
            PostingToken token;
            it->FillAttachments(&token);
            ExpectAttachment(f, *coder, entries[i], token);
            // A token without a name attachment reads as score 0, so this holds for the other
            // kinds too, whose bound is 0.
            ASSERT_LE(token.name_attachment().score(), it->NameScoreBound());
          }
        }
        ASSERT_TRUE(it->done());
        ASSERT_TRUE(it->status().ok());

        // SkipTo by random steps, from many positions, against lower_bound.
        it->Reset();
        uint32_t target = 0;
        while (!it->done()) {
          const uint32_t current = static_cast<uint32_t>(it->key());
          // Half of the steps are 0 to 2 and exercise staying put or moving within a run; the rest
          // reach up to 2999 and jump over many documents. Starting from the current key keeps the
          // target from falling behind the iterator.
          target = std::max(target, current) + static_cast<uint32_t>(rng() % (rng() % 2 ? 3 : 3000));
          it->SkipTo(Key(target));
          const auto lb = std::lower_bound(documents.begin(), documents.end(), target);
          if (lb == documents.end()) {
            ASSERT_TRUE(it->done());
          } else {
            ASSERT_EQ(it->key(), Key(*lb));
            if (f.kind != REL_ATTACHMENT || rng() % 8 == 0) {
              PostingToken token;
              it->FillAttachments(&token);
              ExpectAttachment(f, *coder, entries[static_cast<size_t>(lb - documents.begin())],
                               token);
            }
          }
        }

        // ListEnd and the statistics.
        StatusOr<const uint8_t*> end = codec->ListEnd(bytes.data(), bytes.end());
        ASSERT_TRUE(end.ok());
        ASSERT_EQ(end.value(), bytes.end());
        PostingListStats stats;
        ASSERT_TRUE(codec->ComputeStats(bytes.data(), bytes.end(), &stats).ok());
        ASSERT_EQ(stats.documents(), n);
        ASSERT_EQ(stats.bytes(), written.size());
        ASSERT_TRUE(stats.has_attachment_bits());
        if (f.kind == NO_ATTACHMENT) {
          ASSERT_EQ(stats.attachment_bits(), 0u);
        }

        // The list equals the merge of its documents' one-document lists (where every
        // document fits a one-document list of the layout).
        const bool singles_fit = !f.fixed_width || documents.back() - 1 < (1u << f.first_bits);
        if (n <= 3000 && singles_fit) {
          std::string singles;
          std::vector<std::string> pieces;
          for (const PostingEntry& e : entries) {
            PostingToken token;
            // The token carries a name score and relation values whatever the kind, so the
            // comparison also shows that the codec writes only its own attachment.
            token.mutable_name_attachment()->set_score(e.score);
            for (uint32_t v : e.values) token.mutable_rel_attachment()->add_doc_numbers(v);
            std::string one;
            ASSERT_TRUE(codec->EncodeSingle(e.document, token, &one).ok());
            singles += one;
          }
          // A lone list is passed through, so for n of 1 the output is compared with the input.
          // From two documents on, Merge must produce the same bytes as the test writer.
          ASSERT_EQ(codec->MergeConcatenated(singles), n == 1 ? singles : written);
        }
      }
    }
  }
}

TEST(PostingListCodecTest, MergeOfSeveralListsIsTheUnion) {
  std::mt19937 rng(4);
  for (const Format& f : AllFormats()) {
    const auto codec = f.Codec();
    const auto coder = MinFixedHitRankCoder::Create(f.hit_rank).ValueOrDie();
    for (int round = 0; round < 4; ++round) {
      // Per document: the largest stored step and the union of relation values.
      std::map<uint32_t, PostingEntry> expected;
      std::map<uint32_t, uint64_t> best_q;
      std::vector<std::unique_ptr<ExactBytes>> inputs;
      std::vector<PostingListBytes> lists;
      const int count = 1 + static_cast<int>(rng() % 5);
      for (int i = 0; i < count; ++i) {
        const auto entries = RandomEntries(&rng, 1 + rng() % 400, static_cast<int>(rng() % 3),
                                           f.kind == REL_ATTACHMENT);
        for (const PostingEntry& e : entries) {
          PostingEntry& x = expected[e.document];
          x.document = e.document;
          const uint64_t q = coder->Quantize(ClampUnit(e.score));
          // best_q starts at 0 for a new document, so `>=` lets its first score in even when it
          // quantises to step 0. Among equal steps the later score wins, which changes nothing in
          // the written bits.
          if (q >= best_q[e.document]) {
            best_q[e.document] = q;
            x.score = e.score;
          }
          std::set<uint32_t> vs(x.values.begin(), x.values.end());
          vs.insert(e.values.begin(), e.values.end());
          x.values.assign(vs.begin(), vs.end());
        }
        // Each input sits behind its own pointer, so the addresses kept in `lists` stay valid
        // while `inputs` grows.
        inputs.push_back(std::make_unique<ExactBytes>(f.Write(entries)));
        lists.push_back(List(*inputs.back()));
      }
      std::vector<PostingEntry> union_entries;
      // The map yields documents in ascending order, which is the order of the merged list.
      for (const auto& [d, e] : expected) union_entries.push_back(e);
      const std::string merged = codec->Merge(lists);
      ASSERT_EQ(merged, f.Write(union_entries)) << "kind " << f.kind;
    }
  }
}

TEST(PostingListCodecTest, EveryCutStaysInsideTheBytes) {
  std::mt19937 rng(8);
  for (const Format& f : AllFormats()) {
    const auto codec = f.Codec();
    const std::string full = f.Write(RandomEntries(&rng, 300, 2, f.kind == REL_ATTACHMENT));
    // The cuts start at 0 bytes and stop one short of the full list, whose last byte still holds
    // bits of the list. Each prefix must therefore fail, wherever in the header, body or
    // attachments it ends.
    for (size_t cut = 0; cut < full.size(); ++cut) {
      ExactBytes bytes(full.substr(0, cut));
      ASSERT_FALSE(codec->ListEnd(bytes.data(), bytes.end()).ok()) << cut;
      PostingListStats stats;
      ASSERT_FALSE(codec->ComputeStats(bytes.data(), bytes.end(), &stats).ok());
      ASSERT_EQ(codec->Merge({List(bytes)}), "");
      auto it = codec->NewIterator(kTile, Block(bytes));
      size_t steps = 0;
      // An iterator may deliver postings before it meets the missing bits, so the loop accepts
      // them. The limit matches the list's 300 documents and catches an iterator that never ends.
      for (; !it->done(); it->Next(), ++steps) {
        PostingToken token;
        it->FillAttachments(&token);
        ASSERT_LT(steps, 301u);
      }
      ASSERT_FALSE(it->status().ok()) << cut;
      EXPECT_EQ(it->status().canonical_code(), 2);
    }
  }
}

}  // namespace
}  // namespace zud
