/*
 * Exercises VertexDataBuilder directly, without JNI: its defaults, format sizes, zoom scaling,
 * growth, marks and bounded copying. Most tests choose a format with Setup, append bytes with a
 * recognisable pattern and compare what bytes() or CopyOut gives back. The death test covers
 * formats whose vertex size is too small.
 */
#include "map/geometry/vertex_data_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace zud {
namespace {

using ::testing::ElementsAre;

TEST(VertexDataBuilderTest, NewBuilderIsEmptyWithFourByteVertices) {
  VertexDataBuilder builder;
  EXPECT_EQ(builder.vertex_size(), 4);
  EXPECT_EQ(builder.vertex_count(), 0);
  EXPECT_EQ(builder.index_count(), 0);
  EXPECT_EQ(builder.capacity(), 4096);
  EXPECT_EQ(builder.coord_scale(), 1.0f);
  EXPECT_TRUE(builder.has_color());
}

TEST(VertexDataBuilderTest, VertexSizeOfEachFormat) {
  struct Case {
    int32_t format;
    int32_t size;
  };
  // 0x7f3 sets all supported bits: 4 + 8 for the short positions, 4 for colour, 8 for bit 0x10 and
  // 4 * 4 for the rest make 40. 0x780 shows that a format without any position is still measured.
  for (const Case& c : {Case{0x42, 4}, Case{0x2, 8}, Case{0x1, 12}, Case{0x41, 8},
                        Case{0x63, 16}, Case{0x7f3, 40}, Case{0x3, 20}, Case{0x30, 12},
                        Case{0x780, 16}}) {
    EXPECT_EQ(VertexDataBuilder::VertexSizeOfFormat(c.format), c.size) << std::hex << c.format;
  }
}

TEST(VertexDataBuilderTest, SetupScalesByZoomAndClearKeepsTheFormat) {
  struct Case {
    int32_t zoom;
    float scale;
  };
  // The scales are powers of two, which a float holds exactly, so plain equality works even for
  // zoom 40.
  for (const Case& c : {Case{3, 0.125f}, Case{1, 0.5f}, Case{0, 1.0f}, Case{-4, 1.0f},
                        Case{40, std::ldexp(1.0f, -40)}}) {
    VertexDataBuilder builder;
    builder.Setup(0x42, c.zoom);
    EXPECT_EQ(builder.coord_scale(), c.scale) << c.zoom;
    EXPECT_EQ(builder.texture_coord_scale(), c.scale) << c.zoom;
    EXPECT_EQ(builder.vertex_size(), 4);
    // A new builder has colour on, so this shows that Setup cleared it for a format without 0x20.
    EXPECT_FALSE(builder.has_color());
    // Puts one entry into each of the three stores, so that Clear has something to remove from all
    // of them.
    const uint8_t record[4] = {1, 2, 3, 4};
    builder.AppendVertexBytes(record, 4);
    builder.MarkVertexCount();
    builder.AddTriangleIndices(0, 0, 0);
    builder.Clear();
    EXPECT_EQ(builder.vertex_count(), 0);
    EXPECT_EQ(builder.index_count(), 0);
    EXPECT_TRUE(builder.vertex_marks().empty());
    EXPECT_EQ(builder.vertex_size(), 4);
    EXPECT_EQ(builder.coord_scale(), c.scale);
  }
}

TEST(VertexDataBuilderTest, ShiftByZoomIsDefinedForEveryZoom) {
  struct Case {
    int32_t zoom;
    int32_t value;
    int32_t shifted;
  };
  // At zoom 31 only the sign survives, giving -1 or 0; 1000 acts like 31 and -3 like 0.
  for (const Case& c : {Case{1, -10, -5}, Case{2, 100, 25}, Case{-3, 100, 100},
                        Case{31, -7, -1}, Case{31, 7, 0}, Case{1000, -1, -1}}) {
    VertexDataBuilder builder;
    builder.Setup(0x42, c.zoom);
    EXPECT_EQ(builder.ShiftByZoom(c.value), c.shifted) << c.zoom << " " << c.value;
  }
}

TEST(VertexDataBuilderTest, GrowsOnceAtTheRecordThatPassesTheCapacityKeepingContent) {
  VertexDataBuilder builder;
  builder.Setup(0x2 | 0x80 | 0x100 | 0x200, 0);  // 8 + 12 = 20 bytes
  std::vector<uint8_t> expected;
  for (int i = 0; i < 250; ++i) {
    uint8_t record[20];
    // Record i starts with the low byte of 7 * i, so neighbouring records differ and a lost or
    // shifted one shows up.
    for (int j = 0; j < 20; ++j) record[j] = static_cast<uint8_t>(i * 7 + j);
    const int before = builder.capacity();
    builder.AppendVertexBytes(record, 20);
    expected.insert(expected.end(), record, record + 20);
    // Record 204 ends at 4100: the first past 4096.
    EXPECT_EQ(builder.capacity(), i < 204 ? 4096 : 8192) << i;
    if (i == 204) {
      EXPECT_EQ(before, 4096);
    }
  }
  EXPECT_EQ(builder.vertex_count(), 250);
  EXPECT_EQ(std::vector<uint8_t>(builder.bytes().begin(), builder.bytes().end()), expected);
}

TEST(VertexDataBuilderTest, CountsWholeVerticesAndMarksThem) {
  VertexDataBuilder builder;
  builder.Setup(0x1, 0);  // 12 bytes
  const uint8_t bytes[30] = {};
  builder.AppendVertexBytes(bytes, 30);
  // 30 bytes are two whole vertices of 12 and 6 bytes over, which do not count.
  EXPECT_EQ(builder.vertex_count(), 2);
  builder.MarkVertexCount();
  EXPECT_THAT(builder.vertex_marks(), ElementsAre(2));
}

TEST(VertexDataBuilderTest, CopyOutIsBoundedByBothBuffers) {
  VertexDataBuilder builder;
  std::vector<uint8_t> data(300);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  builder.AppendVertexBytes(data.data(), data.size());
  // The two bytes of 0x0102 differ, so the output reveals their order: 0x02 comes first.
  builder.AddTriangleIndices(0x0102, 3, 0xfffe);
  builder.AddTriangleIndices(7, 8, 9);

  std::vector<uint8_t> vertices(100, 0xee);
  // A null index pointer skips the indices, although the builder holds six.
  EXPECT_EQ(builder.CopyOut(vertices.data(), vertices.size(), nullptr, 0), 100u);
  EXPECT_EQ(vertices, std::vector<uint8_t>(data.begin(), data.begin() + 100));

  std::vector<uint8_t> big(400, 0xee);
  std::vector<uint8_t> indices(7, 0xee);  // room for three indices and one spare byte
  EXPECT_EQ(builder.CopyOut(big.data(), big.size(), indices.data(), indices.size()), 300u);
  EXPECT_EQ(big[299], 299 & 0xff);
  // The filler value survives past the 300 copied bytes, so nothing was written beyond them.
  EXPECT_EQ(big[300], 0xee);
  EXPECT_THAT(indices, ElementsAre(0x02, 0x01, 3, 0, 0xfe, 0xff, 0xee));
  // Copying consumes nothing: 300 bytes at the default vertex size of 4 are still 75 vertices.
  EXPECT_EQ(builder.vertex_count(), 75);
}

TEST(VertexDataBuilderTest, AppendedCopyRepeatsEarlierBytesAcrossGrowth) {
  VertexDataBuilder builder;
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  builder.AppendVertexBytes(data.data(), data.size());
  // The source ends exactly at the current size, 1000 + 2000 = 3000, the furthest allowed. The
  // result needs 5000 bytes, so the buffer is replaced before the copy and the source has to be
  // read from the new one.
  const size_t start = builder.AppendCopyOfBytes(1000, 2000);
  EXPECT_EQ(start, 3000u);
  EXPECT_EQ(builder.capacity(), 8192);
  ASSERT_EQ(builder.bytes().size(), 5000u);
  for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(builder.bytes()[3000 + i], data[1000 + i]) << i;
}

TEST(VertexDataBuilderDeathTest, SetupRefusesFormatsWithoutAVertex) {
  VertexDataBuilder builder;
  // 0x40 only selects the 16-bit sizes and adds no bytes, so the vertex size is 0. The statement
  // dies in a child process, which leaves the builder usable for the next line.
  EXPECT_DEATH(builder.Setup(0x40, 0), "vertex_data_builder.*Check failed: vertex_size > 1");
  EXPECT_DEATH(builder.Setup(0, 0), "Check failed: vertex_size > 1");
}

}  // namespace
}  // namespace zud
