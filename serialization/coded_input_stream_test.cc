/*
 * Checks that CodedInputStream gives the same results for one flat array as for the same bytes cut
 * into small chunks. The table tests and several others hand a byte sequence and a lambda to
 * ForEachSource, which builds a fresh stream for each source and repeats the same reads on it.
 * Tests of the total size limit and its log messages use a synthetic source too large to hold in
 * memory. The last tests drive nested limits and the recursion budget through a small recursive
 * parser.
 */
#include "serialization/coded_input_stream.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "serialization/runtime_support.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using Bytes = std::vector<uint8_t>;

// Expected outcome of one byte sequence under both varint readers. The value fields count on
// failure too: a failed 32-bit read must leave 0xFFFFFFFF and a failed 64-bit read 0, so a new
// failing row needs those values.
struct VarintCase {
  const char* name;
  Bytes bytes;
  bool ok32;
  // Holds the low 32 bits of the encoded number: the row for 2^32 expects 0 here and 1ull << 32 in
  // value64, and both reads succeed.
  uint32_t value32;
  bool ok64;
  uint64_t value64;
  int consumed;  // bytes consumed on success
};

// Repeat(0xFF, 9, {0x01}) gives the ten-byte encoding of -1. With the default empty tail, a run of
// 0xFF stays an unterminated varint.
Bytes Repeat(uint8_t b, int n, Bytes tail = {}) {
  Bytes out(n, b);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

const std::vector<VarintCase>& VarintCases() {
  // Built on first use and never freed, so the returned reference stays valid until the program
  // ends and no destructor runs at exit.
  static const auto* cases = new std::vector<VarintCase>{
      {"zero", {0x00}, true, 0, true, 0, 1},
      {"largest_one_byte", {0x7F}, true, 127, true, 127, 1},
      {"smallest_two_byte", {0x80, 0x01}, true, 128, true, 128, 2},
      {"150", {0x96, 0x01}, true, 150, true, 150, 2},
      {"300", {0xAC, 0x02}, true, 300, true, 300, 2},
      {"uint32_max", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, true, 0xFFFFFFFF, true, 0xFFFFFFFF, 5},
      {"2^32_low_bits_zero", {0x80, 0x80, 0x80, 0x80, 0x10}, true, 0, true, 1ull << 32, 5},
      {"sign_extended_minus_one", Repeat(0xFF, 9, {0x01}), true, 0xFFFFFFFF, true, ~0ull, 10},
      {"2^63", Repeat(0x80, 9, {0x01}), true, 0, true, 1ull << 63, 10},
      {"eleven_bytes_rejected", Repeat(0x80, 10, {0x00}), false, 0xFFFFFFFF, false, 0, 0},
      {"tenth_byte_continues", Repeat(0xFF, 10), false, 0xFFFFFFFF, false, 0, 0},
      {"truncated_after_one", {0x80}, false, 0xFFFFFFFF, false, 0, 0},
      {"truncated_five_bytes", Repeat(0xFF, 5), false, 0xFFFFFFFF, false, 0, 0},
      {"empty", {}, false, 0xFFFFFFFF, false, 0, 0},
  };
  return *cases;
}

// The same reads over a flat array and over a source that hands out chunks of `block` bytes.
template <typename Fn>
void ForEachSource(const Bytes& bytes, Fn fn) {
  {
    CodedInputStream flat(bytes.data(), static_cast<int>(bytes.size()));
    fn(&flat, "flat");
  }
  // Goes one past the size: three bytes are tried with blocks of 1, 2, 3 and 4. Empty input still
  // gets one chunked run, with block 1.
  for (int block = 1; block <= static_cast<int>(bytes.size()) + 1; ++block) {
    ArrayInputStream source(bytes.data(), static_cast<int>(bytes.size()), block);
    CodedInputStream chunked(&source);
    fn(&chunked, "block " + std::to_string(block));
  }
}

TEST(CodedInputStreamTest, Varint32Table) {
  for (const VarintCase& c : VarintCases()) {
    ForEachSource(c.bytes, [&](CodedInputStream* in, const std::string& source) {
      // No row expects 12345, so a failing read that leaves its output untouched shows up as a
      // mismatch.
      uint32_t value = 12345;
      EXPECT_EQ(in->ReadVarint32(&value), c.ok32) << c.name << " " << source;
      EXPECT_EQ(value, c.value32) << c.name << " " << source;
      // Failing rows carry 0 in consumed only as a filler; how far a failed read gets is not
      // checked.
      if (c.ok32) {
        EXPECT_EQ(in->CurrentPosition(), c.consumed) << c.name << " " << source;
      }
    });
  }
}

TEST(CodedInputStreamTest, Varint64Table) {
  for (const VarintCase& c : VarintCases()) {
    ForEachSource(c.bytes, [&](CodedInputStream* in, const std::string& source) {
      uint64_t value = 12345;
      EXPECT_EQ(in->ReadVarint64(&value), c.ok64) << c.name << " " << source;
      EXPECT_EQ(value, c.value64) << c.name << " " << source;
      if (c.ok64) {
        EXPECT_EQ(in->CurrentPosition(), c.consumed) << c.name << " " << source;
      }
    });
  }
}

TEST(CodedInputStreamTest, VarintAfterOtherBytesInEveryChunking) {
  // Varints that start at an odd offset and end just before more data.
  Bytes bytes = {0x05, 0xAC, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x7F};
  // The four varints start at offsets 0, 1, 3 and 8. With block 2 the second is split between
  // chunks and must still give 0x2C + (0x02 << 7) = 44 + 256 = 300.
  ForEachSource(bytes, [&](CodedInputStream* in, const std::string& source) {
    uint32_t a, b, c, d;
    ASSERT_TRUE(in->ReadVarint32(&a) && in->ReadVarint32(&b) && in->ReadVarint32(&c) &&
                in->ReadVarint32(&d))
        << source;
    EXPECT_EQ(std::vector<uint32_t>({a, b, c, d}),
              std::vector<uint32_t>({5, 300, 0xFFFFFFFF, 127}))
        << source;
    EXPECT_FALSE(in->ReadVarint32(&a)) << source;
  });
}

TEST(CodedInputStreamTest, LittleEndianWords) {
  Bytes bytes = {0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
  // The 64-bit word starts at offset 4, so block 5 spreads it over three chunks: one byte, then
  // five, then two.
  ForEachSource(bytes, [&](CodedInputStream* in, const std::string& source) {
    uint32_t word32;
    uint64_t word64;
    ASSERT_TRUE(in->ReadLittleEndian32(&word32)) << source;
    EXPECT_EQ(word32, 0x04030201u) << source;
    ASSERT_TRUE(in->ReadLittleEndian64(&word64)) << source;
    EXPECT_EQ(word64, 0x1817161514131211ull) << source;
    EXPECT_FALSE(in->ReadLittleEndian32(&word32)) << source;
  });
  // One byte short of each width.
  for (int width : {4, 8}) {
    // Three bytes for the 32-bit read and seven for the 64-bit one, so neither can complete its
    // word.
    Bytes short_bytes(width - 1, 0xAA);
    ForEachSource(short_bytes, [&](CodedInputStream* in, const std::string& source) {
      uint32_t word32;
      uint64_t word64;
      EXPECT_FALSE(width == 4 ? in->ReadLittleEndian32(&word32) : in->ReadLittleEndian64(&word64))
          << width << " " << source;
    });
  }
}

// in_range is true when the tag is nonzero and not above the cutoff; a tag above it is still
// returned in full. consumed_entire tells the ways of getting tag 0 apart: empty input is a
// legitimate end, a zero byte or a cut varint is not.
struct TagCase {
  const char* name;
  Bytes bytes;
  uint32_t cutoff;
  uint32_t tag;
  bool in_range;
  bool consumed_entire;
};

TEST(CodedInputStreamTest, TagTable) {
  const TagCase cases[] = {
      {"one_byte", {0x08, 0x96, 0x01}, 127, 8, true, false},
      {"two_byte_cutoff_127", {0x80, 0x01}, 127, 128, false, false},
      {"two_byte_cutoff_2047", {0x80, 0x01}, 2047, 128, true, false},
      {"two_byte_past_cutoff", {0x88, 0x80, 0x01}, 2047, 16392, false, false},
      {"largest_two_byte_tag", {0xFF, 0x7F}, 16383, 16383, true, false},
      {"stray_zero", {0x00, 0x08}, 127, 0, false, false},
      {"end_of_input", {}, 127, 0, false, true},
      {"cut_varint", {0x88}, 2047, 0, false, false},
      {"end_group_tag", {0x0C}, 127, 12, true, false},
  };
  for (const TagCase& c : cases) {
    ForEachSource(c.bytes, [&](CodedInputStream* in, const std::string& source) {
      auto [tag, in_range] = in->ReadTagWithCutoff(c.cutoff);
      EXPECT_EQ(tag, c.tag) << c.name << " " << source;
      EXPECT_EQ(in_range, c.in_range) << c.name << " " << source;
      EXPECT_EQ(in->ConsumedEntireMessage(), c.consumed_entire) << c.name << " " << source;
      EXPECT_TRUE(in->LastTagWas(c.tag)) << c.name;
    });
    // Needs fresh streams because the first round consumed the tag. ReadTag takes no cutoff, so
    // only the tag is compared.
    ForEachSource(c.bytes, [&](CodedInputStream* in, const std::string& source) {
      EXPECT_EQ(in->ReadTag(), c.tag) << c.name << " " << source;
    });
  }
}

TEST(CodedInputStreamTest, TagThenValue) {
  Bytes bytes = {0x08, 0x96, 0x01};
  CodedInputStream in(bytes.data(), 3);
  EXPECT_EQ(in.ReadTag(), 8u);
  uint32_t value;
  ASSERT_TRUE(in.ReadVarint32(&value));
  EXPECT_EQ(value, 150u);
  // No ReadTag returns 0 in this test, so it is this call that establishes the end which the next
  // line asks about; keep the order.
  EXPECT_TRUE(in.ExpectAtEnd());
  EXPECT_TRUE(in.ConsumedEntireMessage());
}

TEST(CodedInputStreamTest, ExpectTagConsumesOnlyAnExactMatch) {
  Bytes bytes = {0x10, 0x80, 0x01, 0x80, 0x01};
  CodedInputStream in(bytes.data(), 5);
  EXPECT_FALSE(in.ExpectTag(0x08));
  EXPECT_TRUE(in.ExpectTag(0x10));
  // 129 encodes as 0x81 0x01 and the stream holds 0x80 0x01, so only the first byte differs. The
  // failed attempt must not move the position, or the match on 128 below would fail.
  EXPECT_FALSE(in.ExpectTag(129));
  EXPECT_TRUE(in.ExpectTag(128));
  EXPECT_EQ(in.CurrentPosition(), 3);
  EXPECT_FALSE(in.ExpectAtEnd());
}

TEST(CodedInputStreamTest, LimitsPushedAndPoppedAtOddOffsets) {
  Bytes bytes(40);
  // The byte at offset n holds n + 1, below 0x80 throughout, so each one reads as a one-byte
  // varint that reveals its offset.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  ForEachSource(bytes, [&](CodedInputStream* in, const std::string& source) {
    ASSERT_TRUE(in->Skip(10));
    CodedInputStream::Limit outer = in->PushLimit(5);
    EXPECT_EQ(in->BytesUntilLimit(), 5) << source;
    uint8_t buffer[6];
    // Five bytes remain before the limit. The read of six fails but still consumes those five,
    // moving the position from 10 to 15.
    EXPECT_FALSE(in->ReadRaw(buffer, 6)) << source;
    EXPECT_EQ(in->CurrentPosition(), 15) << source;
    EXPECT_EQ(in->ReadTag(), 0u) << source;
    EXPECT_TRUE(in->ConsumedEntireMessage()) << source;
    // Brings back the limit that was in force before the push. The end-of-message state must go
    // with it, since more bytes can be read again.
    in->PopLimit(outer);
    EXPECT_FALSE(in->ConsumedEntireMessage());
    EXPECT_EQ(in->ReadTag(), 16u) << source;

    // Nested limits at odd offsets; an inner limit never reaches past the outer one.
    CodedInputStream::Limit a = in->PushLimit(7);  // until 23
    ASSERT_TRUE(in->Skip(3));
    // At offset 19 this would reach 119, but the enclosing limit at 23 wins and leaves 4 bytes.
    CodedInputStream::Limit b = in->PushLimit(100);
    EXPECT_EQ(in->BytesUntilLimit(), 4) << source;
    in->PopLimit(b);
    // A negative length leaves the enclosing limit in force. Its result is still popped, innermost
    // first.
    CodedInputStream::Limit c = in->PushLimit(-1);
    EXPECT_EQ(in->BytesUntilLimit(), 4) << source;
    in->PopLimit(c);
    ASSERT_TRUE(in->Skip(4));
    EXPECT_FALSE(in->Skip(1)) << source;
    in->PopLimit(a);
    EXPECT_EQ(in->CurrentPosition(), 23) << source;
    uint32_t value;
    ASSERT_TRUE(in->ReadVarint32(&value)) << source;
    EXPECT_EQ(value, 24u) << source;
  });
}

TEST(CodedInputStreamTest, SkipStopsAtTheLimit) {
  Bytes bytes(30, 1);
  ForEachSource(bytes, [&](CodedInputStream* in, const std::string& source) {
    // The returned limit is dropped because the test ends inside it. Skipping 20 must use up the 8
    // bytes allowed and then fail.
    in->PushLimit(8);
    EXPECT_FALSE(in->Skip(20)) << source;
    EXPECT_EQ(in->CurrentPosition(), 8) << source;
    EXPECT_FALSE(in->Skip(-1));
  });
}

TEST(CodedInputStreamTest, ReadStringKeepsWhatWasThere) {
  Bytes bytes(60, 'x');
  ForEachSource(bytes, [&](CodedInputStream* in, const std::string& source) {
    std::string s = "old";
    // The 60 available bytes replace "old" even though the call fails, so a caller cannot count on
    // its string being unchanged after a failure.
    EXPECT_FALSE(in->ReadString(&s, 100)) << source;
    EXPECT_EQ(s, std::string(60, 'x')) << source;
  });
  CodedInputStream in(bytes.data(), 60);
  std::string s;
  EXPECT_FALSE(in.ReadString(&s, -1));
  ASSERT_TRUE(in.ReadString(&s, 0));
  EXPECT_EQ(s, "");
}

TEST(CodedInputStreamTest, HugeLengthDoesNotReserve) {
  Bytes bytes(10, 'y');
  ArrayInputStream source(bytes.data(), 10, 3);
  CodedInputStream in(&source);
  std::string s;
  // Two billion bytes are claimed and ten exist. A length comes from the input, so it alone must
  // not decide how much memory is allocated.
  EXPECT_FALSE(in.ReadString(&s, 2000000000));
  EXPECT_LT(s.capacity(), 1000u);
}

TEST(CodedInputStreamTest, TotalBytesLimitBelowPositionBecomesThePosition) {
  Bytes bytes(20, 0x01);
  CodedInputStream in(bytes.data(), 20);
  ASSERT_TRUE(in.Skip(10));
  // Position 10 is already past the requested 4, so the limit lands on 10 and the ten bytes left
  // in the array become unreadable.
  in.SetTotalBytesLimit(4, -1);
  EXPECT_EQ(in.BytesUntilTotalBytesLimit(), 0);
  uint32_t value;
  EXPECT_FALSE(in.ReadVarint32(&value));
}

TEST(CodedInputStreamTest, DestructorBacksTheSourceUpToTheLastByteRead) {
  Bytes bytes(100, 0x01);
  // Outlives both streams and keeps its position between them. Each inner scope must close before
  // ByteCount is checked, because the stream's destructor returns the unread bytes. The second
  // stream therefore starts at 10 and ends at 15.
  ArrayInputStream source(bytes.data(), 100);
  {
    CodedInputStream in(&source);
    ASSERT_TRUE(in.Skip(10));
  }
  EXPECT_EQ(source.ByteCount(), 10);
  {
    // Bytes cut off behind a limit go back too.
    CodedInputStream in(&source);
    in.PushLimit(5);
    ASSERT_TRUE(in.Skip(5));
  }
  EXPECT_EQ(source.ByteCount(), 15);
}

// Hands out one shared zero-filled chunk again and again, `total` bytes in all, so a huge
// stream never exists in memory.
class RepeatingSource : public ZeroCopyInputStream {
 public:
  explicit RepeatingSource(int64_t total) : total_(total), chunk_(1 << 16, 0) {}
  bool Next(const void** data, int* size) override {
    // Skip can leave position_ beyond total_, hence >= and not ==; past this line n is at least 1.
    if (position_ >= total_) return false;
    int n = static_cast<int>(std::min<int64_t>(chunk_.size(), total_ - position_));
    *data = chunk_.data();
    *size = n;
    position_ += n;
    return true;
  }
  // The following chunk starts at the first byte of chunk_ again, not at the byte backed up to.
  // That is correct only because every byte is zero.
  void BackUp(int count) override { position_ -= count; }
  bool Skip(int count) override {
    position_ += count;
    return position_ <= total_;
  }
  int64_t ByteCount() const override { return position_; }

 private:
  int64_t total_;
  int64_t position_ = 0;
  std::string chunk_;
};

TEST(CodedInputStreamTest, SeventyMebibyteStreamWarnsThenStopsAtTheTotalLimit) {
  internal::ScopedLogCapture capture;
  // Larger than the 64 MiB a stream accepts by default, so the loop below ends at the limit and
  // not at the end of the source.
  RepeatingSource source(70 << 20);
  int64_t read = 0;
  bool failed = false;
  {
    CodedInputStream in(&source);
    uint8_t buffer[4096];
    // 64 MiB is exactly 16384 buffers of 4096 bytes, so the failing read starts right at the limit
    // and no partial buffer is lost from the count.
    while (!failed) {
      if (in.ReadRaw(buffer, sizeof(buffer))) {
        read += sizeof(buffer);
      } else {
        failed = true;
      }
    }
  }
  EXPECT_EQ(read, 64 << 20);
  const std::string advice =
      " bytes).  To increase the limit (or to disable these warnings), see "
      "CodedInputStream::SetTotalBytesLimit() in vexora/quernet/io/coded_stream.h.";
  // ElementsAre demands exactly these messages in this order, so a warning repeated on later
  // chunks would fail the test.
  EXPECT_THAT(
      capture.messages(),
      ::testing::ElementsAre(
          "Reading dangerously large protocol message.  If the message turns out to be "
          "larger than 67108864 bytes, parsing will be halted for security reasons.  To "
          "increase the limit (or to disable these warnings), see "
          "CodedInputStream::SetTotalBytesLimit() in vexora/quernet/io/coded_stream.h.",
          "A protocol message was rejected because it was too big (more than 67108864" +
              advice,
          "The total number of bytes read was 67108864"));
  std::vector<internal::LogRecord> records = capture.records();
  EXPECT_EQ(records[0].level, internal::RUNTIME_LOGLEVEL_WARNING);
  EXPECT_EQ(records[1].level, internal::RUNTIME_LOGLEVEL_ERROR);
}

TEST(CodedInputStreamTest, WarningComesOnceTheThresholdIsReached) {
  internal::ScopedLogCapture capture;
  RepeatingSource source(1 << 20);
  CodedInputStream in(&source);
  // 3 << 16 is 196608 bytes, three whole chunks of the source.
  in.SetTotalBytesLimit(1 << 30, 3 << 16);
  // The skip passes the threshold without fetching; the next fetch warns, once.
  ASSERT_TRUE(in.Skip(3 << 16));
  EXPECT_TRUE(capture.messages().empty());
  uint8_t byte;
  ASSERT_TRUE(in.ReadRaw(&byte, 1));
  EXPECT_EQ(capture.messages().size(), 1u);
  // The current chunk has 65535 bytes left, so skipping 131072 leaves it and the next read has to
  // fetch again, now well past the threshold.
  ASSERT_TRUE(in.Skip(1 << 17));
  ASSERT_TRUE(in.ReadRaw(&byte, 1));
  EXPECT_EQ(capture.messages().size(), 1u);
}

// Reads nested sub-messages in field 1 the way generated parsers do.
bool ParseNested(CodedInputStream* in) {
  while (true) {
    uint32_t tag = in->ReadTag();
    // Tag 0 also comes from a zero byte or a cut varint, so the end has to be confirmed.
    if (tag == 0) return in->ConsumedEntireMessage();
    // 0x0A is (1 << 3) | 2: field 1 with the length-delimited wire type.
    if (tag != 0x0A) return false;
    uint32_t length;
    if (!in->ReadVarint32(&length)) return false;
    // The returned limit is the enclosing one, needed to leave this level again; a negative budget
    // means the nesting is too deep.
    auto [limit, budget] = in->IncrementRecursionDepthAndPushLimit(static_cast<int>(length));
    if (budget < 0) return false;
    // The inner call stops at the limit just pushed. A failure returns without popping, so the
    // stream must not be parsed further.
    if (!ParseNested(in)) return false;
    if (!in->DecrementRecursionDepthAndPopLimit(limit)) return false;
  }
}

Bytes Nested(int depth) {
  Bytes inner;
  // Wraps from the inside out: depth 1 gives 0A 00, depth 2 gives 0A 02 0A 00.
  for (int i = 0; i < depth; ++i) {
    Bytes outer = {0x0A};
    uint32_t n = static_cast<uint32_t>(inner.size());
    // Each level adds two bytes until the body reaches 128 after 64 levels; the 65th then needs
    // the two-byte length 0x80 0x01.
    while (n >= 0x80) {
      outer.push_back(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    outer.push_back(static_cast<uint8_t>(n));
    outer.insert(outer.end(), inner.begin(), inner.end());
    inner.swap(outer);
  }
  return inner;
}

TEST(CodedInputStreamTest, RecursionBudgetAllowsOneHundredLevels) {
  // The push for level 101 is the first to report a negative budget.
  for (auto [depth, ok] : {std::pair{1, true}, {100, true}, {101, false}}) {
    Bytes bytes = Nested(depth);
    CodedInputStream in(bytes.data(), static_cast<int>(bytes.size()));
    EXPECT_EQ(ParseNested(&in), ok) << depth;
  }
}

TEST(CodedInputStreamTest, SubMessageEndingOnAZeroByteFailsTheEnclosingRead) {
  // The length 2 covers both zero bytes. The inner call reads the first as tag 0 short of its
  // limit, which is no legitimate end, and the failure passes outward.
  Bytes bytes = {0x0A, 0x02, 0x00, 0x00};
  CodedInputStream in(bytes.data(), 4);
  EXPECT_FALSE(ParseNested(&in));
}

}  // namespace
}  // namespace zud
