// The tiny classifier of the build tree, through the classifier state: solid red, green and
// blue photos give the texts of the numpy model, and the 8-bit modes rank the same class first.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/eight_bit_products.h"
#include "learning/wharle/image_classifier.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

// Each test initialises a fresh classifier per model file or product mode, feeds it single-colour
// photos and checks the returned text, either whole against a stored file or by its leading class
// number. Layer factories and 8-bit products are registered once, before the first classifier
// needs them.
const std::string kDir = ZUD_WHARLE_TINY_CLASSIFIER;

struct Colour {
  const char* name;
  uint8_t rgb[3];
};
// The order matters: the mode test takes a colour's index as its expected class number, so red
// must stay 0, green 1 and blue 2.
constexpr Colour kColours[] = {
    {"red", {255, 0, 0}}, {"green", {0, 255, 0}}, {"blue", {0, 0, 255}}};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<uint8_t> SolidPhoto(const Colour& colour, int width, int height) {
  std::vector<uint8_t> photo;
  for (int i = 0; i < width * height; ++i) {
    // Four bytes per pixel with alpha 255: a 16 by 12 photo is 768 bytes, in rows of 64.
    photo.insert(photo.end(), {colour.rgb[0], colour.rgb[1], colour.rgb[2], 255});
  }
  return photo;
}

class TinyClassifierTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterLayerFactories();
    InstallEightBitProducts();
  }
  // Runs even when an ASSERT ends the test early, so mode 7 cannot leak into the next test.
  void TearDown() override { SetMatrixProductMode(0); }
};

TEST_F(TinyClassifierTest, SolidPhotosGiveTheNumpyTexts) {
  for (const char* model : {"embedded.model", "pack.model"}) {
    ImageClassifier classifier;
    ASSERT_TRUE(
        classifier.Initialize(kDir + "/" + model, kDir + "/labels.txt", 8, 128, 128, -1).ok());
    for (const Colour& colour : kColours) {
      std::vector<uint8_t> photo = SolidPhoto(colour, 16, 12);
      EXPECT_EQ(classifier.Classify(photo.data(), 16 * 4, 16, 12),
                ReadFile(kDir + "/expected_" + colour.name + ".txt"))
          << model << " " << colour.name;
    }
  }
}

TEST_F(TinyClassifierTest, EightBitModesRankTheSameClassFirst) {
  for (int mode : {0, 6, 7}) {
    // Set before Initialize, so loading and classifying both run in this mode.
    SetMatrixProductMode(mode);
    ImageClassifier classifier;
    ASSERT_TRUE(classifier
                    .Initialize(kDir + "/embedded.model", kDir + "/labels.txt", 8, 128, 128, 1)
                    .ok());
    for (size_t c = 0; c < std::size(kColours); ++c) {
      std::vector<uint8_t> photo = SolidPhoto(kColours[c], 16, 12);
      std::string text = classifier.Classify(photo.data(), 16 * 4, 16, 12);
      // The space is compared too, so a text starting with 10 does not pass for class 1.
      EXPECT_EQ(text.substr(0, 2), std::to_string(c) + " ") << "mode " << mode << ": " << text;
    }
  }
}

}  // namespace
}  // namespace wharle
}  // namespace zud
