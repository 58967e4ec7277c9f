/*
 * Tests the icon renderer by drawing into a 64 x 64 offscreen surface and reading the pixels back,
 * and by counting requests and texture uploads. The fixture wires a counting image service into a
 * renderer; most tests place an icon straight ahead of a fixed camera, draw a frame or more and
 * compare the covered box or the counters. The service can answer at once, hold its requests until
 * released, or stay silent, which lets a test stop a request at a chosen stage. The last test
 * checks how updates merge and how handles behave, without drawing.
 */
#include "imagery/viewer/render/icon_renderer_impl.h"

#include <GLES2/gl2.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using api::IconHandle;
using api::IconOptions;
using testing::FixtureImages;
using testing::Rgba;

// An even size puts the viewport centre on a pixel corner, (32, 32), so an image with even sides
// covers whole pixels around it.
constexpr int kSize = 64;

lumo_shared::geom::Camera MakeCamera() {
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(11.5);
  camera.mutable_location()->set_lat_degrees(48.1);
  camera.mutable_location()->set_altitude(520);
  camera.mutable_rotation()->set_heading(30);
  camera.mutable_rotation()->set_tilt(80);
  camera.mutable_size()->set_width(kSize);
  camera.mutable_size()->set_height(kSize);
  camera.set_field_of_view(60);
  return camera;
}

// The (latitude, longitude, altitude) `distance` metres straight ahead of the camera: its
// anchor projects onto the centre of the viewport.
std::array<double, 3> AheadOfCamera(double distance) {
  const ViewCamera view(MakeCamera());
  const Vector3d p = WorldToLngLatAlt(Add(view.eye, Scale(view.forward, distance)));
  // The conversion yields longitude in x and latitude in y; they are swapped here to match the
  // argument order of AddIcon.
  return {p.y, p.x, p.z};
}

// 4 x 2 pixels, first row first: a distinct opaque colour each.
FixtureImages::Entry KnownPixels() {
  FixtureImages::Entry entry{4, 2, {}};
  for (int i = 0; i < 8; ++i) {
    // Red climbs by 30 to 210 and green falls from 255 to 45, so no byte wraps and a flipped or
    // shifted image shows up as wrong colours.
    entry.rgba.insert(entry.rgba.end(),
                      {static_cast<uint8_t>(30 * i), static_cast<uint8_t>(255 - 30 * i),
                       static_cast<uint8_t>(i % 2 ? 200 : 50), 255});
  }
  return entry;
}

// Counts requests and, in holding mode, keeps them unanswered until Release.
class CountingImageService : public testing::FakeImageService {
 public:
  void PerformImageRequest(api::ImageRequest* request) override {
    ++byUrl;
    Handle(request, [&] { FakeImageService::PerformImageRequest(request); });
  }
  void PerformImageRequest(api::ImageRequest* request, int id) override {
    ++byId;
    lastId = id;
    // The answer goes through the base class's URL overload, so a request by id is looked up under
    // its own URL, which is empty. The qualified call also keeps the counters from being raised
    // twice.
    Handle(request, [&] { FakeImageService::PerformImageRequest(request); });
  }
  void Release() {
    // The held pointers belong to the renderer's request table, so the renderer must still be
    // alive, with these requests in it, when this runs.
    for (api::ImageRequest* request : held) FakeImageService::PerformImageRequest(request);
    held.clear();
  }

  bool holding = false;
  bool silent = false;
  int byUrl = 0;
  int byId = 0;
  int lastId = 0;
  std::vector<api::ImageRequest*> held;

 private:
  template <typename F>
  void Handle(api::ImageRequest* request, F answer) {
    if (silent) return;  // the Java side has not even reported it scheduled yet
    if (holding) {
      // Scheduled as the Java side would report it, answered at Release.
      api::ImageRequestContainer(request).OnRequestScheduled();
      held.push_back(request);
    } else {
      answer();
    }
  }
};

class IconRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    gl_ = testing::OffscreenGlContext::Create(kSize, kSize, &error);
    ASSERT_NE(gl_, nullptr) << error;
    images_.AddImage("http://icon/a", 3, KnownPixels());
    context_.SetImageService(&images_);
    renderer_ = api::IconRenderer::createRenderer(&context_);
    // The downcast holds because createRenderer makes an IconRendererImpl. It gives access to the
    // test-only counters and owns nothing.
    impl_ = static_cast<IconRendererImpl*>(renderer_.get());
    renderer_->OnSurfaceCreated();
  }
  void Draw() {
    // Alpha 0 is the background, so DrawnBox sees only what this frame drew.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer_->OnDrawFrame(MakeCamera());
  }
  IconHandle AddAhead(const std::string& url) {
    const auto at = AheadOfCamera(50);
    return renderer_->AddIcon(url, at[0], at[1], at[2]);
  }
  // The box of drawn pixels: x0, y0, x1, y1 inclusive (y from the bottom); all -1 when empty.
  std::array<int, 4> DrawnBox() const {
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (gl_->PixelAt(x, y)[3] == 0) continue;
        if (box[0] < 0) box = {x, y, x, y};
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
               std::max(box[3], y)};
      }
    }
    return box;
  }

  // Members are destroyed in reverse order: the renderer goes first, while the service it points
  // to and the GL context still exist.
  std::unique_ptr<testing::OffscreenGlContext> gl_;
  CountingImageService images_;
  PlatformContextImpl context_;
  std::unique_ptr<api::IconRenderer> renderer_;
  IconRendererImpl* impl_ = nullptr;
};

TEST_F(IconRendererTest, IconOfKnownPixelsIsCentredOnItsAnchor) {
  AddAhead("http://icon/a");
  Draw();
  // 4 x 2 pixels around the centre (32, 32), the image's first row on top.
  EXPECT_EQ(DrawnBox(), (std::array<int, 4>{30, 31, 33, 32}));
  // Binding the reference to a member of the temporary keeps the whole temporary alive to the end
  // of the scope.
  const std::vector<uint8_t>& rgba = KnownPixels().rgba;
  for (int row = 0; row < 2; ++row) {
    for (int x = 0; x < 4; ++x) {
      const uint8_t* texel = &rgba[(row * 4 + x) * 4];
      // Image rows run downwards and GL rows upwards: row 0 is read at y = 32 and row 1 at y = 31.
      EXPECT_EQ(gl_->PixelAt(30 + x, 32 - row), (Rgba{texel[0], texel[1], texel[2], texel[3]}))
          << x << "," << row;
    }
  }
}

TEST_F(IconRendererTest, ScaleAndAnchorOffsetPlaceTheQuad) {
  const IconHandle icon = AddAhead("http://icon/a");
  IconOptions options;
  options.SetScale(2);
  renderer_->UpdateIcon(icon, options);
  Draw();
  EXPECT_EQ(DrawnBox(), (std::array<int, 4>{28, 30, 35, 33}));  // 8 x 4
  // Anchor (0, 1): texel (1, 0), the image's top-right corner, lies on the point.
  options.ClearFields();
  // The scale was merged into the stored icon earlier, so clearing this object does not undo it:
  // the box stays 8 x 4, now with its right edge at x = 32 and its top at y = 32.
  options.SetAnchorOffset(0, 1);
  renderer_->UpdateIcon(icon, options);
  Draw();
  EXPECT_EQ(DrawnBox(), (std::array<int, 4>{24, 28, 31, 31}));
}

TEST_F(IconRendererTest, FarIconHasTheSameSizeAndShowsBehindASurface) {
  const auto at = AheadOfCamera(900);
  renderer_->AddIcon("http://icon/a", at[0], at[1], at[2]);
  // A depth buffer that would hide everything, with the depth test on.
  glEnable(GL_DEPTH_TEST);
  // With depth cleared to 0, the nearest value, the default comparison would reject every
  // fragment.
  glClearDepthf(0);
  glClear(GL_DEPTH_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  renderer_->OnDrawFrame(MakeCamera());
  // Puts back GL's default clear depth.
  glClearDepthf(1);
  EXPECT_EQ(DrawnBox(), (std::array<int, 4>{30, 31, 33, 32}));
}

TEST_F(IconRendererTest, OneUrlOrOneResourceIdSharesOneRequest) {
  images_.AddImage("", 4, KnownPixels());  // what a request by id looks up in the fake
  AddAhead("http://icon/a");
  AddAhead("http://icon/a");
  const int64_t id = 0x123456789;
  renderer_->AddIcon(id, 48.1, 11.5, 0);
  renderer_->AddIcon(id, 48.1, 11.5, 0);
  Draw();
  Draw();
  EXPECT_EQ(images_.byUrl, 1);
  EXPECT_EQ(images_.byId, 1);
  EXPECT_EQ(images_.lastId, 0x23456789);  // the low 32 bits
  // Four icons but two distinct ids, the URL's hash and the number, hence two requests over both
  // frames.
  EXPECT_EQ(impl_->request_count(), 2u);
  EXPECT_EQ(impl_->icon_count(), 4u);
}

TEST_F(IconRendererTest, NewIconIsDrawnOnlyAfterDecodeAndUpload) {
  images_.holding = true;
  AddAhead("http://icon/a");
  Draw();
  EXPECT_EQ(DrawnBox()[0], -1);
  Draw();
  EXPECT_EQ(images_.byUrl, 1);  // still pending: not asked again
  images_.Release();
  // The answer alone uploads nothing; the texture is made by the next frame, on the GL thread.
  EXPECT_EQ(images_.uploads(), 0);
  Draw();
  EXPECT_EQ(images_.uploads(), 1);
  EXPECT_NE(DrawnBox()[0], -1);
}

TEST_F(IconRendererTest, RequestNotYetScheduledIsKeptAndNotAskedAgain) {
  // The request's state has not moved on since it was made, so only its presence in the table can
  // stop a second one from being sent.
  images_.silent = true;
  AddAhead("http://icon/a");
  Draw();
  Draw();
  EXPECT_EQ(images_.byUrl, 1);
  EXPECT_EQ(impl_->request_count(), 1u);
}

TEST_F(IconRendererTest, ClearIconsKeepsTexturesAndClearCacheUploadsAgain) {
  AddAhead("http://icon/a");
  Draw();
  renderer_->ClearIcons();
  Draw();
  EXPECT_EQ(DrawnBox()[0], -1);
  // The same URL hashes to the same id, so the new icon finds the request left by the cleared one.
  AddAhead("http://icon/a");
  Draw();
  EXPECT_NE(DrawnBox()[0], -1);
  EXPECT_EQ(images_.byUrl, 1);
  EXPECT_EQ(images_.uploads(), 1);  // the same texture

  renderer_->ClearCache();
  Draw();
  EXPECT_EQ(images_.uploads(), 2);
  // A new surface costs a third upload but no new fetch, since the decoded image is kept.
  renderer_->OnSurfaceCreated();
  Draw();
  EXPECT_EQ(images_.uploads(), 3);
  EXPECT_EQ(images_.byUrl, 1);
  EXPECT_NE(DrawnBox()[0], -1);
}

TEST_F(IconRendererTest, FailedUploadRequestsAgainAtTheNextFrame) {
  // No image is registered under this URL, so the fake answers with a failure.
  AddAhead("http://icon/missing");
  Draw();
  EXPECT_EQ(images_.byUrl, 1);
  EXPECT_EQ(impl_->request_count(), 1u);  // failed by the platform: kept, not retried
  Draw();
  EXPECT_EQ(images_.byUrl, 1);

  // Decodes well but yields no texture, which is the one failure that makes RequestFor drop its
  // entry.
  class NoTextureImage : public api::Image {
   public:
    NoTextureImage() : api::Image(nullptr, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE) {}
    std::unique_ptr<GlTexture> CreateTexture() override { return nullptr; }
  };
  images_.holding = true;
  AddAhead("http://icon/no-texture");
  Draw();
  ASSERT_EQ(images_.held.size(), 1u);
  // The request is answered by hand, since Release would let the fake choose the image.
  api::ImageRequestContainer container(images_.held[0]);
  container.SetImage(std::make_unique<NoTextureImage>());
  container.OnDecodeComplete();
  // The next frame destroys this request, so its pointer must not stay in the list.
  images_.held.clear();
  Draw();  // the upload fails: the request is dropped ...
  // The one left is the failed request for the missing image.
  EXPECT_EQ(impl_->request_count(), 1u);
  Draw();  // ... and made and requested again
  EXPECT_EQ(impl_->request_count(), 2u);
  // One request for the missing image and two for the image without a texture.
  EXPECT_EQ(images_.byUrl, 3);
}

TEST_F(IconRendererTest, UpdateMergesInOrderAndIgnoresForeignHandles) {
  // With no service and no surface, this renderer exercises the icon table alone.
  IconRendererImpl renderer(nullptr);
  const IconHandle icon = renderer.AddIcon("http://a", 1, 2, 3);
  EXPECT_NE(icon.value, 0u);
  IconOptions both;
  both.SetUrl("http://b");
  both.SetResourceId(77);  // given with the url: overrides the url's hash
  renderer.UpdateIcon(icon, both);
  IconOptions stored;
  ASSERT_TRUE(renderer.GetIcon(icon, &stored));
  EXPECT_EQ(stored.url, "http://b");
  EXPECT_EQ(stored.resourceId, 77);
  EXPECT_EQ(stored.fieldsSet, IconOptions::kLocationSet | IconOptions::kUrlSet |
                                  IconOptions::kResourceIdSet);
  EXPECT_EQ(stored.latitude, 1);
  EXPECT_EQ(stored.longitude, 2);

  IconOptions url;
  url.SetUrl("http://c");
  url.SetLocation(9, 9, 9);
  // Only the bits are cleared and the 9s remain in the object, so a merge that ignored the bits
  // would move the icon; the latitude of 0 checked below shows that it did not.
  url.ClearFields();  // values without their bits are not merged
  url.SetUrl("http://c");
  const IconHandle other = renderer.AddIcon(int64_t{5}, 0, 0, 0);
  renderer.UpdateIcon(other, url);
  ASSERT_TRUE(renderer.GetIcon(other, &stored));
  // The id 5 given at creation is replaced by the hash of the new URL.
  EXPECT_EQ(stored.resourceId, static_cast<int64_t>(IconResourceId("http://c")));
  EXPECT_EQ(stored.fieldsSet, IconOptions::kLocationSet | IconOptions::kUrlSet |
                                  IconOptions::kResourceIdSet);
  EXPECT_EQ(stored.latitude, 0);
  IconOptions look;
  look.SetOpacity(0.25f);
  look.SetScale(3);
  look.SetAnchorOffset(0.1f, 0.9f);
  renderer.UpdateIcon(other, look);
  ASSERT_TRUE(renderer.GetIcon(other, &stored));
  EXPECT_EQ(stored.opacity, 0.25f);
  EXPECT_EQ(stored.scale, 3);
  EXPECT_EQ(stored.anchorOffsetY, 0.9f);
  // Location, opacity, URL, resource id, scale and anchor offset have one bit each: six bits,
  // 0x3F.
  EXPECT_EQ(stored.fieldsSet, 0x3F);

  // Unknown and deleted handles change nothing and are never followed.
  renderer.UpdateIcon({icon.value + 1000}, url);
  renderer.UpdateIcon({0}, url);
  renderer.DeleteIcon({0xDEADBEEF});
  renderer.DeleteIcon(icon);
  // Deleting twice is harmless, as erasing an absent key does nothing.
  renderer.DeleteIcon(icon);
  renderer.UpdateIcon(icon, url);
  // Only the icon behind the second handle is left.
  EXPECT_EQ(renderer.icon_count(), 1u);
  EXPECT_FALSE(renderer.GetIcon(icon, &stored));
  // The third insertion gets handle 3, although handle 1 is free again.
  const IconHandle third = renderer.AddIcon("http://a", 0, 0, 0);
  EXPECT_NE(third, icon);  // handles are never reused
  EXPECT_EQ(renderer.Pick(MakeCamera(), 32, 32), IconHandle{0});
  EXPECT_NE(IconResourceId("http://b"), IconResourceId("http://c"));
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
