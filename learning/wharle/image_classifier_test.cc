// The classifier state: refused models leave it as it was, a second initialisation changes only
// the result count, finalisation twice, classification after it, and classifications raced by
// finalisation and re-initialisation.
#include "learning/wharle/image_classifier.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/registry.h"
#include "testing/fifo.h"

namespace zud {
namespace wharle {
namespace {

// The graph built here copies its input, so a 2 × 2 photo gives 2 · 2 · 3 = 12 classes whose
// scores are the normalised channel bytes and can be worked out by hand.
class ImageClassifierTest : public testing::Test {
 protected:
  // A graph names its layers by type string, so the factories have to be registered before the
  // first Initialize loads one.
  static void SetUpTestSuite() { RegisterLayerFactories(); }

  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/image_classifier_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // A graph that hands its input back: every input value is one class.
    ComputeGraphProto graph;
    graph.add_input_names("in");
    graph.add_output_names("out");
    OperatorProto* op = graph.add_operators();
    op->set_type("Copy");
    op->add_inputs("in");
    op->add_outputs("out");
    // Kept as a member so that a test can write a shortened copy of valid bytes.
    echo_ = graph.SerializeAsString();
    Write("echo.model", echo_);
    // Labels for classes 0 to 2 only, the R, G and B of the first pixel; the other nine classes
    // stay unlabelled and calibrate to 0.
    Write("labels.txt", "red,1,0,1\ngreen,1,0,1\nblue,1,0,1\n");
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the bytes have left
    // its buffer before the caller uses the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A 2 × 2 photo: red, green, blue and grey pixels.
  std::string ClassifyPhoto(const ImageClassifier& classifier) const {
    const uint8_t pixels[16] = {200, 0, 0, 255, 0, 100, 0, 255, 0, 0, 50, 255, 9, 9, 9, 255};
    // The stride is 2 pixels × 4 bytes, without padding. With alpha dropped the classes are 200,
    // 0, 0, 0, 100, 0, 0, 0, 50, 9, 9, 9.
    return classifier.Classify(pixels, 8, 2, 2);
  }

  std::string dir_;
  std::string echo_;
  // A path that blocks an open for reading until a writer comes.
  Fifo fifo_{"/tmp/image_classifier_test.fifo." + std::to_string(getpid())};
};

int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// One classifier goes through all the cases, so each later case also starts from a state that has
// already refused something.
TEST_F(ImageClassifierTest, RefusedModelsLeaveTheStateAsItWas) {
  // These bytes parse as a graph, so the refusal has to come from following the Add layer's inputs
  // and not from reading the file.
  ComputeGraphProto bad_shapes;
  bad_shapes.add_input_names("in");
  bad_shapes.add_output_names("out");
  OperatorProto* op = bad_shapes.add_operators();
  op->set_type("Add");
  op->add_inputs("in");
  op->add_inputs("in");
  op->add_inputs("in");
  op->add_outputs("out");
  // An empty file is a valid message with no field set: it passes the parse and is refused for its
  // missing outputs. The cut file ends inside a field and fails the parse itself.
  const struct {
    const char* name;
    std::string path;
    int image_size;
    int detail;
  } cases[] = {
      {"a FIFO", fifo_.path(), 2, kImageModelFile},
      {"a character device", "/dev/zero", 2, kImageModelFile},
      {"image size 0", Path("echo.model"), 0, kImageModelSize},
      {"image size -3", Path("echo.model"), -3, kImageModelSize},
      {"missing", Path("missing.model"), 2, kImageModelFile},
      {"a directory", dir_, 2, kImageModelFile},
      {"empty", Write("empty.model", ""), 2, kImageModelNoOutputs},
      {"truncated inside a field", Write("cut.model", echo_.substr(0, echo_.size() - 3)), 2,
       kImageModelFile},
      {"inconsistent inputs", Write("bad.model", bad_shapes.SerializeAsString()), 2,
       kLayerInputCount},
  };
  ImageClassifier classifier;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int detail = -1;
    EXPECT_TRUE(fifo_.ReturnsUnaided(
        [&] { detail = classifier.Initialize(c.path, "", c.image_size, 0, 1, 5).logged_code(); }));
    EXPECT_EQ(detail, c.detail);
    EXPECT_FALSE(classifier.initialized());
    EXPECT_EQ(ClassifyPhoto(classifier), "");
  }
}

TEST_F(ImageClassifierTest, LabelPathsThatNameNoRegularFileLeaveTheStateAsItWas) {
  ImageClassifier classifier;
  // The model file is good in each round, so a refusal here shows that a model is not kept when
  // its labels are refused.
  for (const std::string& labels : {fifo_.path(), std::string("/dev/zero"), dir_}) {
    SCOPED_TRACE(labels);
    int detail = -1;
    EXPECT_TRUE(fifo_.ReturnsUnaided([&] {
      detail = classifier.Initialize(Path("echo.model"), labels, 2, 0, 255, -1).logged_code();
    }));
    EXPECT_EQ(detail, kImageLabelsNotRegularFile);
    EXPECT_FALSE(classifier.initialized());
    EXPECT_EQ(ClassifyPhoto(classifier), "");
  }
}

TEST_F(ImageClassifierTest, LifecycleAndResultCount) {
  ImageClassifier classifier;
  // Mean 0 and scale 255 bring the bytes into 0 to 1, the range in which the calibration's logit
  // is meaningful; -1 keeps every class.
  ASSERT_TRUE(classifier.Initialize(Path("echo.model"), Path("labels.txt"), 2, 0, 255, -1).ok());
  const std::string all = ClassifyPhoto(classifier);
  EXPECT_EQ(Lines(all), 12);
  // Class 0 is the red pixel's R: 200 / 255, labelled "red".
  EXPECT_NE(all.find("0 0.784 0.784 red\n"), std::string::npos) << all;
  // A second initialisation loads nothing and changes only the count.
  EXPECT_TRUE(classifier.Initialize(Path("missing.model"), "", 7, 0, 1, 1).ok());
  // The missing path and the size 7 would be refused if they were looked at. Class 4 has the next
  // raw score, 100 / 255, but no label, so it ranks at 0.
  EXPECT_EQ(ClassifyPhoto(classifier), "0 0.784 0.784 red\n");
  EXPECT_TRUE(classifier.Initialize(Path("missing.model"), "", 7, 0, 1, 0).ok());
  // A count of 0 drops every class, which gives the same empty text as a classifier that is not
  // initialised.
  EXPECT_EQ(ClassifyPhoto(classifier), "");
  classifier.Finalize();
  classifier.Finalize();
  EXPECT_FALSE(classifier.initialized());
  EXPECT_EQ(ClassifyPhoto(classifier), "");
  // Without labels every class is calibrated 0 and unlabelled.
  ASSERT_TRUE(classifier.Initialize(Path("echo.model"), "", 2, 0, 255, 1).ok());
  // All twelve classes tie at 0, so the test checks how many lines remain and not which class is
  // kept.
  EXPECT_EQ(Lines(ClassifyPhoto(classifier)), 1);
}

TEST_F(ImageClassifierTest, ClassificationsRacedByFinaliseAndReinitialise) {
  ImageClassifier classifier;
  ASSERT_TRUE(classifier.Initialize(Path("echo.model"), Path("labels.txt"), 2, 0, 255, 3).ok());
  const std::string expected = ClassifyPhoto(classifier);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        const std::string text = ClassifyPhoto(classifier);
        // The empty text is a correct answer between Finalize and the next Initialize; any other
        // text must be the full result, never a mixture of two states.
        if (!text.empty() && text != expected) wrong.fetch_add(1);
      }
    });
  }
  for (int round = 0; round < 30; ++round) {
    classifier.Finalize();
    ASSERT_TRUE(classifier.Initialize(Path("echo.model"), Path("labels.txt"), 2, 0, 255, 3).ok());
  }
  // The workers loop until they see the flag, so it has to be set before the joins, and the count
  // is read only after them.
  stop.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
