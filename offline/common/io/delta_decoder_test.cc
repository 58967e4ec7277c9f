/*
 * Checks the decoder against deltas written by a test encoder, which also supplies the expected
 * target, and against windows assembled byte by byte for malformed input. Most tests go through
 * Decode, which drains the stream and records its output, chunk sizes, byte count and failure
 * state. The tests of BackUp, Skip and source positions drive the decoder by hand, since they
 * depend on what happens between calls.
 */
#include "offline/common/io/delta_decoder.h"

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/delta_test_encoder.h"
#include "serialization/zero_copy_stream_impl.h"
#include "testing/bytes.h"

namespace zud {
namespace {

using I = DeltaInstruction;

struct Decoded {
  std::string output;
  std::vector<int> chunks;
  bool failed = false;
  int64_t byte_count = 0;
};

// Decodes with both inputs handed out in chunks of `block` bytes.
Decoded Decode(const std::string& source, const std::string& delta, int block = -1) {
  ArrayInputStream source_stream(source.data(), static_cast<int>(source.size()), block);
  ArrayInputStream delta_stream(delta.data(), static_cast<int>(delta.size()), block);
  DeltaDecoder decoder(&source_stream, &delta_stream);
  Decoded d;
  const void* data;
  int size;
  while (decoder.Next(&data, &size)) {
    d.output.append(static_cast<const char*>(data), size);
    d.chunks.push_back(size);
  }
  // Next answers false at a clean end and on failure alike, so only failed() tells them apart.
  // Draining the stream first also brings the last window's checksum into the result.
  d.failed = decoder.failed();
  d.byte_count = decoder.ByteCount();
  return d;
}

std::string Source(size_t n) { return SampleData(n, 7); }

// A window in raw bytes, for inputs the encoder would never write.
std::string RawWindow(uint32_t skip, uint32_t segment, uint32_t adler, const std::string& data,
                      uint32_t count, const std::string& code) {
  // Only the data length is derived from its argument. The segment length, checksum and
  // instruction count are written as given, so a case can announce more than it supplies.
  std::string w;
  AppendDeltaVarint(skip, &w);
  AppendDeltaVarint(segment, &w);
  for (int shift = 0; shift < 32; shift += 8) w.push_back(static_cast<char>(adler >> shift));
  AppendDeltaVarint(static_cast<uint32_t>(data.size()), &w);
  AppendDeltaVarint(count, &w);
  return w + data + code;
}

uint32_t Adler(const std::string& s) {
  // The inner call gives the starting value 1, so Adler("") is 1. That is the checksum the raw
  // windows below pass when they produce no output.
  return static_cast<uint32_t>(adler32(adler32(0, nullptr, 0),
                                       reinterpret_cast<const Bytef*>(s.data()),
                                       static_cast<uInt>(s.size())));
}

// Instructions that make the encoder write `opcode`, after two COPYs that put addresses 300
// and 600 into the same cache's second and third blocks.
std::vector<I> InstructionsFor(int opcode) {
  // The size 5 matters: the table pairs a COPY with a following ADD only at COPY size 4, so the
  // second setup COPY cannot merge with an ADD of 1 that is under test. Address 300 lands in slot
  // 300, reached by mode 7, and 600 in slot 600, reached by mode 8.
  std::vector<I> out = {I::Copy(300, 5, 0), I::Copy(600, 5, 0)};
  const DeltaCode& code = DeltaCodeTable()[opcode];
  for (const DeltaCodeHalf* half : {&code.first, &code.second}) {
    if (half->op == DeltaOp::kNone) continue;
    const bool explicit_size = half->size == 0;
    // 40 is above the largest sizes the table holds, 17 for ADD and 18 for COPY, so it can only be
    // written after the opcode.
    const uint32_t size = explicit_size ? 40 : half->size;
    switch (half->op) {
      case DeltaOp::kAdd:
        out.push_back(I::Add(std::string(size, static_cast<char>('a' + opcode % 26)),
                             explicit_size));
        break;
      case DeltaOp::kRun:
        out.push_back(I::Run('r', size));
        break;
      case DeltaOp::kCopy: {
        const int mode = half->mode;
        // Mode 6 finds address 0 in the zeroed cache. The other addresses start at 700 because
        // near modes add an unsigned value to an entry, here 300, 600 or 0, and cannot reach below
        // it. The highest end, 799 + 40, still lies inside the 1024-byte segment.
        const uint32_t address = mode == 6 ? 0 : mode == 7 ? 300 : mode == 8 ? 600 : 700 + opcode % 100;
        out.push_back(I::Copy(address, size, mode, explicit_size));
        break;
      }
      case DeltaOp::kNone:
        break;
    }
  }
  return out;
}

TEST(DeltaDecoderTest, DecodesEveryOpcode) {
  const std::string source = Source(1024);
  for (int opcode = 0; opcode < 256; ++opcode) {
    SCOPED_TRACE(opcode);
    DeltaWindowSpec window;
    window.segment_length = 1024;
    window.instructions = InstructionsFor(opcode);
    const EncodedDelta e = EncodeDelta(source, {window});
    // Confirms that the encoder really chose this opcode; without it a matching output would say
    // nothing about the table entry.
    ASSERT_EQ(e.opcodes.back(), opcode);
    const Decoded d = Decode(source, e.delta);
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.output, e.target);
  }
}

TEST(DeltaDecoderTest, DecodesWindowSequences) {
  const std::string source = Source(5000);
  struct Case {
    const char* name;
    std::vector<DeltaWindowSpec> windows;
    bool combine;
  };
  // Skips count from the end of the previous segment, so the three windows of the skip case cover
  // source bytes 100 to 400, 1400 to 1450 and 1450 to 3450. In the relative case, address 3000 at
  // target position 0 is an offset of -3000, sent as zig-zag 5999. In the near-cache case the
  // first four COPYs fill the entries with 1000, 2000, 3000 and 3500; mode 2 then needs only 10 to
  // reach 1010, and each later mode still finds its old entry, because the ring has replaced only
  // the slots before it.
  const std::vector<Case> cases = {
      {"version only", {}, true},
      {"window without instructions, then one with",
       {{0, 100, {}}, {10, 200, {I::Copy(5, 50), I::Add("xyz")}}},
       true},
      {"skips between segments and unused data",
       {{100, 300, {I::Copy(0, 300)}, "unused"},
        {1000, 50, {I::Add("a"), I::Copy(10, 20), I::Run('z', 7)}},
        {0, 2000, {I::Copy(1999, 1), I::Copy(0, 1999)}}},
       true},
      {"no pairing", {{0, 500, {I::Add("ab"), I::Copy(4, 4), I::Copy(9, 4), I::Add("c")}}}, false},
      {"relative address ahead of the target position",
       {{0, 4000, {I::Copy(3000, 10, 1), I::Copy(2, 10, 1), I::Copy(3990, 10, 1)}}},
       true},
      {"near cache after several copies",
       {{0, 4000,
         {I::Copy(1000, 8), I::Copy(2000, 8), I::Copy(3000, 8), I::Copy(3500, 8),
          I::Copy(1010, 8, 2), I::Copy(2020, 8, 3), I::Copy(3030, 8, 4), I::Copy(3600, 8, 5)}}},
       true},
      {"same cache across its three blocks",
       {{0, 4000,
         {I::Copy(3210, 6), I::Copy(3210, 6, 6 + (3210 % 768) / 256), I::Copy(100, 6),
          I::Copy(100, 6, 6), I::Copy(700, 6), I::Copy(700, 6, 8)}}},
       true},
      {"segment of the whole source", {{0, 5000, {I::Copy(0, 5000)}}}, true},
      {"empty segment", {{0, 0, {I::Add("only data"), I::Run('-', 3)}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeltaEncoderOptions options;
    options.combine = c.combine;
    const EncodedDelta e = EncodeDelta(source, c.windows, options);
    // Blocks of 1 byte split every multi-byte varint, checksum and segment across input buffers;
    // blocks of 7 mix split and whole fields.
    for (int block : {-1, 1, 7}) {
      const Decoded d = Decode(source, e.delta, block);
      EXPECT_FALSE(d.failed) << block;
      EXPECT_EQ(d.output, e.target) << block;
      EXPECT_EQ(d.byte_count, static_cast<int64_t>(e.target.size()));
    }
  }
}

TEST(DeltaDecoderTest, RunArrivesInChunksOf1024) {
  // A RUN takes its byte from the window's data, so the source and the segment may both be empty.
  const EncodedDelta e = EncodeDelta("", {{0, 0, {I::Run('q', 3000)}}});
  const Decoded d = Decode("", e.delta);
  EXPECT_FALSE(d.failed);
  EXPECT_THAT(d.chunks, testing::ElementsAre(1024, 1024, 952));
  EXPECT_EQ(d.output, std::string(3000, 'q'));
}

TEST(DeltaDecoderTest, BackUpSkipAndByteCount) {
  const std::string source = Source(1000);
  const EncodedDelta e =
      EncodeDelta(source, {{0, 1000, {I::Copy(0, 600), I::Run('x', 2500), I::Add("tail")}}});
  ArrayInputStream source_stream(source.data(), static_cast<int>(source.size()));
  ArrayInputStream delta_stream(e.delta.data(), static_cast<int>(e.delta.size()));
  DeltaDecoder decoder(&source_stream, &delta_stream);
  const void* data;
  int size;
  ASSERT_TRUE(decoder.Next(&data, &size));
  // A COPY comes out as one chunk whatever its size; only a RUN is cut into pieces.
  ASSERT_EQ(size, 600);
  decoder.BackUp(100);
  EXPECT_EQ(decoder.ByteCount(), 500);
  ASSERT_TRUE(decoder.Next(&data, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), source.substr(500, 100));
  // 600 bytes have been taken by now. Skipping 2000 of the 2500 run bytes ends inside the second
  // chunk of 1024, so 48 bytes are backed up and the count is 2600.
  ASSERT_TRUE(decoder.Skip(2000));  // across RUN chunks
  EXPECT_EQ(decoder.ByteCount(), 2600);
  std::string rest;
  while (decoder.Next(&data, &size)) rest.append(static_cast<const char*>(data), size);
  EXPECT_FALSE(decoder.failed());
  EXPECT_EQ(rest, std::string(500, 'x') + "tail");
  // The stream has ended, so even a single byte cannot be skipped.
  EXPECT_FALSE(decoder.Skip(1));
}

TEST(DeltaDecoderTest, HoldsNoSourceBytesBetweenCalls) {
  // Two windows over the start of a large source, handed out in blocks of 4096 bytes: the
  // first window's segment ends at 1500, the second's at 6500.
  const std::string source = Source(100000);
  const EncodedDelta e = EncodeDelta(source, {{500, 1000, {I::Copy(0, 10), I::Add("x")}},
                                              {2000, 3000, {I::Copy(5, 20), I::Run('r', 3)}}});
  for (const bool abandoned : {false, true}) {
    SCOPED_TRACE(abandoned ? "abandoned in the second window" : "read to the end");
    auto source_stream =
        std::make_unique<ArrayInputStream>(source.data(), static_cast<int>(source.size()), 4096);
    ArrayInputStream delta_stream(e.delta.data(), static_cast<int>(e.delta.size()));
    DeltaDecoder decoder(source_stream.get(), &delta_stream);
    // Construction reads the version from the delta only.
    EXPECT_EQ(source_stream->ByteCount(), 0);
    std::vector<int64_t> positions;
    const void* data;
    int size;
    while (decoder.Next(&data, &size)) {
      // The chunks are a COPY and an ADD from the first window, then a COPY and a RUN from the
      // second. A decoder that kept its block of 4096 would show 4096 here instead of 1500, and
      // 8192 instead of 6500.
      positions.push_back(source_stream->ByteCount());
      // The third chunk is the first of the second window, so the decoder is dropped with an
      // instruction still pending.
      if (abandoned && positions.size() == 3) break;
    }
    if (abandoned) {
      EXPECT_THAT(positions, testing::ElementsAre(1500, 1500, 6500));
      // The source may go first: the decoder's destruction must not touch it.
      source_stream.reset();
    } else {
      EXPECT_FALSE(decoder.failed());
      EXPECT_THAT(positions, testing::ElementsAre(1500, 1500, 6500, 6500));
      // The call that found the end of the delta must not have read the source either.
      EXPECT_EQ(source_stream->ByteCount(), 6500);
    }
  }
}

TEST(DeltaDecoderTest, BadBackUpFailsTheStream) {
  const std::string source = Source(100);
  const EncodedDelta e = EncodeDelta(source, {{0, 100, {I::Copy(0, 50), I::Copy(50, 50)}}});
  // The first chunk is 50 bytes long. In the first case 10 and 5 would fit together, but a second
  // BackUp without a Next between is refused regardless of its size.
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"twice in a row", {10, 5}},
      {"more than the chunk", {51}},
      {"negative", {-1}},
  };
  for (const auto& [name, backups] : cases) {
    SCOPED_TRACE(name);
    ArrayInputStream source_stream(source.data(), static_cast<int>(source.size()));
    ArrayInputStream delta_stream(e.delta.data(), static_cast<int>(e.delta.size()));
    DeltaDecoder decoder(&source_stream, &delta_stream);
    const void* data;
    int size;
    ASSERT_TRUE(decoder.Next(&data, &size));
    for (int count : backups) decoder.BackUp(count);
    EXPECT_TRUE(decoder.failed());
    // The failure is tested before any backed-up bytes, so the 10 bytes accepted in the first case
    // are not handed out again.
    EXPECT_FALSE(decoder.Next(&data, &size));
  }
}

TEST(DeltaDecoderTest, RejectsBadDeltas) {
  const std::string source = Source(1000);
  const std::string v1 = "\x01";
  const EncodedDelta good = EncodeDelta(source, {{0, 100, {I::Copy(0, 100)}}});
  // COPY mode 0, size 4, address 97: ends one byte past a 100-byte segment.
  const std::string past_segment_code = Bytes({0x14, 0x61});
  // ADD with its size after the opcode: 5 bytes asked, 4 present.
  const std::string add5 = Bytes({0x01, 0x05});
  // COPY mode 1, size 4, zig-zag 2 = back 1 from position 0.
  const std::string back_past_start = Bytes({0x24, 0x02});
  struct Case {
    const char* name;
    std::string source;
    std::string delta;
  };
  std::string changed_source = source;
  // Byte 50 lies inside the 100 bytes copied, so the delta itself stays well formed and only the
  // checksum can reveal the change.
  changed_source[50] ^= 1;
  // Some cases depend on exact bytes. Opcode 0x73 is a COPY in mode 6 with its size following, so
  // 0x04 is the size and the address byte is absent. Opcode 0x03 is an ADD of 2 that uses all the
  // data with a correct checksum, leaving the second opcode to fail. The cut at 6 bytes keeps
  // skip, segment length and checksum; the five bytes after it encode 2^31 - 1, which passes the
  // INT_MAX test and fails in the first read step.
  const std::vector<Case> cases = {
      {"empty delta", source, ""},
      {"version 2", source, "\x02"},
      {"version 0", source, std::string(1, '\0')},
      {"wrong checksum", source,
       EncodeDelta(source, {{0, 100, {I::Copy(0, 100)}, "", true}}).delta},
      {"wrong checksum of the first of two windows", source,
       EncodeDelta(source, {{0, 100, {I::Copy(0, 100)}, "", true}, {0, 10, {I::Copy(0, 10)}}})
           .delta},
      {"changed base byte", changed_source, good.delta},
      {"copy ends past its segment", source,
       v1 + RawWindow(0, 100, Adler(source.substr(97, 4)), "", 1, past_segment_code)},
      {"add beyond the data", source, v1 + RawWindow(0, 0, Adler("abcd"), "abcd", 1, add5)},
      {"run without a data byte", source, v1 + RawWindow(0, 0, 1, "", 1, Bytes({0x00, 0x05}))},
      {"relative address before the segment", source,
       v1 + RawWindow(0, 100, 1, "", 1, back_past_start)},
      {"same-cache mode without its byte", source, v1 + RawWindow(0, 100, 1, "", 1, "\x73\x04")},
      {"more opcodes announced than present", source,
       v1 + RawWindow(0, 0, Adler("ab"), "ab", 3, "\x03")},
      {"segment past the end of the source", source,
       v1 + RawWindow(900, 101, 1, "", 0, "")},
      {"segment of 2^31 bytes", source, v1 + RawWindow(0, 0x80000000u, 1, "", 0, "")},
      {"data of 2^31 - 1 bytes that never arrive", source,
       v1 + RawWindow(0, 0, 1, "", 0, "").substr(0, 6) + Bytes({0xff, 0xff, 0xff, 0xff, 0x07, 0x00})},
      {"window header cut short", source, v1 + "\x05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Decode(c.source, c.delta).failed);
  }
}

TEST(DeltaDecoderTest, DeliversGoodWindowsBeforeAFailingChecksum) {
  const std::string source = Source(300);
  const EncodedDelta e = EncodeDelta(
      source, {{0, 100, {I::Copy(0, 100)}}, {0, 100, {I::Copy(0, 100)}, "", true}});
  // The mismatch is noticed only by the Next call after the second window's last chunk, so all 200
  // bytes arrive first.
  const Decoded d = Decode(source, e.delta);
  EXPECT_TRUE(d.failed);
  EXPECT_EQ(d.output, e.target);  // the bad window's bytes come out; its end is refused
}

TEST(DeltaDecoderTest, EveryTruncationInsideAWindowFails) {
  const std::string source = Source(2000);
  const EncodedDelta e = EncodeDelta(
      source, {{0, 500, {I::Add("hello"), I::Copy(7, 300), I::Run('k', 1500)}, "pad"},
               {20, 900, {I::Copy(899, 1), I::Copy(0, 450, 1), I::Add("!")}}});
  // The delta has no window count, so a cut exactly between windows reads as a shorter delta.
  const size_t first_window_end =
      EncodeDelta(source, {{0, 500, {I::Add("hello"), I::Copy(7, 300), I::Run('k', 1500)}, "pad"}})
          .delta.size();
  for (size_t n = 0; n < e.delta.size(); ++n) {
    // A cut at 1 leaves just the version, which is a valid delta with an empty target.
    if (n == 1 || n == first_window_end) continue;
    SCOPED_TRACE(n);
    EXPECT_TRUE(Decode(source, e.delta.substr(0, n)).failed);
  }
  // The control: the uncut delta decodes, so the failures above come from the cuts alone.
  EXPECT_FALSE(Decode(source, e.delta).failed);
}

}  // namespace
}  // namespace zud
