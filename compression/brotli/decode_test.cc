/*
 * Tests the Brotli decoder on streams made in three ways: meta-blocks described to StreamEncoder,
 * data compressed by CompressForTest, and headers written bit by bit for malformed input. Decode
 * runs a stream through the streaming interface in one call and returns the error code, output,
 * visited states and ring size for the tests to compare. Most of the tests loop over a table of
 * named cases, with SCOPED_TRACE naming the failing one. BrotliDecodeBuffer and BrotliDecodedSize
 * are checked on the same kinds of streams.
 */
#include "compression/brotli/decode.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "compression/brotli/decode_state.h"
#include "compression/brotli/dictionary.h"
#include "compression/brotli/test_encoder.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

using brotli_test::BitWriter;
using brotli_test::Command;
using brotli_test::CompressedMetaBlock;
using brotli_test::DistanceMode;
using brotli_test::StreamEncoder;

// Fails the allocation with the given number (1-based); 0 never fails.
struct FailingAllocator {
  int fail_at = 0;
  int count = 0;
  // The opaque pointer is the one given to BrotliDecodeStateInit. The counter advances before the
  // comparison, so 0 can't match, and just the one numbered request fails; those after it succeed
  // again.
  static void* Alloc(void* opaque, size_t size) {
    auto* a = static_cast<FailingAllocator*>(opaque);
    if (++a->count == a->fail_at) return nullptr;
    return std::malloc(size);
  }
  static void Free(void*, void* p) { std::free(p); }
};

struct DecodeRun {
  int code = 0;
  std::string output;
  uint32_t visited = 0;
  int ring_size = 0;
};

// Decodes the whole stream in a single call with all input and output space available up front.
// The default capacity of 4 MiB is well above the largest round-trip output, about 100 KB, so
// running out of output happens only where a test asks for it.
DecodeRun Decode(const std::string& stream, size_t capacity = 1 << 22, int fail_alloc_at = 0) {
  // Declared before the state and alive until after the cleanup, because the state keeps using it
  // for its allocations.
  FailingAllocator allocator{fail_alloc_at};
  BrotliDecodeState s;
  BrotliDecodeStateInit(&s, FailingAllocator::Alloc, FailingAllocator::Free, &allocator);
  std::string out(capacity, '\0');
  // The input in a buffer of exactly its size, so that ASan sees any read past its end.
  const std::vector<uint8_t> input(stream.begin(), stream.end());
  size_t avail_in = input.size();
  const uint8_t* next_in = input.data();
  size_t avail_out = capacity;
  uint8_t* next_out = reinterpret_cast<uint8_t*>(out.data());
  size_t total = 0;
  BrotliDecodeStream(&avail_in, &next_in, &avail_out, &next_out, &total, &s);
  // The results are taken before the cleanup, while the state's fields still describe the run. The
  // output is cut to the total the decoder reported, so bytes it didn't count are not compared.
  DecodeRun run{s.error_code, out.substr(0, total), s.visited_states, s.ringbuffer_size};
  BrotliDecodeStateCleanup(&s);
  return run;
}

// A word of the static dictionary as the decoder addresses it.
int DictionaryDistance(int max_distance, int length, int index, int transform) {
  // A distance above max_distance names a word: the distance minus max_distance minus 1 holds the
  // index in its low kDictionarySizeBits[length] bits and the transform above them. With
  // max_distance 2, index 1 and transform 0 the distance is 4. The index has to fit its bits, or
  // it would spill into the transform.
  return max_distance + 1 + ((transform << kDictionarySizeBits[length]) | index);
}

// A copy length of 0 marks a command that has literals only, as used for the tail of a meta-block.
Command Literals(const std::string& s) { return Command{s, 0, DistanceMode::kExplicit, 0, ""}; }
Command Copy(const std::string& lits, int len, int distance) {
  return Command{lits, len, DistanceMode::kExplicit, distance, ""};
}
// Here the fourth field holds a short distance code, 0 to 15, instead of a distance.
Command ShortCode(const std::string& lits, int len, int code) {
  return Command{lits, len, DistanceMode::kShortCode, code, ""};
}
// The last field is the text the word should expand to. Its size may differ from len, which is the
// length of the untransformed word: "time" with transform 73 gives 17 bytes.
Command Word(const std::string& lits, int len, int distance, const std::string& bytes) {
  return Command{lits, len, DistanceMode::kExplicit, distance, bytes};
}

// The expected output comes from the same encoder that writes the stream, so a case states its
// content once. The callback has to end with a last meta-block itself.
std::string Stream(int window_bits, const std::function<void(StreamEncoder*)>& build,
                   std::string* expected) {
  StreamEncoder e(window_bits);
  build(&e);
  *expected = e.expected_output();
  return e.Finish();
}

struct RoundTripCase {
  const char* name;
  int window_bits;
  std::function<void(StreamEncoder*)> build;
};

// Repeatable text with some multi-byte UTF-8 words. The standard fixes the sequence of mt19937, so
// a seed gives the same text on every platform. The modulus 13 has to match the number of words,
// and the final resize may cut a multi-byte character in half.
std::string Text(size_t n, uint32_t seed) {
  static const char* kWords[] = {"the ", "map ", "road ", "turn ", "left ", "right ", "north ",
                                 "exit ", "Ávila ", "straße ", "東京 ", "\n", ", "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += kWords[rng() % 13];
  s.resize(n);
  return s;
}

// Repeatable binary data that mixes short repeats with fresh groups of four bytes, two of full
// range and two below 16.
std::string Binary(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    const uint32_t v = rng();
    // The start lies 1 to 64 bytes before the end, so more than 64 bytes must exist. substr clips
    // the length at the end of the string: v = 66 starts 3 bytes back and asks for 16, but adds
    // just 3.
    if (v % 3 == 0 && s.size() > 64) {
      s += s.substr(s.size() - 1 - v % 64, 1 + v % 17);  // repeats
    } else {
      for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & (k < 2 ? 0xFF : 0x0F)));
    }
  }
  s.resize(n);
  return s;
}

// The lambdas capture abc by value because they run after this function has returned.
std::vector<RoundTripCase> RoundTripCases() {
  const std::string abc = "abcdefghijklmnopqrstuvwxyz";
  std::vector<RoundTripCase> cases = {
      {"EmptyLastOnly", 16, [](StreamEncoder* e) { e->AddEmptyLast(); }},
      {"UncompressedThenEmptyLast", 10,
       [](StreamEncoder* e) {
         // The format has no uncompressed flag on a last meta-block, so uncompressed data needs an
         // empty last one after it.
         e->AddUncompressed("hello");
         e->AddEmptyLast();
       }},
      {"MetadataIsSkipped", 17,
       [](StreamEncoder* e) {
         // Metadata of size 0 has no length bytes; 300 needs two, since 299 doesn't fit in one.
         // Neither adds to the output, which is just "data".
         e->AddMetadata("");
         e->AddMetadata(std::string(300, 'm'));
         e->AddUncompressed("data");
         e->AddEmptyLast();
       }},
      {"OneSymbolLiteralCodeUsesNoBits", 18,
       [](StreamEncoder* e) {
         CompressedMetaBlock b;
         // A code with a single symbol spends no bits per literal, so the decoder has to produce
         // eight bytes without reading any literal bits.
         b.commands = {Literals("aaaaaaaa")};
         e->AddCompressed(b, true);
       }},
      {"SimpleCodesOfTwoThreeFourSymbols", 20,
       [](StreamEncoder* e) {
         // The literals use four symbols with uneven counts (a 11, b 7, c 5, d 2), and the four
         // commands differ in insert length. Distances 2, 3 and 4 fall on just two distance
         // symbols, since 3 and 4 share one.
         CompressedMetaBlock b;
         b.commands = {Copy("ab", 2, 2), Copy("abc", 3, 3), Copy("abcd", 4, 4),
                       Literals("aaaaaaaabbbbcccd")};
         e->AddCompressed(b, true);
       }},
      {"ComplexCodesWithAndWithoutRepeatCodes", 22,
       [abc](StreamEncoder* e) {
         // The four variants pair both settings of use_rle with both of hskip. The first copy
         // takes 30 bytes from 26 back, so its last 4 repeat bytes the copy itself wrote.
         for (int variant = 0; variant < 4; ++variant) {
           CompressedMetaBlock b;
           b.code_options.force_complex = true;
           b.code_options.use_rle = variant % 2 == 0;
           b.code_options.hskip = variant < 2 ? -1 : 0;
           b.commands = {Copy(abc + abc.substr(0, 7), 30, 26), Copy("0123456789", 5, 1)};
           e->AddCompressed(b, false);
         }
         // With 256 equally frequent literals the code is completely flat, the opposite of the
         // skewed codes above.
         CompressedMetaBlock flat;  // every literal once: equal 8-bit codes
         std::string all;
         for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
         flat.commands = {Literals(all)};
         e->AddCompressed(flat, true);
       }},
      {"OverlappingCopyRepeatsLastByte", 16,
       [](StreamEncoder* e) {
         CompressedMetaBlock b;
         // Distance 1 with length 40 reads each byte right after it was written: the result is x,
         // then 41 times y, then z.
         b.commands = {Copy("xy", 40, 1), Literals("z")};
         e->AddCompressed(b, true);
       }},
      {"ShortDistanceCodesAndImplicitDistance", 16,
       [abc](StreamEncoder* e) {
         CompressedMetaBlock b;
         // The first command puts 78 literals out, so the explicit distances 40 to 55 below have
         // data to reach.
         b.commands = {Copy(abc + abc + abc, 4, 20)};
         // Each short code after an explicit distance, so every code resolves inside the output.
         for (int code = 0; code < 16; ++code) {
           b.commands.push_back(Copy("", 4, 40 + code));
           b.commands.push_back(ShortCode("-", 3, code));
         }
         b.commands.push_back(Command{"+", 5, DistanceMode::kImplicitLast, 0, ""});
         // Ten literals take insert code 8, while the two implicit-distance cells of the command
         // table hold insert codes 0 to 7 only. This command therefore can't use an
         // implicit-distance symbol, unlike the one before it.
         b.commands.push_back(Command{std::string(10, 'q'), 5, DistanceMode::kImplicitLast, 0, ""});
         b.commands.push_back(Literals("end"));
         e->AddCompressed(b, true);
       }},
      {"DirectDistanceCodesAndPostfixBits", 18,
       [abc](StreamEncoder* e) {
         // Pairs of postfix bits and direct codes. The direct count has to be a multiple of 1 <<
         // npostfix and at most 15 << npostfix, so {3, 120} is the largest pair there is; with it,
         // all the distances below are direct codes.
         const int params[][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 120}};
         for (const auto& p : params) {
           CompressedMetaBlock b;
           b.npostfix = p[0];
           b.ndirect = p[1];
           // Distance 40 is valid even in the first meta-block, where 26 + 6 + 1 + 7 + 1 = 41
           // bytes precede that copy.
           b.commands = {Copy(abc, 6, 3), Copy("!", 7, 26), Copy("?", 9, 40), Copy("#", 4, 5)};
           e->AddCompressed(b, false);
         }
         e->AddEmptyLast();
       }},
      {"LongLengthsWithManyExtraBits", 24,
       [](StreamEncoder* e) {
         CompressedMetaBlock b;
         // All the lengths except the insert of 1 fall in the open-ended last ranges with 24 extra
         // bits: insert 30000 is 22594 + 7406, copy 70000 is 2118 + 67882, and the second copy is
         // 2118 + 5. The long copy also overlaps itself, as 70000 exceeds its distance.
         b.commands = {Copy(Text(30000, 1), 70000, 29999), Copy("x", 2118 + 5, 1)};
         e->AddCompressed(b, true);
       }},
      {"BlockSwitchesInAllCategories", 16,
       [](StreamEncoder* e) {
         CompressedMetaBlock b;
         // The commands carry 121 literals, the 120 of t plus "k", and five copies. The splits
         // below have to cover at least those numbers.
         const std::string t = Text(120, 2);
         b.commands = {Copy(t.substr(0, 40), 5, 7), Copy(t.substr(40, 40), 6, 3),
                       Copy(t.substr(80, 30), 4, 11), Copy("", 8, 2), Copy("k", 5, 1),
                       Literals(t.substr(110, 10))};
         // Types chosen to use codes 0 (second-to-last), 1 (last + 1) and n + 2.
         b.literal_split = {{0, 10}, {1, 20}, {0, 5}, {2, 30}, {1, 15}, {2, 1000}};
         // The last entry of each split is larger than what is left, so no category runs out: the
         // first five literal blocks take 80 of the 121 literals and the sixth allows 1000.
         b.command_split = {{0, 1}, {1, 2}, {0, 1}, {1, 10}};
         b.distance_split = {{0, 2}, {1, 1}, {0, 1}, {1, 5}};
         b.context_modes = {0, 1, 2};
         // One row of 64 contexts per literal block type: type 0 uses tree 0, type 1 spreads over
         // trees 0 to 2, and type 2 uses tree 3 throughout.
         b.literal_context_map.assign(64 * 3, 0);
         for (int c = 0; c < 64; ++c) b.literal_context_map[64 + c] = c % 3;
         for (int c = 0; c < 64; ++c) b.literal_context_map[128 + c] = 3;
         // Two distance block types with four contexts each; the second row reverses the trees, so
         // taking the wrong type picks the wrong tree.
         b.distance_context_map = {0, 1, 0, 1, 1, 1, 0, 0};
         e->AddCompressed(b, true);
       }},
      {"ContextModesWithContextMaps", 19,
       [](StreamEncoder* e) {
         // Four modes by two map encodings give eight meta-blocks in one stream. Mode 3, the
         // signed one, gets binary data; the others get text.
         for (int mode = 0; mode < 4; ++mode) {
           for (int imtf = 0; imtf < 2; ++imtf) {
             CompressedMetaBlock b;
             const std::string t = mode == 3 ? Binary(500, mode) : Text(500, mode);
             b.commands = {Copy(t, 20, 100), Literals(t.substr(0, 50))};
             b.context_modes = {mode};
             b.literal_context_map.resize(64);
             // Zero runs, values reused out of order (move-to-front), and a spread of trees.
             for (int c = 0; c < 64; ++c) {
               // The map opens with 21 zeros, as c = 20 also gives 140 % 5 = 0, and then cycles
               // through trees 2, 4, 1, 3, 0.
               b.literal_context_map[c] = static_cast<uint8_t>(c < 20 ? 0 : (c * 7) % 5);
             }
             b.use_imtf = imtf != 0;
             b.rle_max = imtf ? -1 : 0;
             e->AddCompressed(b, false);
           }
         }
         e->AddEmptyLast();
       }},
      {"DictionaryWordsWithTransforms", 16,
       [](StreamEncoder* e) {
         CompressedMetaBlock b;
         int out = 0;  // output so far: the largest backward distance below the window
         auto word = [&](const std::string& lits, int len, int index, int transform,
                         const std::string& bytes) {
           // The literals count before the distance is computed, because the word is addressed
           // relative to the output just before it, and the word's own bytes count afterwards. The
           // calls sit in a braced list, which is evaluated left to right, so the running total
           // follows the order of the commands.
           out += static_cast<int>(lits.size());
           Command c = Word(lits, len, DictionaryDistance(out, len, index, transform), bytes);
           out += static_cast<int>(bytes.size());
           return c;
         };
         // "time" is word 0 of length 4, "down" word 1.
         b.commands = {word("<", 4, 0, 0, "time"),
                       word("|", 4, 0, 9, "Time"),
                       word("|", 4, 0, 44, "TIME"),
                       word("|", 4, 0, 3, "ime"),
                       word("|", 4, 0, 12, "tim"),
                       word("|", 4, 0, 73, " the time of the "),
                       word("|", 4, 0, 102, "\xc2\xa0time"),
                       word("|", 4, 1, 120, " Down='"),
                       word("|", 5, 894, 44, "\xc3\x81REA"),
                       word("|", 4, 527, 9, "\xe2\x80\x9cs"),
                       word("|", 4, 527, 44, "\xe2\x80\x9cS"),
                       word("|", 4, 0, 54, ""),
                       word("|", 24, 0, 0, "<script type=\"text/javas"),
                       // Word references are not cached: code 0 is still the initial 4.
                       ShortCode("", 4, 0), Literals(">")};
         e->AddCompressed(b, true);
       }},
      {"DistanceCodeZeroResolvingToWordLeavesCache", 16,
       [](StreamEncoder* e) {
         // The seven literals bring the output to 2 + 4 + 7 = 13 bytes, so the distance 11 of code
         // 1 is an ordinary copy and not another word.
         CompressedMetaBlock b;
         // The cache starts at 4, 11, 15, 16; with 2 bytes out, code 0 (distance 4) is word
         // number 4 - 2 - 1 = 1 of length 4 ("down"). Code 1 then still means 11.
         b.commands = {Command{"ab", 4, DistanceMode::kShortCode, 0, "down"},
                       ShortCode("xxxxxxx", 4, 1), Literals("!")};
         e->AddCompressed(b, true);
       }},
      {"DistanceCodeZeroIsNotCached", 16,
       [abc](StreamEncoder* e) {
         CompressedMetaBlock b;
         // After distances 5 and 7, code 0 (explicit, then implicit) reuses 7 without caching
         // it, so code 1 still means 5.
         b.commands = {Copy(abc, 4, 5), Copy("", 4, 7), ShortCode("", 4, 0), ShortCode("", 4, 1),
                       Command{"+", 4, DistanceMode::kImplicitLast, 0, ""}, ShortCode("", 4, 1),
                       Literals("!")};
         e->AddCompressed(b, true);
       }},
      {"RingWrapsWithLiteralsCopiesAndWords", 10,
       [](StreamEncoder* e) {
         const std::string t = Text(3000, 3);
         // With window bits 10 the largest backward distance is 1024 - 16 = 1008, which the third
         // copy uses in full.
         CompressedMetaBlock b;
         // 1024 literals fill the ring exactly; later copies and a literal run go across its
         // end: 3128 bytes, position 56.
         b.commands = {Copy(t.substr(0, 1024), 600, 1000), Copy(t.substr(0, 300), 200, 1),
                       Copy("", 100, 1008), Copy(t.substr(0, 900), 4, 3)};
         e->AddCompressed(b, false);
         // Position 56 + 958 = 1014: the 24-byte word passes the ring's end.
         CompressedMetaBlock words;
         // The word's distance is built on 1008 and not on the output size, since more than a
         // window of data is already out. The copy after it, 50 bytes from 24 back, reads the word
         // again across the ring's end and repeats it.
         words.commands = {Word(t.substr(0, 958), 24, DictionaryDistance(1008, 24, 0, 0),
                                "<script type=\"text/javas"),
                           Copy("", 50, 24), Literals("tail")};
         e->AddCompressed(words, true);
       }},
  };
  return cases;
}

// Each stream is decoded twice: by the streaming interface with room to spare, then by
// BrotliDecodeBuffer.
TEST(BrotliDecodeTest, RoundTripsOfEncoderStreams) {
  for (const RoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.name);
    std::string expected;
    const std::string stream = Stream(c.window_bits, c.build, &expected);
    const DecodeRun run = Decode(stream);
    EXPECT_EQ(run.code, kBrotliSuccess);
    EXPECT_EQ(run.output, expected);
    // The capacity passed in is exactly the expected size, so a decoder that wanted one byte more
    // would fail. On return the same variable holds the number of bytes written.
    size_t size = expected.size();
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliDecodeBuffer(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()),
                                   &size, reinterpret_cast<uint8_t*>(out.data())));
    EXPECT_EQ(size, expected.size());
  }
}

}  // namespace
}  // namespace zud

namespace zud {
namespace {

// Unlike RoundTripCase, this gives the raw data and lets CompressForTest choose the commands.
struct LzCase {
  const char* name;
  std::string data;
  brotli_test::CompressOptions options;
};

// The options are positional, so a field added or moved in CompressOptions changes every row. The
// last two rows are the smallest inputs, no byte and one byte.
std::vector<LzCase> LzCases() {
  return {
      {"TextSmallWindow", Text(40000, 4), {10, 5000, 1, 1, 1000, 2, 1, false}},
      {"TextBlockTypesAndTrees", Text(60000, 5), {16, 20000, 3, 2, 700, 2, 4, true}},
      {"BinarySignedMode", Binary(50000, 6), {22, 1 << 16, 2, 3, 300, 3, 3, false}},
      {"BinaryLsbMode", Binary(30000, 7), {24, 7000, 1, 1, 1000, 0, 2, true}},
      // Literal block switches every few literals, so that runs of literals end at switches.
      {"ShortLiteralBlocks", Binary(20000, 12), {12, 3000, 3, 1, 3, 3, 4, false}},
      {"Empty", "", {16, 1000, 1, 1, 1000, 2, 1, false}},
      {"OneByte", "x", {16, 1000, 1, 1, 1000, 2, 1, false}},
  };
}

TEST(BrotliDecodeTest, RoundTripsOfCompressedData) {
  for (const LzCase& c : LzCases()) {
    SCOPED_TRACE(c.name);
    const std::string stream = brotli_test::CompressForTest(c.data, c.options);
    // The spare byte lets surplus output show up as a mismatch, where an exact capacity would cut
    // it off.
    const DecodeRun run = Decode(stream, c.data.size() + 1);
    EXPECT_EQ(run.code, kBrotliSuccess);
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 60000 bytes of data.
    EXPECT_TRUE(run.output == c.data);
  }
}

// Window bits 16, then the header of a compressed last meta-block of `length` bytes with one
// block type per category, no postfix or direct codes, mode LSB6 and one distance tree; the
// literal tree count and context map are left to `literal_trees`.
BitWriter CompressedHeader(int length, const std::function<void(BitWriter*)>& literal_trees) {
  // The fields, in order: one bit for window bits 16, the last flag, the not-empty flag, four
  // length nibbles, and the length minus 1 in 16 bits. The length must be 1 to 65536. Each count
  // is written minus one, so 0 means a single block type or tree.
  BitWriter w;
  w.Write(1, 0);
  w.Write(1, 1);
  w.Write(1, 0);
  w.Write(2, 0);
  w.Write(16, length - 1);
  for (int i = 0; i < 3; ++i) brotli_test::WriteVarLengthCount(&w, 0);
  w.Write(2, 0);
  w.Write(4, 0);
  w.Write(2, 0);
  literal_trees(&w);
  brotli_test::WriteVarLengthCount(&w, 0);
  return w;
}

BitWriter CompressedHeader(int length) {
  // With a single literal tree no context map follows, so the count is all there is to write.
  return CompressedHeader(length, [](BitWriter* w) { brotli_test::WriteVarLengthCount(w, 0); });
}

// Writes a simple prefix code of 1 to 4 symbols. bits is the width that covers the alphabet: 8 for
// literals, 10 for the 704 commands, 6 for distances. Four symbols need one more bit, and 0 there
// selects four codes of equal length.
void SimpleCode(BitWriter* w, int bits, std::vector<int> symbols) {
  w->Write(2, 1);
  w->Write(2, symbols.size() - 1);
  for (int s : symbols) w->Write(bits, s);
  if (symbols.size() == 4) w->Write(1, 0);
}

// A context map of 64 entries over two trees whose only symbol is a zero run of 64 + extra.
std::string ZeroRunMap(int extra) {
  // The declared length is 1, so the single literal completes the meta-block and the copy half of
  // the command isn't carried out. The map sends every context to tree 0, which is why the output
  // is "a" and not "b".
  BitWriter w = CompressedHeader(1, [extra](BitWriter* w) {
    brotli_test::WriteVarLengthCount(w, 1);
    w->Write(1, 1);
    w->Write(4, 5);          // runs up to prefix 6
    SimpleCode(w, 3, {6});   // alphabet 2 + 6; the one symbol takes no bits
    // Prefix 6 stands for 1 << 6 zeros plus six extra bits. An extra of 0 fills the 64 entries
    // exactly, and 1 asks for 65.
    w->Write(6, extra);
    w->Write(1, 0);          // no move-to-front
  });
  SimpleCode(&w, 8, {'a'});
  SimpleCode(&w, 8, {'b'});
  SimpleCode(&w, 10, {8});  // insert 1, copy 2
  SimpleCode(&w, 6, {0});
  return w.Finish();
}

// For tests that don't need the expected output or state it themselves.
std::string Encode(int window_bits, const std::function<void(StreamEncoder*)>& build) {
  std::string expected;
  return Stream(window_bits, build, &expected);
}

// Decodes to "abcdeabcde", 10 bytes; the capacity cases and the size test rely on that number.
std::string SmallCompressedStream() {
  return Encode(16, [](StreamEncoder* e) {
    CompressedMetaBlock b;
    b.commands = {Copy("abcde", 5, 5)};
    e->AddCompressed(b, true);
  });
}

// Rows that leave out the last two fields get 1 MiB of output space and an allocator that doesn't
// fail.
struct ErrorCase {
  const char* name;
  std::string stream;
  int expected;
  size_t capacity = 1 << 20;
  int fail_alloc_at = 0;
};

std::vector<ErrorCase> ErrorCases() {
  std::vector<ErrorCase> cases;
  auto bits = [](const std::function<void(BitWriter*)>& f) {
    BitWriter w;
    f(&w);
    return w.Finish();
  };
  // The 20 bits hold 0x0FFFF, so the fifth and highest nibble is 0. The value would have fitted in
  // four nibbles, and the longer form has to be refused.
  cases.push_back({"LastOfFiveNibblesZero", bits([](BitWriter* w) {
                     w->Write(1, 0);
                     w->Write(2, 1);  // ISLAST, not empty
                     w->Write(2, 1);  // five nibbles
                     w->Write(20, 0x0FFFF);
                   }),
                   kBrotliErrorExuberantNibble});
  // The size code 3 on a meta-block that isn't last announces metadata; the bit after it is
  // reserved and must be 0.
  cases.push_back({"MetadataReservedBit", bits([](BitWriter* w) {
                     w->Write(1, 0);
                     w->Write(1, 0);
                     w->Write(2, 3);
                     w->Write(1, 1);
                   }),
                   kBrotliErrorReserved});
  // The two length bytes hold 0x0005, so the upper one is 0 and a single byte would have done, the
  // same rule as for the nibbles.
  cases.push_back({"LastOfTwoMetadataLengthBytesZero", bits([](BitWriter* w) {
                     w->Write(1, 0);
                     w->Write(1, 0);
                     w->Write(2, 3);
                     w->Write(1, 0);
                     w->Write(2, 2);
                     w->Write(16, 0x0005);
                   }),
                   kBrotliErrorExuberantMetaNibble});
  {
    // The literal code is valid, so decoding gets as far as the command code. Its 10-bit symbol
    // field can hold values up to 1023, while the alphabet ends at 703.
    BitWriter w = CompressedHeader(1);
    SimpleCode(&w, 8, {'a'});
    SimpleCode(&w, 10, {704});  // the first symbol past the command alphabet
    cases.push_back({"SimpleCodeSymbolPastAlphabet", w.Finish(), kBrotliErrorSimpleHuffmanAlphabet});
  }
  {
    BitWriter w = CompressedHeader(1);
    SimpleCode(&w, 8, {'a', 'b', 'a'});
    cases.push_back({"SimpleCodeSameSymbolTwice", w.Finish(), kBrotliErrorSimpleHuffmanSame});
  }
  {
    BitWriter w = CompressedHeader(1);
    w.Write(2, 0);                         // HSKIP 0
    w.Write(3, 3);                         // code length 2 for symbol 1
    w.Write(3, 3);                         // and for symbol 2: half the space
    // Two lengths of 2 fill 1/4 + 1/4 of the space. The 16 other symbols are written as unused, so
    // all 18 have been read and the space is still half empty.
    for (int i = 0; i < 16; ++i) w.Write(2, 0);
    cases.push_back({"CodeLengthCodeSpaceNotFilled", w.Finish(), kBrotliErrorClSpace});
  }
  {
    BitWriter w = CompressedHeader(1);
    w.Write(2, 0);
    // Two lengths of 1 fill the code-length space, after which no further code lengths are read.
    // The next bits are already symbol lengths, with bit 0 meaning length 1 and bit 1 meaning
    // length 2.
    w.Write(4, 7);  // symbol 1: length 1
    w.Write(4, 7);  // symbol 2: length 1, space full
    w.Write(1, 1);  // a length of 2, then two of 1: 8192 + 2 * 16384 overfills 32768
    w.Write(1, 0);
    w.Write(1, 0);
    cases.push_back({"SymbolLengthsOverfillSpace", w.Finish(), kBrotliErrorHuffmanSpace});
  }
  {
    BitWriter w = CompressedHeader(1);
    w.Write(2, 0);
    w.Write(4, 7);                                // symbol 1: length 1
    for (int i = 0; i < 5; ++i) w.Write(2, 0);    // symbols 2, 3, 4, 0, 5 unused
    w.Write(4, 7);                                // symbol 17: length 1
    // 17 runs of 10, then 74, then 586 zeros: past the 256 literals.
    for (int i = 0; i < 3; ++i) {
      w.Write(1, 1);
      w.Write(3, 7);
    }
    cases.push_back({"ZeroRunPastAlphabet", w.Finish(), kBrotliErrorHuffmanSpace});
  }
  cases.push_back({"ContextMapRunPastEnd", ZeroRunMap(1), kBrotliErrorContextMapRepeat});
  cases.push_back({"FlushWithNegativeRemainingLength", Encode(10, [](StreamEncoder* e) {
                     // The declared length of one byte makes the ring small, so the literals fill
                     // it and force a flush in the middle of the run, when more bytes are out than
                     // the meta-block allows.
                     CompressedMetaBlock b;
                     b.declared_length = 1;  // ring of 32 bytes, filled by 40 literals
                     b.commands = {Literals(std::string(40, 'a'))};
                     e->AddCompressed(b, true);
                   }),
                   kBrotliErrorBlockLength1});
  cases.push_back({"CopyPastMetaBlockEnd", Encode(16, [](StreamEncoder* e) {
                     CompressedMetaBlock b;
                     // Three literals leave 2 of the 5 declared bytes, and the copy asks for 4.
                     // The ring doesn't fill here, so the check at the copy reports it, with a
                     // code of its own.
                     b.declared_length = 5;
                     b.commands = {Copy("abc", 4, 1)};
                     e->AddCompressed(b, true);
                   }),
                   kBrotliErrorBlockLength2});
  cases.push_back({"DictionaryTransform121", Encode(16, [](StreamEncoder* e) {
                     CompressedMetaBlock b;
                     // Transforms are numbered 0 to 120, so 121 is the first invalid one. The next
                     // case uses 120 with the same word to pin the limit from the other side.
                     b.commands = {Word("ab", 4, DictionaryDistance(2, 4, 0, 121), "xxxx")};
                     e->AddCompressed(b, true);
                   }),
                   kBrotliErrorTransform});
  cases.push_back({"DictionaryTransform120IsValid", Encode(16, [](StreamEncoder* e) {
                     CompressedMetaBlock b;
                     b.commands = {Word("ab", 4, DictionaryDistance(2, 4, 0, 120), " Time='")};
                     e->AddCompressed(b, true);
                   }),
                   kBrotliSuccess});
  cases.push_back({"DictionaryCopyLength3", Encode(16, [](StreamEncoder* e) {
                     CompressedMetaBlock b;
                     // Only 2 bytes are out, so distance 100 has to mean a dictionary word. Words
                     // are 4 to 24 bytes long; this case and the next one take the lengths just
                     // outside.
                     b.commands = {Word("ab", 3, 100, "xxx")};
                     e->AddCompressed(b, true);
                   }),
                   kBrotliErrorDictionary});
  cases.push_back({"DictionaryCopyLength25", Encode(16, [](StreamEncoder* e) {
                     CompressedMetaBlock b;
                     b.commands = {Word("ab", 25, 100, std::string(25, 'x'))};
                     e->AddCompressed(b, true);
                   }),
                   kBrotliErrorDictionary});
  // These seven bits are the low bits of the byte 0x11, a window-size pattern that standard
  // streams may not use.
  cases.push_back({"WindowBitsPatternOfNine", bits([](BitWriter* w) {
                     w->Write(1, 1);
                     w->Write(3, 0);
                     w->Write(3, 1);
                   }),
                   kBrotliErrorWindowBits});
  // The header takes 1 + 1 + 2 + 16 + 1 = 21 bits, so three bits of padding remain before the body
  // starts at a byte boundary. The value 4 sets the last of them.
  cases.push_back({"PaddingBeforeUncompressedBody", bits([](BitWriter* w) {
                     w->Write(1, 0);
                     w->Write(1, 0);
                     w->Write(2, 0);
                     w->Write(16, 0);
                     w->Write(1, 1);
                     w->Write(3, 4);  // non-zero padding
                     w->Write(8, 'x');
                   }),
                   kBrotliErrorPadding1});
  // The window bit and the two bits of the empty last meta-block leave five bits in the byte; the
  // first of them is set.
  cases.push_back({"PaddingAfterLastMetaBlock", bits([](BitWriter* w) {
                     w->Write(1, 0);
                     w->Write(2, 3);
                     w->Write(1, 1);
                   }),
                   kBrotliErrorPadding2});
  const std::string small = SmallCompressedStream();
  cases.push_back({"TruncatedByOneByte", small.substr(0, small.size() - 1), kBrotliNeedsMoreInput});
  cases.push_back({"EmptyInput", "", kBrotliNeedsMoreInput});
  // The stream yields 10 bytes, so a capacity of 9 stops one byte short and 10 is just enough.
  cases.push_back({"OutputOneByteShort", small, kBrotliNeedsMoreOutput, 9});
  cases.push_back({"OutputExact", small, kBrotliSuccess, 10});
  // Allocations of a compressed meta-block, in order: block-type tables, context modes, the
  // two context maps, the three groups, the ring buffer.
  cases.push_back({"AllocBlockTypeTables", small, kBrotliErrorAllocBlockTypeTrees, 1 << 20, 1});
  // The last number is the request that fails, counted in the order given above. Adding or
  // reordering an allocation in the decoder shifts these numbers.
  cases.push_back({"AllocContextModes", small, kBrotliErrorAllocContextModes, 1 << 20, 2});
  cases.push_back({"AllocLiteralContextMap", small, kBrotliErrorAllocContextMap, 1 << 20, 3});
  cases.push_back({"AllocDistanceContextMap", small, kBrotliErrorAllocContextMap, 1 << 20, 4});
  cases.push_back({"AllocLiteralGroup", small, kBrotliErrorAllocTreeGroups, 1 << 20, 5});
  cases.push_back({"AllocDistanceGroup", small, kBrotliErrorAllocTreeGroups, 1 << 20, 7});
  cases.push_back({"AllocRingAfterCodes", small, kBrotliErrorAllocRingBuffer2, 1 << 20, 8});
  // For an uncompressed meta-block the ring buffer is already the second request, and its failure
  // has a different code from that of the ring allocated after the prefix codes.
  cases.push_back({"AllocRingForUncompressed", Encode(16, [](StreamEncoder* e) {
                     e->AddUncompressed("abc");
                     e->AddEmptyLast();
                   }),
                   kBrotliErrorAllocRingBuffer1, 1 << 20, 2});
  return cases;
}

// Runs each case through both interfaces: the streaming one has to report the exact code, the
// buffer one just success or failure.
TEST(BrotliDecodeTest, ErrorCodesOfBadInput) {
  for (const ErrorCase& c : ErrorCases()) {
    SCOPED_TRACE(c.name);
    const DecodeRun run = Decode(c.stream, c.capacity, c.fail_alloc_at);
    EXPECT_EQ(run.code, c.expected);
    size_t size = c.capacity;
    std::string out(c.capacity, '\0');
    // BrotliDecodeBuffer isn't given the failing allocator, so the allocation cases, whose streams
    // are valid, have to succeed here.
    EXPECT_EQ(BrotliDecodeBuffer(c.stream.size(), reinterpret_cast<const uint8_t*>(c.stream.data()),
                                 &size, reinterpret_cast<uint8_t*>(out.data())),
              c.expected == kBrotliSuccess || c.fail_alloc_at != 0);
  }
}

// The counterpart of ContextMapRunPastEnd: a run of exactly 64 ends on the last entry and must
// pass.
TEST(BrotliDecodeTest, ContextMapRunEndingAtMapEndIsAccepted) {
  EXPECT_EQ(Decode(ZeroRunMap(0)).code, kBrotliSuccess);
  EXPECT_EQ(Decode(ZeroRunMap(0)).output, "a");
}

// The state is initialised once, outside the loop, while the input and output are reset for each
// run. The first run finishes, with 10 bytes in a 16-byte buffer, so the second one starts from a
// finished state and has to report an error instead of decoding again.
TEST(BrotliDecodeTest, FinishedStateRefusesSecondRun) {
  const std::string stream = SmallCompressedStream();
  BrotliDecodeState s;
  BrotliDecodeStateInit(&s, nullptr, nullptr, nullptr);
  uint8_t out[16];
  for (int run = 0; run < 2; ++run) {
    size_t avail_in = stream.size();
    const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stream.data());
    size_t avail_out = sizeof(out);
    uint8_t* next_out = out;
    size_t total = 0;
    BrotliDecodeStream(&avail_in, &next_in, &avail_out, &next_out, &total, &s);
  }
  EXPECT_EQ(s.error_code, kBrotliErrorUnreachable);
  BrotliDecodeStateCleanup(&s);
}

// Each run returns a mask with bit n set for state n, and the union over all the round-trip cases
// has to cover every state. A state added between kStateUninited and kStateDone fails this test
// until some case reaches it; the 32-bit mask limits the numbers to 31.
TEST(BrotliDecodeTest, EncoderStreamsReachEveryState) {
  uint32_t visited = 0;
  for (const RoundTripCase& c : RoundTripCases()) {
    std::string expected;
    visited |= Decode(Stream(c.window_bits, c.build, &expected)).visited;
  }
  for (int state = kStateUninited; state <= kStateDone; ++state) {
    EXPECT_NE(visited & (1u << state), 0u) << "state " << state;
  }
}

TEST(BrotliDecodeTest, OutputTooSmallKeepsWhatFits) {
  const std::string data = Text(5000, 9);
  const std::string stream = brotli_test::CompressForTest(data, {10, 1500, 2, 1, 400, 2, 2, false});
  // The capacities cover nothing, one byte, both sides of 1024, and both sides of the exact size.
  for (size_t capacity : {size_t{0}, size_t{1}, size_t{1023}, size_t{1024}, data.size() - 1,
                          data.size(), data.size() + 1}) {
    SCOPED_TRACE(capacity);
    std::string out(capacity, '\0');
    size_t size = capacity;
    const bool ok = BrotliDecodeBuffer(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()),
                                       &size, reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(ok, capacity >= data.size());
    // Even on failure the size has to report the bytes written, and those must be the start of the
    // data.
    EXPECT_EQ(size, std::min(capacity, data.size()));
    EXPECT_EQ(out.substr(0, size), data.substr(0, size));
  }
}

TEST(BrotliDecodeTest, TruncatedStreamsFailWithDecodedPrefix) {
  const std::string data = Text(3000, 10);
  for (const brotli_test::CompressOptions& options :
       {brotli_test::CompressOptions{10, 1000, 2, 2, 200, 2, 3, true},
        brotli_test::CompressOptions{10, 1000, 3, 1, 2, 3, 4, false}}) {
    const std::string stream = brotli_test::CompressForTest(data, options);
    // Tries every proper prefix, from no input to one byte missing. The capacity equals the full
    // size, so a failure comes from the missing input and not from lack of room.
    for (size_t n = 0; n < stream.size(); ++n) {
      const DecodeRun run = Decode(stream.substr(0, n), data.size());
      // ASSERT ends the test at the first bad prefix, where EXPECT could repeat the failure for
      // each of the following ones. The output may be shorter than what could be decoded, but it
      // must not differ from the data.
      ASSERT_NE(run.code, kBrotliSuccess) << n;
      ASSERT_EQ(run.output, data.substr(0, run.output.size())) << n;
    }
  }
}

// Decoding ends with the last meta-block, so bytes after it neither cause an error nor reach the
// output.
TEST(BrotliDecodeTest, TrailingBytesAreIgnored) {
  const DecodeRun run = Decode(SmallCompressedStream() + "trailing");
  EXPECT_EQ(run.code, kBrotliSuccess);
  EXPECT_EQ(run.output, "abcdeabcde");
}

// The expected ring is the smallest power of two that holds the data, but at least 32: 32 bytes
// stay at 32, 33 need 64, and 1000 need 1024. Window bits 16 cap it at 65536.
TEST(BrotliDecodeTest, RingBufferShrinksForShortLastData) {
  const struct {
    size_t length;
    bool uncompressed;
    int ring_size;
  } kCases[] = {{1, true, 32},      {32, true, 32},     {33, true, 64},  {1000, true, 1024},
                {65536, true, 65536}, {100, false, 128}, {16, false, 32}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.length);
    const std::string data = Text(c.length, 11);
    const std::string stream = Encode(16, [&](StreamEncoder* e) {
      if (c.uncompressed) {
        // The uncompressed block isn't flagged as last itself; the shrinking has to notice that
        // just an empty last meta-block follows.
        e->AddUncompressed(data);
        e->AddEmptyLast();
      } else {
        CompressedMetaBlock b;
        b.commands = {Literals(data)};
        e->AddCompressed(b, true);
      }
    });
    const DecodeRun run = Decode(stream);
    EXPECT_EQ(run.ring_size, c.ring_size);
    EXPECT_EQ(run.output, data);
  }
  // Data before the last meta-block keeps the whole window.
  const std::string two = Encode(16, [](StreamEncoder* e) {
    // The two blocks hold 6 bytes in total, yet the ring can't be sized from the first one because
    // more data follows it.
    e->AddUncompressed("abc");
    e->AddUncompressed("def");
    e->AddEmptyLast();
  });
  EXPECT_EQ(Decode(two).ring_size, 1 << 16);
}

// The size is found from headers alone, without decoding. On failure the function has to return
// false and set the size to 0.
TEST(BrotliDecodedSizeTest, SumsDataMetaBlockHeaders) {
  const std::string hundred = Text(100, 12), rest = Text(28, 13);
  const struct {
    const char* name;
    std::string stream;
    bool ok;
    size_t size;
  } kCases[] = {
      {"EmptyLast", Encode(16, [](StreamEncoder* e) { e->AddEmptyLast(); }), true, 0},
      {"UncompressedThenCompressedLast", Encode(16, [&](StreamEncoder* e) {
         e->AddUncompressed(hundred);
         CompressedMetaBlock b;
         b.commands = {Literals(rest)};
         e->AddCompressed(b, true);
       }), true, 128},
      {"MetadataNotCounted", Encode(16, [](StreamEncoder* e) {
         e->AddMetadata("meta");
         e->AddUncompressed("12345");
         e->AddEmptyLast();
       }), true, 5},
      {"OneCompressedLast", SmallCompressedStream(), true, 10},
      {"CompressedBeforeLast", Encode(16, [](StreamEncoder* e) {
         // A compressed meta-block states its decoded length but not its compressed one, so the
         // header after it can't be found without decoding. That is why such a block is accepted
         // only in last place.
         CompressedMetaBlock b;
         b.commands = {Literals("abc")};
         e->AddCompressed(b, false);
         e->AddEmptyLast();
       }), false, 0},
      {"Empty", "", false, 0},
      {"UncompressedBodyTruncated",
       Encode(16, [](StreamEncoder* e) {
         // The header takes 3 bytes and the body 5, so a cut at 6 bytes falls inside the body.
         e->AddUncompressed("12345");
         e->AddEmptyLast();
       }).substr(0, 6), false, 0},
      {"NothingAfterUncompressed",
       Encode(16, [](StreamEncoder* e) {
         // A cut at 8 bytes keeps the whole body but leaves no header after it, so the stream has
         // no last meta-block.
         e->AddUncompressed("12345");
         e->AddEmptyLast();
       }).substr(0, 8), false, 0},
      {"WindowBitsPatternOfNine", std::string(1, '\x11'), false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A starting value that no case expects shows that the function writes the size in every case,
    // including the failures.
    size_t size = 12345;
    EXPECT_EQ(BrotliDecodedSize(c.stream.size(), reinterpret_cast<const uint8_t*>(c.stream.data()),
                                &size),
              c.ok);
    EXPECT_EQ(size, c.size);
  }
}

}  // namespace
}  // namespace zud
