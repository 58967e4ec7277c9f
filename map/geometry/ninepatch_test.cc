/*
 * Checks nine-patches made from tiny images whose marks are written by hand, either as a compiled
 * chunk or as black border pixels. Chunk() serialises divisions and padding, FromChunk() joins
 * such a chunk to an image of numbered pixels, and Bordered() paints marks on a white image. Since
 * numbered pixels are unique, a rendered row reads as a list of source positions. The last test
 * compares the size query, Render and RenderInto with each other on pseudo-random requests. The
 * tests build their own patches and share no state, so their order does not matter.
 */
#include "map/geometry/ninepatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zud {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Distances from the image edges to the content area, in the order the chunk stores them: {5, 3,
// 1, 2} on a 20 x 10 image leaves 12 x 7 content pixels at (5, 1).
struct Padding {
  int32_t left, right, top, bottom;
};

// A compiled nine-patch chunk with (start, end) divisions.
std::vector<uint8_t> Chunk(bool little_endian, const std::vector<int32_t>& x_divs,
                           const std::vector<int32_t>& y_divs, Padding padding) {
  // The counts are numbers of offsets, not of pairs, so {1, 2} is stored as 2. Each has one byte,
  // so an axis can take at most 255 offsets.
  std::vector<uint8_t> chunk = {uint8_t{little_endian}, static_cast<uint8_t>(x_divs.size()),
                                static_cast<uint8_t>(y_divs.size()), 0};
  auto put = [&](int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
      // Big-endian output starts with the top byte: 5 becomes 00 00 00 05, against 05 00 00 00 in
      // little-endian order.
      int shift = little_endian ? 8 * i : 24 - 8 * i;
      chunk.push_back(static_cast<uint8_t>(bits >> shift));
    }
  };
  // These two words fill bytes 4 to 11, so that the padding starts at byte 12.
  put(0);
  put(0);
  put(padding.left);
  put(padding.right);
  put(padding.top);
  put(padding.bottom);
  // Bytes 28 to 31 end the 32-byte header; the divisions must follow directly, x before y.
  put(0);
  for (int32_t v : x_divs) put(v);
  for (int32_t v : y_divs) put(v);
  return chunk;
}

// Pixels numbered 1, 2, ... so that a render shows which source pixel went where.
std::vector<uint32_t> Numbered(int32_t width, int32_t height) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  // Pixel (x, y) holds y * width + x + 1. Starting at 1 keeps 0 free, so a 0 in an output can only
  // be a pixel that was not written.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i + 1);
  return pixels;
}

// Gives null when Create refuses the chunk, so callers assert on the result before they use it.
std::unique_ptr<Ninepatch> FromChunk(int32_t width, int32_t height,
                                     const std::vector<uint8_t>& chunk, int32_t granularity = 0) {
  // This vector dies on return; the patch keeps its pixels in a vector of its own.
  std::vector<uint32_t> pixels = Numbered(width, height);
  return Ninepatch::Create(pixels, width, height, chunk, granularity);
}

// A bordered image: white, with the given border pixels black.
std::vector<uint32_t> Bordered(int32_t width, int32_t height,
                               const std::vector<std::pair<int, int>>& black) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, kWhite);
  // Coordinates count the border, so a mark at x = 2 stands for interior column 1.
  for (auto [x, y] : black) pixels[static_cast<size_t>(y) * width + x] = kBlack;
  return pixels;
}

TEST(NinepatchTest, BorderMarksGiveSpansAndContent) {
  // The top and left marks give the stretch spans, the bottom and right ones the content area. All
  // sit at 2, which is 1 once the border is gone.
  std::vector<uint32_t> pixels = Bordered(5, 5, {{2, 0}, {0, 2}, {2, 4}, {4, 2}});
  // The centre pixel of the bordered image is interior pixel (1, 1), the fifth of the nine
  // expected below. It shows that the border is cut off on every side.
  pixels[2 * 5 + 2] = 0x12345678;
  auto patch = Ninepatch::Create(pixels, 5, 5, {}, 0);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->width(), 3);
  EXPECT_EQ(patch->height(), 3);
  EXPECT_THAT(patch->x_stretch(), ElementsAre(NinepatchSpan{1, 1}));
  EXPECT_THAT(patch->y_stretch(), ElementsAre(NinepatchSpan{1, 1}));
  EXPECT_EQ(patch->content_left(), 1);
  EXPECT_EQ(patch->content_width(), 1);
  EXPECT_EQ(patch->content_top(), 1);
  EXPECT_EQ(patch->content_height(), 1);
  EXPECT_THAT(patch->pixels(), ElementsAre(kWhite, kWhite, kWhite, kWhite, 0x12345678u, kWhite,
                                           kWhite, kWhite, kWhite));
}

TEST(NinepatchTest, BorderScanSkipsCornersAndNearBlack) {
  // Top border: corner (0,0) black, a run at x 1..2, 0xFE000000 at 3, a run at 4 up to the
  // corner at 6, which closes it. Left border: one run at y 2.
  std::vector<uint32_t> pixels =
      Bordered(7, 4, {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 0}, {6, 0}, {0, 2}, {0, 3}});
  // Black but not fully opaque, so it must act as a gap. Taken as a mark, it would join the two
  // runs into the single span {0, 5}.
  pixels[3] = 0xFE000000u;
  auto patch = Ninepatch::Create(pixels, 7, 4, {}, 0);
  ASSERT_NE(patch, nullptr);
  EXPECT_THAT(patch->x_stretch(), ElementsAre(NinepatchSpan{0, 2}, NinepatchSpan{3, 2}));
  // The black pixel at (0, 3) is the bottom-left corner of this four-row image, so the run ends at
  // y 2, which is interior row 1.
  EXPECT_THAT(patch->y_stretch(), ElementsAre(NinepatchSpan{1, 1}));
  EXPECT_EQ(patch->content_width(), 5) << "no bottom marks: the whole interior";
  EXPECT_EQ(patch->content_height(), 2);
}

TEST(NinepatchTest, ContentSizeWithinTheContentAreaKeepsTheImage) {
  auto patch = FromChunk(4, 3, Chunk(true, {1, 3}, {0, 1}, {1, 1, 0, 0}));
  ASSERT_NE(patch, nullptr);
  // The padding leaves a content area of 2 x 3, and no request here exceeds it on either axis.
  // Smaller, zero and negative requests must not shrink the image.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{2, 3}, {0, 0}, {-5, 1}, {1, 2}}) {
    std::vector<uint32_t> out;
    int width = 0, height = 0;
    ASSERT_TRUE(patch->Render(w, h, &out, &width, &height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(out, Numbered(4, 3));
  }
}

TEST(NinepatchTest, RenderRepeatsStretchedPixels) {
  // 3 x 2 image, column 1 and row 1 stretch; content is everything.
  auto patch = FromChunk(3, 2, Chunk(true, {1, 2}, {1, 2}, {0, 0, 0, 0}));
  ASSERT_NE(patch, nullptr);
  std::vector<uint32_t> out;
  int width = 0, height = 0;
  // sx = (1 + 2) / 1 = 3; sy = (1 + 1) / 1 = 2.
  ASSERT_TRUE(patch->Render(5, 3, &out, &width, &height));
  // One fixed column, the stretched one three times, one fixed column.
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  EXPECT_THAT(out, ElementsAre(1, 2, 2, 2, 3,  //
                               4, 5, 5, 5, 6,  //
                               4, 5, 5, 5, 6));
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(patch->ComputeContentRegionInt(5, 3, &left, &top, &right, &bottom));
  // With no padding the region is the whole output; right and bottom lie one past the last pixel.
  EXPECT_EQ(std::vector<int>({left, top, right, bottom}), std::vector<int>({0, 0, 5, 3}));
}

TEST(NinepatchTest, GranularityRoundsGrowthUp) {
  struct Case {
    int32_t granularity;
    int32_t n;
    double scale;
    // The whole stretched length, not just the growth: for {3, 3, 1.5} the growth of 2 becomes 3,
    // and 3 + 3 = 6. In the last case the growth stops at 2^40, where the plain product would be
    // just under 2^63.
    int64_t expected;
  };
  const Case cases[] = {
      {4, 3, 1.5, 7},  // ceil(4.5) - 3 = 2, rounded up to 4
      {0, 3, 1.5, 5},
      {1, 3, 1.5, 5},
      {2, 3, 1.5, 5},
      {3, 3, 1.5, 6},
      {4, 4, 1.0, 4},  // no growth stays none
      {4, 0, 9.0, 0},
      {0, 2147483647, 4294967296.0, 1099511627776 + 2147483647},  // saturated, no overflow
  };
  for (const Case& c : cases) {
    // Granularity is fixed at creation, so each case needs its own patch.
    auto patch = FromChunk(3, 3, Chunk(true, {1, 2}, {1, 2}, {0, 0, 0, 0}), c.granularity);
    ASSERT_NE(patch, nullptr);
    EXPECT_EQ(patch->ScaleStretchSpan(c.n, c.scale), c.expected)
        << c.granularity << " " << c.n << " " << c.scale;
  }
}

TEST(NinepatchTest, ChunkByteOrderFollowsItsMarker) {
  for (bool little_endian : {true, false}) {
    auto patch = FromChunk(20, 10, Chunk(little_endian, {6, 9}, {2, 4}, {5, 3, 1, 2}));
    ASSERT_NE(patch, nullptr) << little_endian;
    EXPECT_EQ(patch->content_left(), 5);
    EXPECT_EQ(patch->content_width(), 12);
    EXPECT_EQ(patch->content_top(), 1);
    EXPECT_EQ(patch->content_height(), 7);
    EXPECT_THAT(patch->x_stretch(), ElementsAre(NinepatchSpan{6, 3}));
    EXPECT_THAT(patch->y_stretch(), ElementsAre(NinepatchSpan{2, 2}));
  }
  std::vector<uint8_t> chunk = Chunk(false, {6, 9}, {2, 4}, {0, 0, 0, 0});
  EXPECT_EQ(chunk[12 + 3], 0) << "big-endian bytes 00 00 00 05 read as 5:";
  // This is the low byte of the left padding in big-endian order. Read the other way round it
  // would be 5 << 24 = 83886080, far wider than the image, and creation would fail.
  chunk[15] = 5;
  auto patch = FromChunk(20, 10, chunk);
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->content_left(), 5);
}

TEST(NinepatchTest, ThreeSpansPerAxisStretchEachInTurn) {
  auto patch =
      FromChunk(10, 10, Chunk(true, {1, 2, 4, 6, 8, 9}, {0, 1, 3, 4, 9, 10}, {0, 0, 0, 0}));
  ASSERT_NE(patch, nullptr);
  // Everything is content here, so the sums take in all spans: 1 + 2 + 1 on x and 1 + 1 + 1 on y.
  EXPECT_EQ(patch->x_stretch_in_content(), 4);
  EXPECT_EQ(patch->y_stretch_in_content(), 3);
  int width = 0, height = 0;
  // sx = (4 + 4) / 4 = 2: spans 1, 2, 1 become 2, 4, 2. sy = (3 + 3) / 3 = 2.
  ASSERT_TRUE(patch->ComputeStretchedDimensions(14, 13, &width, &height));
  EXPECT_EQ(width, 14);
  EXPECT_EQ(height, 13);
  std::vector<uint32_t> out;
  ASSERT_TRUE(patch->Render(14, 13, &out, &width, &height));
  // Stops the test before begin() + 14 could run past a short output.
  ASSERT_EQ(out.size(), 14u * 13u);
  // Source columns 1, 4, 5 and 8, counted from 0, appear twice and the other six once, which makes
  // 8 + 6 = 14.
  EXPECT_THAT(std::vector<uint32_t>(out.begin(), out.begin() + 14),
              ElementsAre(1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 8, 9, 9, 10));
}

TEST(NinepatchTest, ProjectsSpansThroughStretchRegions) {
  struct Case {
    const char* name;
    std::vector<NinepatchSpan> spans;
    int32_t start;
    int32_t length;
    double scale;
    // First and one-past-last output positions. In "starts inside the span" the source range 6..8
    // lies 2 to 4 pixels into a span at 4, so at 1.5 it maps to 4 + 3 = 7 and 4 + 6 = 10.
    std::pair<int64_t, int64_t> expected;
  };
  const Case cases[] = {
      {"before the only span", {{4, 2}}, 0, 3, 2.0, {0, 3}},
      {"across the span", {{4, 2}}, 2, 6, 2.0, {2, 10}},
      {"ends at the span's end", {{4, 2}}, 1, 5, 2.0, {1, 8}},
      {"ends inside the span", {{4, 2}}, 1, 4, 2.0, {1, 6}},
      {"starts inside the span", {{4, 4}}, 6, 2, 1.5, {7, 10}},
      {"after the last span", {{1, 2}, {4, 1}}, 6, 2, 2.0, {-1, -1}},
      {"no spans", {}, 0, 3, 1.0, {-1, -1}},
      {"unscaled", {{1, 2}, {4, 1}}, 0, 5, 1.0, {0, 5}},
  };
  // Its own spans play no part, as each case passes others; it supplies granularity 0, so growth
  // is not rounded further.
  auto patch = FromChunk(3, 3, Chunk(true, {1, 2}, {1, 2}, {0, 0, 0, 0}));
  ASSERT_NE(patch, nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(patch->ProjectSpanThroughStretchRegions(c.spans, c.start, c.length, c.scale),
              c.expected)
        << c.name;
  }
}

TEST(NinepatchTest, ContentAfterTheLastStretchSpanMapsToMinusOne) {
  // Content columns 6..7 lie after the only x span (1, 2).
  auto patch = FromChunk(8, 4, Chunk(true, {1, 3}, {0, 4}, {6, 0, 0, 0}));
  ASSERT_NE(patch, nullptr);
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(patch->ComputeContentRegionInt(4, 8, &left, &top, &right, &bottom));
  // The order is left, top, right, bottom, so both -1 values belong to x. On y all four rows are
  // content and stretch, and a request for 8 doubles them.
  EXPECT_EQ(std::vector<int>({left, top, right, bottom}), std::vector<int>({-1, 0, -1, 8}));
}

TEST(NinepatchTest, RejectsBadImagesAndChunks) {
  struct Case {
    const char* name;
    // Kept apart from width and height so that a case can supply fewer pixels than it claims. For
    // the negative case -3 x -3 is 9, the number supplied, so a test of the product alone would
    // accept it.
    size_t pixel_count;
    int32_t width;
    int32_t height;
    std::vector<uint8_t> chunk;
  };
  const std::vector<uint8_t> good = Chunk(true, {1, 2}, {1, 2}, {0, 0, 0, 0});
  // One byte less than the fixed header.
  std::vector<uint8_t> short_header(good.begin(), good.begin() + 31);
  // The full chunk has 32 + 4 x 4 = 48 bytes; 47 leave the last y division incomplete.
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  const Case cases[] = {
      {"no pixels", 0, 0, 0, good},
      {"fewer pixels than width x height", 8, 3, 3, good},
      {"negative width", 9, -3, -3, good},
      {"bordered 1 x 5", 5, 1, 5, {}},
      {"bordered 2 x 2 has no interior", 4, 2, 2, {}},
      {"bordered without marks", 25, 5, 5, {}},
      {"chunk of 31 bytes", 9, 3, 3, short_header},
      {"chunk cut in its last division", 9, 3, 3, cut},
      {"padding wider than the image", 9, 3, 3, Chunk(true, {1, 2}, {1, 2}, {2, 2, 0, 0})},
      {"negative padding", 9, 3, 3, Chunk(true, {1, 2}, {1, 2}, {-1, 0, 0, 0})},
      {"span past the image", 9, 3, 3, Chunk(true, {1, 4}, {1, 2}, {0, 0, 0, 0})},
      {"span ending before it starts", 9, 3, 3, Chunk(true, {2, 1}, {1, 2}, {0, 0, 0, 0})},
      {"overlapping spans", 16, 4, 4, Chunk(true, {0, 2, 1, 3}, {1, 2}, {0, 0, 0, 0})},
      {"spans out of order", 16, 4, 4, Chunk(true, {2, 3, 0, 1}, {1, 2}, {0, 0, 0, 0})},
      {"no x stretch", 9, 3, 3, Chunk(true, {}, {1, 2}, {0, 0, 0, 0})},
      {"zero width", 9, 0, 3, Chunk(true, {}, {1, 2}, {0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    // All white, so the bordered cases, which pass an empty chunk, contain no marks.
    std::vector<uint32_t> pixels(c.pixel_count, kWhite);
    EXPECT_EQ(Ninepatch::Create(pixels, c.width, c.height, c.chunk, 0), nullptr) << c.name;
  }
  std::vector<uint32_t> pixels(9, kWhite);
  // Without this check a mistake in the shared chunk could make the cases built on it fail for the
  // wrong reason and still pass here.
  EXPECT_NE(Ninepatch::Create(pixels, 3, 3, good, 0), nullptr) << "the good chunk itself";
}

TEST(NinepatchTest, OversizedRequestsGetNoAnswer) {
  auto patch = FromChunk(3, 3, Chunk(true, {1, 2}, {1, 2}, {0, 0, 0, 0}));
  ASSERT_NE(patch, nullptr);
  const std::pair<int32_t, int32_t> sizes[] = {
      {2147483647, 3}, {3, 2147483647}, {2147483647, 2147483647}, {65536, 65536}};
  // Each side of 65536 x 65536 fits an int32 but the product, 2^32, does not, so checking the
  // sides alone is not enough.
  for (auto [w, h] : sizes) {
    int width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
    std::vector<uint32_t> out;
    EXPECT_FALSE(patch->ComputeStretchedDimensions(w, h, &width, &height)) << w << " " << h;
    EXPECT_FALSE(patch->ComputeContentRegionInt(w, h, &left, &top, &right, &bottom));
    EXPECT_FALSE(patch->Render(w, h, &out, &width, &height));
  }
  int width = 0, height = 0;
  // The largest square that fits: 46340 squared is 2147395600, while 46341 squared exceeds
  // 2147483647. Only the size is asked for, since a render would take about 8 GiB.
  EXPECT_TRUE(patch->ComputeStretchedDimensions(46340, 46340, &width, &height));
  EXPECT_EQ(int64_t{width} * height, int64_t{46340} * 46340);
}

TEST(NinepatchTest, RenderHasTheStretchedSizeForRandomRequests) {
  // The fixed seed makes a failing round repeat on the next run of the same build.
  std::mt19937 random(7);
  // Reaches from negative requests, which leave the image as it is, to several times its nine
  // pixels.
  std::uniform_int_distribution<int32_t> request(-4, 60);
  std::uniform_int_distribution<int32_t> granularity(0, 5);
  const std::vector<std::vector<uint8_t>> chunks = {
      Chunk(true, {1, 2}, {1, 2}, {0, 0, 0, 0}),
      Chunk(false, {0, 3, 5, 6, 7, 9}, {2, 5}, {1, 2, 3, 1}),
      Chunk(true, {4, 9}, {0, 1, 3, 4, 8, 9}, {4, 1, 0, 6}),
  };
  for (int round = 0; round < 300; ++round) {
    auto patch = FromChunk(9, 9, chunks[round % chunks.size()], granularity(random));
    ASSERT_NE(patch, nullptr);
    int32_t w = request(random), h = request(random);
    int width = 0, height = 0, out_width = 0, out_height = 0;
    std::vector<uint32_t> out;
    ASSERT_TRUE(patch->ComputeStretchedDimensions(w, h, &width, &height));
    ASSERT_TRUE(patch->Render(w, h, &out, &out_width, &out_height));
    EXPECT_EQ(out_width, width);
    EXPECT_EQ(out_height, height);
    EXPECT_EQ(out.size(), static_cast<size_t>(width) * height);
    EXPECT_GE(width, 9) << "never narrower than the image";
    // One element longer than the image, so the buffer end and the size passed to RenderInto
    // differ; the extra element is dropped before comparing.
    std::vector<uint32_t> into(out.size() + 1, 0);
    ASSERT_TRUE(patch->RenderInto(w, h, into.data(), out.size()));
    EXPECT_EQ(std::vector<uint32_t>(into.begin(), into.end() - 1), out);
    // Together with the call above this pins the limit: exactly enough room is accepted, one pixel
    // less is refused.
    EXPECT_FALSE(patch->RenderInto(w, h, into.data(), out.size() - 1)) << "short output";
  }
}

}  // namespace
}  // namespace zud
