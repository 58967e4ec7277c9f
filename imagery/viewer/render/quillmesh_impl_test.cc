/*
 * Draws small quads through QuillmeshImpl on a 32 x 32 offscreen surface, then checks the pixels
 * read back, the request states and how often the services were called. The fixture wires fake
 * network, image and scheduling services into a context, with a fake clock that moves when a
 * decode is given a cost, so frame budgets are exact. Tests swap services, where they need to,
 * before pushing any node, and then draw frame by frame.
 */
#include "imagery/viewer/render/quillmesh_impl.h"

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/mesh_writer.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using testing::FixtureImages;
using testing::MeshSpec;
using testing::Rgba;
using Texture = QuillmeshTextureRequest;

constexpr int kSize = 32;
constexpr double kNear = 0.1;
constexpr double kFar = 100;

// Place and angle do not affect the results, because MatrixOntoScreen undoes this camera. Draw
// must use the same camera, near and far planes, or the quads land elsewhere.
lumo_shared::geom::Camera MakeCamera() {
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(11.5);
  camera.mutable_location()->set_lat_degrees(48.1);
  camera.mutable_rotation()->set_tilt(90);
  camera.mutable_size()->set_width(kSize);
  camera.mutable_size()->set_height(kSize);
  camera.set_field_of_view(60);
  return camera;
}

// A node matrix under which mesh (x, y, z) lands at NDC (x / 10 - 0.5, y / 10 - 0.5, z / 10):
// the inverse of the camera's view-projection times that map.
std::vector<double> MatrixOntoScreen() {
  const ViewCamera view(MakeCamera(), kNear, kFar);
  Matrix4d inverse;
  EXPECT_TRUE(Invert(view.viewProjection, inverse));
  Matrix4d screen = Matrix4d::Identity();
  // Column-major, so elements 12 and 13 are the shift: a vertex at x = 10 goes to 10 * 0.1 - 0.5 =
  // 0.5, one at x = 0 to -0.5.
  screen[0] = screen[5] = screen[10] = 0.1;
  screen[12] = screen[13] = -0.5;
  const Matrix4d m = Multiply(inverse, screen);
  return std::vector<double>(m.m.begin(), m.m.end());
}

// A quad over NDC [-0.5, 0.5] squared, its texture coordinates spanning 0..3 both ways.
MeshSpec Quad(const std::string& image) {
  MeshSpec spec;
  spec.positions = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 10, 0}};
  spec.maxU = spec.maxV = 3;
  spec.uv = {{0, 0}, {3, 0}, {0, 3}, {3, 3}};
  // As a strip these give triangles 0, 1, 2 and 1, 2, 3, which together fill the square.
  spec.indices = {0, 1, 2, 3};
  spec.images = {image};
  return spec;
}

// 4 x 4 texels, bottom row first: red, green below; blue, white above.
FixtureImages::Entry Quadrants() {
  FixtureImages::Entry entry{4, 4, {}};
  const Rgba colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                           {255, 255, 255, 255}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Integer halves pick the quadrant: texel (3, 1) gives 0 * 2 + 1 = 1, green, and texel (0,
      // 2) gives 1 * 2 + 0 = 2, blue.
      const Rgba& c = colours[(y / 2) * 2 + x / 2];
      entry.rgba.insert(entry.rgba.end(), c.begin(), c.end());
    }
  }
  return entry;
}

// Holds requests until the test answers them.
class HoldingNetworkService : public api::NetworkService {
 public:
  void PerformRequest(api::NetworkRequest* request) override {
    held.push_back(std::make_unique<api::NetworkRequestContainer>(request));
    held.back()->OnRequestScheduled();
  }
  // Answers on the test's own thread, so the node is decoded by the time this returns and the next
  // Draw can use it.
  void Answer(size_t i, const std::string& bytes) {
    held[i]->OnSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
  std::vector<std::unique_ptr<api::NetworkRequestContainer>> held;
};

// Each decode request takes `costMs` of the fake clock.
class SlowImageService : public testing::FakeImageService {
 public:
  explicit SlowImageService(FakeMonotonicClock* clock) : clock_(clock) {}
  void PerformDecodeRequest(api::ImageRequest* request, const std::string& bytes) override {
    clock_->AdvanceMilliseconds(costMs);
    ++decodes;
    FakeImageService::PerformDecodeRequest(request, bytes);
  }
  int decodes = 0;
  int64_t costMs = 0;

 private:
  FakeMonotonicClock* clock_;
};

// The surface is built before a test body swaps a service, so those tests rely on it asking the
// context for the service when needed, not keeping one found at construction.
class QuillmeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    gl_ = testing::OffscreenGlContext::Create(kSize, kSize, &error);
    ASSERT_NE(gl_, nullptr) << error;
    context_.SetNetworkService(&network_);
    context_.SetImageService(&images_);
    context_.SetSchedulingService(&scheduler_);
    mesh_ = std::make_unique<QuillmeshImpl>(&context_, &clock_);
    mesh_->OnSurfaceCreated();
  }
  void Draw() { mesh_->OnDrawFrame(MakeCamera(), kNear, kFar); }
  Rgba At(double ndcX, double ndcY) const {
    // Maps -1..1 to 0..32, cut to whole pixels: -0.4 gives 9.6, so pixel 9, inside the quad's
    // 8..24. An argument of 1 would give 32, one past the last pixel.
    return gl_->PixelAt(static_cast<int>((ndcX + 1) / 2 * kSize),
                        static_cast<int>((ndcY + 1) / 2 * kSize));
  }
  std::vector<int> TextureStates(size_t node) const {
    std::vector<int> states;
    for (const auto& mesh : mesh_->nodes()[node]->meshes) states.push_back(mesh->texture->state);
    return states;
  }

  // Order matters at teardown: members go in reverse, so the surface dies first, while the context
  // and clock it points to, the services and the GL context still exist.
  std::unique_ptr<testing::OffscreenGlContext> gl_;
  FakeMonotonicClock clock_;
  testing::FakeNetworkService network_;
  SlowImageService images_{&clock_};
  testing::FakeSchedulingService scheduler_;
  PlatformContextImpl context_;
  std::unique_ptr<QuillmeshImpl> mesh_;
};

// Magenta goes in first, so the black read back shows that the frame was cleared and not that it
// was black already.
TEST_F(QuillmeshTest, NoNodesReadBackTheClearedFrame) {
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  mesh_->OnSurfaceCreated();  // sets the clear colour to opaque black
  Draw();
  EXPECT_EQ(At(0, 0), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(At(-0.9, 0.9), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(scheduler_.pending(), 0u);
}

TEST_F(QuillmeshTest, MeshQuadReadsBackItsTexels) {
  HoldingNetworkService holding;
  context_.SetNetworkService(&holding);
  images_.AddImage("quadrants", 5, Quadrants());
  mesh_->PushBackNode("http://node/1");
  Draw();
  ASSERT_EQ(holding.held.size(), 1u);
  EXPECT_EQ(At(0, 0), (Rgba{0, 0, 0, 255}));  // nothing before the response
  Draw();
  EXPECT_EQ(holding.held.size(), 1u);  // fetched once

  holding.Answer(0, testing::WriteNodeData(MatrixOntoScreen(), {Quad("quadrants")}));
  Draw();
  EXPECT_EQ(TextureStates(0), std::vector<int>{Texture::kUploaded});
  // Each point sits about a tenth of the quad's width in from a corner, well inside a block of one
  // colour, so exact values can be compared.
  EXPECT_EQ(At(-0.4, -0.4), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(At(0.4, -0.4), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(At(-0.4, 0.4), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(At(0.4, 0.4), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(At(0.7, 0.7), (Rgba{0, 0, 0, 255}));  // outside the quad
  EXPECT_EQ(images_.decodes, 1);

  // After ClearNodes nothing is drawn and nothing more is fetched.
  mesh_->ClearNodes();
  Draw();
  EXPECT_EQ(At(-0.4, -0.4), (Rgba{0, 0, 0, 255}));
  EXPECT_EQ(holding.held.size(), 1u);
}

// The node and its texture are not reported scheduled for several frames (the Java side is
// slow to start them): each is still handed to its service once.
TEST_F(QuillmeshTest, UnscheduledNodeAndTextureAreHandedOutOnce) {
  // Unlike HoldingNetworkService it never reports the request scheduled, so the node stays in
  // state 0, and a frame going by the state alone would send it again.
  class UnscheduledNetwork : public api::NetworkService {
   public:
    void PerformRequest(api::NetworkRequest* request) override {
      held.push_back(std::make_unique<api::NetworkRequestContainer>(request));
    }
    std::vector<std::unique_ptr<api::NetworkRequestContainer>> held;
  };
  class UnscheduledDecodes : public testing::FakeImageService {
   public:
    void PerformDecodeRequest(api::ImageRequest* request, const std::string& bytes) override {
      held.push_back(std::make_unique<api::ImageRequestContainer>(request));
    }
    std::vector<std::unique_ptr<api::ImageRequestContainer>> held;
  };
  UnscheduledNetwork network;
  UnscheduledDecodes decodes;
  context_.SetNetworkService(&network);
  context_.SetImageService(&decodes);
  mesh_->PushBackNode("http://node/1");
  Draw();
  Draw();
  ASSERT_EQ(network.held.size(), 1u);
  const std::string node = testing::WriteNodeData(MatrixOntoScreen(), {Quad("quadrants")});
  network.held[0]->OnSuccess(node.data(), static_cast<int64_t>(node.size()));
  Draw();
  Draw();
  ASSERT_EQ(decodes.held.size(), 1u);
  const FixtureImages::Entry image = Quadrants();
  // The image has to be in place before completion is reported, because completion moves the
  // texture to the decoded state, from which a frame uploads it.
  decodes.held[0]->SetImage(std::make_unique<api::Image>(
      image.rgba.data(), image.rgba.size(), image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE));
  decodes.held[0]->OnDecodeComplete();
  Draw();
  EXPECT_EQ(TextureStates(0), std::vector<int>{Texture::kUploaded});
  EXPECT_EQ(At(-0.4, -0.4), (Rgba{255, 0, 0, 255}));
  // Late answers change nothing.
  decodes.held[0]->OnFailure(3);
  network.held[0]->OnFailure(3);
  Draw();
  EXPECT_EQ(TextureStates(0), std::vector<int>{Texture::kUploaded});
  EXPECT_EQ(mesh_->nodes()[0]->state, QuillmeshNode::kDecoded);
  EXPECT_EQ(network.held.size(), 1u);
  EXPECT_EQ(decodes.held.size(), 1u);
}

// Nodes are not merged by URL: each push has its own request, meshes and texture, though both
// textures carry the same URL.
TEST_F(QuillmeshTest, NodePushedTwiceIsFetchedAndDrawnTwice) {
  images_.AddImage("quadrants", 5, Quadrants());
  network_.SetResponse("http://node/1",
                       testing::WriteNodeData(MatrixOntoScreen(), {Quad("quadrants")}));
  mesh_->PushBackNode("http://node/1");
  mesh_->PushBackNode("http://node/1");
  Draw();
  EXPECT_EQ(network_.requested_urls().size(), 2u);
  EXPECT_EQ(TextureStates(0), std::vector<int>{Texture::kUploaded});
  EXPECT_EQ(TextureStates(1), std::vector<int>{Texture::kUploaded});
  EXPECT_EQ(images_.uploads(), 2);
  EXPECT_EQ(mesh_->nodes()[0]->meshes[0]->texture->GetUrl(), "http://node/1_mesh_0");
}

TEST_F(QuillmeshTest, BudgetPastSixteenMillisecondsLeavesMeshesToLaterFrames) {
  for (const char* image : {"a", "b", "c"}) images_.AddImage(image, 5, Quadrants());
  network_.SetResponse("http://n", testing::WriteNodeData(MatrixOntoScreen(),
                                                           {Quad("a"), Quad("b"), Quad("c")}));
  mesh_->PushBackNode("http://n");
  images_.costMs = 17;
  // Each decode spends 17 ms: once one has run, the frame neither uploads nor decodes more.
  const std::vector<std::vector<int>> frames = {
      {Texture::kDecoded, Texture::kNew, Texture::kNew},
      {Texture::kUploaded, Texture::kDecoded, Texture::kNew},
      {Texture::kUploaded, Texture::kUploaded, Texture::kDecoded},
      {Texture::kUploaded, Texture::kUploaded, Texture::kUploaded},
  };
  // Frame 1, for example, starts with a fresh budget: a uploads at no cost, the decode of b spends
  // 17 ms, and c is left alone. Frame 3 only has c to upload. The task from frame 0 is never run
  // here, so one stays pending throughout.
  for (size_t f = 0; f < frames.size(); ++f) {
    Draw();
    EXPECT_EQ(TextureStates(0), frames[f]) << "frame " << f;
    // Only the first frame deferred every mesh of the node.
    EXPECT_EQ(scheduler_.pending(), 1u) << "frame " << f;
  }
  EXPECT_EQ(images_.decodes, 3);
  EXPECT_EQ(At(0.4, 0.4), (Rgba{255, 255, 255, 255}));
}

// While a task is scheduled and has not run, waiting frames add no other; once it ran, the next
// waiting frame makes a new one.
TEST_F(QuillmeshTest, RedrawTaskScheduledOnceUntilItRan) {
  // A decoded node without meshes counts as waiting.
  network_.SetResponse("http://empty", testing::WriteNodeData(testing::IdentityMatrixValues(), {}));
  mesh_->PushBackNode("http://empty");
  Draw();
  ASSERT_EQ(scheduler_.pending(), 1u);
  // Used only before the next Draw: a later frame may replace the task, which would leave this
  // pointer dangling.
  const RedrawTask* first = &mesh_->redraw_task();
  EXPECT_TRUE(first->scheduled);
  Draw();
  Draw();
  EXPECT_EQ(scheduler_.pending(), 1u);  // not run yet: no second one
  scheduler_.RunAll();
  EXPECT_TRUE(mesh_->redraw_task().ran);
  Draw();
  EXPECT_EQ(scheduler_.pending(), 1u);  // a new task
  EXPECT_FALSE(mesh_->redraw_task().ran);
  EXPECT_TRUE(mesh_->redraw_task().scheduled);
  scheduler_.DropAll();
}

// A new surface drops the GL objects but not the decoded image: the texture falls from uploaded
// back to decoded, so the next frame uploads again without a second decode or fetch.
TEST_F(QuillmeshTest, NewSurfaceUploadsAgainWithoutNetworkTraffic) {
  images_.AddImage("quadrants", 5, Quadrants());
  network_.SetResponse("http://n", testing::WriteNodeData(MatrixOntoScreen(), {Quad("quadrants")}));
  mesh_->PushBackNode("http://n");
  Draw();
  ASSERT_EQ(images_.uploads(), 1);
  mesh_->OnSurfaceCreated();
  const QuillmeshMesh& mesh = *mesh_->nodes()[0]->meshes[0];
  EXPECT_EQ(mesh.texture->state, Texture::kDecoded);
  EXPECT_EQ(mesh.vertexBuffer, nullptr);
  EXPECT_EQ(mesh.texCoordBuffer, nullptr);
  glClearColor(1, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  mesh_->OnSurfaceCreated();
  Draw();
  EXPECT_EQ(images_.uploads(), 2);
  EXPECT_EQ(images_.decodes, 1);
  EXPECT_EQ(network_.requested_urls().size(), 1u);
  EXPECT_EQ(At(-0.4, -0.4), (Rgba{255, 0, 0, 255}));
}

TEST_F(QuillmeshTest, WithoutADecodingServiceTexturesStayNewAndNothingWaits) {
  // Has no PerformDecodeRequest, so nothing can decode the embedded image. The mesh must not count
  // as waiting then, or each redraw would ask for another without getting further.
  class PlainImageService : public api::ImageService {
    void PerformImageRequest(api::ImageRequest*) override {}
    void PerformImageRequest(api::ImageRequest*, int) override {}
    void CancelImageRequest(api::ImageRequest*) override {}
  } plain;
  context_.SetImageService(&plain);
  network_.SetResponse("http://n", testing::WriteNodeData(MatrixOntoScreen(), {Quad("x")}));
  mesh_->PushBackNode("http://n");
  Draw();
  Draw();
  EXPECT_EQ(TextureStates(0), std::vector<int>{Texture::kNew});
  EXPECT_EQ(scheduler_.pending(), 0u);
  EXPECT_EQ(At(-0.4, -0.4), (Rgba{0, 0, 0, 255}));
}

// Failure is final for both kinds of request: no image is registered as "unknown", so its decode
// fails, and the second Draw must neither fetch nor decode again.
TEST_F(QuillmeshTest, FailedNodesAndFailedDecodesDrawNothing) {
  network_.SetFailure("http://gone", 404);
  network_.SetResponse("http://n", testing::WriteNodeData(MatrixOntoScreen(), {Quad("unknown")}));
  mesh_->PushBackNode("http://gone");
  mesh_->PushBackNode("http://n");
  Draw();
  Draw();
  EXPECT_EQ(mesh_->nodes()[0]->state, QuillmeshNode::kFailed);
  EXPECT_EQ(TextureStates(1), std::vector<int>{Texture::kFailed});
  EXPECT_EQ(images_.decodes, 1);  // never decoded again
  EXPECT_EQ(network_.requested_urls().size(), 2u);
  EXPECT_EQ(At(-0.4, -0.4), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
