// The image model: label parsing, the calibration and its logarithm, ranking and formatting,
// the photo's path into the graph (centre crop, row strides, normalisation) on a graph that
// hands its input back, and the models Create refuses.
#include "learning/wharle/image_model.h"

#include <unistd.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/registry.h"
#include "testing/fifo.h"
#include "testing/temp_directory.h"

namespace zud {
namespace wharle {
namespace {

TEST(ClassifierLabelsTest, LinesAndTheirIndices) {
  // Longer than kMaxLabelBytes, to reach the cut.
  const std::string long_label(1200, 'x');
  const ClassLabels labels = ParseClassifierLabelText(
      "cat,1,0,1,0.5\n"
      "dog,2,0.5,0.75\n"
      "not a label line\n"
      "quality-score,1,0,1,0\n" +
      long_label + ",1,0,1\n"
      "\n"
      "after,1,0,1,0\n");
  ASSERT_EQ(labels.size(), 4u);
  EXPECT_EQ(labels.at(0).label, "cat");
  EXPECT_EQ(labels.at(0).threshold, 0.5f);
  EXPECT_EQ(labels.at(1).label, "dog");
  EXPECT_EQ(labels.at(1).scale, 0.75f);
  EXPECT_EQ(labels.at(1).threshold, 0.0f);  // four numbers
  EXPECT_EQ(labels.count(2), 0u);           // unparsed, its index used up
  EXPECT_EQ(labels.at(3).label, "quality-score");
  EXPECT_EQ(labels.at(4).label, std::string(kMaxLabelBytes, 'x'));  // cut, not overrun
  // A missing file is no failure: it gives an OK result without labels.
  StatusOr<ClassLabels> missing = ParseClassifierLabels("/nonexistent/labels.txt");
  ASSERT_TRUE(missing.ok());
  EXPECT_TRUE(missing.value().empty());
}

TEST(ClassifierLabelsTest, PathsThatNameNoRegularFileAreRefusedWithoutBlocking) {
  TempDirectory dir;
  ASSERT_TRUE(dir.WriteFile("labels.txt", "cat,1,0,1\n"));
  Fifo fifo(dir.PathOf("fifo"));
  ASSERT_FALSE(fifo.path().empty());
  const struct {
    const char* what;
    std::string path;
    int detail;  // 0: read
  } cases[] = {
      {"a regular file", dir.PathOf("labels.txt"), 0},
      {"a FIFO", fifo.path(), kImageLabelsNotRegularFile},
      // Endless: read whole, it exhausted the memory.
      {"a character device", "/dev/zero", kImageLabelsNotRegularFile},
      {"a directory", dir.path(), kImageLabelsNotRegularFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value that no case expects, so a call that never assigns it cannot pass.
    int detail = -1;
    std::string first;
    EXPECT_TRUE(fifo.ReturnsUnaided([&] {
      StatusOr<ClassLabels> labels = ParseClassifierLabels(c.path);
      detail = labels.ok() ? 0 : labels.logged_code();
      // The count is tested first because at() throws when class 0 is absent.
      if (labels.ok() && labels.value().count(0) == 1) first = labels.value().at(0).label;
    }));
    EXPECT_EQ(detail, c.detail);
    EXPECT_EQ(first, c.detail == 0 ? "cat" : "");
  }
}

TEST(ClassifierLabelsTest, FilesPastTheSizeLimitAreRefused) {
  TempDirectory dir;
  // Sparse: the first line, then zero bytes up to the size.
  const auto file_of = [&](const std::string& name, int64_t size) {
    const std::string path = dir.PathOf(name);
    EXPECT_TRUE(dir.WriteFile(name, "cat,1,0,1\n"));
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
  };
  StatusOr<ClassLabels> at_limit = ParseClassifierLabels(file_of("at", kMaxLabelFileBytes));
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ(at_limit.value().at(0).label, "cat");
  // One byte past the limit is enough, since the reader compares the size of the text it actually
  // holds.
  StatusOr<ClassLabels> over = ParseClassifierLabels(file_of("over", kMaxLabelFileBytes + 1));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.logged_code(), kImageLabelsTooLarge);
}

TEST(ClassifierRankingTest, SafeLogBranches) {
  // Above the switch point the result is the ordinary logarithm.
  EXPECT_DOUBLE_EQ(SafeLog(0.5f), std::log(0.5));
  EXPECT_DOUBLE_EQ(SafeLog(0.0f), -73.6827229420847 - std::log(2.000000033724767e-16));
  // The continuation meets ln at 1e-16.
  EXPECT_NEAR(SafeLog(std::nextafter(1e-16f, 0.0f)), std::log(1e-16), 1e-5);
}

TEST(ClassifierRankingTest, CasesOfTheText) {
  const ClassLabels cat = ParseClassifierLabelText("cat,1,0,1,0.5\n");
  // Below the threshold of 0.5 only the calibrated score drops to 0; the raw score is still
  // printed.
  EXPECT_EQ(RankAndFormat({0.4f}, &cat, 5), "0 0 0.4 cat\n");
  // Above the threshold with slope 1, intercept 0 and scale 1 the calibration is the score.
  EXPECT_EQ(RankAndFormat({0.75f}, &cat, 5), "0 0.75 0.75 cat\n");
  // A class without a label: calibrated 0, the line ends in a blank.
  EXPECT_EQ(RankAndFormat({0.75f, 0.3f}, &cat, 5), "0 0.75 0.75 cat\n1 0 0.3 \n");
  // A null label table is allowed and treats every class as unlabelled.
  EXPECT_EQ(RankAndFormat({0.3f}, nullptr, 5), "0 0 0.3 \n");

  // The quality class sits at index 1, between ranked classes, so printing it first shows that it
  // was moved and not merely left in order.
  const ClassLabels three = ParseClassifierLabelText(
      "red,1,0,1\nquality-score,1,0,1\ngreen,1,0,1\nblue,1,0,1\n");
  const std::vector<float> scores = {0.2f, 0.9f, 0.7f, 0.1f};
  // A count of 2 gives three lines, because the quality line is not counted; blue, the lowest, is
  // dropped.
  EXPECT_EQ(RankAndFormat(scores, &three, 2), "1 0.9 0.9 quality-score\n2 0.7 0.7 green\n"
                                              "0 0.2 0.2 red\n");
  // Even a count of 0 leaves the quality line.
  EXPECT_EQ(RankAndFormat(scores, &three, 0), "1 0.9 0.9 quality-score\n");
  EXPECT_EQ(RankAndFormat(scores, &three, -1), "1 0.9 0.9 quality-score\n2 0.7 0.7 green\n"
                                               "0 0.2 0.2 red\n3 0.1 0.1 blue\n");
  // Negative logits take the other branch of the sigmoid.
  const ClassLabels steep = ParseClassifierLabelText("a,2,-1,0.5\n");
  // The logit is ln 0.2 - ln 0.8, about -1.386, so z is about -3.77 and the expected score about
  // 0.0112.
  const double z = 2 * (std::log(0.2) - std::log(0.8)) - 1;
  EXPECT_NEAR(CalibratedScore(0.2f, steep.at(0)), 0.5 / (1 + std::exp(-z)), 1e-7);
}

// A graph that hands its input back: the photo's path into the graph shows in the output.
ImageModelProto EchoModel(int resize_width, int resize_height, int input_width,
                          int input_height, bool center_crop) {
  // Mean, scale and input depth stay unset. The crop test relies on their defaults giving three
  // channels of unchanged byte values.
  ImageModelProto proto;
  ComputeGraphProto* graph = proto.mutable_graph();
  graph->add_input_names("in");
  graph->add_output_names("out");
  OperatorProto* op = graph->add_operators();
  op->set_type("Copy");
  op->add_inputs("in");
  op->add_outputs("out");
  proto.set_resize_width(resize_width);
  proto.set_resize_height(resize_height);
  proto.set_input_width(input_width);
  proto.set_input_height(input_height);
  proto.set_center_crop(center_crop);
  return proto;
}

// Index → score of every line of a result text.
std::map<int, float> Scores(const std::string& text) {
  // Usable only for results without labels: each line then holds just three numbers, whereas a
  // label would stop the extraction. Three significant digits print whole bytes exactly, so they
  // can be compared with ==.
  std::map<int, float> scores;
  std::istringstream lines(text);
  int index;
  float calibrated, score;
  while (lines >> index >> calibrated >> score) scores[index] = score;
  return scores;
}

class ImageModelTest : public testing::Test {
 protected:
  // Create loads the graph, which needs the "Copy" layer's factory to be registered.
  static void SetUpTestSuite() { RegisterLayerFactories(); }
};

TEST_F(ImageModelTest, CentreCropOfAWidePhotoStartsAtItsMiddle) {
  // 100 × 50: R holds the column, G the row; the square starts at column 25.
  const int width = 100, height = 50;
  std::vector<uint8_t> pixels(width * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[(y * width + x) * 4];
      // Each pixel carries its own position, so a score tells which photo pixel it came from.
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 7;
      p[3] = 255;
    }
  }
  // The crop is 50 × 50, the same as the scaled size and the input window, so scaling and
  // windowing move nothing and only the crop's offset shows.
  StatusOr<std::unique_ptr<ImageModel>> model = ImageModel::Create(EchoModel(50, 50, 50, 50, true));
  ASSERT_TRUE(model.ok()) << model.logged_code();
  EXPECT_EQ(model.value()->num_dims(), std::vector<int>({50 * 50 * 3}));
  const std::map<int, float> scores =
      Scores(model.value()->Classify(pixels.data(), width * 4, width, height, nullptr, -1));
  ASSERT_EQ(scores.size(), 50u * 50 * 3);
  EXPECT_EQ(scores.at(0), 25);                    // R of (0, 0): column 25
  // A class index is (row · 50 + column) · 3 + channel, here 480. Column 10 of the crop is column
  // 25 + 10 of the photo.
  EXPECT_EQ(scores.at((3 * 50 + 10) * 3), 35);    // R of (3, 10)
  EXPECT_EQ(scores.at((3 * 50 + 10) * 3 + 1), 3);  // G: the row
  EXPECT_EQ(scores.at(2), 7);
}

TEST_F(ImageModelTest, RowsWiderThanTheirPixelsAndNormalisation) {
  // 16 bytes of pixels and 12 of padding make a stride of 28.
  const int width = 4, height = 3, stride = 4 * width + 12;
  // If rows were read as if they were packed, the padding would appear in the scores as (200 - 2)
  // / 4 = 49.5.
  std::vector<uint8_t> pixels(stride * height, 200);  // padding bytes of 200
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &pixels[y * stride + x * 4];
      p[0] = static_cast<uint8_t>(10 * y + x);
      p[1] = 0;
      p[2] = 0;
    }
  }
  // Equal scaled and input sizes without a crop, so each score depends on one pixel and the
  // normalisation alone.
  ImageModelProto proto = EchoModel(4, 3, 4, 3, false);
  proto.set_mean(2);
  proto.set_scale(4);
  StatusOr<std::unique_ptr<ImageModel>> model = ImageModel::Create(proto);
  ASSERT_TRUE(model.ok()) << model.logged_code();
  const std::map<int, float> scores =
      Scores(model.value()->Classify(pixels.data(), stride, width, height, nullptr, -1));
  ASSERT_EQ(scores.size(), 36u);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The values are quarters from -0.5 to 5.25, which three significant digits hold exactly.
      EXPECT_FLOAT_EQ(scores.at((y * width + x) * 3), (10.0f * y + x - 2) / 4);
      EXPECT_FLOAT_EQ(scores.at((y * width + x) * 3 + 1), -0.5f);
    }
  }
  // One grey channel: 0.2989 R + 0.587 G + 0.114 B.
  proto.set_input_depth(1);
  proto.set_mean(0);
  proto.set_scale(1);
  StatusOr<std::unique_ptr<ImageModel>> grey = ImageModel::Create(proto);
  ASSERT_TRUE(grey.ok());
  const std::map<int, float> greys =
      Scores(grey.value()->Classify(pixels.data(), stride, width, height, nullptr, -1));
  // One value per pixel now, 4 · 3 · 1.
  ASSERT_EQ(greys.size(), 12u);
  // Class 5 is row 1, column 1, where R is 11: the score is about 3.288 and is printed as 3.29,
  // hence the tolerance.
  EXPECT_NEAR(greys.at(5), 0.2989f * 11, 0.01f);
}

TEST_F(ImageModelTest, ModelsThatCannotClassifyAreRefused) {
  // Apart from the empty message, each case spoils one thing in a model that would otherwise load,
  // so the code shows which check refused it.
  const struct {
    const char* name;
    ImageModelProto proto;
    int detail;
  } cases[] = {
      {"no graph", ImageModelProto(), kImageModelFields},
      {"window beyond the photo", EchoModel(4, 4, 5, 4, false), kImageModelWindow},
      {"depth 2", [] {
         ImageModelProto p = EchoModel(4, 4, 4, 4, false);
         // Only depths 1 and 3 have a conversion from RGB, so 2 fails with the field checks.
         p.set_input_depth(2);
         return p;
       }(), kImageModelFields},
      {"no outputs", [] {
         ImageModelProto p = EchoModel(4, 4, 4, 4, false);
         p.mutable_graph()->clear_output_names();
         return p;
       }(), kImageModelNoOutputs},
      {"declared sizes that differ", [] {
         ImageModelProto p = EchoModel(4, 4, 4, 4, false);
         // The graph's output has 4 · 4 · 3 = 48 values, so a declared 3 contradicts it. This is
         // found only after the graph has loaded.
         p.add_num_dims(3);
         return p;
       }(), kImageModelOutputs},
      {"unknown layer", [] {
         ImageModelProto p = EchoModel(4, 4, 4, 4, false);
         // Create's own field checks do not look at layer types, so this code comes from the
         // loader and is passed on unchanged.
         p.mutable_graph()->mutable_operators(0)->set_type("NoSuchLayer");
         return p;
       }(), kLayerUnknownType},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImageModel::Create(c.proto).logged_code(), c.detail);
  }
}

}  // namespace
}  // namespace wharle
}  // namespace zud
