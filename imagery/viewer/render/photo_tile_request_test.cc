/*
 * Drives tile requests through containers, the way a service's answers reach them, and checks the
 * state after each step. Tests that upload need a current GL context, which TileUploadTest makes;
 * the others only move states or compare keys. The cache tests check which tiles a trim drops and
 * that a dropped request leaves its container.
 */
#include "imagery/viewer/render/photo_tile_request.h"

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/api/image.h"
#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/tile_request_cache.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {
namespace {

api::PhotoId Id(int frontend, const std::string& id) {
  geo_photo_service::ImageKey key;
  key.set_frontend(static_cast<geo_photo_service::ImageFrontend>(frontend));
  key.set_id(id);
  return api::PhotoId::FromImageKey(key);
}

// An image whose texture cannot be made.
class NoTextureImage : public api::Image {
 public:
  NoTextureImage() : api::Image(nullptr, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE) {}
  // A null texture sends UploadDecodedTexture down its Retry branch.
  std::unique_ptr<GlTexture> CreateTexture() override { return nullptr; }
};

TEST(PhotoTileRequestTest, StatesThroughTheContainer) {
  PhotoTileRequest request("http://t", {1, 2, 3}, true);
  EXPECT_EQ(request.state, kRequestNone);
  EXPECT_FALSE(request.IsRootTileRequest());
  EXPECT_TRUE(PhotoTileRequest("", {0, 0, 0}, false).IsRootTileRequest());
  api::ImageRequestContainer container(&request);
  container.OnRequestScheduled();
  EXPECT_EQ(request.state, kRequestScheduled);
  container.OnDecodeComplete();
  EXPECT_EQ(request.state, kRequestAnswered);
}

// Late or repeated answers to a finished tile change nothing: the GL thread owns it from then
// on (uploads it, drops its texture).
TEST(PhotoTileRequestTest, FinishedRequestsIgnoreLateAnswers) {
  using Answer = void (*)(api::ImageRequestContainer&);
  const struct {
    const char* name;
    Answer finish;
    int32_t finished;
  } cases[] = {
      {"decoded", [](api::ImageRequestContainer& c) { c.OnDecodeComplete(); }, kRequestAnswered},
      {"failed", [](api::ImageRequestContainer& c) { c.OnFailure(5); }, kRequestFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PhotoTileRequest request("http://t", {1, 2, 3}, true);
    api::ImageRequestContainer container(&request);
    c.finish(container);
    ASSERT_EQ(request.state, c.finished);
    // All three answers follow for each row, so a decoded tile must also withstand a second
    // decode, and a failed one a later success.
    container.OnRequestScheduled();
    container.OnFailure(6);
    container.OnDecodeComplete();
    EXPECT_EQ(request.state, c.finished);
  }
  PhotoTileRequest uploaded("http://t", {1, 2, 3}, true);
  api::ImageRequestContainer container(&uploaded);
  container.OnDecodeComplete();
  // Set by hand, as UploadTexture would need a GL context and a decoded image.
  uploaded.state = kRequestUploaded;
  container.OnRequestScheduled();
  container.OnFailure(6);
  container.OnDecodeComplete();
  EXPECT_EQ(uploaded.state, kRequestUploaded);
}

class TileUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = testing::OffscreenGlContext::Create(8, 8, &error);
    // A fatal failure in SetUp makes gtest skip the test body, so no test here goes on without a
    // context.
    ASSERT_NE(context_, nullptr) << error;
  }
  std::unique_ptr<testing::OffscreenGlContext> context_;
};

TEST_F(TileUploadTest, UploadAndDrop) {
  testing::FakeImageService service;
  service.AddImage("http://tile", 3, {2, 2, std::vector<uint8_t>(16, 90)});
  PhotoTileRequest request("http://tile", {1, 1, 1}, false);
  // The fake answers before it returns, so the state can be checked without waiting.
  service.PerformImageRequest(&request);
  ASSERT_EQ(request.state, kRequestAnswered);
  UploadTexture(request);
  EXPECT_EQ(request.state, kRequestUploaded);
  ASSERT_NE(request.texture, nullptr);
  EXPECT_NE(request.texture->name(), 0u);
  UploadTexture(request);  // nothing in state 4
  // Still one: the second call returned at the state check and made no second texture.
  EXPECT_EQ(service.uploads(), 1);
  DropUploadedTexture(request);
  EXPECT_EQ(request.state, kRequestAnswered);
  EXPECT_EQ(request.texture, nullptr);
  EXPECT_NE(request.DecodedImage(), nullptr);  // uploaded again at the next draw
  DropUploadedTexture(request);            // nothing in state 3
  EXPECT_EQ(request.state, kRequestAnswered);
}

TEST_F(TileUploadTest, ImageWithoutTextureFallsBackAndDetaches) {
  PhotoTileRequest request("http://tile", {1, 1, 1}, false);
  // A container made by the test takes the place of the service, so that the image handed over can
  // be one that makes no texture.
  api::ImageRequestContainer container(&request);
  container.SetImage(std::make_unique<NoTextureImage>());
  container.OnDecodeComplete();
  UploadTexture(request);
  EXPECT_EQ(request.state, kRequestNone);
  EXPECT_EQ(request.DecodedImage(), nullptr);
  EXPECT_FALSE(request.handed_out());
  // Detached: the old container reaches the request no more.
  container.OnDecodeComplete();
  EXPECT_EQ(request.state, kRequestNone);
  EXPECT_EQ(container.GetUrl(), "");
  // An Android image the Java side cannot upload makes no texture either.
  testing::FakeImageService service;
  PhotoTileRequest android("http://unknown", {0, 1, 1}, false);
  api::ImageRequestContainer android_container(&android);
  service.SetAndroidImageForRequest(&android_container, 55, 2, 2);
  android_container.OnDecodeComplete();
  UploadTexture(android);
  EXPECT_EQ(android.state, kRequestNone);
}

TEST(ImageTileKeyTest, Order) {
  const api::PhotoId a = Id(2, "a"), b = Id(2, "b");
  // The id decides first: the larger zoom, y and x of the left key do not matter.
  EXPECT_TRUE((ImageTileKey{a, 9, 9, 9}) < (ImageTileKey{b, 0, 0, 0}));
  EXPECT_TRUE((ImageTileKey{a, 5, 5, 1}) < (ImageTileKey{a, 0, 0, 2}));  // zoom first
  EXPECT_TRUE((ImageTileKey{a, 5, 1, 2}) < (ImageTileKey{a, 0, 2, 2}));  // then y
  EXPECT_TRUE((ImageTileKey{a, -1, 2, 2}) < (ImageTileKey{a, 0, 2, 2}));  // then x, signed
  EXPECT_FALSE((ImageTileKey{a, 1, 2, 3}) < (ImageTileKey{a, 1, 2, 3}));
}

TEST(TileRequestCacheTest, TrimKeepsTheMostRecentlyUsed) {
  TileRequestCache cache;
  const api::PhotoId photo = Id(2, "p");
  // Sixty tiles exceed by ten the 50 that Trim leaves in a cache made without an argument.
  for (int i = 0; i < 60; ++i) {
    cache.Insert({photo, i, 0, 5}, std::make_unique<PhotoTileRequest>("", TileKey{i, 0, 5}, false));
  }
  // Tile 0 is the oldest; finding it brings it to the front.
  ASSERT_NE(cache.Find({photo, 0, 0, 5}), nullptr);
  cache.Trim();
  EXPECT_EQ(cache.size(), 50u);
  EXPECT_NE(cache.Find({photo, 0, 0, 5}), nullptr);
  // Ten must go. Tile 0 was just used, so the oldest are tiles 1 to 10, and 11 to 59 stay with
  // tile 0: 49 + 1 = 50.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(cache.Find({photo, i, 0, 5}), nullptr) << i;
  for (int i = 11; i < 60; ++i) EXPECT_NE(cache.Find({photo, i, 0, 5}), nullptr) << i;
  EXPECT_EQ(cache.EraseKey({photo, 11, 0, 5}), 1u);
  EXPECT_EQ(cache.EraseKey({photo, 11, 0, 5}), 0u);
  cache.Insert({Id(3, "q"), 0, 0, 1}, std::make_unique<PhotoTileRequest>("", TileKey{0, 0, 1}, true));
  // Trim left 50 tiles of this photo and EraseKey took one, so 49 go; the tile of the other photo
  // remains.
  EXPECT_EQ(cache.ErasePhoto(photo), 49u);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(TileRequestCacheTest, TrimDetachesDroppedRequests) {
  TileRequestCache cache(1);
  const api::PhotoId photo = Id(2, "p");
  // Insert returns a plain pointer to a request the cache owns. It is good only until Trim
  // destroys the request, so the checks after that go through the container.
  PhotoTileRequest* first = cache.Insert(
      {photo, 0, 0, 1}, std::make_unique<PhotoTileRequest>("http://first", TileKey{0, 0, 1}, false));
  api::ImageRequestContainer container(first);
  cache.Insert({photo, 1, 0, 1}, std::make_unique<PhotoTileRequest>("", TileKey{1, 0, 1}, false));
  cache.Trim();
  // With room for one, the later tile stays and the first is destroyed; its destructor detaches
  // the container, which then has no URL to give.
  EXPECT_EQ(container.GetUrl(), "");
  container.OnDecodeComplete();  // reaches nothing
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
